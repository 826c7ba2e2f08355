/*
 * These tests check the commands behind the main menu, from the tag of a menu item or button to
 * the work the command does. The first part needs no ROM: it covers tag lookup, saving, copying
 * and pasting listings, notes, help page names and starting an external program. The Go To Line
 * and Force Break tests boot a real Spectrum ROM and depend on its variables, reports and memory.
 * The last tests walk the menu, toolbar and language tables, so that an entry added without its
 * command or menu item makes them fail.
 */
#include "ide/commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "basic/evaluator.h"
#include "basic/spectrum48.h"
#include "basic/spectrum_text.h"
#include "core/booted_spectrum.h"
#include "files/rom_files.h"
#include "files/tape_image.h"
#include "files/test_util.h"
#include "ide/external_utility.h"
#include "ide/help_pages.h"
#include "ide/languages.h"
#include "ide/main_menu.h"
#include "core/testdata.h"
namespace talvoc::ide {
namespace {

namespace fs = std::filesystem;
constexpr int kGetMarker5 = kGetMarker5Tag;

TEST(CommandTags, EveryTagOfTheDesignHasItsCommand) {
  // Tags 113 to 118 are a gap in the numbering and must give no command, while the others from 1
  // to 121 must give one.
  for (int tag = 1; tag <= 121; ++tag) {
    const bool none = tag >= 113 && tag <= 118;
    EXPECT_EQ(CommandForTag(tag, kGetMarker5).Which == Command::None, none) << tag;
  }
  EXPECT_EQ(CommandForTag(0, kGetMarker5).Which, Command::None);
  EXPECT_EQ(CommandForTag(127, kGetMarker5).Which, Command::None);
  EXPECT_EQ(CommandForTag(-1, kGetMarker5).Which, Command::None);
  const auto is = [](int tag, Command c, int index) {
    const CommandOfTag got = CommandForTag(tag, kGetMarker5);
    return got.Which == c && got.Index == index;
  };
  // The index is the tag's place within its group, counted from the group's first tag: for recent
  // files it is the tag minus 3, so tag 10 is file 7.
  EXPECT_TRUE(is(3, Command::RecentFile, 0));
  EXPECT_TRUE(is(10, Command::RecentFile, 7));
  EXPECT_TRUE(is(95, Command::SetMarker, 5));
  // The markers to go to do not have one unbroken run of tags: 104 is marker 4, but marker 5 is at
  // 122 and marker 9 at 126.
  EXPECT_TRUE(is(104, Command::GetMarker, 4));
  EXPECT_TRUE(is(122, Command::GetMarker, 5));
  EXPECT_TRUE(is(126, Command::GetMarker, 9));
  EXPECT_TRUE(is(63, Command::Save, 0));
  EXPECT_TRUE(is(120, Command::ExternalUtility, 0));
  EXPECT_EQ(RightAltLetter(12), 'C');
  EXPECT_EQ(RightAltLetter(86), 'R');
  // Zero means that the tag has no letter.
  EXPECT_EQ(RightAltLetter(13), 0);
}

TEST(Commands, SaveAsksForANameForBackupsAndUnnamedPrograms) {
  // Both saved paths pass true, so it is the autoback path that makes the first one ask for a
  // name.
  EXPECT_TRUE(SaveAsksForName("/home/u/autoback/autoback3.bas", true));
  EXPECT_TRUE(SaveAsksForName("Untitled", false));
  EXPECT_FALSE(SaveAsksForName("/home/u/game.bas", true));
}

TEST(Commands, CopyListingAndPasteRoundTrip) {
  // A graphics character survives as its escape; an odd quote joins lines.
  const std::string listing = std::string("10 PRINT \"") + char(144) + "\"\r20 PRINT \"a\r30 STOP\"\r";
  EXPECT_EQ(CopyListingText(listing), "10 PRINT \"\\a\"\r\n20 PRINT \"a\\#01330 STOP\"\r\n");
  // Text after the last carriage return is not a finished line and is left out.
  EXPECT_EQ(CopyListingText("10 REM\rno end"), "10 REM\r\n");

  // The clipboard's text as Paste reads it: any system's line ends split it.
  const auto pasted = [](std::string_view clipboard) { return PastedProgramLines(basic::UnescapePastedText(clipboard)); };
  // Text without a line number gives no program lines.
  EXPECT_TRUE(pasted("PRINT 1").empty());
  const std::vector<std::string> lines = {"10 PRINT \"\\b\"", "20 STOP", "30 CLS"};
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::string text = "10 PRINT \"\\b\"" + std::string(end) + "20 STOP" + end + "30 CLS" + end;
    EXPECT_EQ(pasted(text), lines) << "line end " << static_cast<int>(end[std::strlen(end) - 1]);
    EXPECT_EQ(pasted(text.substr(0, text.size() - std::strlen(end))), lines) << "no final line end";
  }
  // Blank lines between add nothing; mixed ends each end one line.
  EXPECT_EQ(pasted("10 CLS\n\n20 STOP\r\n\r\n30 RUN\r"), (std::vector<std::string>{"10 CLS", "20 STOP", "30 RUN"}));
}

TEST(Commands, AddNoteFindsOrAddsTheKey) {
  NoteEdit e = AddNoteKey("", 10, 2, "P&RINT");
  // The ampersand that marks a menu shortcut is dropped from the keyword. The new key is 11
  // characters long with its final space, so the cursor lands just behind it, ready for the note.
  EXPECT_EQ(e.Text, "10:2 PRINT ");
  EXPECT_EQ(e.SelectionStart, 11);
  EXPECT_EQ(e.SelectionLength, 0);
  e = AddNoteKey("first\n10:2 PRINT  about it", 10, 2, "PRINT");
  EXPECT_EQ(e.Text, "first\n10:2 PRINT  about it");
  // The key is found after "first" and its newline, at offset 6. Its 10 characters are selected
  // without the space that follows, and the text is not changed.
  EXPECT_EQ(e.SelectionStart, 6);
  EXPECT_EQ(e.SelectionLength, 10);
  e = AddNoteKey("first", 20, 1, "GO TO");
  // A key that is not found goes on a line of its own at the end, so a newline is put in after
  // "first".
  EXPECT_EQ(e.Text, "first\n20:1 GO TO ");
}

TEST(HelpPages, PageNamesOfKeywordsAndReports) {
  EXPECT_EQ(KeywordHelpPage("GO TO"), "kwd_goto.html");
  // VAL$ keeps an underscore in place of its dollar sign, while INKEY$ simply loses it.
  EXPECT_EQ(KeywordHelpPage("VAL$"), "kwd_val_.html");
  EXPECT_EQ(KeywordHelpPage("INKEY$"), "kwd_inkey.html");
  EXPECT_EQ(KeywordHelpPage("OPEN #"), "kwd_open.html");
  EXPECT_EQ(KeywordHelpPage("<="), "kwd_comparison.html");
  EXPECT_EQ(KeywordHelpPage("<>"), "kwd_comparison.html");
  // Slashes and dots are taken out of the name, so the result cannot lead to another folder. If
  // nothing remains, as for "/..", the result is empty and gets no ".html".
  EXPECT_EQ(SafeHelpPageName("../../etc/passwd"), "etcpasswd.html");
  EXPECT_EQ(SafeHelpPageName("Window_Find.HTML"), "window_find.html");
  EXPECT_EQ(SafeHelpPageName("/.."), "");
  // The 48K report A and the 128K report a have pages of their own.
  EXPECT_EQ(ReportHelpPage(0), "report_0.html");
  // Reports from 10 on are lettered from a, so 27 is r, 17 letters later. Numbering starts again
  // at a for 28, the first 128K report, and 42 is its o. Numbers outside 0 to 42 lead to the
  // general page.
  EXPECT_EQ(ReportHelpPage(10), "report_a.html");
  EXPECT_EQ(ReportHelpPage(27), "report_r.html");
  EXPECT_EQ(ReportHelpPage(28), "report_128_a.html");
  EXPECT_EQ(ReportHelpPage(42), "report_128_o.html");
  EXPECT_EQ(ReportHelpPage(43), "reports.html");
  EXPECT_EQ(ReportHelpPage(-1), "reports.html");
}

TEST(ExternalUtility, OnlyAnExistingExecutableFileIsStarted) {
  test::TempDir dir;
  const fs::path tool = dir / "tool";
  // The temporary stream closes at the end of this statement, so the file is complete on disk. It
  // is created without execute permission, which the "not executable" check below relies on.
  std::ofstream(tool) << "#!/bin/sh\n";
  const fs::path snap = dir / "x.sna";
  EXPECT_FALSE(ExternalUtilityLaunch("<not set>", snap));
  EXPECT_FALSE(ExternalUtilityLaunch("", snap));
  EXPECT_FALSE(ExternalUtilityLaunch(tool.string(), snap)) << "not executable";
  // The add option keeps the permissions the file already has; without it they would be replaced
  // by execute alone.
  fs::permissions(tool, fs::perms::owner_exec, fs::perm_options::add);
  EXPECT_FALSE(ExternalUtilityLaunch("tool", snap)) << "relative";
  EXPECT_FALSE(ExternalUtilityLaunch(dir.path().string(), snap)) << "a folder";
  const auto launch = ExternalUtilityLaunch(tool.string(), snap);
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->Program, tool.string());
  EXPECT_EQ(launch->Arguments, (std::vector<std::string>{snap.string()}));
  // A name that a shell would take apart is passed whole.
  const auto spaced = ExternalUtilityLaunch(tool.string(), dir / "a b;rm -rf x.sna");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->Arguments.size(), 1u);

  // Declared outside the block so that the path can still be checked after the folder's owner is
  // destroyed.
  std::optional<std::filesystem::path> path;
  {
    PrivateFolder folder;
    path = folder.SnapshotPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "TalvocEx.sna");
    struct stat st {};
    ASSERT_EQ(stat(path->parent_path().c_str(), &st), 0);
    // The mask leaves only the permission bits, without the file type. 0700 lets the owner alone
    // list, enter or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Asking again gives the same path and does not make a second folder.
    EXPECT_EQ(folder.SnapshotPath(), path);
  }
  // The folder goes with its owner.
  EXPECT_FALSE(std::filesystem::exists(path->parent_path()));
}

}  // namespace
}  // namespace talvoc::ide

namespace talvoc::ide {
namespace {

TEST(GoToLineAnswer, NumbersStringsAndErrors) {
  auto rom = testing::LoadRom48();
  // The evaluator works from the ROM image, while the booted machine supplies the memory and
  // variables that the expression is evaluated against.
  auto zx = testing_rom::Boot();
  if (!rom || !zx) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)";
  basic::ExpressionEvaluator evaluator(*rom);
  GoToLineAnswer a = EvaluateGoToLine(evaluator, zx->M(), "10+5");
  EXPECT_TRUE(a.Ok);
  EXPECT_EQ(a.Line, 15);
  EXPECT_EQ(EvaluateGoToLine(evaluator, zx->M(), "20.5").Line, 20);
  a = EvaluateGoToLine(evaluator, zx->M(), "\"abc\"");
  EXPECT_FALSE(a.Ok);
  EXPECT_EQ(a.Error, kLineNumberNotNumeric);
  a = EvaluateGoToLine(evaluator, zx->M(), "abc");
  EXPECT_FALSE(a.Ok);
  // An error in the expression itself comes back as the ROM's own report text, while a string
  // result gets the separate message checked above.
  EXPECT_TRUE(a.Error.starts_with("2 Variable not found")) << a.Error;
}

TEST(ForceBreak, ReturnsToTheStateBeforeTheRun) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  testing_rom::PutProgram(m, {"10 LET a=1", "20 PAUSE 0"});
  // Saved after the program is in place but before it runs, so the state to return to holds the
  // listing and no variable a.
  m.SaveMachineState(m.PreRunState);
  // Copies the RAM, which starts at 0x4000 above the ROM, for a byte-by-byte comparison after the
  // break.
  const std::vector<uint8_t> before(m.Memory.begin() + 0x4000, m.Memory.end());
  zx->RunDirectCommand("RUN", 100);  // waits in PAUSE 0
  // Set by hand so that the check for 0 below shows that the break cleared it.
  m.ProgramActive = 1;
  ForceBreakMachine(m, zx->Zx().Traps.Run);
  EXPECT_EQ(std::vector<uint8_t>(m.Memory.begin() + 0x4000, m.Memory.end()), before);
  EXPECT_EQ(m.ProgramActive, 0);
  EXPECT_EQ(m.CPU.Running, 0);
  // Reads the two-byte system variable NEWPPC, low byte first. That the command runs at all shows
  // that the machine accepts input again.
  ASSERT_TRUE(zx->RunDirectCommand("PRINT AT 5,0;PEEK 23618+256*PEEK 23619"));
  EXPECT_EQ(zx->ScreenRow(5), "0");
  ASSERT_TRUE(zx->RunDirectCommand("PRINT a"));
  EXPECT_TRUE(zx->ScreenRow(23).starts_with("2 Variable not found")) << zx->ScreenText();
}

// File > Open of a tape that holds a CODE block and no program: the ROM's
// LOAD goes round the tape for ever. Force BREAK brings back the program the
// open replaced, stopped in the editor, and the next command runs.
TEST(ForceBreak, AfterAnOpenThatFoundNoProgramTheProgramComesBack) {
  test::RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(b.Command("10 PRINT \"KEEP ME\""));
  // Taken before the open, which replaces the program, so that the two can be compared after the
  // break.
  const std::string program = b.ProgramAndVariables();
  const std::vector<uint8_t> code = {0x3E, 0x01, 0xC9};
  const TTapeEntry block = *MakeCodeTapeEntry("code", 40000, code);
  ASSERT_TRUE(SaveTapeImage(b.ui, (b.dir / "code.tap").string(), std::span(&block, 1)));
  // The limit of 100 is needed because the LOAD does not finish by itself.
  b.Open((b.dir / "code.tap").string(), 100);
  Machine& m = b.m();
  ForceBreakMachine(m, b.zx->Zx().Traps.Run);
  EXPECT_EQ(m.CPU.Running, 0);
  EXPECT_EQ(b.ProgramAndVariables(), program);
  ASSERT_TRUE(b.Command("CLS: PRINT 6*7"));
  EXPECT_EQ(b.zx->ScreenRow(0), "42");
}

}  // namespace
}  // namespace talvoc::ide

namespace talvoc::ide {
namespace {

TEST(CommandTags, EveryMenuItemAndToolButtonReachesACommand) {
  int items = 0;
  for (auto table : {MainMenuItems(), ListingPopupItems()}) {
    for (const MenuItemDef& item : table) {
      // Entries without a tag, separators, submenu headings and items with their own handler do
      // not go through the tag lookup, so they are not counted.
      if (item.Tag == 0 || (item.Flags & (mfOwnHandler | mfSubmenu | mfSeparator))) continue;
      ++items;
      EXPECT_NE(CommandForTag(item.Tag, kGetMarker5Tag).Which, Command::None) << item.Name;
    }
  }
  // Guards against an empty or wrongly filtered table, with which the loop above would pass
  // without checking anything.
  EXPECT_GT(items, 100);
  for (const ToolButtonDef& button : MainToolButtons())
    EXPECT_NE(CommandForTag(button.Tag, kGetMarker5Tag).Which, Command::None) << button.Hint;
  // The two Marker 5 items: set and go to the same marker.
  const MenuItemDef* set5 = FindMenuItem("Marker51");
  const MenuItemDef* get5 = FindMenuItem("Marker52");
  ASSERT_TRUE(set5 && get5);
  EXPECT_EQ(CommandForTag(set5->Tag, kGetMarker5Tag).Index, 5);
  // Going to marker 5 must not be mistaken for setting it: both items have index 5 and differ only
  // in the command.
  EXPECT_EQ(CommandForTag(get5->Tag, kGetMarker5Tag).Which, Command::GetMarker);
  EXPECT_EQ(CommandForTag(get5->Tag, kGetMarker5Tag).Index, 5);
}

TEST(Languages, EnglishListIsTheDesignedMenuSaveFourRows) {
  const auto english = LanguageCaptions("English");
  for (size_t i = 0; i < kLanguageRowCount; ++i) {
    const std::string_view name = LanguageRowNames[i];
    const MenuItemDef* item = FindMenuItem(name);
    // Stops the test here if the row has no menu item, since the caption is read through this
    // pointer just below.
    ASSERT_TRUE(item) << name << " is not a menu item";
    // These four rows must differ from the menu's caption, so the test also fails if one of them
    // is brought into line with the menu.
    if (name == "TalvoOptions1" || name == "UDGEditor1" || name == "TapeCreator1" || name == "MemoryEditor1")
      EXPECT_NE(english[i], item->Caption) << name;
    else
      EXPECT_EQ(english[i], item->Caption) << name;
  }
}

}  // namespace
}  // namespace talvoc::ide
