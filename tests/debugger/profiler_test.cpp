// The profiler's statement splitter, its booking by line and statement, and
// its time texts.
#include <gtest/gtest.h>

#include <memory>

#include "core/booted_spectrum.h"
#include "core/system_variables.h"
#include "core/machine.h"
#include "debugger/profiler.h"

namespace talvoc::debugger {
namespace {

TEST(Profiler, SplitsStatementsAsTheListingShowsThem) {
  struct Row {
    const char* text;
    std::vector<std::string> statements;  // "line:statement text"
  };
  // An empty edit line is listed too, as 0:1 with no text.
  const Row rows[] = {
      {"0 RUN\r", {"0:1 RUN"}},
      {"0 \r10 IF A THEN PRINT 1: PRINT 2\r", {"0:1 ", "10:1 IF A THEN ", "10:2 PRINT 1", "10:3 PRINT 2"}},
      {"0 \r20 REM a: b: c\r30 PRINT \"x:y\": STOP\r", {"0:1 ", "20:1 REM a: b: c", "30:1 PRINT \"x:y\"", "30:2 STOP"}},
      {"0 \r40 rem lower: case\r", {"0:1 ", "40:1 rem lower: case"}},
      {"0 \r10000 PRINT 1\r", {"0:1 ", "10000:1 PRINT 1"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> got;
    for (const TProfileStatement& s : SplitStatements(r.text))
      got.push_back(std::to_string(s.Line) + ":" + std::to_string(s.Statement) + " " + s.Text);
    EXPECT_EQ(got, r.statements) << r.text;
  }
}

TEST(Profiler, TimeTexts) {
  EXPECT_EQ(ProfileTimeText(0), "No timing info available");
  EXPECT_EQ(ProfileTimeText(69888ull * 175), "3.5 Seconds (175.0 Frames)");
  EXPECT_EQ(ProfileTimeText(69888ull * 3 / 2), "1.5 Frames");
  EXPECT_EQ(ProfileTimeText(1234), "1234 Ts");
}

TEST(Profiler, BooksOnlyLinesAndStatementsWithCells) {
  auto m = std::make_unique<Machine>();
  TProfiler p;
  p.StartProfile("0 RUN\r10 PRINT 1: PRINT 2\r");
  auto statementStarts = [&](uint16_t line, uint8_t statement, uint32_t t) {
    m->PutWord(sysvar::PPC, line);
    m->Memory[sysvar::SUBPPC] = statement;
    m->CPU.PC = 0x1B56;
    p.ProfileStatementHook(*m);
    p.AddProfileTStates(t);
  };
  statementStarts(65534, 1, 100);  // the direct command counts as line 0
  statementStarts(10, 1, 200);
  statementStarts(10, 2, 300);
  statementStarts(10000, 1, 400);  // a line without a cell: never booked
  EXPECT_EQ(p.ProfileCurrent, -1);
  statementStarts(10, 0, 50);
  EXPECT_EQ(p.ProfileCurrent, -1);
  statementStarts(10, 2, 600);
  m->CPU.PC = 0x1303;  // the report's HALT ends the run
  p.ProfileStatementHook(*m);
  EXPECT_EQ(p.ProfileRunning, 0);
  EXPECT_EQ(p.Cell(0, 1), 100u);
  EXPECT_EQ(p.Cell(10, 1), 200u);
  EXPECT_EQ(p.Cell(10, 2), 900u);
  EXPECT_EQ(p.Cell(10000, 1), 0u);
  EXPECT_EQ(TProfiler::CellOf(9999, 255), 9999 * 255 + 254);
  EXPECT_EQ(TProfiler::CellOf(9999, 256), -1);
  EXPECT_EQ(TProfiler::CellOf(10000, 1), -1);
  // Nothing is booked once the run has ended.
  statementStarts(10, 1, 5);
  EXPECT_EQ(p.Cell(10, 1), 200u);
}

TEST(Profiler, ResultRowsShareTheTotal) {
  auto m = std::make_unique<Machine>();
  TProfiler p;
  p.StartProfile("0 \r10 PRINT 1: PRINT 2: PRINT 3: PRINT 4: PRINT 5\r10000 PRINT 6\r");
  const std::pair<uint8_t, uint32_t> runs[] = {{2, 4}, {3, 25}, {4, 35}, {5, 936}};
  for (auto [statement, t] : runs) {
    m->PutWord(sysvar::PPC, 10);
    m->Memory[sysvar::SUBPPC] = statement;
    m->CPU.PC = 0x1B56;
    p.ProfileStatementHook(*m);
    p.AddProfileTStates(t);
  }
  m->CPU.PC = 0x1303;
  p.ProfileStatementHook(*m);

  struct Want {
    const char* line;
    bool hasValue;
    int percent, relativePercent;
  };
  // 0.4 % still shows 1; halves go to the even neighbour (2.5 -> 2, 3.5 -> 4);
  // a statement that never ran, and a line without a cell, have no value.
  const Want want[] = {{"0:1", false, 0, 0},  {"10:1", false, 0, 0}, {"10:2", true, 1, 1},   {"10:3", true, 2, 3},
                       {"10:4", true, 4, 4},   {"10:5", true, 94, 100}, {"10000:1", false, 0, 0}};
  const TProfileResults total = ProfileResults(p, p.ProfileStatements, false);
  const TProfileResults relative = ProfileResults(p, p.ProfileStatements, true);
  EXPECT_EQ(total.Total, 1000u);
  EXPECT_EQ(relative.Total, 936u);
  ASSERT_EQ(total.Rows.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(total.Rows[i].LineText, want[i].line);
    EXPECT_EQ(total.Rows[i].HasValue, want[i].hasValue) << want[i].line;
    EXPECT_EQ(total.Rows[i].Percent, want[i].percent) << want[i].line;
    EXPECT_EQ(relative.Rows[i].Percent, want[i].relativePercent) << want[i].line;
  }
  EXPECT_EQ(total.Rows[6].Contents, "PRINT 6");

  // With every cell 0 nothing gets a value.
  TProfiler idle;
  idle.StartProfile("0 RUN\r10 PRINT 1\r");
  for (const TProfileRow& row : ProfileResults(idle, idle.ProfileStatements, false).Rows) EXPECT_FALSE(row.HasValue);
}

// Notes the machine's T-state count when the profiled run's first statement
// starts (the command's start is seen by the statement trap before the run
// is set up) and when the report's HALT ends it.
struct RunClock : DebugHooks {
  TProfiler* profiler = nullptr;
  uint64_t start = 0, end = 0;
  int statementStarts = 0;
  void ProfileStatementHook(Machine& m) override {
    if (m.CPU.PC == 0x1B56 && profiler->ProfileRunning && statementStarts++ == 0) start = m.TStatesRun;
    if (m.CPU.PC == 0x1303 && end == 0) end = m.TStatesRun;
  }
};

class ProfiledSpectrum : public HeadlessSpectrum {
 public:
  TProfiler Profiler;
  std::string Listing;
  void StartProfile(Machine& m) override { Profiler.StartProfile(ProfileProgramText(m, Listing)); }
};

TEST(Profiler, ARunsCellsSumToTheCoresCount) {
  auto zx = testing_rom::Boot<ProfiledSpectrum>();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  const std::vector<std::string> lines = {"10 FOR i=1 TO 30: PRINT i;: NEXT i", "20 GO SUB 100", "30 STOP",
                                          "100 BEEP .01,0: RETURN"};
  testing_rom::PutProgram(m, lines);
  for (const std::string& line : lines) zx->Listing += line + "\r";
  // The profiler and a second listener share the machine's hook slot.
  RunClock clock;
  clock.profiler = &zx->Profiler;
  m.AddDebugHooks(&zx->Profiler);
  m.AddDebugHooks(&clock);
  m.ProfilingEnabled = 1;
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  ASSERT_GT(clock.end, clock.start);
  EXPECT_EQ(zx->Profiler.ProfileRunning, 0);
  EXPECT_EQ(zx->Profiler.BookedTotal(), clock.end - clock.start);
  for (auto [line, statement] : {std::pair{0, 1}, {10, 1}, {10, 2}, {10, 3}, {20, 1}, {30, 1}, {100, 1}, {100, 2}})
    EXPECT_GT(zx->Profiler.Cell(line, statement), 0u) << line << ":" << statement;
  // The loop's body ran 30 times, its start once.
  EXPECT_GT(zx->Profiler.Cell(10, 2), zx->Profiler.Cell(10, 1));
  ASSERT_EQ(zx->Profiler.ProfileStatements.size(), 8u);
  EXPECT_EQ(zx->Profiler.ProfileStatements[0].Text, "RUN");

  // Removing one listener leaves the other in the slot: the run starts (the
  // host zeroes the cells) but the profiler hears nothing of it.
  m.RemoveDebugHooks(&zx->Profiler);
  clock.statementStarts = 0;
  clock.end = 0;
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_GT(clock.statementStarts, 0);
  EXPECT_GT(clock.end, 0u);
  EXPECT_EQ(zx->Profiler.BookedTotal(), 0u);
  EXPECT_EQ(zx->Profiler.ProfileRunning, 1);
  m.RemoveDebugHooks(&clock);
  m.ProfilingEnabled = 0;
}

// Fast mode ends a slice after 20 ms of wall-clock time; this machine's
// clock moves 10 ms at each look, so the slices (and the interrupts after
// them) fall at the same instructions in every run.
class SteadyClockSpectrum : public ProfiledSpectrum {
 public:
  uint64_t now = 0;
  uint64_t TickCountMs() override { return now += 10; }
};

// Counts the profiler's T-state calls: one per batch of instructions.
struct AddCounter : DebugHooks {
  int adds = 0;
  void AddProfileTStates(Machine&, uint32_t) override { ++adds; }
};

TEST(Profiler, BatchedRunsBookEveryStatementAsSteppedRunsDo) {
  auto zx = testing_rom::Boot<SteadyClockSpectrum>();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  // PAUSE halts over several frames (a HALT at each); CLS runs longer than
  // a fast-mode slice.
  const std::vector<std::string> lines = {"10 FOR i=1 TO 20: PRINT i;: NEXT i", "20 PAUSE 3",
                                          "30 CLS : LET a$=\"abc\"", "40 PRINT a$;a$: GO SUB 100",
                                          "50 STOP", "100 BEEP .01,0: RETURN"};
  testing_rom::PutProgram(m, lines);
  for (const std::string& line : lines) zx->Listing += line + "\r";
  AddCounter counter;
  m.AddDebugHooks(&zx->Profiler);
  m.AddDebugHooks(&counter);
  TMachineSnapshot ready;
  m.SaveMachineState(ready);

  struct Profile {
    std::vector<uint64_t> cells;  // in listing order
    uint64_t total = 0, run = 0;
    int adds = 0;
  };
  // The ROM's character set: never executed.
  constexpr uint16_t kNeverRun = 0x3D00;
  auto profile = [&](bool fast, bool stepped) {
    m.RestoreMachineState(ready, false);
    zx->now = 0;
    counter.adds = 0;
    m.FastMode = fast ? 1 : 0;
    // With a breakpoint set (here where the run never goes) the loop runs
    // one instruction at a time and books each one's T-states after it.
    m.CPUBreakpoints[kNeverRun] = stepped ? 1 : 0;
    m.ProfilingEnabled = 1;
    const uint64_t before = m.TStatesRun;
    EXPECT_TRUE(zx->RunDirectCommand("RUN"));
    EXPECT_EQ(m.CPUBreakHit, 0);
    m.ProfilingEnabled = 0;
    m.CPUBreakpoints[kNeverRun] = 0;
    Profile p;
    for (const TProfileStatement& s : zx->Profiler.ProfileStatements)
      p.cells.push_back(zx->Profiler.Cell(s.Line, s.Statement));
    p.total = zx->Profiler.BookedTotal();
    p.run = m.TStatesRun - before;
    p.adds = counter.adds;
    return p;
  };
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast mode" : "frames");
    const Profile stepped = profile(fast, true);
    const Profile batched = profile(fast, false);
    // Frames are cut at every device tick (a few instructions); fast mode
    // runs whole slices.
    if (fast) {
      EXPECT_LT(batched.adds * 10, stepped.adds);
    }
    EXPECT_EQ(batched.run, stepped.run);
    EXPECT_EQ(batched.total, stepped.total);
    ASSERT_EQ(batched.cells.size(), stepped.cells.size());
    ASSERT_EQ(zx->Profiler.ProfileStatements.size(), 12u);
    for (size_t i = 0; i < stepped.cells.size(); ++i) {
      const TProfileStatement& s = zx->Profiler.ProfileStatements[i];
      EXPECT_EQ(batched.cells[i], stepped.cells[i]) << s.Line << ":" << s.Statement << " " << s.Text;
    }
    // The fixture holds what it is for: the CLS spans a frame's end (and
    // several fast-mode slices), the PAUSE's HALTs end frames or turn over
    // slices, and the lines after them were timed.
    EXPECT_GT(stepped.cells[5], uint64_t{m.FrameTStates});
    EXPECT_GT(stepped.cells[4], fast ? 20000u : 0u);
    EXPECT_GT(stepped.cells[7], 0u);
  }
  m.RemoveDebugHooks(&counter);
  m.RemoveDebugHooks(&zx->Profiler);
}

}  // namespace
}  // namespace talvoc::debugger
