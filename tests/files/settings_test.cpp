/*
 * Checks how Settings are written to and read back from the talvoC.ini text. Most tests feed a
 * piece of INI text through FromText, which reads it into a default Settings, and compare the
 * result field by field or as a whole. Others go through SettingsToText, or through SaveSettings
 * and LoadSettings in a temporary folder, where failed saves must also report their reason to a
 * recording UI. NonDefaultSettings supplies the populated object shared by the round trip and the
 * fuzz test, so its values have to stay inside the ranges that reading enforces.
 */
#include "files/settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>

#include "files/file_ui.h"
#include "files/ini_list.h"
#include "platform/file_io.h"
#include "test_util.h"

using namespace talvoc;
using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

namespace {

// Splits through IniList, which takes the line ends off, so expected lines are written without
// them.
std::vector<std::string> Lines(const std::string& text) { return IniList::FromText(text).Lines(); }

// Starts from a default Settings, so a test names just the keys it is about and can expect
// defaults for the rest.
Settings FromText(const std::string& text) {
  Settings s;
  SettingsFromText(s, text);
  return s;
}

// Every option changed away from its default, still inside its range.
Settings NonDefaultSettings() {
  // A value outside its range would be changed on reading, and the round trip would then fail
  // without any fault in the writing.
  Settings s;
  s.Opt_AutoLoadSession = true;
  s.SavedChecksum = 0xCADBBE3D;  // all 32 bits are kept
  // These agree with the ProjectNames the round trip test hands to SaveSettings beside the
  // settings; change both together, as the whole object is compared after reading.
  s.SessionProjectName = "demo";
  s.SessionProjectFileName = "/home/u/demo.bas";
  s.LastProjectName = "demo";
  s.Opt_ShowingSyntax = s.Opt_AutoList = false;
  s.Opt_GraphicsMethod = 2;
  s.Opt_AutoBracket = 1;
  s.Opt_SeperateDisplay = s.Opt_CharacterRuler = s.Opt_ShowASCII = s.Opt_Predictive = false;
  s.Opt_Controlicons = s.Opt_OverwriteProtect = s.Opt_ProtectNewOnly = true;
  s.Opt_Language = "Türkçe";
  s.Opt_AllowMultipleInstances = false;
  s.Opt_SyntaxHightlight = false;
  // Flips the three flags of each class and gives each its own colour, 15 for class 0, 14 for
  // class 1 and so on, so that two classes swapped in the file would show up as a difference.
  for (int c = 0; c < kHighlightClassCount; ++c) {
    auto cls = static_cast<HighlightClass>(c);
    HighlightStyle st = s.Highlight(cls);
    s.SetHighlight(cls, {!st.Highlight, 15 - c, !st.Bold, !st.Italic});
  }
  s.Opt_Foreground = 7;
  s.Opt_Background = 9;
  s.Opt_Indenting = true;
  s.Opt_IndentSize = 8;
  s.Opt_EditorCustomFont = true;
  s.Opt_EditorFontFilename = "/fonts/My Font.specchr";
  s.Opt_EditorFontFolder = "/fonts/";
  // Clears reports 0, 3, 6 and so on and leaves those between alone, so a flag stored under a
  // neighbour's number is noticed. Report 33, which has the second key "Unknown", is among those
  // cleared.
  for (int i = 0; i < kReportCount; i += 3) s.ErrorNotify[i] = false;
  s.Opt_CursorToError = false;
  s.Opt_AsmStatusBar = s.Opt_AsmLabelList = false;
  s.Opt_AsmHexValues = s.Opt_AsmAsciiBytes = true;
  s.Opt_FastPrinting = s.Opt_SavePrinting = false;
  s.Opt_PrinterName = "Office Laser";
  s.Opt_PrintPaperSize = "Letter";
  s.Opt_PrintOrientation = 1;
  s.Opt_64Colours = s.Opt_ConsoleAddon = s.Opt_KMouse = false;
  s.Opt_FontScale = 6;
  s.Opt_MaintainAspect = false;
  s.Opt_IntegerScaling = true;
  s.Opt_RenderMethod = 5;
  s.Opt_8BitStretch = false;
  s.Opt_FrameSkip = 50;
  s.Opt_AutoFrameSkip = false;
  s.Opt_SoundFrequency = 22050;
  s.Opt_SoundVolume = 1234;
  s.Opt_SoundBits = 8;
  s.Opt_SoundStereo = 0;
  // The latency is held below the number of buffers when read, so the 5 on the next line survives
  // only because there are more than 5 buffers here.
  s.Opt_NumSoundBuffers = 20;
  s.Opt_SoundLatency = 5;
  s.Opt_SoundEnabled = s.Opt_EditorSounds = s.Opt_KeyClick48k = s.Opt_DSoundSynch = false;
  s.Opt_Scanlines = s.Opt_ClipCorners = true;
  s.Opt_FastResets = false;
  s.Opt_z80Version = 0;
  s.Opt_ExternalExec = "/usr/bin/true";
  s.Opt_SavePretty = s.Opt_LoadAutoStart = s.Opt_Autostart = true;
  s.Opt_AutoBackup = s.Opt_ShowNotes = false;
  s.Opt_TapeRewind = false;
  s.Opt_MouseImage = 0;
  s.MRUList = {"/a/one.bas", "/a/two.tap", "/a/three.z80"};
  s.ScrRecentFiles = {"/p/pic.scr"};
  // One visible and one hidden window, the hidden one with a negative left edge: positions may be
  // below 0, sizes may not.
  s.WindowPlacements = {{"DisplayWindow", {1, 10, 20, 300, 200}},
                        {"TapeWindow", {0, -5, 7, 640, 480}}};
  return s;
}

}  // namespace

// A key that is never written reads back as its default, so a new option is covered here only once
// NonDefaultSettings moves it away from that default.
TEST(Settings, EveryOptionSurvivesARoundTripThroughTheFile) {
  TempDir dir;
  Settings written = NonDefaultSettings();
  ProjectNames project{"demo", "/home/u/demo.bas", "demo.bas"};
  FileUi quiet;
  ASSERT_TRUE(SaveSettings(written, project, dir / "talvoC.ini", quiet));
  Settings read;
  LoadSettings(read, dir / "talvoC.ini");
  EXPECT_EQ(read, written);
}

TEST(Settings, FreshFileHoldsEveryKeyWithItsDefaultAndReadsBackAsDefaults) {
  std::string text = SettingsToText(Settings{}, {});
  std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 12u);
  // The layout: sections separated by a one-blank line, keys in reverse order.
  EXPECT_EQ(lines[0], "[Version]");
  EXPECT_EQ(lines[1], "TalvoCVersion=TalvoC v1.78");
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(lines[3], "[LastSession]");
  EXPECT_EQ(lines[4], "LastFileOpened=");
  EXPECT_EQ(lines[7], "Checksum=0");
  EXPECT_EQ(lines[8], "Opt_AutoLoadSession=0");
  EXPECT_EQ(lines[9], "LastProjectName=");
  EXPECT_EQ(lines[11], "[Programming]");
  EXPECT_EQ(lines[12], "Opt_AllowMultipleInstances=1");
  // Whole lines are compared, so "Opt_CommentsColour=6" is not satisfied by a longer number that
  // starts with 6.
  for (const char* line :
       {"Opt_CommentsColour=6", "Opt_EditorFontFolder=.\\Fonts\\", "Error43=1", "Unknown=1",
        "Opt_SoundFrequency=44100", "Opt_SoundVolume=30000", "Opt_z80Version=2",
        "Opt_ExternalExec=<not set>", "Opt_MouseImage=2", "Opt_Language=English",
        "Opt_HighlightStrings=1", "NumEntries=0", "[WindowPlacements]"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  // Looked for in the raw text, since Lines has already dropped the line ends.
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  // A file with every default spelled out and a file with nothing in it must mean the same.
  EXPECT_EQ(FromText(text), Settings{});
  EXPECT_EQ(FromText(""), Settings{});
}

TEST(Settings, KeyLookupAndValueReadingFollowTheFileRules) {
  // Letter case of keys and sections is ignored; blanks around "=" make a
  // different key; a bad Boolean is False; an empty value takes the default.
  Settings s = FromText(
      "[programming]\nopt_autolist=0\nOpt_Predictive = 0\nOpt_ShowingSyntax=yes\n"
      "[Highlight]\nOpt_IndentSize=\nOpt_Foreground=abc\n");
  // "[programming]" and "opt_autolist" match in spite of their case. The next key is
  // "Opt_Predictive" with a blank at its end, which matches nothing, so that option stays on.
  EXPECT_FALSE(s.Opt_AutoList);
  EXPECT_TRUE(s.Opt_Predictive);
  EXPECT_FALSE(s.Opt_ShowingSyntax);
  // Empty and unreadable differ: nothing after "=" gives the default 4, while "abc" counts as 0
  // and is then clamped, which leaves a colour at 0 but would make an indent size 1.
  EXPECT_EQ(s.Opt_IndentSize, 4);
  EXPECT_EQ(s.Opt_Foreground, 0);
  // Only the first of two sections of one name is searched.
  s = FromText("[Scaling]\nOpt_FontScale=3\n[Scaling]\nOpt_FontScale=5\nOpt_RenderMethod=4\n");
  // The second section is passed over even for a key the first one lacks: Opt_RenderMethod=4
  // stands only there and the option keeps its default 0.
  EXPECT_EQ(s.Opt_FontScale, 3);
  EXPECT_EQ(s.Opt_RenderMethod, 0);
  // "Unknown" is report 33's flag again and wins.
  s = FromText("[ErrorNotify]\nError33=1\nUnknown=0\nError5=0\n");
  EXPECT_FALSE(s.ErrorNotify[33]);
  EXPECT_FALSE(s.ErrorNotify[5]);
  EXPECT_TRUE(s.ErrorNotify[6]);
  // Lines ended by CR alone are read too.
  s = FromText("[Highlight]\rOpt_HighlightStrings=0\r");
  EXPECT_FALSE(s.Opt_HighlightStrings);
}

TEST(Settings, RecentListsReadNewestFirstAndAreCapped) {
  Settings s = FromText("[MRUList]\nNumEntries=3\nFile0=a\nFile1=b\nFile2=c\n");
  EXPECT_EQ(s.MRUList, (std::vector<std::string>{"a", "b", "c"}));
  // File1 is missing: the gap is skipped and the list closes up, with no empty entry in its place.
  s = FromText("[MRUList]\nNumEntries=3\nFile0=a\nFile2=c\n");
  EXPECT_EQ(s.MRUList, (std::vector<std::string>{"a", "c"}));
  // A huge count neither hangs nor makes the list longer than its cap.
  std::string big = "[MRUList]\nNumEntries=2147483647\n[SCR_MRUList]\nNumEntries=2147483647\n";
  // These entries land in [SCR_MRUList], the last section opened. [MRUList] is left with a huge
  // count and no entries, so both a count without files and a count with more files than the cap
  // are tried.
  for (int i = 0; i < 40; ++i) big += "File" + std::to_string(i) + "=f" + std::to_string(i) + "\n";
  auto start = std::chrono::steady_clock::now();
  s = FromText(big);
  // Looking up a key for each of 2147483647 claimed entries would take far longer than this.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(s.ScrRecentFiles.size(), kMaxScrRecentFiles);
  EXPECT_EQ(s.ScrRecentFiles.front(), "f0");
  std::vector<std::string> mru;
  // Adds p0 to p9, then p0 and p1 once more. The newest goes to the front, so the list begins p1,
  // p0, and its length stops at the cap.
  for (int i = 0; i < 12; ++i) AddToRecentList(mru, "p" + std::to_string(i % 10), kMaxMRUEntries);
  EXPECT_EQ(mru.size(), kMaxMRUEntries);
  EXPECT_EQ(mru[0], "p1");
  EXPECT_EQ(mru[1], "p0");
}

// A line that gives no place (a field missing or unreadable, a size below
// 1) keeps only its visibility: taken field by field it put windows at 0,0
// or over one another.
TEST(Settings, AWindowPlacementLineThatGivesNoPlaceKeepsOnlyItsVisibility) {
  // What is expected when the first field reads as 1 but the bounds are refused: they are refused
  // together, so "1,2,3" does not keep its 2 and 3.
  WindowPlacement shown;
  shown.Visible = 1;
  const struct {
    const char* line;
    WindowPlacement read;
  } cases[] = {
      {"1,10,20,999,999", {1, 10, 20, 999, 999}},
      {"0,-50,-80,300,250", {0, -50, -80, 300, 250}},
      {"x,5,y,7", {}},
      {"abc,x,,", {}},
      {"1,2,3", shown},
      {"1,0,0,-500,-300", shown},
      {"1,0,0,0,0", shown},
      {"1,10,20,abc,300", shown},
  };
  for (const auto& c : cases) {
    // The second key has no value at all. That gives no placement, so the lookup returns null,
    // whereas a damaged line still gives an entry with its visibility. The window is looked up in
    // lower case to show that names ignore case.
    const Settings s = FromText(std::string("[WindowPlacements]\nTapeWindow=") + c.line + "\nEmpty=\n");
    const WindowPlacement* tape = s.FindWindowPlacement("tapewindow");
    ASSERT_NE(tape, nullptr) << c.line;
    EXPECT_EQ(*tape, c.read) << c.line;
    EXPECT_EQ(tape->HasPlace(), c.read.Left.has_value()) << c.line;
    EXPECT_EQ(s.FindWindowPlacement("Empty"), nullptr);
  }
}

// A window closed maximised is written with its normal bounds and a sixth
// field that marks it maximised; any other keeps the five fields older
// files hold, and both read back as written.
TEST(Settings, AMaximisedWindowKeepsItsNormalBoundsInTheFile) {
  Settings s;
  // The fields are visible, left, top, width, height, maximised, then the frame's width and height
  // and the window manager's name.
  s.SetWindowPlacement("TalvoOutput", {1, 40, 30, 640, 480, 1});
  s.SetWindowPlacement("TapeWindow", {0, 10, 20, 300, 200, 0});
  // The frame a window had, when it is known, follows in two more fields.
  s.SetWindowPlacement("DisplayWindow", {1, 700, 0, 328, 267, 0, 2, 25});
  s.SetWindowPlacement("LogWindow", {1, 0, 0, 1278, 999, 1, 2, 25});
  // And the name of the window manager whose frame it was (empty: one that
  // gives none), the rest of the line.
  s.SetWindowPlacement("CommandWindow", {1, 5, 6, 300, 200, 0, 10, 33, "IceWM 3.3.1 (Linux 6.1.0, x86_64)"});
  s.SetWindowPlacement("SysVarsWindow", {1, 5, 6, 300, 200, 0, 4, 23, ""});
  // A line break in the name would end the entry early and start a stray line, so both characters
  // are dropped on writing and the name becomes "twolines".
  s.SetWindowPlacement("HexWindow", {1, 5, 6, 300, 200, 0, 4, 23, "two\r\nlines"});
  const std::string text = SettingsToText(s, {});
  EXPECT_NE(text.find("TalvoOutput=1,40,30,640,480,1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TapeWindow=0,10,20,300,200\r\n"), std::string::npos) << text;
  // Fields are told apart by position, so the 0 for not maximised has to be written as soon as a
  // frame follows it; TapeWindow above, without a frame, leaves it out.
  EXPECT_NE(text.find("DisplayWindow=1,700,0,328,267,0,2,25\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LogWindow=1,0,0,1278,999,1,2,25\r\n"), std::string::npos) << text;
  const Settings back = FromText(text);
  EXPECT_EQ(*back.FindWindowPlacement("TalvoOutput"), (WindowPlacement{1, 40, 30, 640, 480, 1}));
  EXPECT_EQ(*back.FindWindowPlacement("TapeWindow"), (WindowPlacement{0, 10, 20, 300, 200}));
  EXPECT_EQ(*back.FindWindowPlacement("DisplayWindow"), (WindowPlacement{1, 700, 0, 328, 267, 0, 2, 25}));
  EXPECT_EQ(*back.FindWindowPlacement("LogWindow"), (WindowPlacement{1, 0, 0, 1278, 999, 1, 2, 25}));
  // The comma inside the name is part of it: splitting stops after the eighth field.
  EXPECT_NE(text.find("CommandWindow=1,5,6,300,200,0,10,33,IceWM 3.3.1 (Linux 6.1.0, x86_64)\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("SysVarsWindow=1,5,6,300,200,0,4,23,\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("HexWindow=1,5,6,300,200,0,4,23,twolines\r\n"), std::string::npos) << text;
  EXPECT_EQ(*back.FindWindowPlacement("CommandWindow"),
            (WindowPlacement{1, 5, 6, 300, 200, 0, 10, 33, "IceWM 3.3.1 (Linux 6.1.0, x86_64)"}));
  // An empty name is not the same as no name: it is written as a trailing comma, which
  // DisplayWindow's line does not have, and must come back as an empty string.
  EXPECT_EQ(*back.FindWindowPlacement("SysVarsWindow"), (WindowPlacement{1, 5, 6, 300, 200, 0, 4, 23, ""}));
  // A manager's name without a frame before it is none.
  EXPECT_EQ(*FromText("[WindowPlacements]\nTapeWindow=1,5,6,300,200,0,,,Openbox\n").FindWindowPlacement("TapeWindow"),
            (WindowPlacement{1, 5, 6, 300, 200, 0}));
}

// A placement no desktop holds (it made every start run out of memory
// painting the listing) is brought within any desktop when read, and onto
// the actual one when applied: the frame round the window's area, as large
// as the frame is, on the desktop.
TEST(Settings, WindowPlacementsAreClampedToTheDesktop) {
  Settings s = FromText("[WindowPlacements]\nTalvoOutput=1,0,0,2147483647,2147483647\n"
                        "TapeWindow=7,-2147483648,2147483647,5,100,1,-3,99999\n");
  // The size is cut to twice kMaxDesktopExtent first. An area that wide fits between minus and
  // plus that extent only from the far left and top, so the position moves there from 0,0.
  EXPECT_EQ(*s.FindWindowPlacement("TalvoOutput"),
            (WindowPlacement{1, -kMaxDesktopExtent, -kMaxDesktopExtent, 2 * kMaxDesktopExtent, 2 * kMaxDesktopExtent}));
  // Each field is limited by itself: visibility 7 becomes 1, the frame's -3 becomes 0 and its
  // 99999 the largest frame. The top is lowered by the height, 100, so that the bottom edge still
  // lies within the extent.
  EXPECT_EQ(*s.FindWindowPlacement("TapeWindow"),
            (WindowPlacement{1, -kMaxDesktopExtent, kMaxDesktopExtent - 100, 5, 100, 1, 0, kMaxFrameExtent}));
  // The desktop in these cases starts at 100,50 and is 1920 by 1080, so it ends at 2020,1130. Area
  // and frame together must fit: a 400 by 300 area with a 10 by 30 frame can start no further than
  // 2020-400-10=1610 and 1130-300-30=800. A placement with a field missing comes back untouched,
  // even in the fields it has.
  struct Case {
    WindowPlacement in;
    int frameWidth, frameHeight;
    WindowPlacement out;
  } cases[] = {
      {{1, 110, 70, 300, 200}, 0, 0, {1, 110, 70, 300, 200}},       // already on the desktop
      {{1, 0, 0, 5000, 5000}, 0, 0, {1, 100, 50, 1920, 1080}},      // larger than the desktop
      {{0, 3000, -900, 400, 300}, 0, 0, {0, 1620, 50, 400, 300}},    // off to the right and above
      {{1, 0, 0, 5000, 5000}, 10, 30, {1, 100, 50, 1910, 1050}},    // larger, with its frame
      {{1, 1700, 900, 400, 300}, 10, 30, {1, 1610, 800, 400, 300}},  // its frame off the bottom right
      {{1, 300, 50, 700, 1050}, 10, 30, {1, 300, 50, 700, 1050}},   // the desktop's full height
      {{1, 300, 60, 700, 1050}, 10, 30, {1, 300, 50, 700, 1050}},   // one pixel too low
      {{std::nullopt, 5, std::nullopt, 7, std::nullopt}, 0, 0, {std::nullopt, 5, std::nullopt, 7, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampPlacement(c.in, 100, 50, 1920, 1080, c.frameWidth, c.frameHeight), c.out)
        << *c.in.Left << "," << c.in.Top.value_or(-1);
}

// Not every option is simply cut at its limits. A sound frequency goes to one of the rates in use,
// 20000 to 22050, and 12 sound bits become 16. A language is matched without regard to case and
// stored in its listed spelling, an unknown one becomes English. The latency depends on another
// option: with 4 buffers, 9 becomes 3.
TEST(Settings, ValuesOutOfRangeAreClampedWhenRead) {
  // A predicate instead of an expected value, because the options checked have different types.
  struct Case {
    const char* line;
    std::function<bool(const Settings&)> check;
  };
  // The buffer count reads -1 as a huge unsigned number, so it ends at the top, 50, while 0 ends
  // at the bottom, 2. In the Turkish case the single bytes FCh and E7h must come back as UTF-8;
  // its literal is split because a hex escape would otherwise swallow the following "e" as another
  // digit.
  const Case cases[] = {
      {"[Scaling]\nOpt_FontScale=100", [](auto& s) { return s.Opt_FontScale == 6; }},
      {"[Scaling]\nOpt_FontScale=-3", [](auto& s) { return s.Opt_FontScale == 1; }},
      {"[Scaling]\nOpt_RenderMethod=9", [](auto& s) { return s.Opt_RenderMethod == 5; }},
      {"[FrameSkip]\nOpt_FrameSkip=0", [](auto& s) { return s.Opt_FrameSkip == 1; }},
      {"[FrameSkip]\nOpt_FrameSkip=2147483647", [](auto& s) { return s.Opt_FrameSkip == 50; }},
      {"[Highlight]\nOpt_IndentSize=abc", [](auto& s) { return s.Opt_IndentSize == 1; }},
      {"[Highlight]\nOpt_CommentsColour=16", [](auto& s) { return s.Opt_CommentsColour == 15; }},
      {"[Highlight]\nOpt_Background=-1", [](auto& s) { return s.Opt_Background == 0; }},
      {"[Programming]\nOpt_GraphicsMethod=257", [](auto& s) { return s.Opt_GraphicsMethod == 2; }},
      {"[Programming]\nOpt_AutoBracket=-7", [](auto& s) { return s.Opt_AutoBracket == 0; }},
      {"[Programming]\nOpt_Language=Klingon", [](auto& s) { return s.Opt_Language == "English"; }},
      {"[Programming]\nOpt_Language=deutsch", [](auto& s) { return s.Opt_Language == "Deutsch"; }},
      {"[Programming]\nOpt_Language=T\xFCrk\xE7" "e",
       [](auto& s) { return s.Opt_Language == "Türkçe"; }},
      {"[Sound]\nOpt_SoundFrequency=1000000", [](auto& s) { return s.Opt_SoundFrequency == 44100; }},
      {"[Sound]\nOpt_SoundFrequency=0", [](auto& s) { return s.Opt_SoundFrequency == 11025; }},
      {"[Sound]\nOpt_SoundFrequency=20000", [](auto& s) { return s.Opt_SoundFrequency == 22050; }},
      {"[Sound]\nOpt_SoundBits=12", [](auto& s) { return s.Opt_SoundBits == 16; }},
      {"[Sound]\nOpt_SoundVolume=0", [](auto& s) { return s.Opt_SoundVolume == 1; }},
      {"[Sound]\nOpt_SoundVolume=65535", [](auto& s) { return s.Opt_SoundVolume == 30000; }},
      {"[Sound]\nOpt_SoundStereo=7", [](auto& s) { return s.Opt_SoundStereo == 1; }},
      {"[Sound]\nOpt_NumSoundBuffers=0", [](auto& s) { return s.Opt_NumSoundBuffers == 2; }},
      {"[Sound]\nOpt_NumSoundBuffers=-1", [](auto& s) { return s.Opt_NumSoundBuffers == 50; }},
      {"[Sound]\nOpt_NumSoundBuffers=4\nOpt_SoundLatency=9",
       [](auto& s) { return s.Opt_SoundLatency == 3; }},
      {"[Snapshots]\nOpt_z80Version=3", [](auto& s) { return s.Opt_z80Version == 2; }},
      {"[Paintbox]\nOpt_MouseImage=99", [](auto& s) { return s.Opt_MouseImage == 2; }},
      {"[LastSession]\nChecksum=-1", [](auto& s) { return s.SavedChecksum == 0xFFFFFFFF; }},
  };
  // None of these texts ends with a line break, so the last line has to be read without one.
  for (const Case& c : cases) EXPECT_TRUE(c.check(FromText(c.line))) << c.line;
}

TEST(Settings, SavedFileDropsKeysAddedByHand) {
  TempDir dir;
  platform::WriteFileAtomic(dir / "talvoC.ini", std::string_view("[Programming]\nMyOwnKey=1\n"));
  Settings s;
  LoadSettings(s, dir / "talvoC.ini");
  FileUi quiet;
  // The file is built anew from the Settings object, not edited in place, so what the object has
  // no field for is lost.
  ASSERT_TRUE(SaveSettings(s, {}, dir / "talvoC.ini", quiet));
  auto bytes = platform::ReadWholeFile(dir / "talvoC.ini");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("MyOwnKey"), std::string::npos);
}

TEST(Settings, FailedSaveShowsTheSaveErrorBoxAndKeepsTheOldFile) {
  TempDir dir;
  RecordingUi ui;
  // The folder "missing" is never created, and saving does not create it, so the write has to
  // fail.
  EXPECT_FALSE(SaveSettings(Settings{}, {}, dir / "missing" / "talvoC.ini", ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Save error");
  // rfind with position 0 tests for a prefix; the reason after it is left to the next test.
  EXPECT_EQ(ui.messages[0].text.rfind("Could not save TalvoC's settings.\r", 0), 0u);
}

// The box gives the real reason: a write the disk stops is not a matter of
// permissions, and the file that was there stays.
TEST(Settings, AFailedSaveSaysWhy) {
  TempDir dir;
  RecordingUi ui;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "talvoC.ini", std::string_view("[Options]\r\n")));
  // Declared outside the block so that the result can be checked once writing works again.
  bool saved = true;
  {
    // Lets writes fail after 64 bytes, less than the settings take up. The block ends the limit
    // before the checks below, which read the old file.
    test::WritesStopAfter full(64);
    ASSERT_TRUE(full.Set());
    saved = SaveSettings(Settings{}, {}, dir / "talvoC.ini", ui);
  }
  EXPECT_FALSE(saved);
  ASSERT_EQ(ui.messages.size(), 1u);
  // EFBIG is the system's error for a write beyond the allowed file size; the box must carry the
  // text for that error.
  EXPECT_EQ(ui.messages[0].text, "Could not save TalvoC's settings.\r" + platform::WriteErrorText(EFBIG, dir.path()));
  // "[Options]" and its CR LF make 11 bytes: the old file is whole, neither cut short nor partly
  // overwritten.
  EXPECT_EQ(platform::ReadWholeFile(dir / "talvoC.ini")->size(), 11u);
  // Emptied so that the count of 1 below is the second failure's box alone.
  ui.messages.clear();
  EXPECT_FALSE(SaveSettings(Settings{}, {}, dir / "missing" / "talvoC.ini", ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Could not save TalvoC's settings.\rThe folder " + (dir / "missing").string() +
                                     " does not exist.");
}

TEST(Settings, StringValuesCannotBreakTheFileLayout) {
  Settings s;
  // Written as it is, this value would open a [Sound] section of its own and set the sound bits to
  // 8. With CR and LF dropped it stays one line, and the bits keep their default 16.
  s.Opt_ExternalExec = "/bin/x\r\n[Sound]\r\nOpt_SoundBits=8";
  Settings back = FromText(SettingsToText(s, {}));
  EXPECT_EQ(back.Opt_SoundBits, 16u);
  EXPECT_EQ(back.Opt_ExternalExec, "/bin/x[Sound]Opt_SoundBits=8");
}

TEST(SettingsFuzz, DamagedFilesLoadWithEveryValueInRange) {
  // Starts from settings with filled lists and placements, so the damage also reaches those
  // parsers.
  std::string good = SettingsToText(NonDefaultSettings(), {"p", "/p.bas", "p.bas"});
  std::vector<uint8_t> base(good.begin(), good.end());
  // A fixed seed gives the same sequence on each run. The generator carries on from round to
  // round, so repeating a failed round means running those before it too.
  std::mt19937 rng(1234);
  for (int round = 0, n = talvoc::test::FuzzRounds(2000); round < n; ++round) {
    std::vector<uint8_t> bytes = talvoc::test::Mutate(base, rng);
    Settings s;
    // The length is passed along because damaged bytes may include a zero, which would end a C
    // string early.
    SettingsFromText(s, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Clamping a copy once more must change nothing. A value that reading had left out of range
    // would be moved here, and the comparison would name the round.
    Settings clamped = s;
    ClampSettings(clamped);
    ASSERT_EQ(clamped, s) << "round " << round;
  }
}
