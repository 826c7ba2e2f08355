// BASIC breakpoints on the real 48K ROM: the statement trap asks the store,
// which counts, logs and decides whether to stop.
#include "debugger/basic_breakpoints.h"

#include <gtest/gtest.h>

#include "basic_debugger_fixture.h"

namespace talvoc::test {
namespace {

using debugger::BreakpointFields;
using debugger::BreakpointStore;

// Runs one program against a table of breakpoint settings. Every case uses the breakpoint at 10:2,
// the PRINT, so x is already 5 when the condition and the log expression are evaluated.
TEST_F(BasicDebuggerTest, BreakpointHitCases) {
  struct Case {
    const char* name;
    bool enabled, brk;
    const char* condition;
    const char* logText;
    bool logAsExpression;
    bool stops;
    // Expected PassCount. A false condition still counts the pass; only the disabled case stays at
    // 0.
    int count;
    const char* logged;  // nullptr: no log line
  };
  // The condition gates the log line, not the stop: with Break on, x>10 is false for x=5, yet the
  // program stops and logs nothing. Plain text is logged after the time alone, while an expression
  // also gets the line:statement prefix, so x*2 gives "    10:2 " and then 10. An expression that
  // fails logs its error in brackets instead.
  const Case cases[] = {
      {"disabled", false, true, "", "hit", false, false, 0, nullptr},
      {"plain", true, true, "", "", false, true, 1, nullptr},
      {"false condition, Break on", true, true, "x>10", "hit", false, true, 1, nullptr},
      {"false condition, Break off", true, false, "x>10", "hit", false, false, 1, nullptr},
      {"true condition logs only", true, false, "x=5", "hit", false, false, 1, "12:00:00 hit"},
      {"unknown variable counts as false", true, true, "nope>1", "hit", false, true, 1, nullptr},
      {"log as expression", true, false, "", "x*2", true, false, 1, "12:00:00     10:2 10"},
      {"failing log expression", true, false, "", "nope", true, false, 1,
       "12:00:00     10:2 [Variable not found]"},
  };
  Program({"10 LET x=5: PRINT x"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the toggle below would find the previous case's breakpoint at 10:2, remove it
    // and return -1.
    dbg().Breakpoints.DeleteAll();
    dbg().Log.Clear();
    ASSERT_EQ(dbg().Breakpoints.ToggleBreakpoint(10, 2), 1);
    debugger::TBreakpoint& b = dbg().Breakpoints.At(1);
    b.Enabled = c.enabled;
    b.Break = c.brk;
    b.LogText = c.logText;
    b.LogAsExpression = c.logAsExpression;
    dbg().Breakpoints.SetCondition(1, c.condition);
    // Run returns true only when the editor is reached again, so false means that the breakpoint
    // stopped the program.
    const bool finished = Run("RUN");
    EXPECT_EQ(!finished, c.stops);
    if (c.stops) {
      EXPECT_EQ(Ppc(), 10);
      EXPECT_EQ(Subppc(), 2);
      // Lets the program finish, so that the next case's RUN starts from the editor.
      Continue();
    }
    // Read after Continue, so a count of 1 also shows that resuming does not count the same
    // statement twice.
    EXPECT_EQ(dbg().Breakpoints[1].PassCount, c.count);
    if (c.logged) {
      ASSERT_EQ(dbg().Log.Lines().size(), 1u);
      EXPECT_EQ(dbg().Log.Lines()[0], c.logged);
    } else {
      EXPECT_TRUE(dbg().Log.Lines().empty());
    }
  }
}

TEST(BreakpointStore, LogPrefixIsRightAlignedInNineCharacters) {
  EXPECT_EQ(BreakpointStore::LogPrefix(10, 2), "    10:2 ");
  EXPECT_EQ(BreakpointStore::LogPrefix(9999, 12), " 9999:12 ");
  // The widest prefix: 9999:128 fills all eight places before the closing space, leaving no
  // padding.
  EXPECT_EQ(BreakpointStore::LogPrefix(9999, 128), "9999:128 ");
}

TEST(BreakpointStore, DeletingCompactsTheSlotsAndTheirCells) {
  BreakpointStore s;
  EXPECT_EQ(s.ToggleBreakpoint(10, 1), 1);
  EXPECT_EQ(s.ToggleBreakpoint(20, 1), 2);
  EXPECT_EQ(s.ToggleBreakpoint(30, 1), 3);
  // A second toggle at the same place removes the breakpoint and returns -1. The slots above it
  // move down, 20:1 from 2 to 1 and 30:1 from 3 to 2, and the lookup by position has to follow
  // them.
  EXPECT_EQ(s.ToggleBreakpoint(10, 1), -1);
  EXPECT_EQ(s.SlotAt(10, 1), 0);
  EXPECT_EQ(s.SlotAt(20, 1), 1);
  EXPECT_EQ(s.SlotAt(30, 1), 2);
  EXPECT_EQ(s[1].Line, 20);
  EXPECT_FALSE(s[3].Used);
  EXPECT_EQ(s.ToggleBreakpoint(40, 1), 3);
  s.DeleteAll();
  EXPECT_EQ(s.UsedCount(), 0);
  EXPECT_EQ(s.ToggleBreakpoint(50, 1), 1);
}

TEST(BreakpointStore, AFullTableAddsNothing) {
  BreakpointStore s;
  // Slots are numbered from 1, so line n lands in slot n until all 255 are taken.
  for (int line = 1; line <= 255; ++line) ASSERT_EQ(s.ToggleBreakpoint(line, 1), line);
  // Here -1 means that the table is full, the same value that a removal returns; the lookup that
  // follows shows that no cell was written for 300:1.
  EXPECT_EQ(s.ToggleBreakpoint(300, 1), -1);
  EXPECT_EQ(s.SlotAt(300, 1), 0);
  EXPECT_EQ(s.AddBreakpoint(true, 0, 1, ""), -1);
  EXPECT_EQ(s.UsedCount(), 255);
}

TEST(BreakpointStore, FreedSlotsLeaveNoCellsBehind) {
  BreakpointStore s;
  // A statement above 128 (toggled in the listing) and then Delete All.
  ASSERT_EQ(s.ToggleBreakpoint(10, 200), 1);
  s.DeleteAll();
  ASSERT_EQ(s.ToggleBreakpoint(20, 1), 1);
  EXPECT_EQ(s.State(10, 200), 0);
  // A cell left over from the deleted breakpoint would still name slot 1, and this toggle would
  // then remove 20:1 instead of adding.
  EXPECT_EQ(s.ToggleBreakpoint(10, 200), 2);  // adds; the breakpoint at 20:1 stays
  EXPECT_TRUE(s[1].Used);
  EXPECT_EQ(s.SlotAt(20, 1), 1);
  // Lines beyond the map (a .bas file may hold lines up to 16383).
  for (int line : {10000, 16383, 65535, -1}) {
    EXPECT_EQ(s.ToggleBreakpoint(line, 1), -1) << line;
    EXPECT_EQ(s.SlotAt(line, 1), 0);
  }
  EXPECT_EQ(s.UsedCount(), 2);
}

TEST_F(BasicDebuggerTest, UnusedSlotsNeverFire) {
  Program({"10 PRINT 1"});
  ASSERT_EQ(dbg().Breakpoints.ToggleBreakpoint(10, 1), 1);
  dbg().Breakpoints.At(1).Used = false;  // freed without its cell, as the reset used to leave it
  // The cell still names slot 1, so the lookup has to check Used as well.
  EXPECT_EQ(dbg().BreakpointAt(10, 1), 0);
  EXPECT_FALSE(dbg().CheckBreakpoint(m(), 1));
  EXPECT_TRUE(Run("RUN"));
}

TEST_F(BasicDebuggerTest, ABreakpointOnADeletedLineHasNoRowButFiresWhenTheLineReturns) {
  ASSERT_EQ(dbg().Breakpoints.ToggleBreakpoint(20, 1), 1);
  // Rows asks this callback for the source text; an empty string means that the statement does not
  // exist, and the breakpoint gets no row.
  const auto noLine = [](int, int) { return std::string(); };
  EXPECT_TRUE(dbg().Breakpoints.Rows(noLine).empty());
  Program({"10 PRINT 1", "20 PRINT 2"});
  const auto rows = dbg().Breakpoints.Rows([](int l, int) { return l == 20 ? std::string("  PRINT 2") : ""; });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Line, "20:1");
  EXPECT_EQ(rows[0].Source, "PRINT 2");
  EXPECT_FALSE(Run("RUN"));
  EXPECT_EQ(Ppc(), 20);
}

TEST_F(BasicDebuggerTest, TheDialogTakesExpressionsOnOkayButPlainNumbersOnEnter) {
  EXPECT_TRUE(BreakpointStore::CheckPlainLine("5*2").Refused());
  EXPECT_FALSE(BreakpointStore::CheckPlainLine("10").Refused());
  EXPECT_TRUE(BreakpointStore::CheckPlainStatement("129").Refused());
  const int slot = dbg().Breakpoints.AddBreakpoint(true, 0, 1, "");
  ASSERT_EQ(slot, 1);
  BreakpointFields f = dbg().Breakpoints.FieldsOf(slot);
  struct Case {
    const char* line;
    const char* statement;
    const char* caption;  // "" accepted
  };
  const Case cases[] = {
      {"0", "1", "Line Number error"},  {"1E20", "1", "Line Number error"}, {"\"a\"", "1", "Line Number error"},
      {"10", "129", "Statement error"}, {"10", "-1E20", "Statement error"}, {"5*2", "3-1", ""},
  };
  // The refused cases come first and share one slot, so the last case also shows that refusals
  // leave it usable. There 5*2 and 3-1 evaluate to 10 and 2, which moves the breakpoint to 10:2.
  for (const Case& c : cases) {
    f.LineText = c.line;
    f.StatementText = c.statement;
    EXPECT_EQ(dbg().Breakpoints.ConfirmProperties(slot, f, eval(), m()).Caption, c.caption) << c.line;
  }
  EXPECT_EQ(dbg().Breakpoints[slot].Line, 10);
  EXPECT_EQ(dbg().Breakpoints.SlotAt(10, 2), slot);
}

TEST_F(BasicDebuggerTest, MovingOntoAnotherBreakpointIsRefused) {
  auto& s = dbg().Breakpoints;
  ASSERT_EQ(s.ToggleBreakpoint(10, 1), 1);
  ASSERT_EQ(s.ToggleBreakpoint(20, 1), 2);
  s.At(2).PassCount = 4;
  BreakpointFields f = s.FieldsOf(2);
  // Only the line changes; the statement stays 1, so the target is 10:1, which slot 1 holds.
  f.LineText = "10";
  const debugger::DialogMessage refused = s.ConfirmProperties(2, f, eval(), m());
  EXPECT_EQ(refused.Text, "There is already a breakpoint at 10:1.");
  EXPECT_EQ(refused.Caption, "Statement error");
  EXPECT_EQ(s.SlotAt(10, 1), 1);
  EXPECT_EQ(s.SlotAt(20, 1), 2);
  EXPECT_EQ(s[2].PassCount, 4);
  // Confirming in place resets the count.
  f.LineText = "20";
  // The fields name 20:1 again, which slot 2 itself holds, so a breakpoint's own position must not
  // count as a duplicate.
  EXPECT_FALSE(s.ConfirmProperties(2, f, eval(), m()).Refused());
  EXPECT_EQ(s[2].PassCount, 0);
}

TEST(BreakpointStore, ACancelledAddLeavesTableAndMapAsTheyWere) {
  BreakpointStore s;
  ASSERT_EQ(s.ToggleBreakpoint(10, 1), 1);
  // The new entry takes slot 2 before its fields are confirmed, so cancelling has to free it
  // again.
  const int slot = s.AddBreakpoint(true, 0, 1, "");
  ASSERT_EQ(slot, 2);
  s.FreeSlot(slot);
  EXPECT_EQ(s.UsedCount(), 1);
  EXPECT_EQ(s.SlotAt(0, 1), 0);
  EXPECT_EQ(s.SlotAt(10, 1), 1);
  EXPECT_EQ(s.ToggleBreakpoint(30, 1), 2);
}

}  // namespace
}  // namespace talvoc::test
