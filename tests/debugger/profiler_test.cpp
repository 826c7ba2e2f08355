// The profiler's statement splitter, its booking by line and statement, and
// its time texts.
#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
}  // namespace talvoc::debugger
