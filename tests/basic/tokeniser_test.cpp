/*
 * Checks both directions between typed BASIC text and the byte form in which a keyword is a single
 * code. TokeniseLine packs text and DeTokeniseLine spells it out again; results are compared byte
 * for byte, so a blank too many or too few fails a case as surely as a wrong code. The later tests
 * pass the output of one function to the other and expect the same tokens back.
 */
#include "basic/tokeniser.h"

#include <gtest/gtest.h>

#include "basic/spectrum_text.h"

using namespace talvoc::basic;

namespace {
std::string T(int code) { return std::string(1, static_cast<char>(code)); }
// The length is passed because the literal holds zero bytes, which would otherwise end it right
// after 0Eh. Of the five bytes behind 0Eh, the third and fourth are the value, low byte first: 10
// + 0 * 256.
const std::string kHidden = std::string("\x0e\x00\x00\x0a\x00\x00", 6);  // 10 as a hidden number
}  // namespace

TEST(Tokeniser, TypedLines) {
  struct Case {
    std::string typed, tokens;
  };
  // GO TO is found with no blank or one inside it; with two, "go" stays text and "to" alone
  // becomes 204. A digit splits off a keyword before it ("sin1" gives 178 and "1"), but "total1"
  // stays whole although it begins with "to".
  const Case cases[] = {
      {"", ""},
      {"print a", T(245) + "a"},
      {"GOTO 10", T(236) + "10"},
      {"go to 10", T(236) + "10"},
      {"IF a>=1 THEN GOTO20", T(250) + "a" + T(200) + "1" + T(203) + T(236) + "20"},
      {"OPEN #4,a", T(211) + "4,a"},
      {"open  #4", T(211) + "4"},
      {"CLOSE#4", T(212) + "4"},
      {"LET total=1", T(241) + "total=1"},
      {"REM  hello ", T(234) + " hello "},
      {"PRINT \"a b\"", T(245) + "\"a b\""},
      {"PRINT \"print\"", T(245) + "\"print\""},
      {"PRINT INKEY$", T(245) + T(166)},
      {"PRINT INKEY", T(245) + "INKEY"},
      {"PRINT VAL$ a$", T(245) + T(174) + "a$"},
      {"PRINT VAL a$", T(245) + T(176) + "a$"},
      {"PRINT SCREEN$ (1,2)", T(245) + T(170) + "(1,2)"},
      {"PRINT STR$ 5; CHR$ 65", T(245) + T(193) + "5;" + T(194) + "65"},
      {"go  to 10", "go" + T(204) + "10"},
      {"GOSUB 100", T(237) + "100"},
      {"a<>b<=c", "a" + T(201) + "b" + T(199) + "c"},
      {"PRINT1", T(245) + "1"},
      {"PRINT sin1", T(245) + T(178) + "1"},
      {"PRINT total1", T(245) + "total1"},
      {"PRINT AT 1,2;\"x\": CLS", T(245) + T(172) + "1,2;\"x\":" + T(251)},
      {"PRINT ", T(245)},
      {"PRINT a OR b", T(245) + "a" + T(197) + "b"},
      {"PRINT NOT a", T(245) + T(195) + "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(TokeniseLine(c.typed), c.tokens) << c.typed;
}

TEST(Tokeniser, StatementStartAndInputMode) {
  // At the start of a statement in the edit line only letters form the word.
  EXPECT_EQ(TokeniseLine("PRINT1: PRINT2"), T(245) + "1:" + T(245) + "2");
  // During INPUT words are alphanumeric from the start; the digit rule still
  // splits a keyword off.
  EXPECT_EQ(TokeniseLine("abc1", false, false), "abc1");
  EXPECT_EQ(TokeniseLine("abc1", false, true), "abc1");
  EXPECT_EQ(TokeniseLine("sin1", false, false), T(178) + "1");
}

TEST(Tokeniser, InStrings) {
  // With the second argument true, keywords inside quotes are packed as well: GO TO and the blank
  // behind it become 236.
  EXPECT_EQ(TokeniseLine("PRINT \"GO TO 5\"", true), T(245) + "\"" + T(236) + "5\"");
  EXPECT_EQ(TokeniseLine("PRINT \"GO TO 5\"", false), T(245) + "\"GO TO 5\"");
}

TEST(Tokeniser, HiddenNumbersAndRem) {
  // A hidden number passes through unchanged.
  EXPECT_EQ(TokeniseLine("GO TO 10" + kHidden), T(236) + "10" + kHidden);
  // After REM everything is copied, codes and hidden numbers included.
  std::string rem = "REM x" + T(245) + kHidden + "  ";
  // One blank after REM goes with the keyword; the two at the end stay, unlike the last blank of
  // "PRINT ".
  EXPECT_EQ(TokeniseLine(rem), T(234) + "x" + T(245) + kHidden + "  ");
}

TEST(Tokeniser, DefFnGetsParameterPlaceholders) {
  const std::string ph("\x0e\x00\x00\x00\x00\x00", 6);
  // The placeholder follows the whole parameter name, so for y$ it comes after the $.
  EXPECT_EQ(TokeniseLine("DEF FN f(x,y$)=x"), T(206) + "f(x" + ph + ",y$" + ph + ")=x");
  EXPECT_EQ(TokeniseLine("DEFFN g()=1"), T(206) + "g()=1");
  // A parameter that already has its placeholder keeps just one.
  EXPECT_EQ(TokeniseLine(T(206) + "f(x" + ph + ")=x"), T(206) + "f(x" + ph + ")=x");
}

TEST(DeTokeniser, ListingSpacing) {
  struct Case {
    std::string tokens, listing;
  };
  // Keywords bring their own blanks, but not at the ends of a line, and neighbours share one: 203
  // and 236 give "THEN GO TO". A hidden number is left out of the listing, except after REM, where
  // bytes stay as they are.
  const Case cases[] = {
      {"", ""},
      {T(245) + "a" + T(198) + "b", "PRINT a AND b"},
      {T(236) + "10", "GO TO 10"},
      {T(236) + "10" + kHidden, "GO TO 10"},
      {T(239) + "\"name\"" + T(170), "LOAD \"name\" SCREEN$"},
      {T(234) + " hi", "REM  hi"},
      {T(245), "PRINT"},
      {"  " + T(245) + "1", "PRINT 1"},
      {T(245) + T(165) + "*2", "PRINT RND*2"},
      {T(211) + "4", "OPEN #4"},
      {"a " + T(198) + "b", "a  AND b"},  // a blank already there gives two
      {T(250) + "a" + T(203) + T(236) + "20", "IF a THEN GO TO 20"},
      {T(245) + "\"" + T(245) + "\"", "PRINT \"" + T(245) + "\""},
      {T(234) + "x" + T(245) + kHidden, "REM x" + T(245) + kHidden},
      {"a" + T(163), "a SPECTRUM"},
      {"a" + T(175) + "b", "a CODE b"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeTokeniseLine(c.tokens), c.listing) << c.listing;
  EXPECT_EQ(DeTokeniseLine(T(245) + "\"" + T(245) + "\"", true), "PRINT \" PRINT \"");
}

// The parameter bytes of a colour or position control are bytes both ways:
// never spelled out as tokens, never read as words, blanks or quotes.
TEST(DeTokeniser, ControlParametersAreBytes) {
  const std::string at255 = "\x16\xFF\xFF";  // AT 255,255: two COPY codes
  EXPECT_EQ(DeTokeniseLine(at255 + T(234)), at255 + " REM");
  EXPECT_EQ(TokeniseLine(at255 + "REM"), at255 + T(234));
  struct Case {
    const char* name;
    std::string tokens;
  } cases[] = {
      {"AT 73,70 spells IF", T(245) + "\x16IF\"x\""},
      {"INK 34 is a quote", T(245) + "\x10\"1"},
      {"AT 32,32 ends the line with two blanks", T(245) + "\x16  "},
      {"TAB 14,0 is no hidden number", T(245) + std::string("\x17\x0E\0", 3) + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A parameter misread in either direction changes the bytes: the 32,32 of AT, for example,
    // would be dropped as trailing blanks.
    EXPECT_EQ(TokeniseLine(DeTokeniseLine(c.tokens)), c.tokens);
  }
}

TEST(DeTokeniser, RoundTripOfTypedLines) {
  const char* lines[] = {
      "PRINT AT 10,5;\"Hello\"; INK 2;a$(1 TO 3)",
      "IF INKEY$=\"q\" THEN GO SUB 1000",
      "FOR n=1 TO 10 STEP 2: NEXT n",
      "LET x=SIN PI/2+ABS -3",
      "LOAD \"\" CODE 32768,100",
      "REM  two blanks kept",
      "DEF FN f(x)=x*x",
  };
  for (const char* line : lines) {
    std::string tokens = TokeniseLine(line);
    // Tokens are compared instead of text because several typed forms share one token line: GOTO
    // 10 and GO TO 10 both give 236 and "10".
    EXPECT_EQ(TokeniseLine(DeTokeniseLine(tokens)), tokens) << line;
  }
}
