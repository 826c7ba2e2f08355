/*
 * Renumbers small BASIC programs held in machine memory and compares the new listing, log or raw
 * bytes with what is expected. A test builds the program from typed text, calls Run, then reads
 * the outcome and the memory, which the helper struct keeps side by side. Refusals are checked
 * against a copy of the program bytes taken before Run.
 */
#include "basic/renumber.h"

#include <gtest/gtest.h>

#include <utility>

#include "program_fixture.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;
using testing::HiddenInt;
using testing::LineRecordBytes;
using testing::TypedLine;
using Lines = std::vector<std::string>;

// Lays out a program of typed lines ("10 GO TO 20"), renumbers it and
// returns the outcome.
struct Renumbered {
  // Each typed line needs a blank after its number, since the text is cut at the first one: "10 GO
  // TO 20" gives 10 and "GO TO 20". Records are joined in the order given; nothing here sorts
  // them.
  explicit Renumbered(const Lines& typed) {
    std::string program;
    for (const std::string& t : typed) {
      const size_t blank = t.find(' ');
      program += TypedLine(std::stoi(t.substr(0, blank)), t.substr(blank + 1));
    }
    b.Layout(program, "", "");
  }
  Renumbered& Run(int from, int to, int start, int step) {
    outcome = RenumberProgram(b.m, from, to, start, step);
    return *this;
  }
  BasicAreas b;
  RenumberOutcome outcome;
};

TEST(RenumberTest, WholeProgramWithReferences) {
  Renumbered r({"5 GO TO 7", "7 GO SUB 30: GO TO 6", "30 RETURN"});
  // The lines become 100, 110 and 120. GO TO 6 names no line, so it follows the next one, 7, to
  // 110.
  r.Run(0, 9999, 100, 10);
  EXPECT_TRUE(r.outcome.done);
  EXPECT_TRUE(r.outcome.log.empty());
  EXPECT_EQ(r.b.Listing(), (Lines{"100 GO TO 110", "110 GO SUB 120: GO TO 110", "120 RETURN"}));
}

TEST(RenumberTest, RangeLeavesOtherLinesAndTheirReferences) {
  Renumbered r({"10 GO TO 50", "20 GO TO 40", "30 GO SUB 10", "40 RUN 20", "50 LIST 30"});
  r.Run(20, 40, 25, 5);
  EXPECT_TRUE(r.outcome.done);
  EXPECT_EQ(r.b.Listing(),
            (Lines{"10 GO TO 50", "25 GO TO 35", "30 GO SUB 10", "35 RUN 25", "50 LIST 30"}));
}

TEST(RenumberTest, StreamsRemStringsAndBareKeywords) {
  Renumbered r({"20 LIST #3,20: LLIST 20", "30 PRINT \"GO TO 20\": REM GO TO 20",
                "40 RESTORE", "50 RUN : STOP", "60 GO TO n", "70 RESTORE 20: RUN 30"});
  // In LIST #3,20 the 3 is a stream and only the 20 is a reference. The log gives new line
  // numbers: 400 and 500 were typed as 50 and 60.
  r.Run(0, 9999, 100, 100);
  EXPECT_EQ(r.b.Listing(), (Lines{"100 LIST #3,100: LLIST 100", "200 PRINT \"GO TO 20\": REM GO TO 20",
                                  "300 RESTORE", "400 RUN : STOP", "500 GO TO n",
                                  "600 RESTORE 100: RUN 200"}));
  EXPECT_EQ(r.outcome.log, (Lines{"Renumber Error at line 400 - Bad or Computed RUN",
                                  "Renumber Error at line 500 - Bad or Computed GO TO"}));
}

TEST(RenumberTest, WholeLiteralsRoundedLikeTheRom) {
  Renumbered r({"10 GO TO 1E3", "20 GO TO 10.5", "30 GO SUB 19.4", "1000 STOP"});
  // 10.5 rounds up to 11, whose next line is 20, now 110; cutting it to 10 would give 100 instead.
  r.Run(0, 9999, 100, 10);
  EXPECT_EQ(r.b.Listing(), (Lines{"100 GO TO 130", "110 GO TO 110", "120 GO SUB 110", "130 STOP"}));
}

TEST(RenumberTest, ComputedReferenceIsLoggedAndLeft) {
  Renumbered r({"10 GO SUB 1000+n*100", "1000 RETURN"});
  r.Run(0, 9999, 10, 10);
  EXPECT_EQ(r.b.Listing(), (Lines{"10 GO SUB 1000+n*100", "20 RETURN"}));
  EXPECT_EQ(r.outcome.log, Lines{"Renumber Error at line 10 - Bad or Computed GO SUB"});
}

TEST(RenumberTest, MissingLinesMapToTheNextExistingLine) {
  // 35 lies in the range but past its last line: the next line is 50,
  // outside the range. 99 lies past every line and stays.
  Renumbered r({"10 GO TO 35: GO TO 15: GO TO 99", "20 STOP", "30 STOP", "50 STOP"});
  r.Run(10, 40, 100, 10);
  EXPECT_EQ(r.b.Listing(), (Lines{"50 STOP", "100 GO TO 50: GO TO 110: GO TO 99", "110 STOP",
                                  "120 STOP"}));
}

TEST(RenumberTest, RefusesAndChangesNothing) {
  struct Case { int from, to, start, step; const char* log; };
  // The first case turns 20 and 30 into 35 and 40, and 40 is taken by a line outside the range.
  // The last would count 9990, 9995, 10000 and pass the limit at its third line.
  const Case cases[] = {
      {20, 30, 35, 5, "Renumber Error - the new numbers would replace lines outside the range: 40"},
      {20, 30, 10, 0, "Renumber Error - the step must be at least 1"},
      {0, 9999, 9990, 5, "Renumber Error - line numbers must stay within 1 to 9999"},
  };
  for (const Case& c : cases) {
    Renumbered r({"10 GO TO 20", "20 GO TO 30", "30 STOP", "40 STOP"});
    const std::string before = r.b.Program();
    r.Run(c.from, c.to, c.start, c.step);
    EXPECT_FALSE(r.outcome.done);
    EXPECT_EQ(r.outcome.log, Lines{c.log});
    EXPECT_EQ(r.b.Program(), before);
  }
}

TEST(RenumberTest, OtherBytesStayAsTheyWere) {
  // A hidden number that differs from its text (a common trick) survives.
  BasicAreas b;
  const std::string trick = std::string{static_cast<char>(245)} + "1" + HiddenInt(7);
  b.Layout(LineRecordBytes(5, trick) + TypedLine(6, "GO TO 5"), "", "");
  RenumberProgram(b.m, 0, 9999, 10, 10);
  EXPECT_EQ(b.Program(), LineRecordBytes(10, trick) + TypedLine(20, "GO TO 10"));
}

TEST(RenumberTest, NoRoomLeavesProgram) {
  Renumbered r({"1 GO TO 2", "2 GO TO 1"});
  // Set after the layout, because it depends on STKEND. Both references grow from one digit to
  // four, so the program needs six more bytes, too many with the stack this close.
  r.b.m.CPU.SP = static_cast<uint16_t>(r.b.Var(sysvar::STKEND) + 81);
  const std::string before = r.b.Program();
  r.Run(0, 9999, 1000, 1000);
  EXPECT_FALSE(r.outcome.done);
  EXPECT_EQ(r.outcome.log, Lines{"Renumber Error - not enough memory"});
  EXPECT_EQ(r.b.Program(), before);
}

}  // namespace
}  // namespace talvoc::basic
