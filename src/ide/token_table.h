// The token table window's rules: the texts of its cells, what a code puts
// into the listing, and the layout of the keyword grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvoc::ide {

// Names of the cells of the control-code grids.
extern const std::string_view kAttributeNames[6];  // codes 0..5
extern const std::string_view kColourNames[8];     // Black .. White
// Codes 6..13; the four cursor keys as the editor font's arrow glyph
// followed by the direction (" Left"...).
std::string EditingCodeCaption(int code);

// The first keyword of the grid and the first code that is a keyword:
// SPECTRUM (163) with 128K BASIC, RND (165) otherwise.
int FirstKeywordCode(bool is128k);

// The hover line for a code: "A = CHR$(65)", "<Space> = CHR$(32)",
// "User Defined Graphic 'A' = CHR$(144)", "Keyword PRINT = CHR$(245)",
// "Cursor Left = CHR$(8)", "Red Paper = CHR$(18)"...
std::string TokenHoverText(int code, bool is128k);

// The text that entering a code puts into the listing: colour and attribute
// controls as their control character and value, keywords as their text
// outside a string literal, anything else (and everything while Shift is
// held) as the character itself.
std::string CharToEditorText(int code, bool is128k, bool cursorInString, bool shiftHeld);

// One cell of the keyword grid.
struct KeywordCell {
  int Index = 0;   // TokenKeywords index (code - 163)
  int X = 0, Y = 0, Width = 0;
  int TextX = 0;   // where the keyword's text starts
};
// Lays the keywords out in justified rows of an image width pixels wide:
// each keyword takes 8 pixels per letter plus its padding, each row's spare
// width is shared out between its cells and its last cell reaches the edge.
std::vector<KeywordCell> LayoutKeywordGrid(int width, bool is128k);

}  // namespace talvoc::ide
