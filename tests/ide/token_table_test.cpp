/*
 * Checks how character codes are presented to the user: the hover description, the text put into
 * the editor, and the grid of keyword cells. The same code can read differently with the 128K flag
 * set, so code 163 and the grid are tried both ways.
 */
#include "ide/token_table.h"

#include <gtest/gtest.h>

#include "basic/keywords.h"

namespace talvoc::ide {
namespace {

TEST(TokenTable, HoverTexts) {
  struct Case {
    int code;
    bool is128k;
    const char* text;
  };
  // Code 163 is graphic 'T' because 144 + 19 = 163, but the 128K flag turns it into a keyword.
  const Case cases[] = {
      {65, false, "A = CHR$(65)"},
      {32, false, "<Space> = CHR$(32)"},
      {96, false, "£ = CHR$(96)"},
      {127, false, "<Copyright> = CHR$(127)"},
      {38, false, "& = CHR$(38)"},
      {130, false, "Chequerboard Char = CHR$(130)"},
      {144, false, "User Defined Graphic 'A' = CHR$(144)"},
      {163, false, "User Defined Graphic 'T' = CHR$(163)"},
      {163, true, "Keyword SPECTRUM = CHR$(163)"},
      {245, false, "Keyword PRINT = CHR$(245)"},
      {1, false, "Flash On = CHR$(1)"},
      {8, false, "Cursor Left = CHR$(8)"},
      {11, false, "Cursor Up = CHR$(11)"},
      {13, false, "ENTER = CHR$(13)"},
      {18, false, "Red Paper = CHR$(18)"},
      {31, false, "White Ink = CHR$(31)"},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenHoverText(c.code, c.is128k), c.text) << c.code;
  EXPECT_EQ(EditingCodeCaption(8), std::string(1, char(166)) + " Left");
}

TEST(TokenTable, EditorTextOfACode) {
  EXPECT_EQ(CharToEditorText(245, false, false, false), "PRINT");
  // Setting either of the last two flags keeps the keyword as its single byte instead of spelling
  // it out.
  EXPECT_EQ(CharToEditorText(245, false, true, false), std::string(1, char(245)));
  EXPECT_EQ(CharToEditorText(245, false, false, true), std::string(1, char(245)));
  // A colour code becomes a control byte and its value: 18 is 16 + 2, giving PAPER (17) and 2,
  // just as 26 is 24 + 2, giving INK (16) and 2.
  EXPECT_EQ(CharToEditorText(18, false, false, false), std::string({char(17), char(2)}));
  EXPECT_EQ(CharToEditorText(1, false, false, false), std::string({char(18), char(1)}));
  EXPECT_EQ(CharToEditorText(5, false, false, false), std::string({char(20), char(1)}));
  EXPECT_EQ(CharToEditorText(26, false, false, false), std::string({char(16), char(2)}));
  EXPECT_EQ(CharToEditorText(163, false, false, false), std::string(1, char(163)));
  EXPECT_EQ(CharToEditorText(163, true, false, false), "SPECTRUM");
  EXPECT_EQ(CharToEditorText(65, false, false, false), "A");
}

TEST(TokenTable, KeywordGridFillsItsRows) {
  for (bool is128k : {false, true}) {
    SCOPED_TRACE(is128k);
    const int width = 600;
    const auto cells = LayoutKeywordGrid(width, is128k);
    // Without the 128K flag the first two keywords are left out, so indexes run from 2 to 92,
    // which is 91 cells.
    ASSERT_EQ(cells.size(), is128k ? 93u : 91u);
    EXPECT_EQ(cells.front().Index, is128k ? 0 : 2);
    EXPECT_EQ(cells.back().Index, 92);
    int rowStart = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      const KeywordCell& c = cells[i];
      // The size test must come first, as it stops the lookahead from reading past the final cell.
      const bool last = i + 1 == cells.size() || cells[i + 1].Y != c.Y;
      // Used only to name the row in a failure message.
      if (c.X == 2) rowStart = static_cast<int>(i);
      EXPECT_GE(c.Width, 8 * static_cast<int>(basic::TokenKeywords[c.Index].size()));
      if (last) {
        EXPECT_EQ(c.X + c.Width, width) << "row " << rowStart;
      } else {
        EXPECT_EQ(cells[i + 1].X, c.X + c.Width);
      }
    }
  }
}

}  // namespace
}  // namespace talvoc::ide
