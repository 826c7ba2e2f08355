/*
 * Pins the keyword tables and their lookups to literal values. Two numberings are kept apart:
 * token codes from 163 to 255, which lead to a keyword and its listing text, and the parser's 90
 * names. A parser name has both a place in the sorted table and a code of its own, such as 1001
 * for BEEP; the tests tie the two together, then check lookups that return one or the other.
 */
#include "basic/keywords.h"

#include <gtest/gtest.h>

#include <string>

using namespace talvoc::basic;

TEST(Keywords, TokenTextsByCode) {
  EXPECT_EQ(TokenKeyword(163), "SPECTRUM");
  EXPECT_EQ(TokenKeyword(199), "<=");
  EXPECT_EQ(TokenKeyword(200), ">=");
  EXPECT_EQ(TokenKeyword(201), "<>");
  EXPECT_EQ(TokenKeyword(206), "DEF FN");
  EXPECT_EQ(TokenKeyword(211), "OPEN #");
  EXPECT_EQ(TokenKeyword(212), "CLOSE #");
  EXPECT_EQ(TokenKeyword(234), "REM");
  EXPECT_EQ(TokenKeyword(236), "GO TO");
  EXPECT_EQ(TokenKeyword(237), "GO SUB");
  EXPECT_EQ(TokenKeyword(255), "COPY");
  EXPECT_EQ(TokenKeyword(162), "");
  // Counted from 163, code 256 would fall on index 93, which holds GOTO, so the table's end cannot
  // serve as the upper limit for codes.
  EXPECT_EQ(TokenKeyword(256), "");
  EXPECT_EQ(TokenKeywords.size(), 101u);
  EXPECT_EQ(TokenKeywords[93], "GOTO");
  EXPECT_EQ(TokenKeywords[100], "CHR");
  EXPECT_EQ(TokenForKeyword("GO SUB"), 237);
  EXPECT_EQ(TokenForKeyword("GOSUB"), 0);
}

TEST(Keywords, ListingTextSpacing) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{163, "SPECTRUM "}, {165, "RND"},      {166, "INKEY$"},   {167, "PI"},
                        {170, " SCREEN$ "}, {175, " CODE "},   {199, "<="},       {200, ">="},
                        {201, "<>"},        {206, "DEF FN "},  {211, "OPEN #"},   {212, " CLOSE #"},
                        {236, "GO TO "},    {245, "PRINT "},   {255, "COPY "}};
  for (const Case& c : cases) EXPECT_EQ(TokenListingText(c.code), c.text) << c.code;
  // Every other token is its keyword and one blank.
  for (int code = 163; code <= 255; ++code) {
    // Codes in the table above are already compared in full; one outside it, such as 234, must
    // give "REM" and a blank.
    bool special = false;
    for (const Case& c : cases) special |= c.code == code;
    if (!special) {
      EXPECT_EQ(TokenListingText(code), std::string(TokenKeyword(code)) + " ") << code;
    }
  }
}

TEST(Keywords, SortedParserTable) {
  const char* expected[] = {
      "ABS",    "ACS",  "AND",    "ASN",   "AT",      "ATN",      "ATTR",   "BEEP",   "BIN",
      "BORDER", "BRIGHT", "CAT",  "CHR$",  "CIRCLE",  "CLEAR",    "CLOSE",  "CLS",    "CODE",
      "CONTINUE", "COPY", "COS",  "DATA",  "DEF FN",  "DIM",      "DRAW",   "ERASE",  "EXP",
      "FLASH",  "FN",   "FOR",    "FORMAT", "GO SUB", "GO TO",    "IF",     "IN",     "INK",
      "INKEY$", "INPUT", "INT",   "INVERSE", "LEN",   "LET",      "LINE",   "LIST",   "LLIST",
      "LN",     "LOAD", "LPRINT", "MERGE", "MOVE",    "NEW",      "NEXT",   "NOT",    "OPEN",
      "OR",     "OUT",  "OVER",   "PAPER", "PAUSE",   "PEEK",     "PI",     "PLAY",   "PLOT",
      "POINT",  "POKE", "PRINT",  "RANDOMIZE", "READ", "REM",     "RESTORE", "RETURN", "RND",
      "RUN",    "SAVE", "SCREEN$", "SGN",  "SIN",     "SPECTRUM", "SQR",    "STEP",   "STOP",
      "STR$",   "TAB",  "TAN",    "THEN",  "TO",      "USR",      "VAL$",   "VAL",    "VERIFY"};
  ASSERT_EQ(std::size(expected), 90u);
  for (int i = 1; i <= 90; ++i) {
    EXPECT_EQ(KeywordNames[i], expected[i - 1]) << i;
    // Each sorted entry keeps its own code, which names it in the stored list.
    EXPECT_EQ(ParserKeywordName(KeywordCodes[i]), KeywordNames[i]);
    // The stored list starts at index 0 and the codes at 1001, so BEEP-1001 is entry 0 and
    // VAL$-1090 entry 89.
    EXPECT_EQ(ParserKeywords[KeywordCodes[i] - 1001],
              std::string(KeywordNames[i]) + "-" + std::to_string(KeywordCodes[i]));
  }
  // Names count from 1, which leaves place 0 free for the lookups to mean not found.
  EXPECT_EQ(KeywordCodes[0], 0);
  EXPECT_EQ(ParserKeywords[0], "BEEP-1001");
  EXPECT_EQ(ParserKeywords[89], "VAL$-1090");
}

TEST(Keywords, LetterIndexAndLookups) {
  EXPECT_EQ(KeywordLetterIndex['A' - 'A'], 1);
  EXPECT_EQ(KeywordLetterIndex['B' - 'A'], 8);
  EXPECT_EQ(KeywordLetterIndex['V' - 'A'], 88);
  EXPECT_EQ(KeywordLetterIndex['Z' - 'A'], 90);
  // No keyword starts with H, and such a letter gets 90, the last place.
  EXPECT_EQ(KeywordLetterIndex['H' - 'A'], 90);

  EXPECT_EQ(FindKeyword("PRINT"), 66);
  EXPECT_EQ(FindKeyword("VERIFY"), 90);
  EXPECT_EQ(FindKeyword("GO TO"), 33);
  EXPECT_EQ(FindKeyword("print"), 0);  // callers pass upper case
  EXPECT_EQ(FindKeyword("PRIN"), 0);
  EXPECT_EQ(FindKeyword(""), 0);
  EXPECT_EQ(FindKeyword("$A"), 0);
  EXPECT_EQ(FindKeyword("ZZZ"), 0);

  // This is the parser code less 1000, not the sorted place: PRINT is 36 here but 66 from
  // FindKeyword.
  EXPECT_EQ(KeywordCode("PRINT"), 36);
  EXPECT_EQ(KeywordCode("TO"), 53);
  EXPECT_EQ(KeywordCode("VAL$"), 90);
  EXPECT_EQ(KeywordCode("VAL"), 89);
  EXPECT_EQ(KeywordCode("XYZ"), 0);

  EXPECT_EQ(MatchKeywordPrefix("PRINTX"), 66);
  // VAL$ stands at 88, ahead of VAL at 89, so the longer name is tried first; VALUE fails on VAL$
  // and falls through to VAL. Plain alphabetical order would break this.
  EXPECT_EQ(MatchKeywordPrefix("VAL$A"), 88);
  EXPECT_EQ(MatchKeywordPrefix("VALUE"), 89);
  EXPECT_EQ(MatchKeywordPrefix("INKEY$"), 35);  // IN is the first prefix found
  EXPECT_EQ(MatchKeywordPrefix("QQ"), 0);
  EXPECT_EQ(MatchKeywordPrefix("VE"), 0);
}
