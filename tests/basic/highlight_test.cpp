/*
 * Checks that HighlightKeywords puts control codes around upper-case BASIC keywords, leaving
 * lower-case words, quoted text and whatever follows REM unmarked.
 */
#include "basic/highlight.h"

#include <gtest/gtest.h>

using namespace talvoc::basic;

namespace {
// The closing code ends in a zero byte, so its length of 2 is given; read as a plain C string it
// would lose that byte.
std::string Bold(const std::string& w) { return "\x19\x01" + w + std::string("\x19\x00", 2); }
}  // namespace

TEST(HighlightKeywords, MarksUpperCaseKeywordsOnly) {
  struct Case {
    std::string text, marked;
  };
  const Case cases[] = {
      {"", ""},
      {"Keyword TO Cannot start a line.", "Keyword " + Bold("TO") + " Cannot start a line."},
      {"Can't LOAD with LINE command.", "Can't " + Bold("LOAD") + " with " + Bold("LINE") + " command."},
      {"Print PRINT", "Print " + Bold("PRINT")},
      {"say \"PRINT\" then PRINT", "say \"PRINT\" then " + Bold("PRINT")},
      {"GO TO 10", "GO " + Bold("TO") + " 10"},
      {"DEF FN a", "DEF " + Bold("FN") + " a"},
      {"PRINT1", Bold("PRINT") + "1"},
      {"USE CHR$ OR VAL$", "USE " + Bold("CHR$") + " " + Bold("OR") + " " + Bold("VAL$")},
      {"REM PRINT", Bold("REM") + " PRINT"},
  };
  for (const Case& c : cases) EXPECT_EQ(HighlightKeywords(c.text), c.marked) << c.text;
}
