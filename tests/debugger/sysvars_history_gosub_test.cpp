// System variable values and edits, the command history and the GO SUB
// rows, on the real 48K ROM.
#include <gtest/gtest.h>

#include "basic/edit_line.h"
#include "basic_debugger_fixture.h"
#include "debugger/command_history.h"
#include "debugger/gosub_stack.h"
#include "debugger/sys_var_table.h"
#include "debugger/sys_var_values.h"

namespace talvoc::test {
namespace {

// Checks the debugger's system variable table, command history, editor line preparation and GO SUB
// list, partly on a booted machine and partly on plain values. The table's functions take a row
// index, so the tests look rows up by name and do not depend on the table's order. An unknown name
// gives -1, which the callers pass on unchecked, so the names used must exist in the table. The
// history and GO SUB tests run commands and then read the lists kept by the fixture's debugger.
int RowOf(std::string_view name) {
  const auto table = debugger::SysVarTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].Name == name) return static_cast<int>(i);
  return -1;
}

// Used on comma-separated value lists, where the number of values is one more than the number of
// commas.
size_t Count(const std::string& text, char c) { return static_cast<size_t>(std::count(text.begin(), text.end(), c)); }

TEST_F(BasicDebuggerTest, SystemVariableValueTexts) {
  // The brackets hold the low byte and then the high byte: 203 + 92 * 256 = 23755.
  EXPECT_EQ(debugger::SysVarValueText(m(), RowOf("PROG")), "23755 (203,92)");
  EXPECT_EQ(debugger::SysVarAddressText(0), "23552 [8]");
  EXPECT_EQ(Count(debugger::SysVarValueText(m(), RowOf("STRMS")), ',') + 1, 19u);
  EXPECT_EQ(Count(debugger::SysVarValueText(m(), RowOf("KSTATE")), ',') + 1, 8u);
  EXPECT_EQ(Count(debugger::SysVarValueText(m(), RowOf("MEMBOT")), ',') + 1, 30u);
  m().Memory[23672] = 1;
  m().Memory[23673] = 2;
  m().Memory[23674] = 3;
  // FRAMES has three bytes, lowest first, so 1, 2 and 3 make 197121.
  EXPECT_EQ(debugger::SysVarValueText(m(), RowOf("FRAMES")), std::to_string(1 + 2 * 256 + 3 * 65536));
  for (int row = 0; row < 71; ++row) EXPECT_FALSE(debugger::SysVarDescription(row).empty()) << row;
  EXPECT_EQ(debugger::SysVarDescription(RowOf("LAST_K")), "Stores newly pressed key.");
}

TEST_F(BasicDebuggerTest, SystemVariableEdits) {
  // This byte directly follows the three of FRAMES, so it would change if an edit wrote a fourth.
  const uint8_t udgLow = m().Memory[23675];
  struct Case {
    const char* name;
    const char* text;
    const char* refusal;  // "" accepted
  };
  const Case cases[] = {
      {"FRAMES", "16777215", ""},
      {"FRAMES", "16777216", "Value Must be 0 to 16777215"},
      {"BORDCR", "256", "Value Must be 0 to 255"},
      {"BORDCR", "1E20", "Value Must be 0 to 255"},
      {"BORDCR", "\"a\"", "Numeric value required"},
      {"BORDCR", "nope", "Variable not found"},
      {"SEED", "1234", ""},
  };
  for (const Case& c : cases) {
    // The text is evaluated as an expression, which is why an undefined name and a string each
    // have their own refusal. 1E20 must be refused by range and not cut down to a byte.
    const debugger::DialogMessage d = debugger::EditSysVar(eval(), m(), RowOf(c.name), c.text);
    EXPECT_EQ(d.Text, c.refusal) << c.name << " " << c.text;
  }
  // Still the accepted value: the refused 16777216 after it wrote nothing.
  EXPECT_EQ(debugger::SysVarPlainValue(m(), RowOf("FRAMES")), "16777215");
  EXPECT_EQ(m().Memory[23675], udgLow);
  EXPECT_TRUE(debugger::SysVarEditsAsNumber(RowOf("FRAMES")));
  EXPECT_FALSE(debugger::SysVarEditsAsNumber(RowOf("STRMS")));
  EXPECT_EQ(PrintAtTop("PEEK 23670+256*PEEK 23671"), "1234");
}

TEST(SysVarUpdateChoices, TimersAndSteps) {
  const auto choices = debugger::SysVarUpdateChoices();
  ASSERT_EQ(choices.size(), 7u);
  EXPECT_EQ(choices[0].Text, "Do not Update");
  EXPECT_FALSE(choices[0].OnStep);
  EXPECT_EQ(choices[0].TimerMs, 0);
  EXPECT_EQ(choices[1].TimerMs, 0);
  // Choices 0 and 1 both have no timer, so only OnStep tells them apart.
  EXPECT_TRUE(choices[1].OnStep);
  EXPECT_EQ(choices[6].Text, "Update Every Minute");
  EXPECT_EQ(choices[6].TimerMs, 60000);
}

TEST_F(BasicDebuggerTest, DirectCommandsGoIntoTheHistory) {
  ASSERT_TRUE(Run("PRINT 1"));
  ASSERT_TRUE(Run("PRINT \"a\""));
  ASSERT_TRUE(Run("print 1"));
  ASSERT_TRUE(Run("PRINT \"A\""));
  // Four commands leave two entries because repeats are matched without regard to case, even
  // inside quotes. The later spelling, "A", is the one kept.
  EXPECT_EQ(dbg().History.Entries(), (std::vector<std::string>{"PRINT 1", "PRINT \"A\""}));
}

TEST(CommandHistory, KeepsTheNewest129) {
  debugger::CommandHistory h;
  for (int i = 0; i < 135; ++i) h.Add("PRINT " + std::to_string(i));
  ASSERT_EQ(h.Entries().size(), 129u);
  // Of 135 commands the oldest six, 0 to 5, have dropped out, and the index stands on the newest.
  EXPECT_EQ(h.Entries().front(), "PRINT 6");
  EXPECT_EQ(h.Entries().back(), "PRINT 134");
  EXPECT_EQ(h.Index(), 128);
}

TEST_F(BasicDebuggerTest, PageUpAndDownRecallInOrderAndWrap) {
  auto& h = dbg().History;
  m().Memory[23665] &= ~0x20;  // FLAGX: editing, not INPUT
  h.Recall(m(), -1);  // an empty history does nothing
  EXPECT_EQ(basic::GetEditLineText(m()), "");
  for (const char* t : {"PRINT 1", "PRINT 2", "PRINT 3"}) h.Add(t);
  // The texts fit a step back that shows the current entry and then moves, and a step forward that
  // moves first. From index 2, four steps back show 3, 2, 1, 3 and leave index 1; the first step
  // forward goes to 2 and shows PRINT 3 again.
  const std::pair<int, const char*> steps[] = {
      {-1, "PRINT 3"}, {-1, "PRINT 2"}, {-1, "PRINT 1"}, {-1, "PRINT 3"}, {+1, "PRINT 3"}, {+1, "PRINT 1"},
      {+1, "PRINT 2"},
  };
  for (const auto& [direction, text] : steps) {
    h.Recall(m(), direction);
    EXPECT_EQ(basic::GetEditLineText(m()), text);
  }
  m().Memory[23665] |= 0x20;  // INPUT
  const std::string before = basic::GetEditLineText(m());
  h.Recall(m(), -1);
  EXPECT_EQ(basic::GetEditLineText(m()), before);
}

TEST(PrepareEditorLine, SendToEditCases) {
  struct Case {
    const char* name;
    const char* text;
    int lineStart;
    bool edited;
    bool result;
    const char* after;
    int cursor;
  };
  // Positions count from 1: "10 PRINT X" and its ENTER take 11 characters, so the next line starts
  // at 12. A refused call leaves the text and the cursor as they were, hence the 0 in the edited
  // case.
  const Case cases[] = {
      {"empty listing", "", 1, false, true, "\r", 1},
      {"empty last line", "10 PRINT X\r\r", 12, false, true, "10 PRINT X\r\r", 12},
      {"program line: a new line below", "10 PRINT X\r20 GO TO 10\r", 1, false, true,
       "10 PRINT X\r\r20 GO TO 10\r", 12},
      {"program line with changes", "10 PRINT X\r", 1, true, false, "10 PRINT X\r", 0},
      {"a direct command is replaced", "PRINT 5\r", 1, false, true, "\r", 1},
      // "10" occurs in "100" and in "GO TO 10": still the stored line 10.
      {"number inside other text", "10 PRINT X\r100 GO TO 10\r", 1, false, true,
       "10 PRINT X\r\r100 GO TO 10\r", 12},
      {"a second line 10 being typed", "10 PRINT X\r10 PRINT Y\r", 12, false, true, "10 PRINT X\r\r", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    int lineStart = c.lineStart, cursor = 0;
    EXPECT_EQ(debugger::PrepareEditorLine({text, lineStart, cursor, c.edited}, true, true, false), c.result);
    EXPECT_EQ(text, c.after);
    EXPECT_EQ(cursor, c.cursor);
  }
  std::string text = "PRINT 5\r";
  int lineStart = 1, cursor = 0;
  EXPECT_FALSE(debugger::PrepareEditorLine({text, lineStart, cursor, false}, false, true, true));
  EXPECT_FALSE(debugger::PrepareEditorLine({text, lineStart, cursor, false}, true, false, true));
  // The first two flags must both be set. With the third set as well, the direct command stays,
  // whereas the table above, with it clear, has the same text replaced by an empty line.
  EXPECT_TRUE(debugger::PrepareEditorLine({text, lineStart, cursor, false}, true, true, true));
  EXPECT_EQ(text, "PRINT 5\r");
}

TEST_F(BasicDebuggerTest, GosubRowsFollowTheProgram) {
  dbg().GosubShown = true;
  Program({"10 PRINT 1: GO SUB 100: STOP", "100 GO SUB 200: STOP: RETURN", "200 STOP: RETURN"});
  Run("RUN");
  auto& g = dbg().Gosub;
  // The newest call comes first. The run stops at 200:1 with both calls open.
  EXPECT_EQ(g.Rows(), (std::vector<std::string>{"100:1", "10:2"}));
  EXPECT_EQ(g.CountText(), "2 Items");
  // Opened now: the same rows read from memory.
  debugger::GosubList read;
  read.ReadStackFromMemory(m(), zx_->Zx().Traps.GosubStackTop, zx_->Zx().Traps.GosubDepth);
  EXPECT_EQ(read.Rows(), g.Rows());
  // Resumes after the STOP, so the RETURN at 200:2 runs and the next STOP, at 100:2, leaves one
  // call open.
  Run("CONTINUE");
  EXPECT_EQ(g.Rows(), (std::vector<std::string>{"10:2"}));
  EXPECT_EQ(g.CountText(), "1 Item");
  Run("CONTINUE");
  EXPECT_EQ(g.CountText(), "0 Items");
  Run("RUN");
  EXPECT_EQ(g.CountText(), "2 Items");
  Run("CLEAR");
  EXPECT_EQ(g.CountText(), "0 Items");
}

TEST(GosubList, ACorruptStackWrapsAndEnds) {
  Machine m;
  // The first entry lies across the end of memory: its line number is in 65535 and 0, its
  // statement in 1. The stored statement is the one to return to, so 3 is shown as 2, the GO SUB
  // itself.
  m.Memory[65535] = 10;
  m.Memory[0] = 0;
  m.Memory[1] = 3;
  debugger::GosubList g;
  // At three bytes an entry, this depth covers 196605 bytes, almost three times round the memory,
  // so the addresses must wrap and the count must end the loop.
  g.ReadStackFromMemory(m, 0, 65535);
  EXPECT_EQ(g.Rows().size(), 65535u);
  EXPECT_EQ(g.Rows()[0], "10:2");
  EXPECT_EQ(g.CountText(), "65535 Items");
  int line = 0, statement = 0;
  EXPECT_TRUE(debugger::SplitGosubRow("100:3", line, statement));
  EXPECT_EQ(line, 100);
  EXPECT_EQ(statement, 3);
  EXPECT_FALSE(debugger::SplitGosubRow("100", line, statement));
}

}  // namespace
}  // namespace talvoc::test
