// Watches, the log and the REM log statement on the real 48K ROM.
#include "debugger/watches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "basic_debugger_fixture.h"
#include "debugger/debug_log.h"

namespace talvoc::test {
namespace {

using debugger::WatchStore;
using debugger::wtExpression;
using debugger::wtMemory;
using debugger::wtSysVar;
using debugger::wtVariable;

TEST_F(BasicDebuggerTest, ABreakOnNonZeroWatchStopsWhereItFirstHolds) {
  Program({"10 LET x=4", "20 LET x=x+1", "30 GO TO 20"});
  auto& w = dbg().Watches;
  // AddWatch returns the slot it used, here 0, and the same slot is read back below.
  ASSERT_EQ(w.AddWatch(true, wtExpression, 0, 0, 0, "x>5", "", true), 0);
  // Break on non-zero of the other kinds never stops the program.
  w.AddWatch(true, wtVariable, 0, 0, 0, "", "x", true);
  w.AddWatch(true, wtMemory, 0, 0, 23552, "", "", true);
  w.UpdateWatchList();
  EXPECT_FALSE(Run("RUN"));
  EXPECT_EQ(Ppc(), 30);
  EXPECT_EQ(debugger::EvaluateToText(eval(), m(), "x").text, "6");
  EXPECT_EQ(w[0].ResultText, "1");
}

// Sizes 0, 1 and 2 read a byte, a word and a double word, low byte first. The word at 65535 wraps
// round to address 0 for its high byte: 0xF3 * 256 + 0x34 = 62260.
TEST_F(BasicDebuggerTest, WatchResultsOfEveryKind) {
  ASSERT_TRUE(Run("LET a$=\"hi\": LET total=2.5"));
  auto& w = dbg().Watches;
  m().PutWord(40000, 0xFFFF);
  m().PutWord(40002, 0xFFFF);
  m().Memory[65535] = 0x34;
  m().Memory[0] = 0xF3;  // the ROM's first byte
  struct Case {
    uint8_t type, size, sysvar;
    uint16_t address;
    const char* expression;
    const char* var;
    const char* cell;
    const char* result;
  };
  const Case cases[] = {
      {wtExpression, 0, 0, 0, "a$+\"!\"", "", "a$+\"!\"", "hi!"},
      {wtExpression, 0, 0, 0, "total*2", "", "total*2", "5"},
      {wtExpression, 0, 0, 0, "nope", "", "nope", "Variable not found"},
      {wtVariable, 0, 0, 0, "", "total", "Var: total", "2.5"},
      {wtVariable, 0, 0, 0, "", "zz", "Var: zz", "Variable not found"},
      {wtSysVar, 0, 23, 0, "", "", "SysVar: VARS", ""},
      {wtMemory, 2, 0, 40000, "", "", "Mem DWord [40000]", "4294967295"},
      {wtMemory, 1, 0, 65535, "", "", "Mem Word [65535]", "62260"},
      {wtMemory, 0, 0, 65535, "", "", "Mem Byte [65535]", "52"},
  };
  for (const Case& c : cases) w.AddWatch(true, c.type, c.size, c.sysvar, c.address, c.expression, c.var, false);
  const auto rows = w.UpdateWatchList();
  ASSERT_EQ(rows.size(), std::size(cases));
  // None of these watches breaks, and with the list closed they would not be evaluated at all.
  dbg().WatchListShown = true;
  // False means that no watch asks for a stop.
  EXPECT_FALSE(dbg().UpdateWatches(m()));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Expression, cases[i].cell);
    // The VARS value depends on where the ROM placed the variables, so its text is built from
    // memory further down.
    if (cases[i].type != wtSysVar) {
      EXPECT_EQ(w[rows[i].Slot].ResultText, cases[i].result) << cases[i].cell;
    }
  }
  // A system variable shows its word value, then its low and high bytes in brackets.
  EXPECT_EQ(w[5].ResultText, std::to_string(m().GetWord(23627)) + " (" + std::to_string(m().Memory[23627]) + "," +
                                 std::to_string(m().Memory[23628]) + ")");
  // Two watches fail with "Variable not found", but only the expression watch writes to the log.
  // The log line also carries the report code 2, which the result text leaves out.
  ASSERT_EQ(dbg().Log.Lines().size(), 1u);
  EXPECT_EQ(dbg().Log.Lines()[0], "12:00:00 Watch [nope] : 2 Variable not found");
}

// The result text changes only when a watch is evaluated. While the list is closed, this
// non-breaking watch stays empty.
TEST_F(BasicDebuggerTest, ClosedListEvaluatesOnlyBreakingWatchesAndDisabledOnesKeepTheirText) {
  ASSERT_TRUE(Run("LET x=1"));
  auto& w = dbg().Watches;
  w.AddWatch(true, wtExpression, 0, 0, 0, "x", "", false);
  w.UpdateWatchList();
  dbg().UpdateWatches(m());
  EXPECT_EQ(w[0].ResultText, "");
  dbg().WatchListShown = true;
  dbg().UpdateWatches(m());
  EXPECT_EQ(w[0].ResultText, "1");
  w.At(0).Enabled = false;
  ASSERT_TRUE(Run("LET x=2"));
  dbg().UpdateWatches(m());
  // Disabling hides the result without clearing it. Once enabled again, the cell shows the old "1"
  // although x is now 2, because no update has run since.
  EXPECT_EQ(w.ResultCell(0), "Watch Disabled");
  w.At(0).Enabled = true;
  EXPECT_EQ(w.ResultCell(0), "1");
}

// The table holds 256 watches. Deleting slot 1 leaves a gap that the next watch fills, so it is
// listed second rather than last.
TEST(WatchStore, TheLowestFreeSlotIsReusedAndAFullTableIsWalkedWhole) {
  WatchStore w;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(w.AddWatch(true, wtMemory, 0, 0, static_cast<uint16_t>(i), "", "", false), i);
  w.Delete(1);
  EXPECT_EQ(w.AddWatch(true, wtMemory, 0, 0, 99, "", "", false), 1);
  auto rows = w.UpdateWatchList();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Expression, "Mem Byte [99]");
  for (int i = 3; i < 256; ++i) ASSERT_EQ(w.AddWatch(true, wtMemory, 0, 0, 0, "", "", false), i);
  // A full table answers -1 instead of a slot.
  EXPECT_EQ(w.AddWatch(true, wtMemory, 0, 0, 0, "", "", false), -1);
  EXPECT_EQ(w.UpdateWatchList().size(), 256u);
  EXPECT_EQ(w.Order().size(), 256u);
  Machine m;
  debugger::DebugLog log;
  // Memory watches need no expression evaluator, so null is enough here. Results start out empty,
  // so a "0" in slot 255 shows that the walk reached the end.
  w.UpdateWatches(nullptr, m, true, &log);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(w[i].ResultText, "0") << i;
}

// The fields are a copy, and the watch changes only when ConfirmProperties accepts them. An empty
// caption means accepted. That is only the last case, where hexadecimal $4000+1 gives 16385, so
// its address is the one left in the slot.
TEST_F(BasicDebuggerTest, TheWatchDialogChecksTheAddress) {
  auto& w = dbg().Watches;
  const int slot = w.AddWatch(true, wtExpression, 0, 0, 0, "", "", false);
  debugger::WatchFields f = w.FieldsOf(slot);
  f.WatchType = wtMemory;
  const std::pair<const char*, const char*> cases[] = {
      {"65536", "Range error"}, {"-1", "Range error"}, {"1E20", "Range error"},
      {"\"a\"", "Type error"},  {"nope", "Input Error"}, {"$4000+1", ""},
  };
  for (const auto& [text, caption] : cases) {
    f.AddressText = text;
    EXPECT_EQ(w.ConfirmProperties(slot, f, eval(), m()).Caption, caption) << text;
  }
  EXPECT_EQ(w[slot].Address, 16385);
  EXPECT_EQ(w.ExpressionCell(slot), "Mem Byte [16385]");
}

TEST(DebugLog, KeepsTheNewestLinesOnly) {
  int n = 0;
  // The stamp function runs once per added line, so the counter numbers the lines. With five lines
  // too many, 0 to 4 are dropped and "5 x" becomes the oldest.
  debugger::DebugLog log([&] { return std::to_string(n++); });
  for (size_t i = 0; i < debugger::DebugLog::kMaxLines + 5; ++i) log.AddLogLine("x");
  EXPECT_EQ(log.Lines().size(), debugger::DebugLog::kMaxLines);
  EXPECT_EQ(log.Lines().front(), "5 x");
  EXPECT_EQ(log.Dropped(), 5u);
}

TEST(DebugLog, SavesLfLines) {
  debugger::DebugLog log([] { return std::string("t"); });
  log.AddLogLine("one");
  log.AddLogLine("two");
  // The process id keeps test processes running at the same time from sharing one file.
  const auto file = std::filesystem::temp_directory_path() / ("talvoc_log_" + std::to_string(::getpid()) + ".log");
  ASSERT_TRUE(log.SaveAs(file));
  // Binary mode keeps the line ends as stored, so an unwanted CR would not be hidden.
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "t one\nt two\n");
  std::filesystem::remove(file);
}

// The keyword works in either case and needs no space before a quote. x is set first and the
// program entered with GO TO, because RUN would clear the variables.
TEST_F(BasicDebuggerTest, RemLogStatements) {
  ASSERT_TRUE(Run("LET x=5"));
  Program({"10 REM log x*2", "20 REM LOG x", "30 REM log PRINT", "40 REM LOG\"a\"+\"b\""});
  ASSERT_TRUE(Run("GO TO 10"));
  const auto& lines = dbg().Log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "12:00:00 [10:1] 10");
  EXPECT_EQ(lines[1], "12:00:00 [20:1] 5");
  EXPECT_TRUE(lines[2].starts_with("12:00:00 ")) << lines[2];
  // A failed expression logs its error text in place of the usual [line:statement] prefix.
  EXPECT_FALSE(lines[2].starts_with("12:00:00 [")) << lines[2];
  EXPECT_NE(lines[2].find(" in Statement 1"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "12:00:00 [40:1] ab");
}

// The newest entry comes first. A repeat also takes over the new spelling, so "PRINT" replaces
// "print".
TEST(EvaluateHistory, ARepeatMovesToTheTopIgnoringCase) {
  std::vector<std::string> h;
  debugger::AddToEvaluateHistory(h, "print");
  debugger::AddToEvaluateHistory(h, "x+1");
  debugger::AddToEvaluateHistory(h, "PRINT");
  EXPECT_EQ(h, (std::vector<std::string>{"PRINT", "x+1"}));
}

}  // namespace
}  // namespace talvoc::test
