/*
 * Supplies the token table window with its captions and hover lines, the text a code enters into
 * the listing, and the keyword grid's cells. Everything is computed from the arguments and
 * constant tables, with no state kept. Keyword codes index basic::TokenKeywords from 163 in both
 * modes; without 128K BASIC the first two entries are passed over, and their codes count as user
 * defined graphics.
 */
#include "ide/token_table.h"

#include <algorithm>

#include "basic/keywords.h"

namespace talvoc::ide {

const std::string_view kAttributeNames[6] = {"Flash Off", "Flash On",  "Bright Off",
                                             "Bright On", "True Video", "Inverse Video"};
const std::string_view kColourNames[8] = {"Black", "Blue",  "Red",    "Magenta",
                                          "Green", "Cyan", "Yellow", "White"};

namespace {

// The editor font's arrow glyphs: left, right, down, up.
constexpr char kArrowGlyphs[4] = {char(166), char(165), char(168), char(167)};
constexpr std::string_view kDirections[4] = {" Left", " Right", " Down", " Up"};

std::string CodeText(int code) { return std::string(1, static_cast<char>(code)); }

}  // namespace

std::string EditingCodeCaption(int code) {
  switch (code) {
    case 6: return "CAPS";
    case 7: return "EDIT";
    case 12: return "DELETE";
    case 13: return "ENTER";
    default:
      if (code >= 8 && code <= 11)
        return kArrowGlyphs[code - 8] + std::string(kDirections[code - 8]);
      return {};
  }
}

int FirstKeywordCode(bool is128k) { return is128k ? 163 : 165; }

std::string TokenHoverText(int code, bool is128k) {
  const int firstKeyword = FirstKeywordCode(is128k);
  std::string text;
  if (code >= 32 && code <= 127) {
    text = CodeText(code);
  } else if (code >= 128 && code <= 143) {
    text = "Chequerboard Char";
  } else if (code >= 144 && code < firstKeyword) {
    // Code 144 less 79 is 65, the letter A.
    text = "User Defined Graphic '" + CodeText(code - 79) + "'";
  } else if (code >= firstKeyword && code <= 255) {
    text = "Keyword " + std::string(basic::TokenKeywords[code - 163]);
  } else if (code >= 0 && code <= 5) {
    text = kAttributeNames[code];
  } else if (code >= 8 && code <= 11) {
    // Has to come before the 6 to 13 range, which would give the editor font's arrow glyph instead
    // of the word.
    text = "Cursor" + std::string(kDirections[code - 8]);
  } else if (code >= 6 && code <= 13) {
    text = EditingCodeCaption(code);
  } else if (code >= 16 && code <= 23) {
    text = std::string(kColourNames[code - 16]) + " Paper";
  } else if (code >= 24 && code <= 31) {
    text = std::string(kColourNames[code - 24]) + " Ink";
  }
  if (text == " ") text = "<Space>";
  else if (text == "`") text = "£";
  else if (code == 127) text = "<Copyright>";
  return text + " = CHR$(" + std::to_string(code) + ")";
}

std::string CharToEditorText(int code, bool is128k, bool cursorInString, bool shiftHeld) {
  if (shiftHeld) return CodeText(code);
  // Pairs of codes share a control character: 3 gives 19 with value 1, Bright On. The value may be
  // a zero byte, so rely on the string's length and not on a terminator.
  if (code >= 0 && code <= 5) return {char(18 + code / 2), char(code % 2)};
  if (code >= 16 && code <= 23) return {char(17), char(code - 16)};
  if (code >= 24 && code <= 31) return {char(16), char(code - 24)};
  if (code >= FirstKeywordCode(is128k) && code <= 255 && !cursorInString)
    return std::string(basic::TokenKeywords[code - 163]);
  return CodeText(code);
}

std::vector<KeywordCell> LayoutKeywordGrid(int width, bool is128k) {
  const int padding = is128k ? 8 : 10;
  const auto cellWidth = [&](int index) {
    return 8 * static_cast<int>(basic::TokenKeywords[index].size()) + padding;
  };
  std::vector<KeywordCell> cells;
  // Entry 2 is code 165, the first keyword without 128K BASIC.
  int index = is128k ? 0 : 2;
  for (int y = 3; index < basic::kTokenCount; y += 15) {
    int count = 0, used = 2;
    while (index + count < basic::kTokenCount && used < width) used += cellWidth(index + count++);
    // The row was filled until it reached the width; the keyword that did so moves to the next
    // row, unless it is alone.
    if (used >= width && count > 1) used -= cellWidth(index + --count);
    // Whole pixels only: 10 spare pixels over 4 cells give 2 each, and the last cell takes the
    // remaining 2 by running to the edge.
    const int share = std::max(0, width - used) / count;
    int x = 2;
    for (int k = 0; k < count; ++k) {
      const int i = index + k;
      int w = cellWidth(i) + share;
      if (k == count - 1) w = width - x;
      const int textWidth = 8 * static_cast<int>(basic::TokenKeywords[i].size());
      // Centres the text in the widened cell: a cell with no spare width starts its text 3 pixels
      // in, and 10 extra pixels move it 5 further.
      cells.push_back({i, x, y, w, x + (w - textWidth - padding) / 2 + 3});
      x += w;
    }
    index += count;
  }
  return cells;
}

}  // namespace talvoc::ide
