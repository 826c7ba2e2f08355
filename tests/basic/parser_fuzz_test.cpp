// The syntax checker on random and hostile lines: it never crashes or hangs,
// gives one of its verdict codes and reports spans inside the text.
#include <gtest/gtest.h>

#include <random>

#include "basic/keywords.h"
#include "basic/parser.h"
#include "basic/tokeniser.h"

using namespace talvoc::basic;

namespace {

void ExpectSane(const TParseError& v, std::string_view line) {
  const int end = static_cast<int>(v.Text.size()) + 1;
  EXPECT_TRUE(v.Code == 0 || v.Code == 22 || v.Code == -1 || v.Code == -2 || v.Code == 98 || v.Code == 99)
      << v.Code << " for " << line;
  EXPECT_GE(v.ErrorStart, 0) << line;
  EXPECT_LE(v.ErrorStart, end) << line;
  EXPECT_GE(v.ErrorEnd, v.ErrorStart == 0 ? 0 : v.ErrorStart) << line;
  EXPECT_LE(v.ErrorEnd, end) << line;
  EXPECT_GE(v.Statement, 0) << line;
  EXPECT_GE(v.LineNumber, 0) << line;
  EXPECT_LE(v.LineNumber, 9999) << line;
}

std::string RandomLine(std::mt19937& rng) {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> p;
    for (std::string_view entry : ParserKeywords) {
      const std::string name(entry.substr(0, entry.find('-')));
      p.push_back(name);
      p.push_back(" " + name + " ");
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      p.push_back(lower);
    }
    for (char c : std::string("@$!#`%&_{}[]~\\|?.()+-/*^\"':;,<>= ")) p.push_back(std::string(1, c));
    for (const char* s : {"\"", "\"", "\"x\"", "(", ")", ":", ",", ";", "a", "b$", "x", "ab", "GO", "DEF", "1", "0",
                          "10", "255", "1.5", ".", "e", "E", "\x90", "\xa3", "\x0e", "\x7f", "  ", "<=", "<>", ">="})
      p.push_back(s);
    return p;
  }();
  std::uniform_int_distribution<size_t> count(0, 24), pick(0, pieces.size() - 1), numbered(0, 3);
  std::string line;
  if (numbered(rng) == 0) line = std::to_string(pick(rng) % 10001) + " ";
  for (size_t n = count(rng); n > 0; --n) line += pieces[pick(rng)];
  return line;
}

}  // namespace

TEST(SyntaxFuzz, RandomLines) {
  std::mt19937 rng(20261214);
  SyntaxChecker checker;
  for (int i = 0; i < 30000; ++i) {
    const std::string line = RandomLine(rng);
    ExpectSane(checker.ParseLine(line), line);
    ExpectSane(checker.ParseLine(DeTokeniseLine(TokeniseLine(line))), line);
    ExpectSane(checker.CheckExpression(line), line);
    ExpectSane(checker.CheckStatements(line, false), line);
    if (HasFailure()) break;
  }
}

TEST(SyntaxFuzz, HostileLinesEndQuickly) {
  const std::string many(100000, ' ');
  auto repeat = [](std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::vector<std::string> lines = {
      "PRINT " + repeat("(", 100000) + "1" + repeat(")", 100000),
      "PRINT " + repeat("SIN ", 50000) + "1",
      "PRINT " + repeat("NOT ", 50000) + "1",
      "PRINT " + repeat("FN f(", 30000) + "1",
      "PRINT " + repeat("-", 100000) + "1",
      "PRINT 1" + repeat("+1", 100000),
      "LET a$=a$" + repeat("(1)", 50000),
      "PRINT " + repeat("a(", 30000),
      "DIM a(" + repeat("1,", 50000) + "1)",
      "IF a THEN " + repeat("IF a THEN ", 20000) + "PRINT 1",
      "PRINT " + repeat("1;", 50000),
      "10 " + repeat("PRINT 1:", 20000),
      repeat("\"", 100001),
      "PLOT " + repeat("INK 1;", 30000) + "1,1",
      many,
  };
  // The work done on each is a few of the checker's units (steps and levels
  // entered) a character: none of them keeps it busy, and nothing on them
  // grows faster than the line (any of these lines checked in work growing
  // with its square would be thousands of units a character).
  SyntaxChecker checker;
  for (const std::string& line : lines) {
    const long before = checker.WorkDone();
    const TParseError v = checker.ParseLine(line);
    EXPECT_LE(checker.WorkDone() - before, 4 * static_cast<long>(line.size())) << line.substr(0, 40);
    ExpectSane(v, line.substr(0, 40));
  }
}

// Nesting is bounded only by the line's length: a line deeper than any the
// machine's memory could hold is refused as too complex, never sooner.
TEST(SyntaxFuzz, NestingLimit) {
  SyntaxChecker checker;
  for (int depth : {40, 5000, 20000}) {
    const std::string deep = "PRINT " + std::string(depth, '(') + "1" + std::string(depth, ')');
    EXPECT_EQ(checker.ParseLine(deep).Code, 22) << depth;
    EXPECT_EQ(checker.CheckExpression(deep.substr(6)).Code, kCodeAccepted) << depth;
  }
  const std::string tooDeep = "PRINT " + std::string(100000, '(') + "1" + std::string(100000, ')');
  const TParseError v = checker.ParseLine(tooDeep);
  EXPECT_EQ(v.Code, -2);
  EXPECT_EQ(v.Message, "Line too complex to check.");
  // The next check starts afresh.
  EXPECT_EQ(checker.ParseLine("PRINT 1").Code, 22);
}
