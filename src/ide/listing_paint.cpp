// Drawing the laid-out listing into the editor's bitmap: the gutter, row
// marks (execution point, breakpoints, source markers), words coloured by
// syntax class, control codes as tiny hex digits, the selection, the status
// strip, the blinking cursor and the character ruler.
//
// The image is drawn at font scale 1; the window shows it magnified.

#include <algorithm>

#include "basic/keywords.h"
#include "basic/char_codes.h"
#include "core/system_variables.h"
#include "core/machine.h"
#include "files/settings.h"
#include "ide/editor_font.h"
#include "ide/listing_editor.h"
#include "ide/listing_paint.h"

namespace talvoc::ide {

namespace {

constexpr int kCell = 8;

// The tiny font: 5 x 5 glyphs, rows top to bottom, bit 4 the leftmost.
struct TinyGlyph {
  char c;
  uint8_t rows[5];
};
// The space entry is not blank: it holds a filled shape, which DrawRuler draws as a marker by
// passing " ".
constexpr TinyGlyph kTiny[] = {
    {'0', {0b01110, 0b01010, 0b01010, 0b01010, 0b01110}},
    {'1', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'2', {0b01110, 0b00010, 0b01110, 0b01000, 0b01110}},
    {'3', {0b01110, 0b00010, 0b01110, 0b00010, 0b01110}},
    {'4', {0b01010, 0b01010, 0b01110, 0b00010, 0b00010}},
    {'5', {0b01110, 0b01000, 0b01110, 0b00010, 0b01110}},
    {'6', {0b01110, 0b01000, 0b01110, 0b01010, 0b01110}},
    {'7', {0b01110, 0b00010, 0b00010, 0b00010, 0b00010}},
    {'8', {0b01110, 0b01010, 0b01110, 0b01010, 0b01110}},
    {'9', {0b01110, 0b01010, 0b01110, 0b00010, 0b01110}},
    {'-', {0b00000, 0b00000, 0b01110, 0b00000, 0b00000}},
    {' ', {0b00000, 0b00100, 0b01110, 0b11111, 0b11111}},
    {'A', {0b00100, 0b01010, 0b01110, 0b01010, 0b01010}},
    {'B', {0b01100, 0b01010, 0b01100, 0b01010, 0b01100}},
    {'C', {0b00100, 0b01010, 0b01000, 0b01010, 0b00100}},
    {'D', {0b01100, 0b01010, 0b01010, 0b01010, 0b01100}},
    {'E', {0b01110, 0b01000, 0b01100, 0b01000, 0b01110}},
    {'F', {0b01110, 0b01000, 0b01100, 0b01000, 0b01000}},
};

// Lower-case a to f are folded because the table holds capitals only. The result is null for a
// character without a glyph, and DrawRulerText then leaves a gap.
const TinyGlyph* FindTiny(char c) {
  if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  for (const TinyGlyph& g : kTiny)
    if (g.c == c) return &g;
  return nullptr;
}


// The high digit comes first: 31 gives "1F". At 4 pixels a digit the pair fills exactly one
// 8-pixel cell.
std::string Hex2(uint8_t v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[v >> 4], digits[v & 15]};
}

}  // namespace

// Characters advance by 4 pixels although glyphs are 5 wide. Digits and hex letters use only the
// middle three columns, so neighbours do not touch.
void DrawRulerText(platform::TFastDIB& bitmap, std::string_view text, int x, uint32_t colour, int y) {
  if (bitmap.Height() < y + 4) return;
  for (char c : text) {
    if (x >= bitmap.Width()) break;
    if (const TinyGlyph* g = FindTiny(c)) {
      for (int r = 0; r < 5; ++r)
        for (int b = 0; b < 5; ++b)
          if (g->rows[r] & (0x10 >> b)) bitmap.SetPixel(x + b, y + r, colour);
    }
    x += 4;
  }
}

// Takes digits, one E and, once the E has been met, one sign. The E may come first because
// RowPainter splits 1E5 into 1 and E5, and both parts must count as numeric. A point is refused,
// but 1.5 arrives as 1 and 5 with the point drawn between them.
bool IsNumericWord(std::string_view word) {
  if (word.empty()) return false;
  bool exponent = false, sign = false;
  for (char c : word) {
    if (basic::IsDigit(c)) continue;
    if ((c == 'E' || c == 'e') && !exponent) {
      exponent = true;
      continue;
    }
    if ((c == '+' || c == '-') && exponent && !sign) {
      sign = true;
      continue;
    }
    return false;
  }
  return true;
}

void DrawStatusGlyph(platform::TFastDIB& bitmap, const uint8_t* glyph, int x, int y, uint32_t colour0,
                     uint32_t colour1) {
  // A glyph that would not fit whole is left out rather than clipped.
  if (x < 0 || y < 0 || x + 8 > bitmap.Width() || y + 8 > bitmap.Height()) return;
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b)
      bitmap.SetPixel(x + b, y + r, (glyph[r] & (0x80 >> b)) ? colour1 : colour0);
}

// ---- Colours --------------------------------------------------------------------------------------------

void ListingEditor::UpdateEditorColours() {
  if (palette16_ == nullptr) {
    // Built once and kept for the life of the program, so palette16_ can go on pointing at it.
    static const std::array<uint32_t, 16> standard = [] {
      std::array<uint32_t, 16> p{};
      for (int i = 0; i < 16; ++i) {
        const uint8_t v = (i & 8) ? 0xFF : 0xD7;
        // Bit 0 of the index is blue, bit 1 red, bit 2 green, and bit 3 picks the brighter level.
        // Index 6 is red plus green at 0xD7, a yellow, and 14 is the same at 0xFF.
        const uint8_t b = (i & 1) ? v : 0, r = (i & 2) ? v : 0, g = (i & 4) ? v : 0;
        p[static_cast<size_t>(i)] = platform::Rgb(r, g, b);
      }
      return p;
    }();
    palette16_ = &standard;
  }
  // The colours are copied, so a change to the source palette or to the colour options shows only
  // after this method has run again.
  for (size_t i = 0; i < 16; ++i) Palette[i] = (*palette16_)[i];
  const uint32_t bg = Palette[static_cast<size_t>(std::clamp(settings_.Opt_Background, 0, 15))];
  const uint32_t fg = Palette[static_cast<size_t>(std::clamp(settings_.Opt_Foreground, 0, 15))];
  // Stops at 0 instead of wrapping round; on a black background the gutter is therefore black as
  // well.
  auto less10 = [](uint8_t v) { return static_cast<uint8_t>(v < 10 ? 0 : v - 10); };
  GutterColour = ShadeColour =
      platform::Rgb(less10(platform::RedOf(bg)), less10(platform::GreenOf(bg)), less10(platform::BlueOf(bg)));
  Palette[16] = ShadeColour;
  // Halfway between background and foreground. RowPainter uses this entry as the grey of a shown
  // prediction.
  Palette[17] = platform::Rgb(static_cast<uint8_t>((platform::RedOf(bg) + platform::RedOf(fg)) / 2),
                              static_cast<uint8_t>((platform::GreenOf(bg) + platform::GreenOf(fg)) / 2),
                              static_cast<uint8_t>((platform::BlueOf(bg) + platform::BlueOf(fg)) / 2));
}

void ListingEditor::SetColours(const std::array<uint32_t, 16>* palette) {
  // Only the pointer is kept, so the array must outlive its use here. Null selects the standard
  // palette.
  palette16_ = palette;
  UpdateEditorColours();
}

// The font is not owned and must stay alive while it is set; null goes back to the default font.
void ListingEditor::SetEditorFont(const TEditorFont* font) { font_ = font; }

const TEditorFont& ListingEditor::Font() {
  if (font_) return *font_;
  if (!defaultFont_) {
    // Built at the first use and then kept, so the ROM image must be loaded before anything is
    // drawn with it. The 768 bytes are 96 characters of 8 bytes, codes 32 to 127, and end at
    // 0x4000.
    defaultFont_ = std::make_unique<TEditorFont>(BuildDefaultEditorFont(
        std::span<const uint8_t>(m_.Rom48Image.data() + 0x3D00, 768)));
  }
  return *defaultFont_;
}

// ---- The listing ---------------------------------------------------------------------------------------------

namespace {

// Draws one row's words.
class RowPainter {
 public:
  // Holds references only and must not outlive the PaintListing call that made it.
  RowPainter(ListingEditor& ed, const Settings& s, platform::TFastDIB& dib, const TEditorFont& font,
             const TSpectrumColours& colours)
      : ed_(ed), s_(s), dib_(dib), font_(font), colours_(colours) {}

  // ink/paper/bright: the mark's colours when marked.
  void Paint(int start, int last, int column, int y, bool marked, int ink, int paper, int bright) {
    marked_ = marked;
    ink_ = ink;
    paper_ = paper;
    bright_ = bright;
    y_ = y;
    const std::string_view text = ed_.EditText;
    const int is128 = ed_.M().Is128KMode != 0;
    // Codes from here up are keyword tokens. The 128K mode has two more of them, SPECTRUM and
    // PLAY, at 163 and 164.
    const int firstToken = is128 ? 163 : 165;
    // A row is taken to begin outside any literal or comment.
    bool inString = false, inComment = false;
    // Negative for a row that starts left of the scrolled view; DrawWord and DrawHex then drop
    // what lies outside.
    int x = (column - ed_.LeftColumn) * kCell;
    word_.clear();
    wordX_ = x;
    wordPos_ = start;
    int params = 0;
    for (int p = start; p <= last; ++p) {
      const char c = CharAt(text, p);
      const uint8_t u = static_cast<uint8_t>(c);
      if (c == '\r') break;
      // Bytes following a colour or position code are data. Without this branch a 34 after code 16
      // would be taken for an opening quote and colour the rest of the row as a string.
      if (params > 0) {
        --params;
        Flush(inString, inComment);
        if (u < 32)
          DrawHex(u, x);
        else
          DrawWord(std::string(1, c), x, p, inString, inComment, true);
        x += kCell;
        wordX_ = x;
        wordPos_ = p + 1;
        continue;
      }
      if ((u < 32 && u != 13) || u >= firstToken) {
        Flush(inString, inComment);
        DrawHex(u, x);
        // Codes 16 to 21 (INK to OVER) are followed by one parameter byte, 22 and 23 (AT and TAB)
        // by two.
        if (u >= 16 && u <= 21) params = 1;
        if (u == 22 || u == 23) params = 2;
        x += kCell;
        wordX_ = x;
        wordPos_ = p + 1;
        continue;
      }
      if (inComment) {
        Append(c, x, p);
      } else if (inString) {
        Append(c, x, p);
        if (c == '"') {
          // The closing quote is drawn together with the text before it, so the flush must come
          // before the state changes.
          Flush(true, false);
          inString = false;
        }
      } else if (c == '"') {
        Flush(false, false);
        // The opening quote is drawn by itself so that it keeps the editor's font when the literal
        // uses the machine's.
        DrawWord("\"", x, p, false, false, false, true);
        inString = true;
        wordX_ = x + kCell;
        wordPos_ = p + 1;
      } else if (MatchesAt(text, p, "REM ")) {
        Flush(false, false);
        // REM is flushed as a word of its own before the comment begins, so it gets the keyword
        // colour. With REM at p 10, p becomes 12 and the loop goes on at 13. x has already moved
        // three cells, hence the continue.
        word_ = "REM";
        wordX_ = x;
        wordPos_ = p;
        x += 3 * kCell;
        Flush(false, false);
        p += 2;
        inComment = true;
        wordX_ = x;
        wordPos_ = p + 1;
        continue;
      } else if (basic::IsLetter(c) || basic::IsDigit(c)) {
        // A letter ends a word that began with a digit, so 10PRINT becomes 10 and PRINT. Digits
        // after letters stay in the word, as in a1.
        if (!word_.empty() && basic::IsDigit(word_[0]) && basic::IsLetter(c)) Flush(false, false);
        Append(c, x, p);
      } else if (c == ' ' && (UpperWord() == "GO" || UpperWord() == "DEF")) {
        // Keeps the space so that GO TO, GO SUB and DEF FN reach the keyword lookup as one word.
        Append(c, x, p);
      } else if (c == '$' && !word_.empty()) {
        Append(c, x, p);
        // The dollar sign belongs to the name and ends it: a$b is drawn as a$ and b.
        Flush(false, false);
      } else {
        Flush(false, false);
        DrawWord(std::string(1, c), x, p, false, false, false);
        wordX_ = x + kCell;
        wordPos_ = p + 1;
      }
      x += kCell;
    }
    Flush(inString, inComment);
  }

 private:
  std::string UpperWord() const {
    std::string u;
    for (char c : word_) u.push_back(basic::UpperAscii(c));
    return u;
  }
  void Append(char c, int x, int p) {
    if (word_.empty()) {
      wordX_ = x;
      wordPos_ = p;
    }
    word_.push_back(c);
  }
  // The flags must describe the text already collected, not the character that ended it.
  // Afterwards wordX_ and wordPos_ stand just behind the drawn word.
  void Flush(bool inString, bool inComment) {
    if (word_.empty()) return;
    DrawWord(word_, wordX_, wordPos_, inString, inComment, false);
    wordX_ += static_cast<int>(word_.size()) * kCell;
    wordPos_ += static_cast<int>(word_.size());
    word_.clear();
  }
  void DrawHex(uint8_t code, int x) {
    if (x < 0 || x >= dib_.Width()) return;
    // Marked rows use the mark's ink, with 8 added for the bright half of the palette.
    const int ink = marked_ ? ink_ + (bright_ ? 8 : 0) : s_.Opt_Foreground;
    DrawRulerText(dib_, Hex2(code), x, colours_[static_cast<size_t>(ink) & 15], y_ + 1);
  }

  struct Style {
    int ink;
    bool bold, italic, machineCharset;
  };
  // The order of the tests decides: comment, string, function name after FN, keyword, number, then
  // variable. What starts with no letter, digit or dollar sign is a symbol.
  Style ClassStyle(const std::string& word, bool inString, bool inComment, int x) {
    const bool on = s_.Opt_SyntaxHightlight;
    auto pick = [&](HighlightClass cls, bool machineCharset = false) {
      const HighlightStyle st = s_.Highlight(cls);
      // A class with its highlighting switched off falls back to the plain foreground.
      if (!st.Highlight) return Style{s_.Opt_Foreground, false, false, machineCharset};
      return Style{st.Colour, st.Bold, st.Italic, machineCharset};
    };
    (void)on;
    if (inComment) return pick(HighlightClass::Comments);
    if (inString || (!word.empty() && word[0] == '"'))
      return pick(HighlightClass::Strings, s_.Highlight(HighlightClass::Strings).Highlight);
    const char f = word.empty() ? ' ' : word[0];
    if (basic::IsLetter(f) || basic::IsDigit(f) || f == '$') {
      // The previous word may be FN or DEF FN, so only its last two letters are compared.
      if (lastWord_.size() >= 2 && lastWord_.compare(lastWord_.size() - 2, 2, "FN") == 0)
        return pick(HighlightClass::Functions);
      std::string up;
      for (char c : word) up.push_back(basic::UpperAscii(c));
      // The joined spellings are turned into the spaced ones before the lookup. Only the front is
      // replaced, and whatever follows it in the word is kept.
      for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"GOTO", "GO TO"},
                              {"GOSUB", "GO SUB"}, {"DEFFN", "DEF FN"}})
        if (up.compare(0, from.size(), from) == 0) up = std::string(to) + up.substr(from.size());
      if (basic::FindKeyword(up)) return pick(HighlightClass::Keywords);
      if (IsNumericWord(word))
        return pick(x >= 40 - ed_.LeftColumn * kCell ? HighlightClass::Numbers : HighlightClass::LineNums);
      std::string name = up;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      return pick(ed_.Host().VarExists(name) ? HighlightClass::Vars : HighlightClass::VarsUnDef);
    }
    return pick(HighlightClass::Symbols);
  }

  // pos is the text position of the word's first character and serves only to find the selected
  // part. plain skips the colouring by class, and quote forces the editor's font.
  void DrawWord(const std::string& word, int x, int pos, bool inString, bool inComment, bool plain,
                bool quote = false) {
    if (word.empty()) return;
    const int width = static_cast<int>(word.size()) * kCell;
    if (x + width > 0 && x < dib_.Width()) {
      // On a marked row the mark's colours replace the syntax colours, which might not be readable
      // on its paper.
      if (marked_ || !s_.Opt_SyntaxHightlight) {
        const int paper = marked_ ? paper_ : -1;
        const int ink = marked_ ? ink_ : s_.Opt_Foreground;
        DrawSpectrumText(dib_, x, y_ + 1, word, ink, paper, marked_ ? bright_ : 0, false, false, font_,
                         colours_, &ed_.M());
      } else {
        Style st = plain ? Style{s_.Opt_Foreground, false, false, false}
                         : ClassStyle(word, inString, inComment, x);
        if (quote) st.machineCharset = false;
        if (st.machineCharset && word.size() >= 1) {
          // Quotes with the editor's font, the text with the machine's.
          std::string body = word;
          int bx = x;
          // Only a closing quote is split off. A literal cut short by the line end has none and is
          // drawn whole. For abc" the quote goes 24 pixels to the right of x.
          if (body.back() == '"') body.pop_back();
          DrawSpectrumText(dib_, bx, y_ + 1, body, st.ink, -1, 0, st.italic, true, font_, colours_,
                           &ed_.M());
          if (word.back() == '"')
            DrawSpectrumText(dib_, x + (static_cast<int>(word.size()) - 1) * kCell, y_ + 1, "\"", st.ink,
                             -1, 0, st.italic, false, font_, colours_, &ed_.M());
        } else {
          DrawSpectrumText(dib_, x, y_ + 1, word, st.ink, -1, 0, st.italic, false, font_, colours_,
                           &ed_.M());
          // Bold is the same word drawn a second time, one pixel to the right.
          if (st.bold)
            DrawSpectrumText(dib_, x + 1, y_ + 1, word, st.ink, -1, 0, st.italic, false, font_, colours_,
                             &ed_.M());
        }
      }
      // The selected part again, inverted (greyed for a prediction).
      if (pos > 0 && ed_.SelLength != 0 && !ed_.ProgramActive()) {
        // Cuts the selection down to this word. For a word of 5 at position 20 and a selection
        // from 22 to 40, s0 is 22 and s1 is 25, so three characters are redrawn from x + 16.
        const int s0 = std::max(ed_.SelectionStart(), pos);
        const int s1 = std::min(ed_.SelectionEnd(), pos + static_cast<int>(word.size()));
        if (s0 < s1) {
          const std::string part = word.substr(static_cast<size_t>(s0 - pos), static_cast<size_t>(s1 - s0));
          const int px = x + (s0 - pos) * kCell;
          if (ed_.PredictionShown) {
            // Clears the normally coloured text first, as the grey letters alone would not cover
            // it.
            dib_.FillRect(px, y_, px + (s1 - s0) * kCell, y_ + kCell, ed_.Palette[static_cast<size_t>(s_.Opt_Background) & 15]);
            TSpectrumColours grey = colours_;
            // Ink 0 is redefined in a copy, so the shared colours keep their black.
            grey[0] = ed_.Palette[17];
            DrawSpectrumText(dib_, px, y_ + 1, part, 0, -1, 0, false, false, font_, grey, &ed_.M());
          } else {
            DrawSpectrumText(dib_, px, y_ + 1, part, s_.Opt_Background, s_.Opt_Foreground, 0, false, false,
                             font_, colours_, &ed_.M());
          }
        }
      }
    }
    std::string up;
    for (char c : word) up.push_back(basic::UpperAscii(c));
    // Done for words outside the bitmap too, so an FN scrolled off to the left still colours the
    // name after it. Single spaces are passed over because one may stand between FN and the name.
    if (up != " ") lastWord_ = up;
  }

  ListingEditor& ed_;
  const Settings& s_;
  platform::TFastDIB& dib_;
  const TEditorFont& font_;
  const TSpectrumColours& colours_;
  bool marked_ = false;
  int ink_ = 0, paper_ = 0, bright_ = 0, y_ = 0;
  std::string word_;
  int wordX_ = 0, wordPos_ = 0;
  // Not cleared between rows, since one painter draws them all; rows must be painted from top to
  // bottom for it to hold the preceding word.
  std::string lastWord_;
};

}  // namespace

// Draws from rows_ and the cursor fields, so Layout must have run for the present text and scroll
// position.
void ListingEditor::PaintListing() {
  const int scale = std::max(1, settings_.Opt_FontScale);
  const int width = (viewWidth_ / scale + kCell) / kCell * kCell;
  const int height = (viewHeight_ / scale + 16) / kCell * kCell;
  if (Image.Width() != width || Image.Height() != height || Image.Bpp() != 32) Image.SetSize(width, height, 32);
  const uint32_t background = Palette[static_cast<size_t>(std::clamp(settings_.Opt_Background, 0, 15))];
  Image.Fill(background);
  const int x0 = -kCell * LeftColumn;
  // The gutter is five columns wide and scrolls with the text: with LeftColumn 3 only 16 pixels of
  // it remain, and from 5 on none.
  Image.FillRect(std::max(x0, 0), 0, std::max(x0 + 40, 0), height, GutterColour);

  TSpectrumColours colours{};
  for (size_t i = 0; i < 16; ++i) colours[i] = Palette[i];
  const TEditorFont& font = Font();
  RowPainter painter(*this, settings_, Image, font, colours);
  const int rowsShown = height / kCell;
  const int n = TextLength(EditText);
  // The cursor on a row without a number (CursorLine 0) is on no line 0.
  const bool cursorOnLine = CursorRow >= 0 && CursorRow < static_cast<int>(rows_.size()) &&
                            rows_[static_cast<size_t>(CursorRow)].Line >= 0;
  for (int r = TopRow; r < static_cast<int>(rows_.size()) && r < TopRow + rowsShown; ++r) {
    const ListingRow& row = rows_[static_cast<size_t>(r)];
    const int y = (r - TopRow) * kCell;
    const int last = r + 1 < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(r + 1)].Start - 1 : n;
    bool marked = false;
    int ink = 0, paper = 0, bright = 0;
    // Rows without a number have -1 and get no execution or breakpoint mark.
    if (row.Line >= 0 && row.Line <= 9999) {  // line 0 of a loader too
      // While a program is active, the editor's cursor stands for the execution point.
      const bool exec = ProgramActive() && cursorOnLine && row.Line == CursorLine && row.Statement == CursorStatement;
      const int bp = host_->BreakpointState(row.Line, row.Statement);
      if (exec) {
        Image.FillRect(0, y, width, y + kCell, Palette[1]);
        marked = true;
        ink = 7, paper = 1, bright = 0;
      }
      if (bp) {
        // A breakpoint on the execution point leaves the blue fill in place and changes only the
        // colours of the words. State 1 gives bright red, other nonzero states the darker one.
        if (!exec) Image.FillRect(0, y, width, y + kCell, Palette[bp == 1 ? 10 : 2]);
        marked = true;
        ink = 7, paper = 2, bright = bp == 1 ? 1 : 0;
      }
    }
    painter.Paint(row.Start, last, row.Column, y, marked, ink, paper, bright);
    // Source markers, in the gutter of unscrolled, unindented rows.
    if (LeftColumn == 0 && (row.LineStart || row.Column <= 5)) {
      for (int i = 0; i < 10; ++i) {
        const TSourceMarker& mk = Markers[static_cast<size_t>(i)];
        if (mk.Used && mk.Line == row.Line && mk.Statement == row.Statement) {
          Image.FillRect(2, y, 7, y + 7, Palette[4]);
          DrawRulerText(Image, std::to_string(i), 3, Palette[static_cast<size_t>(settings_.Opt_Foreground) & 15],
                        y + 1);
        }
      }
    }
  }
  // The status strip, on the last whole row the view shows (the image is
  // taller than the view).
  const int strip = std::clamp(viewHeight_ / scale - kCell, 0, height - kCell);
  Image.FillRect(0, strip, width, strip + kCell, Palette[0]);
  DrawSpectrumText(Image, 0, strip + 1, m_.Is128KMode ? "128 BASIC" : "48 BASIC", 7, 0, 1, false,
                   false, font, colours, &m_);
  if (const uint8_t* wedge = EditorGlyph(font, 171)) {
    // Each pair holds the colours of the clear and the set bits. The second colour of one wedge is
    // the first of the next, so the stripes run on without a seam: black, red, yellow, green,
    // cyan, black.
    const int pairs[5][2] = {{0, 2}, {2, 6}, {6, 4}, {4, 5}, {5, 0}};
    const int xs[5] = {54, 46, 38, 30, 22};
    for (int i = 0; i < 5; ++i)
      DrawStatusGlyph(Image, wedge, std::min(width, viewWidth_ / scale) - xs[i], strip, Palette[static_cast<size_t>(pairs[i][0] + 8)],
                      Palette[static_cast<size_t>(pairs[i][1] + 8)]);
  }
  DrawCursor();
  if (settings_.Opt_CharacterRuler) DrawRuler();
}

// Draws over the image that PaintListing left and returns false when there is no cursor to show.
// The old cell is not restored, so a moved cursor needs the listing painted again first.
bool ListingEditor::DrawCursor(bool ruler) {
  if (ProgramActive() || !WindowActive || !CursorVisible || Image.Empty()) return false;
  const int scale = std::max(1, settings_.Opt_FontScale);
  // Layout has already multiplied these by the font scale, while the image is at scale 1.
  const int x = CursorPixelX / scale, y = CursorPixelY / scale;
  uint8_t ch = static_cast<uint8_t>(CharAt(EditText, CursorPos));
  if (ch == 13) ch = ' ';
  if (ch < 32 && !settings_.Opt_SyntaxHightlight) ch = ' ';
  CursorChar = ch;
  int ink, paper, bright = 1;
  // The error state wins over a pending overwrite confirmation. In each state the blink swaps ink
  // and paper.
  if (ErrorCursor) {
    ink = CursorBlink ? 2 : 7;
    paper = CursorBlink ? 7 : 2;
  } else if (OverwriteConfirm) {
    ink = CursorBlink ? 4 : 0;
    paper = CursorBlink ? 0 : 4;
    bright = 0;
  } else {
    ink = CursorBlink ? 1 : 7;
    paper = CursorBlink ? 7 : 1;
  }
  TSpectrumColours colours{};
  for (size_t i = 0; i < 16; ++i) colours[i] = Palette[i];
  // The last user-defined graphic, one below the first token code used in RowPainter.
  const int limit = m_.Is128KMode ? 162 : 164;
  if (ch >= 32 && (ch <= 143 || (ch >= 144 && ch <= limit))) {
    if (ch >= 144) {
      // The user-defined graphics from the address in UDG.
      const uint16_t base = static_cast<uint16_t>(m_.GetWord(sysvar::UDG) + 8 * (ch - 144));
      const uint32_t inkC = colours[static_cast<size_t>(ink + 8 * bright)];
      const uint32_t paperC = colours[static_cast<size_t>(paper + 8 * bright)];
      for (int r = 0; r < 8; ++r) {
        const uint8_t bits = m_.GetByte(static_cast<uint16_t>(base + r));
        for (int b = 0; b < 8; ++b) Image.SetPixel(x + b, y + r, (bits & (0x80 >> b)) ? inkC : paperC);
      }
    } else {
      DrawSpectrumText(Image, x, y + 1, std::string(1, static_cast<char>(ch)), ink, paper, bright, false,
                       false, Font(), colours, &m_);
    }
  } else {
    // Control codes and tokens have no single glyph, so the cursor shows their hex code as the
    // listing does.
    Image.FillRect(x, y, x + kCell, y + kCell, colours[static_cast<size_t>(paper + 8 * bright)]);
    DrawRulerText(Image, Hex2(ch), x, colours[static_cast<size_t>(ink + 8 * bright)], y + 1);
  }
  ruler = ruler && settings_.Opt_CharacterRuler;
  if (ruler) DrawRuler();
  // Only the cursor's cell is shown again: the blink wakes an idle editor
  // three times a second.
  host_->RepaintArea(x * scale, y * scale, kCell * scale, kCell * scale, ruler);
  return true;
}

void ListingEditor::BlinkTimer() {
  CursorBlink = !CursorBlink;
  if (WindowActive) {
    // The ruler shows nothing that blinks: it stays as it is.
    DrawCursor(false);
    InactiveRedrawn = false;
  } else if (!InactiveRedrawn) {
    // DrawCursor refuses to draw in an inactive window, so one full redraw wipes the old cursor.
    // The flag then stops further redraws until the window has been active again.
    DrawListing(true);
    InactiveRedrawn = true;
  }
}

void ListingEditor::SetRulerWidth(int width, int height) {
  rulerWidth_ = std::max(width, 1);
  rulerHeight_ = std::max(height, 1);
}

void ListingEditor::DrawRuler() {
  // The bitmap is set up again only when its size has changed.
  if (Ruler.Width() != rulerWidth_ || Ruler.Height() != rulerHeight_) Ruler.SetSize(rulerWidth_, rulerHeight_, 32);
  const uint32_t face = platform::Rgb(0xF0, 0xF0, 0xF0);
  const uint32_t shadow = platform::Rgb(0xA0, 0xA0, 0xA0);
  const uint32_t black = platform::Rgb(0, 0, 0);
  Ruler.Fill(face);
  const int scale = std::max(1, settings_.Opt_FontScale);
  // Unlike the listing, the ruler is drawn at window size, so its cells include the font scale.
  const int cell = kCell * scale;
  // The literal at the cursor, its printed length and the control codes
  // between its start and the cursor.
  const int lineStart = LineStartOf(EditText, CursorPos);
  bool inString = false;
  int open = 0, printed = 0, controls = 0, statementStart = lineStart, statement = 1;
  {
    StatementScanner scan(EditText);
    // Stops before the cursor, so a cursor on the closing quote still counts as inside the
    // literal.
    for (int p = lineStart; p < CursorPos; ++p) {
      const auto kind = scan.Step(p);
      if (kind == StatementScanner::Quote) {
        if (scan.InString()) {
          open = p;
          // Each opening quote starts the counts afresh, so they describe the literal nearest the
          // cursor.
          printed = controls = 0;
        } else {
          open = 0;
        }
      } else if (scan.InString()) {
        const uint8_t u = static_cast<uint8_t>(CharAt(EditText, p));
        if (u < 32) ++controls;
        else ++printed;
      }
      if (kind == StatementScanner::Colon) {
        statementStart = p + 1;
        ++statement;
      }
      if (kind == StatementScanner::ThenStart) {
        statementStart = p + 4;
        ++statement;
      }
    }
    inString = scan.InString() && open > 0;
    if (inString) {
      // Goes on from the cursor to the closing quote or the line end, so that printed covers the
      // whole literal. Control codes are left out because they print nothing.
      for (int p = CursorPos; p <= TextLength(EditText); ++p) {
        const char c = CharAt(EditText, p);
        if (c == '"' || c == '\r') break;
        if (static_cast<uint8_t>(c) >= 32) ++printed;
      }
    }
  }
  if (MouseX >= 0 && MouseX < Ruler.Width()) Ruler.VLine(MouseX + 2, 0, 14, shadow);
  // Column numbers: the first statement column is 0; inside a literal its
  // first character is 0.
  int firstNumber = LeftColumn - 6;
  if (inString) {
    const int literalColumn = ColumnOfPos(open + 1);
    // With the opening quote in column 12 the text starts in column 13, so the unscrolled ruler
    // begins at -13 and reaches 0 above the first character.
    firstNumber = LeftColumn - literalColumn;
  }
  const int columns = Ruler.Width() / cell + 1;
  for (int i = 0; i < columns; ++i) {
    const int number = firstNumber + i;
    const int x = 2 + i * cell;
    // Odd columns get a tick of 3 pixels, even ones 5 and multiples of 8 get 7.
    int len = 3;
    if (number % 8 == 0) len = 5;
    if (number % 2 == 0) len += 2;
    Ruler.VLine(x, Ruler.Height() - len, Ruler.Height() - 1, black);
    if (number % 8 == 0 && number >= 0)
      DrawRulerText(Ruler, std::to_string(number), x - 2, black, Ruler.Height() - 15);
    if (inString && number >= 0 && number < printed) {
      // A green bar spans the printed length of the literal.
      Ruler.FillRect(x, 12, x + cell, std::min(21, Ruler.Height()), platform::Rgb(0, 128, 0));
      // The red marker stands at 0, 32, 64 and so on, where a new screen line of 32 characters
      // would begin if the text were printed from the left edge.
      if (number % 32 == 0) DrawRulerText(Ruler, " ", x + cell / 2 - 2, platform::Rgb(202, 0, 0), 13);
    }
  }
  (void)statementStart;
  (void)statement;
  if (!ProgramActive() && CursorVisible && WindowActive) {
    const int x = 2 + (CursorPixelX / cell) * cell - 8 * controls;
    // The space selects the tiny font's filled shape, which serves as the cursor's pointer at the
    // top of the ruler.
    DrawRulerText(Ruler, " ", x + 1, black, 0);
  }
}

}  // namespace talvoc::ide
