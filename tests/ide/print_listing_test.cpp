// The program's listing text and its printed lines at a break column.
#include <gtest/gtest.h>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "ide/listing_editor.h"
#include "ide/print_listing.h"
#include "../basic/program_fixture.h"

namespace talvoc::testing {
namespace {

TEST(PrintListing, StatementsAndLongLinesBreakAsPrinted) {
  BasicAreas a;
  const std::string longWords =
      "PRINT \"" + std::string(40, 'q') + "\": LET total=alpha+beta+gamma+delta+epsilon+zeta";
  a.Layout(TypedLine(10, "PRINT a: PRINT b") + TypedLine(20, "IF a THEN STOP") + TypedLine(30, longWords) +
               TypedLine(40, "REM " + std::string(50, 'r')) +
               TypedLine(9999, "LET " + std::string(60, 'w') + "=1"),
           "", "");
  const auto lines = ide::PrintListingLines(a.m, 32);
  const std::vector<std::string> expected = {
      "  10 PRINT a:",
      "     PRINT b",
      "  20 IF a THEN",
      "     STOP",
      "  30 PRINT \"" + std::string(20, 'q'),  // inside a literal: at the column
      "     " + std::string(20, 'q') + "\":",
      "     LET total=alpha+beta+gamma+",  // before the word that crosses
      "     delta+epsilon+zeta",
      "  40 REM " + std::string(23, 'r'),
      "     " + std::string(27, 'r'),
      "9999 LET ",  // the word moves on, and as it fills whole lines it is split
      "     " + std::string(27, 'w'),
      "     " + std::string(27, 'w'),
      "     " + std::string(6, 'w') + "=1",
  };
  EXPECT_EQ(lines, expected);
  for (const auto& l : lines) EXPECT_LE(l.size(), 32u) << l;
}

TEST(PrintListing, DamagedAreaEndsAtVars) {
  BasicAreas a;
  std::string rec = TypedLine(10, "PRINT \"open");
  rec[2] = static_cast<char>(200);  // the length runs past VARS
  a.Layout(rec, "", "");
  const auto lines = ide::PrintListingLines(a.m, 40);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 4), "  10");
  EXPECT_EQ(ide::ProgramListingText(a.m).substr(0, 3), "10 ");
}

TEST(PrintListing, ListingTextOfMemory) {
  BasicAreas a;
  EXPECT_EQ(ide::ProgramListingText(a.m), "\r");
  a.Layout(TypedLine(10, "PRINT 1") + TypedLine(20, "GO TO 10"), "", "");
  EXPECT_EQ(ide::ProgramListingText(a.m), "10 PRINT 1\r20 GO TO 10\r");
}

}  // namespace
}  // namespace talvoc::testing
