/*
 * Checks search and replace over a listing held as one string per row, then the messages and term
 * history around it. The replacing tests wrap their rows in a target that RunReplace edits in
 * place, so both the returned count and the rows are compared. Search terms can also be
 * expressions, evaluated against a booted machine's memory, which needs the ROM images.
 */
#include "ide/find_replace.h"
#include "ide/search_targets.h"

#include <gtest/gtest.h>

#include "basic/evaluator.h"
#include "basic/spectrum48.h"
#include "core/booted_spectrum.h"
#include "core/testdata.h"

namespace talvoc::ide {
namespace {

TEST(Replace, AllEndsWhenTheReplacementHoldsTheTerm) {
  struct Case {
    const char* name;
    bool forward;
    const char* term;
    const char* replacement;
    std::vector<std::string> text, expected;
    int count;
  };
  const Case cases[] = {
      {"forward, term inside replacement", true, "a", "aa", {"axa", "ba"}, {"aaxaa", "baa"}, 3},
      {"backward, term inside replacement", false, "a", "aa", {"axa", "ba"}, {"aaxaa", "baa"}, 3},
      {"forward, longer term", true, "print", "LPRINT", {"printxPRINT", "ba"}, {"LPRINTxLPRINT", "ba"}, 2},
      {"forward, none", true, "aa", "a", {"axa", "ba"}, {"axa", "ba"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> text = c.text;
    SourceLinesTarget target(text);
    ReplaceRequest r;
    r.Term = c.term;
    r.Replacement = c.replacement;
    r.Forward = c.forward;
    r.All = true;
    // Points are row then column, counted from 1. {2, 2} is the last character of "ba", so the
    // backward run starts at the end of the text.
    r.From = c.forward ? TextPoint{1, 1} : TextPoint{2, 2};
    EXPECT_EQ(RunReplace(target, r), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(Replace, OneReplacementFromAPoint) {
  std::vector<std::string> text{"PRINT a: PRINT b"};
  SourceLinesTarget target(text);
  // Starting at column 2 skips the PRINT at column 1, so the one at column 10 changes.
  ReplaceRequest r{"print", "LPRINT", true, false, false, {1, 2}};
  EXPECT_EQ(RunReplace(target, r), 1);
  EXPECT_EQ(text[0], "PRINT a: LPRINT b");
  // Only upper-case PRINT is in the row, so an exact-case "print" finds nothing.
  r.CaseSensitive = true;
  EXPECT_EQ(RunReplace(target, r), 0);
  r.Term.clear();
  EXPECT_EQ(RunReplace(target, r), 0);
}

TEST(Replace, Messages) {
  EXPECT_EQ(NotFoundText("GO TO"), "'GO TO' Not found.");
  EXPECT_EQ(ReplacedText(3, "a"), "Replaced 3 Instances of \r'a'");
  std::vector<std::string> terms{"b", "a"};
  // A term already in the list moves to the front instead of repeating: {b, a} becomes {a, b},
  // then c goes ahead of both.
  RememberTerm(terms, "a");
  RememberTerm(terms, "c");
  EXPECT_EQ(terms, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(SearchTerm, EvaluatedAsAnExpression) {
  auto rom = testing::LoadRom48();
  auto zx = testing_rom::Boot();
  if (!rom || !zx) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)";
  basic::ExpressionEvaluator evaluator(*rom);
  // Stored in the machine's own variables, where the a$+"!" case reads it back.
  ASSERT_TRUE(zx->RunDirectCommand("LET a$=\"hello\""));
  struct Case {
    const char* term;
    bool ok;
    const char* result;
  };
  const Case cases[] = {
      {"2*3", true, "6"},
      {"1/4", true, "0.25"},
      {"a$+\"!\"", true, "hello!"},
      {"1/0", false, "6 Number too big"},
      {"zz", false, "2 Variable not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const EvaluatedTerm t = EvaluateSearchTerm(evaluator, zx->M(), c.term);
    EXPECT_EQ(t.Ok, c.ok);
    if (c.ok)
      EXPECT_EQ(t.Term, c.result);
    else
      EXPECT_TRUE(t.Error.starts_with(c.result)) << t.Error;
  }
}

}  // namespace
}  // namespace talvoc::ide
