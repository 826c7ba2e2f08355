// Line entry and run control on the real ROM: typed lines stored in the
// program area as the ROM stores them, refused lines, direct commands,
// deletion lists, RUN, breakpoints and stepping, reports and the error
// window's decisions, undo and redo of memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "editor_fixture.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "ide/languages.h"
#include "platform/file_io.h"
#include "core/testdata.h"

namespace talvoc::testing {
namespace {

using ide::VkDown;
using ide::VkReturn;
using ide::VkUp;

TEST(LineEntry, TypedLinesAreStoredAsTheRomStoresThem) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 print \"Hi:there\": let a=0.5+1e3");
  zx->Enter("5 REM first");
  ASSERT_EQ(zx->Lines().size(), 2u);
  EXPECT_EQ(zx->Lines()[0].first, 5);
  // ENTER opens an empty line below the entered one.
  EXPECT_EQ(zx->Ed->EditText, "5 REM first\r\r10 PRINT \"Hi:there\": LET a=0.5+1e3\r");
  // The ROM itself stores the same text as line 20: the bodies must agree
  // byte for byte (hidden numbers included).
  ASSERT_TRUE(zx->RunDirectCommand("20 PRINT \"Hi:there\": LET a=0.5+1e3"));
  auto lines = zx->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].second, lines[2].second);
}

TEST(LineEntry, SavedProgramListsWithListbasic) {
  if (std::system("command -v listbasic >/dev/null 2>&1") != 0)
    MISSING_TEST_INPUT() << "listbasic (fuse-emulator-utils) is not installed";
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 FOR i=1 TO 3: PRINT i;\" \";: NEXT i");
  zx->Enter("20 IF i>3 THEN PRINT \"done\"");
  zx->Enter("30 DEF FN f(x)=x*2: PRINT FN f(2)");
  Machine& m = zx->M();
  const uint16_t prog = m.GetWord(sysvar::PROG), vars = m.GetWord(sysvar::VARS);
  std::vector<uint8_t> image(m.Memory.begin() + prog, m.Memory.begin() + vars);
  auto entry = MakeProgramTapeEntry("editor", 65535, image, static_cast<uint16_t>(image.size()));
  ASSERT_TRUE(entry);
  std::vector<TTapeEntry> entries{*entry};
  const auto dir = std::filesystem::temp_directory_path() / ("talvoc_editor_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto tap = dir / "prog.tap";
  ASSERT_TRUE(platform::WriteFileAtomic(tap, BuildTapImage(entries)));
  const std::string cmd = "listbasic '" + tap.string() + "' > '" + (dir / "out.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto out = platform::ReadWholeFile(dir / "out.txt");
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(out);
  std::string listed(out->begin(), out->end());
  // listbasic's listing and ours differ only in blanks.
  auto squeeze = [](std::string s) {
    std::string r;
    for (char c : s)
      if (c != ' ' && c != '\r' && c != '\n') r.push_back(c);
    return r;
  };
  EXPECT_EQ(squeeze(listed), squeeze(zx->Ed->EditText));
}

TEST(LineEntry, RefusedLineLeavesMemoryAndKeepsTheText) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  const auto before = zx->Lines();
  zx->Host.Clicks.clear();
  zx->Type("20 PRINT 1+");
  zx->Key(VkReturn);
  EXPECT_EQ(zx->Lines(), before);
  EXPECT_TRUE(zx->Ed->ErrorCursor);
  EXPECT_NE(zx->Ed->EditText.find("20 PRINT 1+"), std::string::npos);
  EXPECT_EQ(zx->Ed->CursorLine, 20);
  EXPECT_FALSE(zx->Ed->ErrorText.empty());
  ASSERT_FALSE(zx->Host.Clicks.empty());
  EXPECT_EQ(zx->Host.Clicks.back(), 3);  // the error tone
  // Leaving the refused line with the cursor keys is refused too.
  zx->Key(VkUp);
  EXPECT_EQ(zx->Ed->CursorLine, 20);
}

TEST(LineEntry, LineThatDoesNotFitIsRefusedBeforeMemoryMoves) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  Machine& m = zx->M();
  // Bring the machine stack down to just above the calculator stack.
  const uint16_t saveSp = m.CPU.SP;
  m.CPU.SP = static_cast<uint16_t>(m.GetWord(sysvar::STKEND) + 90);
  std::vector<uint8_t> before(m.Memory.begin() + 0x4000, m.Memory.end());
  zx->Type("20 PRINT \"a long line that cannot fit in what is left\"");
  zx->Key(VkReturn);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), m.Memory.begin() + 0x4000));
  EXPECT_EQ(zx->Ed->ErrorText, "4 Out of memory");
  EXPECT_TRUE(zx->Ed->ErrorCursor);
  EXPECT_EQ(zx->Ed->CursorLine, 20);
  // Writing the whole listing back is refused the same way.
  zx->Ed->EditText += "30 PRINT \"more text than fits\"\r";
  EXPECT_FALSE(zx->Ed->TokeniseEditText(false));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), m.Memory.begin() + 0x4000));
  m.CPU.SP = saveSp;
}

TEST(LineEntry, NumbersAreNormalisedAndListsDeleteLines) {
  START_EDITOR_SPECTRUM(zx);
  for (const char* l : {"010 PRINT 1", "20 PRINT 2", "30 PRINT 3", "40 PRINT 4", "50 PRINT 5"})
    zx->Enter(l);
  ASSERT_EQ(zx->Lines().size(), 5u);
  EXPECT_EQ(zx->Lines()[0].first, 10);
  zx->Enter("20");
  EXPECT_EQ(zx->Lines().size(), 4u);
  zx->Enter("10,50");
  EXPECT_EQ(zx->Lines().size(), 2u);
  zx->Enter("1..45");
  EXPECT_TRUE(zx->Lines().empty());
  EXPECT_EQ(zx->Ed->EditText.find("PRINT"), std::string::npos);
}

TEST(LineEntry, DirectCommandsRunThroughTheRomAndBareExpressionsPrint) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("print 6*7");
  EXPECT_GE(zx->EditorReturns, 2);
  EXPECT_NE(zx->ScreenText().find("42"), std::string::npos);
  zx->Enter("2+2");
  EXPECT_NE(zx->ScreenText().find("4"), std::string::npos);
  // The command is not left in the listing.
  EXPECT_EQ(zx->Ed->EditText.find("2+2"), std::string::npos);
}

TEST(LineEntry, AutomaticLineNumbers) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  zx->Enter("20 PRINT 2");
  zx->Enter("30 PRINT 3");
  auto numberTypedAt = [&](int pos) {
    ide::ListingEditor& ed = *zx->Ed;
    ed.EditText = ed.ListingCopy;
    ed.InsertAt(pos, "\r");
    ed.UpdateCursorPos(pos, false);
    ed.LineEdited = false;
    zx->Type(".");
    const int start = ide::LineStartOf(ed.EditText, ed.CursorPos - 1);
    return ide::LineNumberAt(ed.EditText, start);
  };
  const std::string listing = zx->Ed->ListingCopy;
  EXPECT_EQ(numberTypedAt(static_cast<int>(listing.find("20")) + 1), 15);  // between 10 and 20
  EXPECT_EQ(numberTypedAt(static_cast<int>(listing.size()) + 1), 40);      // below 30
  EXPECT_EQ(numberTypedAt(1), 5);                                          // above 10
  // On a new line below the last: the lines at the top of the range.
  zx->Ed->EditText = zx->Ed->ListingCopy + "\r";
  zx->Ed->LineEdited = false;
  zx->Ed->UpdateCursorPos(ide::TextLength(zx->Ed->EditText), false);
  zx->Enter("9998 STOP");
  zx->Enter("9999 STOP");
  EXPECT_EQ(numberTypedAt(static_cast<int>(zx->Ed->ListingCopy.find("9999")) + 1), 9998);
}

TEST(LineEntry, BracketsAreCompletedOnEntry) {
  START_EDITOR_SPECTRUM(zx);
  zx->Options.Opt_AutoBracket = 2;
  zx->Enter("10 PRINT (1+2");
  zx->Enter("20 DEF FN a(x=x*2");
  EXPECT_EQ(zx->Ed->ListingCopy, "10 PRINT (1+2)\r20 DEF FN a(x)=x*2\r");
  EXPECT_EQ(zx->Lines().size(), 2u);
}

TEST(LineEntry, OverwriteProtection) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  zx->Enter("20 PRINT 2");
  ide::ListingEditor& ed = *zx->Ed;
  // Protecting every line: a new line 20 typed at the end waits for a
  // second ENTER and both lines show meanwhile.
  zx->Options.Opt_OverwriteProtect = true;
  zx->Type("20 PRINT 3");
  zx->Key(VkReturn);
  EXPECT_TRUE(ed.OverwriteConfirm);
  EXPECT_NE(ed.EditText.find("20 PRINT 2"), std::string::npos);
  EXPECT_NE(ed.EditText.find("20 PRINT 3"), std::string::npos);
  EXPECT_EQ(zx->Lines()[1].second.substr(0, 3), "\xF5" "2\x0E");
  zx->Key(VkReturn);  // confirmed
  EXPECT_FALSE(ed.OverwriteConfirm);
  EXPECT_EQ(ed.ListingCopy, "10 PRINT 1\r20 PRINT 3\r");
  // Protecting new lines only: editing line 10 in place replaces it at once.
  zx->Options.Opt_ProtectNewOnly = true;
  ed.GoToLine(10, 1);
  ed.EditorKeyDown(ide::VkEnd, {});
  zx->Type("0");
  zx->Key(VkReturn);
  EXPECT_FALSE(ed.OverwriteConfirm);
  EXPECT_EQ(ed.ListingCopy, "10 PRINT 10\r20 PRINT 3\r");
}

TEST(RunControl, GoToLineCurrentLineValues) {
  START_EDITOR_SPECTRUM(zx);
  ide::ListingEditor& ed = *zx->Ed;
  zx->Host.Clicks.clear();
  ed.GoToLine(59999, 0);  // no line at all: only the error click
  ASSERT_FALSE(zx->Host.Clicks.empty());
  EXPECT_EQ(zx->Host.Clicks.back(), 3);
  zx->Enter("10 PRINT 1");
  zx->Enter("20 PRINT 2");
  zx->M().PutWord(sysvar::E_PPC, 0);
  ed.GoToLine(20, 1);
  ed.GoToLine(59999, 0);  // E_PPC 0: the first line
  EXPECT_EQ(ed.CursorLine, 10);
  zx->M().PutWord(sysvar::E_PPC, 20);
  ed.GoToLine(59999, 1);
  EXPECT_EQ(ed.CursorLine, 20);
}

TEST(LineEntry, PastedLinesAreEnteredOrLogged) {
  START_EDITOR_SPECTRUM(zx);
  EXPECT_TRUE(zx->Ed->AddLine("10 PRINT \\{i2}\"red\""));
  EXPECT_FALSE(zx->Ed->AddLine("20 PRINT (("));
  EXPECT_FALSE(zx->Ed->AddLine(""));
  ASSERT_EQ(zx->Lines().size(), 1u);
  EXPECT_NE(zx->Lines()[0].second.find("\x10\x02"), std::string::npos);
  ASSERT_EQ(zx->Host.Log.size(), 1u);
  EXPECT_EQ(zx->Host.Log[0], "Could not paste line: '20 PRINT (('");
}

TEST(LineEntry, UndoAndRedoRestoreListingAndMemory) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  const auto one = zx->Lines();
  const std::string text1 = zx->Ed->EditText;
  zx->Enter("20 PRINT 2");
  ASSERT_EQ(zx->Lines().size(), 2u);
  const std::string text2 = zx->Ed->EditText;
  const int cursor2 = zx->Ed->CursorPos;
  // Back to before ENTER on line 20 (the line typed but not entered), then
  // before any of it was typed.
  while (zx->Lines().size() == 2) zx->Ed->Undo();
  EXPECT_EQ(zx->Lines(), one);
  while (zx->Ed->EditText != text1 && zx->Ed->UndoCount() > 0) zx->Ed->Undo();
  EXPECT_EQ(zx->Ed->EditText, text1);
  EXPECT_EQ(zx->Lines(), one);
  while (zx->Ed->RedoCount() > 0) zx->Ed->Redo();
  EXPECT_EQ(zx->Ed->EditText, text2);
  EXPECT_EQ(zx->Ed->CursorPos, cursor2);
  EXPECT_EQ(zx->Lines().size(), 2u);
}

// The program the machine changed (a typed command, a run, a LOAD): Undo
// goes back to the text and memory of the moment before the change, Redo
// to the changed program; the numbered rows on show are always the lines
// memory holds (a typed command comes back as a row not yet entered).
TEST(LineEntry, UndoAfterTheMachineChangedTheProgram) {
  const auto numbered = [](std::string_view text) {
    std::vector<std::string> rows;
    for (size_t p = 0; p < text.size();) {
      const size_t end = std::min(text.find('\r', p), text.size());
      if (end > p && text[p] >= '0' && text[p] <= '9') rows.emplace_back(text.substr(p, end - p));
      p = end + 1;
    }
    return rows;
  };
  struct Case {
    const char* name;
    std::function<void(EditorSpectrum&)> change;
  };
  const Case cases[] = {
      {"typed command", [](EditorSpectrum& zx) { zx.Enter("POKE 23756,99"); }},
      {"run",
       [](EditorSpectrum& zx) {
         zx.Ed->RunProgram();
         zx.RunUntilStopped();
       }},
      {"LOAD",
       [](EditorSpectrum& zx) {
         const std::string loaded = basic::LineRecordBytes(5, "\xEA loaded\r");
         const std::vector<uint8_t> image(loaded.begin(), loaded.end());
         zx.Zx().Tapes.AddTapeEntry(*MakeProgramTapeEntry("other", 32768, image, static_cast<uint16_t>(image.size())));
         zx.Zx().Tapes.RedirectLoad = true;
         zx.Enter("LOAD \"\"");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_EDITOR_SPECTRUM(zx);
    zx->Enter("10 PRINT 1");
    zx->Enter("20 POKE 23756,99");  // line 10 becomes line 99
    const auto before = zx->Lines();
    const auto shown = [&] { return numbered(zx->Ed->EditText); };
    const auto listed = [&] { return numbered(ide::ProgramListingText(zx->M())); };
    const auto beforeRows = listed();
    c.change(*zx);
    const auto after = zx->Lines();
    ASSERT_NE(after, before);
    const auto afterRows = listed();
    ASSERT_EQ(shown(), afterRows);

    zx->Ed->Undo();
    EXPECT_EQ(zx->Lines(), before);
    EXPECT_EQ(shown(), beforeRows);
    zx->Ed->Redo();
    EXPECT_EQ(zx->Lines(), after);
    EXPECT_EQ(shown(), afterRows);
  }
}

// Undo past a CLEAR that moved the machine stack brings back the machine
// of that moment whole, its stack where that memory has it: the program
// then runs, and stays.
TEST(LineEntry, UndoPastAClearKeepsTheMachineWhole) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  const std::string entered = zx->Ed->EditText;
  zx->Enter("CLEAR 30000");
  zx->Enter("20 PRINT 2");
  ASSERT_EQ(zx->M().GetWord(sysvar::RAMTOP), 30000);
  // Back to line 10 entered, before the CLEAR.
  while ((zx->Ed->EditText != entered || zx->M().GetWord(sysvar::RAMTOP) != 65367) && zx->Ed->UndoCount() > 0)
    zx->Ed->Undo();
  ASSERT_EQ(zx->Ed->EditText, entered);
  ASSERT_EQ(zx->M().GetWord(sysvar::RAMTOP), 65367);
  zx->Ed->RunProgram();
  zx->RunUntilStopped();
  EXPECT_EQ(zx->ScreenRow(0), "1");
  EXPECT_EQ(zx->Lines().size(), 1u) << "the program was lost";
  EXPECT_EQ(zx->M().GetWord(sysvar::RAMTOP), 65367);
}

// Typing a row is the row's own editing: Undo takes its keys back one at a
// time, text only, then the entered changes of the program, one each; an
// entered line or command is one step, never brought back as a row.
TEST(LineEntry, UndoWalksTheRowsKeysThenOneEnteredChangeAtATime) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  const std::string entered = zx->Ed->EditText;
  const auto one = zx->Lines();
  const std::string typed = "20 PRINT 2";
  zx->Type(typed);
  for (size_t left = typed.size(); left-- > 0;) {
    zx->Ed->Undo();
    EXPECT_EQ(zx->Ed->EditText, "10 PRINT 1\r" + typed.substr(0, left) + "\r");
    EXPECT_EQ(zx->Lines(), one);
  }
  EXPECT_EQ(zx->Ed->EditText, entered);
  zx->Ed->Undo();
  EXPECT_TRUE(zx->Lines().empty());
  EXPECT_EQ(ide::ProgramListingText(zx->M()), "\r");
  zx->Ed->Redo();
  EXPECT_EQ(zx->Lines(), one);
  EXPECT_EQ(zx->Ed->EditText, entered);
  EXPECT_EQ(zx->Ed->RedoCount(), 0u) << "the row's keys went with the step before them";

  struct Case {
    const char* name;
    const char* entry;
  };
  for (const Case c : {Case{"line", "20 PRINT 2"}, Case{"command", "POKE 23756,99"}}) {
    SCOPED_TRACE(c.name);
    zx->Enter(c.entry);
    const auto after = zx->Lines();
    ASSERT_NE(after, one);
    zx->Ed->Undo();
    EXPECT_EQ(zx->Lines(), one);
    EXPECT_EQ(zx->Ed->EditText, entered) << "a row came back";
    zx->Ed->Redo();
    EXPECT_EQ(zx->Lines(), after);
    zx->Ed->Undo();
  }
  // A new change clears the redo list: Redo would bring back an older
  // program.
  zx->Ed->Redo();
  zx->Ed->Undo();
  ASSERT_EQ(zx->Ed->RedoCount(), 1u);
  zx->Enter("30 PRINT 3");
  EXPECT_EQ(zx->Ed->RedoCount(), 0u);
  const auto three = zx->Lines();
  zx->Ed->Redo();
  EXPECT_EQ(zx->Lines(), three);
}

// The operations on a string literal (the popup's Tokenise, Detokenise and
// the word wraps) write the whole listing into memory, a row being typed
// too: each is one undo step, back to the program before the row.
TEST(LineEntry, LiteralOperationsAreOneUndoStepEach) {
  START_EDITOR_SPECTRUM(zx);
  ide::ListingEditor& ed = *zx->Ed;
  zx->Enter("10 PRINT \"print me, a text too long for one row of the screen\"");
  const auto at = [&](const char* text) { return static_cast<int>(ed.EditText.find(text)) + 2; };
  struct Case {
    const char* name;
    std::function<void()> operation;
  };
  const Case cases[] = {
      {"tokenise the keyword", [&] { ed.TokeniseKeyword(ed.PreparePopup(at("print"))); }},
      {"detokenise the string", [&] { ed.PreparePopup(at("me,")); ed.DeTokeniseString(); }},
      {"split at 32 chars", [&] { ed.PreparePopup(at("me,")); ed.WordWrap(ed.StringOpStart, ed.StringOpLength, 0); }},
      {"tokenise the string", [&] { ed.PreparePopup(at("me,")); ed.TokeniseString(); }},
  };
  const auto rows = [](std::string_view text) {
    std::vector<std::string> out;
    for (size_t p = 0; p < text.size();) {
      const size_t end = std::min(text.find('\r', p), text.size());
      if (end > p) out.emplace_back(text.substr(p, end - p));
      p = end + 1;
    }
    return out;
  };
  int typed = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = zx->Lines();
    ide::KeyModifiers ctrl;
    ctrl.Ctrl = true;
    ed.EditorKeyDown(ide::VkEnd, ctrl);
    zx->Key(ide::VkReturn);
    zx->Type(std::to_string(typed++) + " REM typed");
    c.operation();
    const auto after = zx->Lines();
    ASSERT_EQ(after.size(), before.size() + 1) << "the row typed went in with the literal";
    zx->Ed->Undo();
    EXPECT_EQ(zx->Lines(), before);
    EXPECT_EQ(rows(ed.EditText), rows(ide::ProgramListingText(zx->M())));
    zx->Ed->Redo();
    EXPECT_EQ(zx->Lines(), after);
  }
}

// With the 128K ROM an undo record holds every RAM bank and the paging:
// the bank paged in at C000h and the others each get their own bytes back.
// Banks and pages a change left alone are shared between records, so a
// full list holds little more than what each change changed.
TEST(LineEntry, UndoKeepsEveryBankAndSharesWhatDidNotChange) {
  auto zx = std::make_unique<EditorSpectrum>();
  if (std::string why; !zx->Start(&why, testing_rom::Images(), true)) MISSING_TEST_INPUT() << why;
  Machine& m = zx->M();
  zx->Enter("CLEAR 49151: OUT 32765,17: POKE 49152,77: OUT 32765,16: POKE 49152,22");
  zx->Enter("OUT 32765,17");
  ASSERT_EQ(m.Last7FFD, 17);
  ASSERT_EQ(m.Memory[0xC000], 77);
  zx->Ed->Undo();
  EXPECT_EQ(m.Last7FFD, 16);
  EXPECT_EQ(m.CPU.RamBank, 0);
  EXPECT_EQ(m.Memory[0xC000], 22);
  EXPECT_EQ(m.Bank(1)[0], 77);
  zx->Ed->Redo();
  EXPECT_EQ(m.CPU.RamBank, 1);
  EXPECT_EQ(m.Memory[0xC000], 77);
  EXPECT_EQ(m.Bank(0)[0], 22);

  for (size_t i = 0; i < ide::kUndoLimit + 10; ++i)
    ASSERT_TRUE(zx->Ed->AddLine("1 REM " + std::to_string(i))) << i;
  EXPECT_EQ(zx->Ed->UndoCount(), ide::kUndoLimit);
  // An entered line changes one 16 KB page (the program and the system
  // variables); a record of all eleven would hold 11 times that.
  EXPECT_LE(zx->Ed->UndoBytesHeld(), (ide::kUndoLimit + 22) * 0x4000);
}

TEST(LineEntry, RedoListIsCapped) {
  START_EDITOR_SPECTRUM(zx);
  for (size_t i = 0; i < ide::kUndoLimit + 5; ++i) zx->Ed->SaveUndo();
  EXPECT_EQ(zx->Ed->UndoCount(), ide::kUndoLimit);
  for (size_t i = 0; i < ide::kUndoLimit + 5; ++i) zx->Ed->SaveRedo();
  EXPECT_EQ(zx->Ed->RedoCount(), ide::kUndoLimit);
}

// A line without a number, or with one no record holds, is logged and left
// out; a loaded program's lines above 9999 (which cannot be typed) stay, so
// saving such a program keeps them.
TEST(LineEntry, UnstorableListingLinesAreLogged) {
  START_EDITOR_SPECTRUM(zx);
  zx->Ed->EditText = "10 PRINT 1\rPRINT 2\r12000 PRINT 3\r65535 STOP\r65536 PRINT 4\r";
  ASSERT_TRUE(zx->Ed->TokeniseEditText(false));
  ASSERT_EQ(zx->Host.Log.size(), 2u);
  EXPECT_NE(zx->Host.Log[0].find("PRINT 2"), std::string::npos);
  EXPECT_NE(zx->Host.Log[1].find("65536"), std::string::npos);
  const auto lines = zx->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].first, 12000);
  EXPECT_EQ(lines[2].first, 65535);
}

TEST(RunControl, RunShowsOutputAndHandsBackToTheEditor) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT \"HELLO\"");
  zx->Enter("20 PRINT 1+1");
  const int returns = zx->EditorReturns;
  zx->Ed->RunProgram();
  EXPECT_TRUE(zx->M().CPU.Running);
  zx->RunUntilStopped();
  EXPECT_GT(zx->EditorReturns, returns);
  EXPECT_FALSE(zx->M().CPU.Running);
  EXPECT_EQ(zx->ScreenRow(0), "HELLO");
  EXPECT_EQ(zx->ScreenRow(1), "2");
  EXPECT_EQ(zx->Ed->Buttons.RunCaption, "Run");
  // The listing is back and the editor takes keys again.
  EXPECT_EQ(zx->Ed->EditText.substr(0, 16), "10 PRINT \"HELLO\"");
}

TEST(RunControl, BreakpointStopsBeforeItsStatementThenStepAndContinue) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 LET a=1: LET a=2");
  zx->Enter("20 LET a=3");
  zx->Enter("30 PRINT a");
  zx->Host.BreakLine = 10;
  zx->Host.BreakStatement = 2;
  zx->Ed->RunProgram();
  zx->RunUntilStopped();
  Machine& m = zx->M();
  EXPECT_FALSE(m.CPU.Running);
  EXPECT_TRUE(zx->Ed->ProgramActive());
  EXPECT_EQ(m.GetWord(sysvar::PPC), 10);
  EXPECT_EQ(m.GetByte(sysvar::SUBPPC), 2);
  EXPECT_EQ(zx->Ed->Buttons.RunCaption, "Resume");
  zx->Host.BreakLine = -1;
  zx->Ed->SingleStep();
  zx->RunUntilStopped();
  EXPECT_TRUE(zx->Ed->ProgramActive());
  EXPECT_EQ(m.GetWord(sysvar::PPC), 20);
  zx->Ed->RunProgram();  // Resume
  zx->RunUntilStopped();
  EXPECT_FALSE(zx->Ed->ProgramActive());
  EXPECT_EQ(zx->ScreenRow(0), "3");
}

TEST(RunControl, PopupOnNextFindsTheLoopPoint) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 FOR i=1 TO 2: PRINT i");
  zx->Enter("20 NEXT i");
  ide::ListingEditor& ed = *zx->Ed;
  const int next = static_cast<int>(ed.EditText.find("NEXT")) + 1;
  EXPECT_FALSE(ed.PreparePopup(next).LoopPoint);  // no loop variable yet
  ed.RunProgram();
  zx->RunUntilStopped();
  const auto info = ed.PreparePopup(next);
  EXPECT_TRUE(info.LoopPoint);
  EXPECT_EQ(info.FindLine, 10);
  EXPECT_EQ(info.FindStatement, 2);
}

TEST(RunControl, GoToStatementStartsAtThatStatement) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  zx->Enter("20 PRINT 2: PRINT 3");
  zx->Ed->GoToStatement(20, 2);
  zx->RunUntilStopped();
  EXPECT_EQ(zx->ScreenRow(0), "3");
  EXPECT_FALSE(zx->Ed->ProgramActive());
}

TEST(RunControl, PauseStopsAtTheNextStatementAndResumeGoesOn) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 LET n=1: GO TO 10");
  ide::ListingEditor& ed = *zx->Ed;
  ed.RunProgram();
  for (int i = 0; i < 20; ++i) zx->Frame();
  ASSERT_TRUE(zx->M().CPU.Running);
  ed.UpdateRunButtons();  // as the window does when the run starts
  EXPECT_EQ(ed.Buttons.RunCaption, "Pause");
  ed.RunProgram();  // Pause
  zx->RunUntilStopped();
  EXPECT_FALSE(zx->M().CPU.Running);
  EXPECT_TRUE(ed.ProgramActive());
  EXPECT_EQ(zx->M().GetWord(sysvar::PPC), 10);
  EXPECT_EQ(ed.Buttons.RunCaption, "Resume");
  ed.RunProgram();  // Resume
  EXPECT_TRUE(zx->M().CPU.Running);
  EXPECT_EQ(ed.Buttons.RunCaption, "Pause");
}

TEST(RunControl, StepOverRunsToTheNextStatement) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 LET a=1: LET a=2");
  zx->Enter("20 PRINT a");
  zx->Ed->GoToLine(10, 1);
  zx->Ed->StepOver();
  zx->RunUntilStopped();
  EXPECT_EQ(zx->M().GetWord(sysvar::PPC), 10);
  EXPECT_EQ(zx->M().GetByte(sysvar::SUBPPC), 2);
}

TEST(RunControl, GoToLineBringsAnyValueIntoTheListing) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  zx->Enter("20 PRINT 2: PRINT 3");
  ide::ListingEditor& ed = *zx->Ed;
  struct Case {
    double line;
    int statement, wantLine;
  } cases[] = {{20, 2, 20}, {1e20, 1, 20}, {-5, 1, 10}, {15, 1, 20}, {0.0 / 0.0, 1, 10}};
  for (const Case& c : cases) {
    ed.GoToLine(c.line, c.statement);
    EXPECT_GE(ed.CursorPos, 1);
    EXPECT_LE(ed.CursorPos, ide::TextLength(ed.EditText));
    EXPECT_EQ(ide::StatementAtPos(ed.EditText, ed.CursorPos).Line, c.wantLine) << c.line;
  }
}

TEST(ErrorWindow, ReportTextsByLanguageAndLastError) {
  struct Case {
    const char* language;
    int code;
    uint16_t line;
    uint8_t statement;
    bool canContinue;
    const char* caption;
    bool continueEnabled;
  } cases[] = {
      {"English", 2, 10, 1, true, "2 Variable not found, 10:1", true},
      {"Deutsch", 2, 10, 1, true, "2 Variable not found, 10:1", true},
      {"Spanish", 9, 20, 2, true, "9 STOP statement, 20:2", true},
      {"English", 0, 65534, 0, false, "0 OK, 0:0", false},     // Last Error before any report
      {"English", 3, 0, 1, true, "3 Subscript wrong, 0:1", false},  // a direct command
      {"English", 200, 5, 1, true, "? Unknown error, 5:1", true},
  };
  for (const Case& c : cases) {
    const uint16_t line = c.line;
    const ide::ErrorReportView v =
        ide::PrepareErrorReport(c.language, c.code, line, c.statement, true, c.canContinue);
    EXPECT_EQ(v.Caption, c.caption);
    EXPECT_EQ(v.ContinueEnabled, c.continueEnabled) << c.caption;
    EXPECT_EQ(line, c.line);  // the caller's value is never changed
    EXPECT_NE(v.Text.find("\r\rSituation: "), std::string::npos);
  }
  // Türkçe has its own texts ("Situation: " stays English).
  const ide::ErrorReportView tr = ide::PrepareErrorReport("Türkçe", 2, 10, 1, true, true);
  EXPECT_EQ(tr.Caption, std::string(ide::TurkishErrors[2].Title) + ", 10:1");
  EXPECT_EQ(tr.Text.substr(0, ide::TurkishReportDescriptions[2].Description.size()),
            ide::TurkishReportDescriptions[2].Description);
  EXPECT_NE(tr.Text.find("\r\rSituation: "), std::string::npos);
  EXPECT_EQ(ide::ErrorHelpText(43), "");
  EXPECT_NE(ide::ErrorHelpText(2).find("Situation: "), std::string::npos);
}

TEST(ErrorWindow, OkayReturnsToTheEditorAndContinueRerunsTheLine) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT x");
  zx->OnError = [&](Machine& m) { zx->Ed->ErrorSession.Begin(true), zx->Ed->ErrorSession.Okay(m, zx->Ed->EditText); };
  zx->Ed->RunProgram();
  zx->RunUntilStopped();
  EXPECT_EQ(zx->ErrorWindows, 1);
  EXPECT_EQ(zx->Zx().Traps.LastReportLine, 10);
  EXPECT_EQ(zx->ScreenText().find("Variable"), std::string::npos);  // not printed by the ROM
  EXPECT_FALSE(zx->M().CPU.Running);
  zx->OnError = nullptr;
  zx->Enter("LET x=7");
  zx->Enter("CONTINUE");
  EXPECT_NE(zx->ScreenText().find("7"), std::string::npos);
}

TEST(ErrorWindow, ContinueAfterStopResumesAtTheNextStatement) {
  START_EDITOR_SPECTRUM(zx);
  zx->Enter("10 PRINT 1");
  zx->Enter("20 PRINT 2: STOP: PRINT 3");
  zx->Enter("30 PRINT 4");
  int stops = 0;
  zx->OnError = [&](Machine& m) {
    // Continue after STOP; the final "0 OK" is closed with Okay.
    zx->Ed->ErrorSession.Begin(true);
    if (zx->Zx().Traps.LastReportCode == 9) {
      ++stops;
      zx->Ed->ErrorSession.Continue(m, zx->Ed->EditText);
    } else {
      zx->Ed->ErrorSession.Okay(m, zx->Ed->EditText);
    }
  };
  zx->Ed->RunProgram();
  for (int i = 0; i < 5 && zx->M().CPU.Running; ++i) zx->RunUntilStopped();
  EXPECT_EQ(stops, 1);
  const std::string screen = zx->ScreenText();
  EXPECT_NE(screen.find("3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("4"), std::string::npos) << screen;
}

}  // namespace
}  // namespace talvoc::testing
