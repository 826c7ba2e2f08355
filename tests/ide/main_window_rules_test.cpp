// The main window's rules that need no window: status-bar figures, the menu
// design and states, dropped files and the auto-backup.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "core/system_variables.h"
#include "core/machine.h"
#include "files/test_util.h"
#include "ide/auto_backup.h"
#include "ide/dropped_files.h"
#include "ide/main_menu.h"
#include "ide/status_bar.h"
#include "platform/file_io.h"
#include "scoped_env.h"

using namespace talvoc;

namespace {

// A machine with a program at PROG = 5CCBh: lines given as bodies (the
// number and length are added), then VARS, then what follows.
std::unique_ptr<Machine> WithProgram(const std::vector<std::vector<uint8_t>>& bodies,
                                     const std::vector<uint8_t>& afterVars = {0x80}) {
  // Each body must bring its own closing 13, because nothing is added after it; a test that leaves
  // it out gets a damaged line.
  auto m = std::make_unique<Machine>();
  uint16_t a = 0x5CCB;
  m->PutWord(sysvar::PROG, a);
  uint16_t line = 10;
  for (const auto& body : bodies) {
    // The line number goes in high byte first, so it is written by hand and not through PutWord
    // like the length. The length counts the body alone, without these four bytes.
    m->Memory[a] = static_cast<uint8_t>(line >> 8);
    m->Memory[a + 1] = static_cast<uint8_t>(line);
    m->PutWord(a + 2, static_cast<uint16_t>(body.size()));
    a += 4;
    for (uint8_t b : body) m->Memory[a++] = b;
    line += 10;
  }
  // With no bodies VARS equals PROG, which is an empty program. With the default 80h alone after
  // it, E_LINE comes out at VARS + 1.
  m->PutWord(sysvar::VARS, a);
  for (uint8_t b : afterVars) m->Memory[a++] = b;
  m->PutWord(sysvar::E_LINE, a);
  // The gap of 10 above E_LINE is what the memory figures test builds its expected free space on.
  m->PutWord(sysvar::STKEND, static_cast<uint16_t>(a + 10));
  m->PutWord(sysvar::RAMTOP, 0xFF57);
  return m;
}

}  // namespace

TEST(StatusBar, ListingBytesSkipHiddenNumbersAndCountTheListedLines) {
  // 10 PRINT 1: PRINT, '1', 14 + 5 bytes, 13.
  auto m = WithProgram({{0xF5, '1', 14, 0, 0, 1, 0, 0, 13}});
  // Four bytes of number and length, then PRINT, '1' and 13. The 14 and the five bytes behind it
  // are in memory but not in the listing, so 13 stored bytes count as 7.
  EXPECT_EQ(ListingByteCount(*m), 4 + 3);
  // Variables after the program do not count, even when they look like lines.
  auto withVars = WithProgram({{0xF5, '1', 13}}, {0x61, 0, 0, 0, 5, 0, 13, 13, 13, 0x80});
  EXPECT_EQ(ListingByteCount(*withVars), 4 + 3);
  auto empty = WithProgram({});
  EXPECT_EQ(ListingByteCount(*empty), 0);
  // A line whose 13 is missing ends at VARS.
  auto broken = WithProgram({{0xF5, '1', '2'}});
  // The three body bytes count although no 13 closes them; VARS stops the count before the 80h.
  EXPECT_EQ(ListingByteCount(*broken), 4 + 3);
  // A VARS set inside a line (a header stating too short a program): the
  // line counts whole, as it is listed.
  auto shortVars = WithProgram({{0xF5, '1', 14, 0, 0, 1, 0, 0, 13}}, {0x80});
  // PROG + 5 lies just behind the PRINT code, in the middle of the only line. The count must run
  // on to the 13 and still give 7.
  shortVars->PutWord(sysvar::VARS, static_cast<uint16_t>(shortVars->GetWord(sysvar::PROG) + 5));
  EXPECT_EQ(ListingByteCount(*shortVars), 4 + 3);
}

TEST(StatusBar, MemoryFigures) {
  auto m = WithProgram({{0xF5, '1', 13}});
  // free = FF57 - (E_LINE + 10); used = E_LINE - PROG - 1.
  const int eline = m->GetWord(sysvar::E_LINE);
  // E_LINE is 5CCBh + 7 + 1 = 5CD3h, so free is FF57h - 5CDDh = 41594 bytes, shown as 40 Kb
  // because the division drops the remainder. Used is 7, the same as the listing, as this line
  // hides no number.
  const int free = 0xFF57 - (eline + 10);
  EXPECT_EQ(MemoryFiguresText(*m), " " + std::to_string(free / 1024) + " Kb available to BASIC (" +
                                       std::to_string(eline - 0x5CCB - 1) + " Total Bytes Used, 7 Bytes in Listing)");
  // RAMTOP is now 100 above STKEND, too little for a whole Kb, so the text changes to bytes.
  // Searching with rfind from position 0 tests only how the text starts.
  m->PutWord(sysvar::RAMTOP, static_cast<uint16_t>(eline + 10 + 100));
  EXPECT_EQ(MemoryFiguresText(*m).rfind(" 100 Bytes available to BASIC (7 Total", 0), 0u);
  m->PutWord(sysvar::RAMTOP, static_cast<uint16_t>(eline));  // below STKEND: the distance
  EXPECT_EQ(MemoryFiguresText(*m).rfind(" 10 Bytes available to BASIC (7 Total", 0), 0u);
}

TEST(StatusBar, ModeGlyph) {
  // Each row gives the mode and the two flags, then the glyph wanted. The 'L' rows differ only in
  // the running flag, which changes both the character and its ink: 170 in ink 2 when stopped, 169
  // in ink 4 when running.
  const struct {
    uint8_t mode;
    bool active, running;
    ModeGlyph want;
  } cases[] = {
      {'!', true, true, {true, '?', 7, 1, 0}},  {'?', false, false, {true, '?', 7, 2, 0}},
      {'K', false, true, {true, 'K', 7, 0, 1}}, {'L', true, false, {true, 170, 2, 0, 0}},
      {'L', true, true, {true, 169, 4, 0, 0}},
  };
  for (const auto& c : cases) {
    const ModeGlyph g = StatusModeGlyph(c.mode, c.active, c.running, true, false);
    EXPECT_EQ(g.Char, c.want.Char);
    EXPECT_EQ(g.Ink, c.want.Ink);
    EXPECT_EQ(g.Paper, c.want.Paper);
    EXPECT_EQ(g.Bright, c.want.Bright);
  }
  // With the last two arguments false the glyph is hidden; the fifth alone is enough to show it
  // for the same mode and flags.
  EXPECT_FALSE(StatusModeGlyph('K', false, false, false, false).Shown);
  EXPECT_TRUE(StatusModeGlyph('K', false, false, false, true).Shown);
  EXPECT_STREQ(InsertPanelText(true), " Insert");
  EXPECT_STREQ(InsertPanelText(false), " Overwrite");
}

// Two items on one key would make the toolkit fire neither.
TEST(MenuDesign, EveryShortcutHasOneOwner) {
  std::map<std::string, std::string> owners;
  for (const MenuItemDef& item : MainMenuItems()) {
    // Items without a shortcut, and those flagged as showing it only as text, claim no key and may
    // repeat one.
    if (!*item.Shortcut || (item.Flags & mfShortcutText)) continue;
    // A failed emplace leaves the first owner in the map, so the message can name both items.
    EXPECT_TRUE(owners.emplace(item.Shortcut, item.Name).second)
        << item.Shortcut << " on " << item.Name << " and " << owners[item.Shortcut];
  }
  EXPECT_EQ(owners["Ctrl+E"], "GotoError1");
  EXPECT_EQ(owners["F1"], "CommandHelp1");
  // A popup item may show a key only as text, so it can never become a second owner of a key in
  // the main menu.
  for (const MenuItemDef& item : ListingPopupItems()) {
    if (*item.Shortcut) {
      EXPECT_TRUE(item.Flags & mfShortcutText) << item.Name;
    }
  }
}

TEST(MenuDesign, NamesAreUniqueParentsComeFirstAndTagsAreCommands) {
  std::set<std::string> seen;
  // Both lists share one set, so a popup item may not reuse a name of the main menu either. The
  // order matters: a parent counts as seen only if it came earlier in this walk.
  for (auto items : {MainMenuItems(), ListingPopupItems()}) {
    for (const MenuItemDef& item : items) {
      EXPECT_TRUE(seen.insert(item.Name).second) << item.Name;
      if (*item.Parent) {
        EXPECT_TRUE(seen.count(item.Parent)) << item.Name << " before " << item.Parent;
      }
      // Tags run from 0 to 121; a higher one is accepted only when it decodes to marker 5 or
      // above.
      EXPECT_TRUE(item.Tag >= 0 && (item.Tag <= 121 || GetMarkerOfTag(item.Tag) >= 5)) << item.Name;
    }
  }
  EXPECT_EQ(seen.size(), MainMenuItems().size() + ListingPopupItems().size());
  for (int n = 0; n < 10; ++n) {
    // The digit before the final 2 is the marker, so "Marker72" must carry the tag of marker 7.
    const std::string name = "Marker" + std::to_string(n) + "2";
    ASSERT_NE(FindMenuItem(name), nullptr);
    EXPECT_EQ(GetMarkerOfTag(FindMenuItem(name)->Tag), n);
  }
  EXPECT_EQ(FindMenuItem("File1")->Flags & mfDisabled, mfDisabled);
  EXPECT_EQ(MainToolButtons().size(), 12u);
  EXPECT_EQ(MainToolButtons()[3].Tag, 34);
}

TEST(MenuStates, FollowTheMachineAndTheEditor) {
  // A name that is not in the list is reported as a failure of its own, so a renamed item shows up
  // by name.
  const auto stateOf = [](const std::vector<MenuItemState>& states, const std::string& name) {
    for (const auto& s : states)
      if (s.Name == name) return s;
    ADD_FAILURE() << name;
    return MenuItemState{};
  };
  // What is not set here keeps its default: the machine is stopped and the image has the size that
  // ticks the 320x240 item.
  MainMenuInputs in;
  in.EditTextLength = 20;
  in.UndoAvailable = true;
  in.LastFindTextEmpty = false;
  auto states = MainMenuStates(in);
  EXPECT_TRUE(*stateOf(states, "Undo1").Enabled);
  EXPECT_FALSE(*stateOf(states, "Redo1").Enabled);
  EXPECT_TRUE(*stateOf(states, "FindNext1").Enabled);
  EXPECT_FALSE(*stateOf(states, "ForceBREAK1").Enabled);
  EXPECT_FALSE(*stateOf(states, "GotoError1").Enabled);
  EXPECT_FALSE(*stateOf(states, "Save1").Enabled);
  EXPECT_TRUE(*stateOf(states, "N100320x2401").Checked);

  // The same inputs are carried on, so undo is still available and a last search text still
  // exists; Undo and Find go grey only because of the run.
  in.Running = true;
  in.ProgramActive = true;
  // There is a report line to go to, yet GotoError1 must stay disabled while the program is
  // active.
  in.LastReportLine = 20;
  in.RenderMethod = 2;
  in.MaintainAspect = false;
  in.DisplayImageWidth = 960;
  in.DisplayImageHeight = 720;
  in.MarkerUsed[7] = true;
  in.Variables = true;
  states = MainMenuStates(in);
  EXPECT_FALSE(*stateOf(states, "Undo1").Enabled);  // a program runs
  EXPECT_FALSE(*stateOf(states, "Find1").Enabled);
  EXPECT_TRUE(*stateOf(states, "ForceBREAK1").Enabled);
  EXPECT_FALSE(*stateOf(states, "GotoError1").Enabled);  // active program
  // Render method 2 keeps the aspect by itself: the item shows a tick although MaintainAspect is
  // false, and is greyed so that it cannot be changed.
  const MenuItemState aspect = stateOf(states, "Force11Aspect1");
  EXPECT_FALSE(*aspect.Enabled);
  EXPECT_TRUE(*aspect.Checked);
  EXPECT_TRUE(*stateOf(states, "Marker72").Enabled);
  EXPECT_FALSE(*stateOf(states, "Marker62").Enabled);
  EXPECT_TRUE(*stateOf(states, "Variables1").Checked);
  // 960x720 makes the custom item appear with the size in its caption, and the 320x240 item loses
  // its tick.
  const MenuItemState custom = stateOf(states, "Custom1");
  EXPECT_TRUE(*custom.Visible);
  EXPECT_EQ(*custom.Caption, "Custom Size (960x720)");
  EXPECT_FALSE(*stateOf(states, "N100320x2401").Checked);
}

TEST(MenuStates, RecentFilesDropMissingFilesAndShowEightAtMost) {
  std::vector<std::string> list;
  for (int i = 0; i < 10; ++i) list.push_back("/p/f" + std::to_string(i) + ".bas");
  // The file check and the shortening are passed in, so the test needs no files on disk.
  const auto exists = [](const std::string& f) { return f != "/p/f1.bas"; };
  const auto shorten = [](const std::string& f) { return f; };
  RecentFilesMenu menu = BuildRecentFilesMenu(list, exists, shorten, false);
  // The caller's list itself is changed. Of ten names f1 is missing and goes, nine remain, and the
  // cut to eight drops f9. The captions are numbered after that, so f2 becomes number 2.
  EXPECT_EQ(list.size(), 8u);
  EXPECT_EQ(list[1], "/p/f2.bas");
  ASSERT_EQ(menu.Captions.size(), 8u);
  EXPECT_EQ(menu.Captions[0], "&1 /p/f0.bas");
  EXPECT_EQ(menu.Captions[1], "&2 /p/f2.bas");
  EXPECT_TRUE(menu.Enabled);
  EXPECT_TRUE(menu.SeparatorVisible);
  list.clear();
  // An empty list disables the menu unless the last argument is true.
  EXPECT_FALSE(BuildRecentFilesMenu(list, exists, shorten, false).Enabled);
  EXPECT_TRUE(BuildRecentFilesMenu(list, exists, shorten, true).Enabled);
}

TEST(DroppedFiles, KindsByExtension) {
  // Upper and lower case extensions count alike.
  EXPECT_EQ(DroppedFileKind("/a/b/GAME.BAS"), DropKind::Program);
  EXPECT_EQ(DroppedFileKind("x.z80"), DropKind::Program);
  EXPECT_EQ(DroppedFileKind("/my.dir/code.TVC"), DropKind::Code);
  EXPECT_EQ(DroppedFileKind("s.scr"), DropKind::Screen);
  // Only the file name's own extension decides; the dot in the folder name must not make this a
  // screen.
  EXPECT_EQ(DroppedFileKind("/my.scr/readme"), DropKind::Ignored);
  EXPECT_EQ(DroppedFileKind("picture.png"), DropKind::Ignored);
}

namespace {
// Builds a 17-byte header and then the data. The length stated in the header is separate from the
// number of data bytes, so that a test can make the two disagree.
std::vector<uint8_t> CodeFile(uint16_t start, uint16_t length, size_t dataBytes, uint8_t fill = 0xAB) {
  std::vector<uint8_t> f(17 + dataBytes, fill);
  f[0] = 3;
  PutWord(f.data() + 11, length);
  PutWord(f.data() + 13, start);
  return f;
}
}  // namespace

TEST(DroppedFiles, CodeGoesToItsAddressWithinRam) {
  auto m = std::make_unique<Machine>();
  std::string why;
  EXPECT_TRUE(ApplyDroppedCode(*m, CodeFile(0x8000, 4, 4), &why));
  EXPECT_EQ(m->Memory[0x8003], 0xAB);
  EXPECT_EQ(m->Memory[0x8004], 0);
  // Never below 4000h, never wrapping past FFFFh.
  m->Memory[0x3FFF] = 0x11;
  // Marker values at the two places a careless copy would reach: just below 4000h and at the start
  // of memory after a wrap.
  m->Memory[0] = 0x22;
  // Of the four bytes for 3FFEh to 4001h the first two are dropped and the other two still land at
  // their own addresses.
  EXPECT_TRUE(ApplyDroppedCode(*m, CodeFile(0x3FFE, 4, 4, 0xCD), &why));
  EXPECT_EQ(m->Memory[0x3FFF], 0x11);
  EXPECT_EQ(m->Memory[0x4000], 0xCD);
  EXPECT_EQ(m->Memory[0x4001], 0xCD);
  // Only FFFEh and FFFFh can be written; the last two bytes are dropped and do not wrap to 0 and
  // 1.
  EXPECT_TRUE(ApplyDroppedCode(*m, CodeFile(0xFFFE, 4, 4, 0xEF), &why));
  EXPECT_EQ(m->Memory[0xFFFF], 0xEF);
  EXPECT_EQ(m->Memory[0], 0x22);
  EXPECT_EQ(m->Memory[1], 0);
}

TEST(DroppedFiles, ACodeFileShorterThanItsHeaderIsRefused) {
  auto m = std::make_unique<Machine>();
  std::string why;
  // One byte short of the 100 stated is enough to refuse the file, with a reason given and memory
  // left as it was.
  EXPECT_FALSE(ApplyDroppedCode(*m, CodeFile(0x8000, 100, 99), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(m->Memory[0x8000], 0);
  // Ten bytes do not even hold the 17-byte header.
  EXPECT_FALSE(ApplyDroppedCode(*m, std::vector<uint8_t>(10, 1), &why));
}

TEST(DroppedFiles, AShortScreenChangesOnlyWhatItHolds) {
  auto m = std::make_unique<Machine>();
  // The first byte after the short screen, which must survive the copy.
  m->Memory[0x4000 + 100] = 0x77;
  ApplyDroppedScreen(*m, std::vector<uint8_t>(100, 0x11));
  EXPECT_EQ(m->Memory[0x4000 + 99], 0x11);
  EXPECT_EQ(m->Memory[0x4000 + 100], 0x77);
  // A longer file is cut at 6912 bytes, so offset 6911 is the last one written.
  ApplyDroppedScreen(*m, std::vector<uint8_t>(8000, 0x22));
  EXPECT_EQ(m->Memory[0x4000 + 6911], 0x22);
  EXPECT_EQ(m->Memory[0x4000 + 6912], 0);
}

TEST(AutoBackup, DueOnlyForANamedStoppedProgramThatIsNoBackup) {
  TProject p;
  // A project without a name is never due, even with the flags that allow a backup.
  EXPECT_FALSE(AutoBackup::Due(true, false, p));
  p.SetProjectName("/x/game.bas");
  EXPECT_TRUE(AutoBackup::Due(true, false, p));
  EXPECT_FALSE(AutoBackup::Due(true, true, p));
  EXPECT_FALSE(AutoBackup::Due(false, false, p));
  p.SetProjectName("/x/autoback3.bas");
  EXPECT_FALSE(AutoBackup::Due(true, false, p));
  p.SetProjectName("/x/ autoback.bas");  // only the first 8 characters are looked at
  EXPECT_TRUE(AutoBackup::Due(true, false, p));
  // The first 8 characters are "autoback" here too, so the longer name also counts as a backup.
  p.SetProjectName("/x/autobackup2.bas");
  EXPECT_FALSE(AutoBackup::Due(true, false, p));
}

TEST(AutoBackup, TenFilesInTurnAndNoStateTouched) {
  test::TempDir dir;
  auto m = WithProgram({{0xF5, '"', 'h', 'i', '"', 13}});
  const auto before = m->Memory;
  std::vector<std::string> logged;
  AutoBackup backup([&](std::string_view line) { logged.emplace_back(line); });
  const auto folder = dir.path() / "autoback";
  // Eleven writes fill numbers 0 to 9 and then overwrite number 0, which leaves Index at 1.
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(backup.Write(*m, folder));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::filesystem::exists(folder / ("autoback" + std::to_string(i) + ".bas")));
  EXPECT_EQ(backup.Index, 1);
  const auto text = platform::ReadWholeFile(folder / "autoback0.bas");
  ASSERT_TRUE(text);
  const std::string s(text->begin(), text->end());
  EXPECT_NE(s.find("10 PRINT \"hi\""), std::string::npos) << s;
  // The whole memory is compared with the copy taken before the writes, so making the listing may
  // not alter the machine.
  EXPECT_EQ(m->Memory, before);
  EXPECT_TRUE(logged.empty());
}

TEST(AutoBackup, AFailureIsLoggedNotThrown) {
  test::TempDir dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "blocker", std::string("x")));
  auto m = WithProgram({});
  std::vector<std::string> logged;
  AutoBackup backup([&](std::string_view line) { logged.emplace_back(line); });
  EXPECT_FALSE(backup.Write(*m, dir / "blocker"));  // a file where the folder should be
  // The index moves on after a failure too, so the next attempt uses the next number.
  EXPECT_EQ(backup.Index, 1);
  ASSERT_EQ(logged.size(), 1u);
  // The text after the last colon depends on the system, so only the start is compared.
  EXPECT_TRUE(logged[0].starts_with("Auto-backup failed: cannot create " + (dir / "blocker").string() + ": "))
      << logged[0];
}
