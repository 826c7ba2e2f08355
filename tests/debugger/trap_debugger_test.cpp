// The BASIC debugger as the ROM traps reach it, with no window: a real
// BasicDebugger installed on a booted machine's traps, as the main window
// installs it, and a real-ROM program run through the trap table.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "basic/evaluator.h"
#include "basic/spectrum48.h"
#include "core/booted_spectrum.h"
#include "core/system_variables.h"
#include "debugger/basic_debugger.h"

namespace talvoc::test {
namespace {

using debugger::wtExpression;

// What the debugger told its observers, counted.
struct Heard {
  int breakpoints = 0, variables = 0, stops = 0, gosubRows = 0, history = 0;
  std::vector<Subscription> subscriptions;

  explicit Heard(debugger::BasicDebugger& dbg) {
    subscriptions.push_back(dbg.BreakpointsChanged.Subscribe([this] { ++breakpoints; }));
    subscriptions.push_back(dbg.VariablesChanged.Subscribe([this] { ++variables; }));
    subscriptions.push_back(dbg.Stopped.Subscribe([this] { ++stops; }));
    subscriptions.push_back(dbg.Gosub.Changed.Subscribe([this] { ++gosubRows; }));
    subscriptions.push_back(dbg.History.Changed.Subscribe([this] { ++history; }));
  }
};

TEST(TrapDebugger, ARealRunStopsAtABreakpointFiresAWatchAndTheGosubRowsFollow) {
  auto zx = testing_rom::Boot();
  const auto rom = testing::LoadRom48();
  if (!zx || !rom) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)";
  Machine& m = zx->M();
  basic::ExpressionEvaluator evaluator(*rom, std::chrono::milliseconds(3000));
  debugger::BasicDebugger dbg([] { return std::string("12:00:00"); });
  dbg.SetEvaluator(&evaluator);
  zx->Zx().SetDebugger(&dbg);
  dbg.GosubShown = true;  // the GO SUB viewer is open
  Heard heard(dbg);
  const auto ppc = [&] { return std::pair<int, int>{m.GetWord(sysvar::PPC), m.Memory[sysvar::SUBPPC]}; };

  testing_rom::PutProgram(m, {"10 LET a=0", "20 GO SUB 100", "30 LET a=a+1: IF a<4 THEN GO TO 20",
                              "40 REM log a*10", "50 STOP", "100 GO SUB 200: RETURN", "200 LET b=a: RETURN"});
  ASSERT_EQ(dbg.ToggleBreakpoint(200, 1), 1);
  EXPECT_EQ(heard.breakpoints, 1);

  // The breakpoint stops the run before its statement, two calls deep.
  ASSERT_FALSE(zx->RunDirectCommand("RUN")) << "the breakpoint stops the machine first";
  EXPECT_FALSE(m.CPU.Running);
  EXPECT_EQ(ppc(), (std::pair<int, int>{200, 1}));
  EXPECT_EQ(dbg.Breakpoints[1].PassCount, 1);
  EXPECT_EQ(dbg.Gosub.Rows(), (std::vector<std::string>{"100:1", "20:1"}));
  EXPECT_EQ(dbg.Gosub.CountText(), "2 Items");
  EXPECT_EQ(heard.stops, 1);
  EXPECT_EQ(heard.history, 1) << "RUN went into the command history";
  EXPECT_EQ(dbg.History.Entries().back(), "RUN");

  // Each pass stops again; the rows follow every GO SUB and RETURN between.
  const int rowsBefore = heard.gosubRows;
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped());
  EXPECT_EQ(ppc(), (std::pair<int, int>{200, 1}));
  EXPECT_EQ(dbg.Breakpoints[1].PassCount, 2);
  EXPECT_EQ(dbg.Gosub.Rows(), (std::vector<std::string>{"100:1", "20:1"}));
  EXPECT_EQ(heard.gosubRows - rowsBefore, 4) << "two RETURNs and two GO SUBs";
  EXPECT_EQ(heard.stops, 2);

  // Without the breakpoint, a watch that breaks on non-zero stops the run at
  // the first statement where it holds: out of both calls again.
  ASSERT_EQ(dbg.ToggleBreakpoint(200, 1), -1);
  EXPECT_EQ(heard.breakpoints, 2);
  ASSERT_EQ(dbg.Watches.AddWatch(true, wtExpression, 0, 0, 0, "a=2", "", true), 0);
  dbg.Watches.UpdateWatchList();
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped());
  EXPECT_FALSE(m.CPU.Running);
  EXPECT_EQ(ppc(), (std::pair<int, int>{30, 2}));
  EXPECT_EQ(dbg.Watches[0].ResultText, "1");
  EXPECT_TRUE(dbg.Gosub.Rows().empty());
  EXPECT_EQ(dbg.Gosub.CountText(), "0 Items");
  EXPECT_EQ(heard.stops, 3);

  // To the end: the REM log statement writes to the debugger's log, and the
  // variables are announced once the editor waits again.
  dbg.Watches.Delete(0);
  dbg.Watches.UpdateWatchList();
  const int variablesBefore = heard.variables;
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped());
  EXPECT_EQ(zx->ScreenRow(23), "9 STOP statement, 50:1");
  ASSERT_FALSE(dbg.Log.Lines().empty());
  EXPECT_EQ(dbg.Log.Lines().back(), "12:00:00 [40:1] 40");
  EXPECT_EQ(heard.stops, 3) << "a report is no stop at a statement";
  EXPECT_GT(heard.variables, variablesBefore);

  // NEW deletes every breakpoint; a command with profiling on starts a
  // profile of itself (the edit line's statements) and the program.
  ASSERT_EQ(dbg.ToggleBreakpoint(10, 1), 1);
  const int breakpointsBefore = heard.breakpoints;
  ASSERT_TRUE(zx->RunDirectCommand("NEW"));
  EXPECT_EQ(dbg.Breakpoints.UsedCount(), 0);
  EXPECT_GT(heard.breakpoints, breakpointsBefore);
  m.ProfilingEnabled = 1;
  ASSERT_TRUE(zx->RunDirectCommand("PRINT 1: PRINT 2"));
  ASSERT_EQ(dbg.Profiler.ProfileStatements.size(), 2u);
  EXPECT_EQ(dbg.Profiler.ProfileStatements[1].Line, 0);
  EXPECT_EQ(dbg.Profiler.ProfileStatements[1].Statement, 2);
  EXPECT_EQ(dbg.Profiler.ProfileStatements[1].Text, "PRINT 2");
}

}  // namespace
}  // namespace talvoc::test
