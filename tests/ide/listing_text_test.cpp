// Positions, lines and statements in the listing text.
#include <gtest/gtest.h>

#include <string>

#include "ide/listing_text.h"

namespace talvoc::ide {
namespace {

// Builds a listing from lines ("10 PRINT 1") joined by carriage returns,
// with a final one.
std::string Listing(std::initializer_list<std::string_view> lines) {
  std::string t;
  for (auto l : lines) {
    t += l;
    t += '\r';
  }
  return t.empty() ? "\r" : t;
}

// Position of the n-th occurrence (1-based) of needle.
int PosOf(const std::string& text, std::string_view needle, int nth = 1) {
  size_t at = std::string::npos;
  for (int i = 0; i < nth; ++i) at = text.find(needle, at == std::string::npos ? 0 : at + 1);
  return static_cast<int>(at) + 1;
}

TEST(ListingText, StatementAtPositionFollowsLiteralsCommentsAndThen) {
  const std::string printColon = Listing({"10 PRINT \"a:b\": PRINT 2"});
  const std::string rem = Listing({"10 REM a: b: c"});
  const std::string ifThen = Listing({"10 IF A THEN PRINT 1"});
  const std::string lowerThen = Listing({"10 if a then print 1"});
  const std::string two = Listing({"10 PRINT 1: PRINT 2", "20 STOP"});
  struct Case {
    const std::string* text;
    int pos;
    int line, statement, start;
  } cases[] = {
      {&printColon, PosOf(printColon, "a:b") + 1, 10, 1, 1},         // colon inside the literal
      {&printColon, PosOf(printColon, "2"), 10, 2, PosOf(printColon, "\": ") + 2},
      {&rem, PosOf(rem, "c"), 10, 1, 1},                            // REM: one statement
      {&ifThen, PosOf(ifThen, "THEN"), 10, 1, 1},                   // on the T of THEN
      {&ifThen, PosOf(ifThen, "N P") + 1, 10, 2, PosOf(ifThen, "N P") + 1},  // the blank after THEN
      {&lowerThen, PosOf(lowerThen, "print"), 10, 2, PosOf(lowerThen, "n p") + 1},
      {&two, PosOf(two, ":"), 10, 1, 1},                            // on the colon: statement it ends
      {&two, PosOf(two, ":") + 1, 10, 2, PosOf(two, ":") + 1},      // just after it
      {&two, PosOf(two, "\r"), 10, 2, PosOf(two, ":") + 1},         // the line's end
      {&two, PosOf(two, "STOP"), 20, 1, PosOf(two, "20")},
  };
  for (const Case& c : cases) {
    const StatementAt at = StatementAtPos(*c.text, c.pos);
    EXPECT_EQ(at.Line, c.line) << *c.text << " @" << c.pos;
    EXPECT_EQ(at.Statement, c.statement) << *c.text << " @" << c.pos;
    EXPECT_EQ(at.StatementStart, c.start) << *c.text << " @" << c.pos;
  }
}

TEST(ListingText, EmptyProgramAndPositionsPastTheEnd) {
  const StatementAt empty = StatementAtPos("\r", 1);
  EXPECT_EQ(empty.Line, 0);
  EXPECT_EQ(empty.Statement, 1);
  EXPECT_EQ(FindLinePos("\r", 10), -1);
  int line = 10, statement = 1;
  EXPECT_EQ(LineStatementToPos("", line, statement), 0);
  // A position past the end counts as the last character.
  const std::string t = Listing({"10 PRINT 1: PRINT 2"});
  EXPECT_EQ(StatementAtPos(t, 500).Statement, 2);
}

TEST(ListingText, FindLinePosComparesOnlyLineNumbers) {
  const std::string t = Listing({"10 PRINT 20", "20 GO TO 10", "9999 STOP"});
  EXPECT_EQ(FindLinePos(t, 10), 3);
  EXPECT_EQ(FindLinePos(t, 20), PosOf(t, "20 GO") + 2);
  EXPECT_EQ(FindLinePos(t, 9999), PosOf(t, "9999") + 4);
  EXPECT_EQ(FindLinePos(t, 30), -1);
  EXPECT_EQ(FindLinePos(t, 1), -1);  // digits inside a line are not line numbers
}

TEST(ListingText, LineStatementToPosMovesOnAndClamps) {
  const std::string t = Listing({"10 PRINT 1: PRINT 2", "20 IF A THEN STOP", "30 REM x: y"});
  struct Case {
    int line, statement;
    int pos, lineAfter, statementAfter;
  } cases[] = {
      {10, 1, 3, 10, 1},                                         // the blank after the number
      {10, 2, PosOf(t, ":") + 1, 10, 2},
      {10, 5, PosOf(t, "20") + 2, 20, 1},                        // past the line: next line
      {15, 1, PosOf(t, "20"), 15, 1},                            // missing line: next line's digit
      {20, 2, PosOf(t, "N S") + 1, 20, 2},                       // after THEN: its blank
      {30, 2, TextLength(t) - 1, 30, 2},                         // last line: clamped, unchanged
      {40, 1, TextLength(t) - 1, 40, 1},                         // past the last line: clamped
      {0, 1, PosOf(t, "10"), 0, 1},
  };
  for (const Case& c : cases) {
    int line = c.line, statement = c.statement;
    EXPECT_EQ(LineStatementToPos(t, line, statement), c.pos) << c.line << ":" << c.statement;
    EXPECT_EQ(line, c.lineAfter) << c.line << ":" << c.statement;
    EXPECT_EQ(statement, c.statementAfter) << c.line << ":" << c.statement;
  }
  // Every answer lies inside the text, however wild the request.
  for (int l : {-5, 0, 1, 9999, 65535, 1 << 30})
    for (int s : {-1, 0, 1, 200}) {
      int line = l, statement = s;
      const int p = LineStatementToPos(t, line, statement);
      EXPECT_GE(p, 1);
      EXPECT_LT(p, TextLength(t));
    }
}

TEST(ListingText, StatementTextAndStatementEnd) {
  const std::string t = Listing({"10 PRINT \"a:b\": LET a=1", "20 IF a THEN PRINT 2", "30 REM a: b"});
  EXPECT_EQ(GetStatementText(t, 10, 1), " PRINT \"a:b\"");
  EXPECT_EQ(GetStatementText(t, 10, 2), " LET a=1");
  EXPECT_EQ(GetStatementText(t, 20, 1), " IF a THEN");
  EXPECT_EQ(GetStatementText(t, 20, 2), " PRINT 2");
  EXPECT_EQ(GetStatementText(t, 30, 1), " REM a: b");
  EXPECT_EQ(StatementEnd(t, 1), PosOf(t, "\": ") + 1);
  EXPECT_EQ(StatementEnd(t, PosOf(t, "20")), PosOf(t, "N P") + 1);
  EXPECT_EQ(StatementEnd(t, PosOf(t, "30")), PosOf(t, "\r", 3));
}

}  // namespace
}  // namespace talvoc::ide
