/*
 * Exercises the functions that write, read, select in and number the Spectrum's edit line,
 * directly on the machine's memory and system variables. Writing a text shifts what lies above it,
 * so WORKSP, STKBOT and STKEND must follow by the change in length. Selections run between
 * EditAnchor and K_CUR, and most key commands also leave a code in TypedChars for the ROM to act
 * on. Reading the line's text clears that queue, so tests that expect a code compare it before
 * they read the line.
 */
#include <gtest/gtest.h>

#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "core/system_variables.h"
#include "program_fixture.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;
using testing::HiddenInt;
using testing::LineRecordBytes;
namespace sv = sysvar;

// Counts the host's messages and raises.
class CountingHost : public MachineHost {
 public:
  // Only status bar messages are counted; any other message is dropped without failing a test.
  void PostMainMessage(MainMessage msg, uintptr_t, intptr_t) override {
    if (msg == MainMessage::StatusBar) ++statusBar;
  }
  void RaiseDisplayWindow(Machine&) override { ++raised; }
  int statusBar = 0, raised = 0;
};

uint16_t LineStart(const BasicAreas& b) { return b.Var(sv::E_LINE); }

TEST(EditLineTest, SetTextMovesOnlyThePointersAboveTheLine) {
  BasicAreas b;
  b.Layout(LineRecordBytes(10, "a"), "", "PRINT");
  CountingHost host;
  b.m.SetHost(&host);
  const auto before = b.m.Memory;
  ASSERT_TRUE(SetEditLineText(b.m, "PRINT1"));
  for (uint16_t a = sv::KSTATE; a < sv::P_RAMT + 2; a += 1) {
    // K_CUR, WORKSP, STKBOT and STKEND may change, both bytes of each. CH_ADD and X_PTR lie
    // between them in memory but must stay as they were, hence the gap in the range.
    const bool moved = a >= sv::K_CUR && a < sv::STKEND + 2 && !(a >= sv::CH_ADD && a < sv::WORKSP);
    if (!moved) {
      EXPECT_EQ(b.m.Memory[a], before[a]) << a;
    }
  }
  // "PRINT1" is one byte longer than "PRINT", so each pointer above the line rises by 1.
  EXPECT_EQ(b.Var(sv::WORKSP), GetWord(&before[sv::WORKSP]) + 1);
  EXPECT_EQ(b.Var(sv::STKBOT), GetWord(&before[sv::STKBOT]) + 1);
  EXPECT_EQ(b.Var(sv::STKEND), GetWord(&before[sv::STKEND]) + 1);
  EXPECT_EQ(b.Bytes(LineStart(b), b.Var(sv::WORKSP)), "PRINT1\r\x80");
  EXPECT_EQ(b.Var(sv::K_CUR), LineStart(b) + 6);  // on the 13
  EXPECT_EQ(b.m.EditAnchor, b.Var(sv::K_CUR));
  EXPECT_EQ(GetEditLineText(b.m), "PRINT1");
  EXPECT_EQ(host.statusBar, 1);
  EXPECT_EQ(host.raised, 1);

  // The evaluator's machine tells nobody.
  b.m.EvaluatorRunning = 1;
  SetEditLineText(b.m, "x");
  EXPECT_EQ(host.statusBar, 1);
  // The host is declared after the machine and so is destroyed first; detaching it keeps the
  // machine from holding a dangling pointer.
  b.m.SetHost(nullptr);
}

TEST(EditLineTest, SetTextCursorAfterLineNumberAtEditTrap) {
  BasicAreas b;
  // With PC at this address the cursor goes behind the digits of the line number, offset 3 for
  // "120", instead of to the end of the text.
  b.m.CPU.PC = 0x0FF0;
  SetEditLineText(b.m, "120 PRINT");
  EXPECT_EQ(b.Var(sv::K_CUR), LineStart(b) + 3);
}

TEST(EditLineTest, SetTextInInputModeKeepsCursor) {
  BasicAreas b;
  b.Layout("", "", "");
  // INPUT: the workspace holds the typed text and 13.
  const uint16_t worksp = b.Var(sv::WORKSP);
  b.Put(worksp, "ab\r");
  b.m.PutWord(sv::STKBOT, worksp + 3);
  b.m.PutWord(sv::STKEND, worksp + 3);
  b.m.PutWord(sv::K_CUR, worksp + 1);
  // Bit 5 of FLAGX marks INPUT mode, in which the text being edited starts at WORKSP and not at
  // E_LINE.
  b.m.Memory[sv::FLAGX] = 0x20;
  ASSERT_TRUE(SetEditLineText(b.m, "xyz"));
  EXPECT_EQ(b.Bytes(worksp, b.Var(sv::STKBOT)), "xyz\r");
  // The edit line itself is empty, just 13 and 0x80, so it starts two bytes below the workspace
  // and must not move. The typed text grows from 2 to 3 characters, which takes STKEND from worksp
  // + 3 to worksp + 4.
  EXPECT_EQ(b.Var(sv::E_LINE), worksp - 2);
  EXPECT_EQ(b.Var(sv::STKEND), worksp + 4);
  EXPECT_EQ(b.Var(sv::K_CUR), worksp + 2);  // above the line start: moved with the rest
  EXPECT_EQ(GetEditLineText(b.m), "xyz");
}

TEST(EditLineTest, SetTextRefusesWhenMemoryIsFull) {
  BasicAreas b;
  b.Layout(LineRecordBytes(10, "a"), "", "ab");
  // Growing needs spare room below the machine stack. The first call adds a byte and leaves 81
  // between STKEND and SP; the next would leave 80 and is refused.
  b.m.CPU.SP = static_cast<uint16_t>(b.Var(sv::STKEND) + 82);
  EXPECT_TRUE(SetEditLineText(b.m, "abc"));  // 1 more byte fits
  const auto before = b.m.Memory;
  EXPECT_FALSE(SetEditLineText(b.m, "abcd"));
  // A refused text must leave memory exactly as it was, with no pointer half moved.
  EXPECT_EQ(b.m.Memory, before);
  EXPECT_TRUE(SetEditLineText(b.m, "x"));  // shrinking always fits
}

TEST(EditLineTest, TextReadToTheLineEndEvenWhenANumberHoldsThirteen) {
  BasicAreas b;
  // The hidden number contains a byte 13 of its own. A search for the first 13 would cut the text
  // there and lose ":STOP", so the reader has to step over hidden numbers.
  const std::string text = std::string{static_cast<char>(245)} + "13" + HiddenInt(13) + ":STOP";
  b.Layout("", "", text);
  EXPECT_EQ(GetEditLineText(b.m), text);
  b.m.TypedChars = "ab";
  // Called only for its side effect: reading the line drops the characters still waiting in
  // TypedChars.
  GetEditLineText(b.m);
  EXPECT_TRUE(b.m.TypedChars.empty());
}

TEST(EditLineTest, StatementTextUpToCursor) {
  struct Case { const char* text; size_t cursor; const char* want; };
  // The result runs from the start of the line to the end of the statement the cursor is in,
  // without the closing colon. The colon of "PRINT 1:PRINT 2" is at 7: cursor 8, right behind it,
  // still gives just the first statement, while cursor 9 takes in the second.
  for (Case c : {Case{"PRINT 1:PRINT 2", 3, "PRINT 1"}, Case{"PRINT 1:PRINT 2", 9, "PRINT 1:PRINT 2"},
                 Case{"PRINT 1:PRINT 2", 8, "PRINT 1"}, Case{"PRINT 1:", 0, "PRINT 1"},
                 Case{"", 0, ""}, Case{"a::b", 2, "a"}})
    EXPECT_EQ(GetEditStatementText(c.text, c.cursor), c.want) << c.text << " " << c.cursor;
}

TEST(EditLineTest, CursorKeys) {
  BasicAreas b;
  const std::string text(70, 'x');
  b.Layout(LineRecordBytes(10, "a") + LineRecordBytes(20, "b"), "", text);
  const uint16_t start = LineStart(b);
  const uint16_t end = start + 70;  // the 13
  struct Case { uint16_t from; int key; bool shift; uint16_t to; uint8_t code; };
  // Up and Down move by one screen row of 32 columns: 40 goes up to 8, and 10 goes down to 42.
  // From 20 there is no row above, so the cursor stays; from 50 the target 82 is past the text, so
  // it stops on the 13 at 70.
  const Case cases[] = {
      {uint16_t(start + 40), KeyUp, false, uint16_t(start + 8), 11},
      {uint16_t(start + 20), KeyUp, false, uint16_t(start + 20), 11},
      {uint16_t(start + 10), KeyDown, false, uint16_t(start + 42), 10},
      {uint16_t(start + 50), KeyDown, false, end, 10},
      {uint16_t(start + 50), KeyHome, false, start, 14},
      {uint16_t(start + 5), KeyEnd, true, end, 14},
  };
  for (const Case& c : cases) {
    b.m.PutWord(sv::K_CUR, c.from);
    b.m.EditAnchor = c.from;
    EXPECT_EQ(EditLineCursorKey(b.m, c.key, c.shift, false), c.code);
    EXPECT_EQ(b.Var(sv::K_CUR), c.to);
    // With Shift the anchor stays behind and a selection grows; without it the anchor follows the
    // cursor and nothing is selected.
    EXPECT_EQ(b.m.EditAnchor, c.shift ? c.from : c.to);
  }

  // Ctrl+End makes the last line current and lets the ROM move down.
  b.m.CPU.IFF = 1;
  EXPECT_EQ(EditLineCursorKey(b.m, KeyEnd, false, true), 255);
  EXPECT_EQ(b.Var(sv::E_PPC), 20);
  EXPECT_EQ(b.m.TypedChars, "\x0A");
  // Nothing while typed characters wait.
  EXPECT_EQ(EditLineCursorKey(b.m, KeyHome, false, false), 255);
  b.m.TypedChars.clear();

  // Page Up recalls a command and puts the cursor at the start, anchor too.
  int recalled = 0;
  b.m.PutWord(sv::K_CUR, start + 3);
  // The callback gets -1 and replaces the line. Although Shift is passed as held, the anchor also
  // ends at the start, so the recalled command is not selected.
  EXPECT_EQ(EditLineCursorKey(b.m, KeyPageUp, true, false, [&](int d) {
              recalled = d;
              SetEditLineText(b.m, "CLS");
            }),
            14);
  EXPECT_EQ(recalled, -1);
  EXPECT_EQ(b.Var(sv::K_CUR), start);
  EXPECT_EQ(b.m.EditAnchor, start);
}

TEST(EditLineTest, CtrlHomeOnOneLineProgram) {
  BasicAreas b;
  b.Layout(LineRecordBytes(30, "a"), "", "");
  b.m.CPU.IFF = 1;
  // The only line, 30, becomes the current one, and the queued code 11 is the ROM's cursor up.
  EditLineCursorKey(b.m, KeyHome, false, true);
  EXPECT_EQ(b.Var(sv::E_PPC), 30);
  EXPECT_EQ(b.m.TypedChars, "\x0B");
  // Empty program: nothing.
  b.Layout("", "", "");
  b.m.TypedChars.clear();
  b.m.PutWord(sv::E_PPC, 7);
  EditLineCursorKey(b.m, KeyEnd, false, true);
  EXPECT_EQ(b.Var(sv::E_PPC), 7);
  EXPECT_TRUE(b.m.TypedChars.empty());
}

// The selection is [min(anchor, cursor), max(anchor, cursor)) whichever way
// it was made: removing it takes the same characters either way.
TEST(EditLineTest, SelectionIsHalfOpenEitherWay) {
  for (bool backwards : {false, true}) {
    BasicAreas b;
    b.Layout("", "", "abcdef");
    const uint16_t start = LineStart(b);
    const uint16_t lo = start + 1, hi = start + 4;  // "bcd"
    b.m.PutWord(sv::K_CUR, backwards ? lo : hi);
    b.m.EditAnchor = backwards ? hi : lo;
    EXPECT_FALSE(IsEditCharSelected(b.m, start));
    EXPECT_TRUE(IsEditCharSelected(b.m, lo));
    EXPECT_TRUE(IsEditCharSelected(b.m, hi - 1));
    EXPECT_FALSE(IsEditCharSelected(b.m, hi));
    ReplaceEditSelection(b.m, "XY");
    EXPECT_EQ(GetEditLineText(b.m), "aXYef") << backwards;
    // The cursor and anchor both land on the first inserted character, not behind "XY", so no
    // selection remains.
    EXPECT_EQ(b.Var(sv::K_CUR), lo);
    EXPECT_EQ(b.m.EditAnchor, lo);
  }
}

TEST(EditLineTest, SelectionToTheLineEndAndWholeLine) {
  BasicAreas b;
  b.Layout("", "", "abc");
  const uint16_t start = LineStart(b);
  b.m.EditAnchor = start + 1;
  // The selection ends before the 13, so removing up to here keeps the line's end marker in place.
  b.m.PutWord(sv::K_CUR, start + 3);  // on the 13
  RemoveEditSelection(b.m);
  EXPECT_EQ(GetEditLineText(b.m), "a");

  b.m.EditAnchor = start;
  b.m.PutWord(sv::K_CUR, start + 1);
  RemoveEditSelection(b.m);
  EXPECT_EQ(GetEditLineText(b.m), "");
  EXPECT_EQ(b.Bytes(start, b.Var(sv::WORKSP)), "\r\x80");
}

TEST(EditLineTest, ReplaceSelectionOnlyInTheLowerScreen) {
  BasicAreas b;
  b.Layout("", "", "abc");
  b.m.EditAnchor = LineStart(b);
  // Bit 0 of TV_FLAG says the lower screen is in use; with it clear, removing the selection
  // changes nothing.
  b.m.Memory[sv::TV_FLAG] = 0;
  RemoveEditSelection(b.m);
  EXPECT_EQ(GetEditLineText(b.m), "abc");
}

TEST(EditLineTest, DeleteCommand) {
  BasicAreas b;
  b.Layout("", "", "abc");
  b.m.CPU.IFF = 1;
  DeleteEditSelection(b.m);  // nothing selected: the ROM's DELETE empties " "
  EXPECT_EQ(b.m.TypedChars, "\x0C");
  EXPECT_EQ(GetEditLineText(b.m), " ");

  b.Layout("", "", "abc");
  b.m.TypedChars.clear();
  b.m.EditAnchor = LineStart(b) + 1;
  // Only offset 1, the "b", is selected. The queue then gets code 14, not the ROM's DELETE,
  // because the character has already been removed.
  b.m.PutWord(sv::K_CUR, LineStart(b) + 2);
  DeleteEditSelection(b.m);
  EXPECT_EQ(b.m.TypedChars, "\x0E");
  EXPECT_EQ(GetEditLineText(b.m), "ac");
  EXPECT_EQ(b.m.EditAnchor, b.Var(sv::K_CUR));
}

TEST(EditLineTest, InsertIntoLine) {
  BasicAreas b;
  b.Layout("", "", "PRNT");
  InsertIntoEditLine(b.m, "I", 3);
  EXPECT_EQ(GetEditLineText(b.m), "PRINT");
  // A position past the end counts as the end of the line.
  InsertIntoEditLine(b.m, " 1", 99);
  EXPECT_EQ(GetEditLineText(b.m), "PRINT 1");
}

TEST(EditLineTest, AutoLineNumbers) {
  struct Case { std::vector<int> lines; int current; const char* want; };
  // The new number is the current line plus 10 if that stays below the next line, otherwise half
  // way between the two: 10 and 14 give 12, 20 and 30 give 25. With no number free between 10 and
  // 11, or when plus 10 reaches 9999, the dot stays.
  const Case cases[] = {
      {{}, 0, "10 PRINT"},
      {{10, 100}, 10, "20 PRINT"},
      {{10, 14}, 10, "12 PRINT"},
      {{10, 11}, 10, ". PRINT"},
      {{9988}, 9988, "9998 PRINT"},
      {{9989}, 9989, ". PRINT"},
      {{10, 20, 30}, 15, "25 PRINT"},  // the first line at or above the current one
      {{10, 20}, 50, "15 PRINT"},      // every line below: the first line
  };
  for (const Case& c : cases) {
    BasicAreas b;
    std::string program;
    for (int n : c.lines) program += LineRecordBytes(n, "x");
    b.Layout(program, "", "");
    b.m.PutWord(sv::E_PPC, static_cast<uint16_t>(c.current));
    EXPECT_EQ(AutoLineNumber(b.m, ". PRINT"), c.want) << c.current;
  }
  BasicAreas b;
  // Text that does not start with a dot comes back unchanged.
  EXPECT_EQ(AutoLineNumber(b.m, "PRINT"), "PRINT");
}

TEST(EditLineTest, DotLineBecomesNumberedWhenWritten) {
  BasicAreas b;
  bool autoList = true;
  b.m.AutoListOption = &autoList;
  SetEditLineText(b.m, ".");
  EXPECT_EQ(GetEditLineText(b.m), "10");
  // The machine holds a pointer to the option, so a change to the variable counts from the next
  // call on.
  autoList = false;
  SetEditLineText(b.m, ".");
  EXPECT_EQ(GetEditLineText(b.m), ".");
  b.m.AutoListOption = nullptr;  // no option: on
  SetEditLineText(b.m, ".");
  EXPECT_EQ(GetEditLineText(b.m), "10");
}

TEST(EditLineTest, TypedCharQueue) {
  BasicAreas b;
  b.m.CPU.IFF = 1;
  for (char c : std::string("abcdefg")) QueueTypedChar(b.m, static_cast<uint8_t>(c));
  // The queue holds five characters at most; "f" and "g" are dropped, and the earlier ones are
  // kept.
  EXPECT_EQ(b.m.TypedChars, "abcde");
  b.m.CPU.IFF = 0;
  QueueTypedChar(b.m, 'z');
  // With interrupts off the old contents are discarded, and only the new character remains.
  EXPECT_EQ(b.m.TypedChars, "z");
}

}  // namespace
}  // namespace talvoc::basic
