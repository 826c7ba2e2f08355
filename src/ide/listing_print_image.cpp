/*
 * Turns the BASIC program into rows of coloured pieces and paints either those or the plain
 * printed lines into a bitmap. ListingColourRows opens a row for each printed line, puts its
 * number there and hands the body to a LineWalker, which cuts it into runs of one colour class.
 * The runs go into a shared Rows object, which alone keeps the column and wraps at the right edge.
 * Rows needs a NewRow before the first Put, because words are added to the last row.
 */
#include "ide/listing_print_image.h"

#include <algorithm>
#include <cctype>

#include "basic/char_codes.h"
#include "basic/keywords.h"
#include "basic/variables_area.h"
#include "core/machine.h"
#include "ide/print_listing.h"

namespace talvoc::ide {

namespace {

using HC = HighlightClass;

constexpr uint8_t kNumberMark = 14;
constexpr uint8_t kTokRem = 234, kTokThen = 203, kTokFn = 168, kTokDefFn = 206;

// Besides letters, digits and "$", codes 92 to 122 go on with a name. A blank does not, so it ends
// the name.
bool InName(uint8_t c) { return basic::IsLetter(c) || basic::IsDigit(c) || c == '$' || (c >= 92 && c <= 122); }

// Rows of pieces at most `width` characters wide. Blanks only move the
// column on; a piece that would pass the right edge goes on in the next row
// after five blanks.
class Rows {
 public:
  // A continuation row starts at column 5, so 6 is the least width that leaves it a free cell.
  // With less, Word would open new rows for ever.
  explicit Rows(int width) : width_(std::max(width, 6)) {}

  void NewRow(int column) {
    rows_.emplace_back();
    col_ = column;
  }

  void Put(HC cls, std::string_view text) {
    while (!text.empty()) {
      if (text.front() == ' ') {
        ++col_;
        text.remove_prefix(1);
        continue;
      }
      size_t n = 0;
      while (n < text.size() && text[n] != ' ') ++n;
      // Word gets no blanks, so a gap shows up only as a jump in the column and parts the pieces
      // on either side of it.
      Word(cls, text.substr(0, n));
      text.remove_prefix(n);
    }
  }

  std::vector<ListingPrintRow> Take() { return std::move(rows_); }

 private:
  void Word(HC cls, std::string_view word) {
    while (!word.empty()) {
      const int room = width_ - col_;
      if (room <= 0) {
        NewRow(5);
        continue;
      }
      // At width 32, a ten-letter word at column 28 puts four letters there and the other six at
      // column 5 of the next row.
      const size_t n = std::min(word.size(), static_cast<size_t>(room));
      ListingPrintRow& row = rows_.back();
      if (!row.empty() && row.back().Class == cls &&
          row.back().Column + static_cast<int>(row.back().Text.size()) == col_)
        row.back().Text += word.substr(0, n);  // joins on to the piece before
      else
        row.push_back({col_, cls, std::string(word.substr(0, n))});
      col_ += static_cast<int>(n);
      word.remove_prefix(n);
    }
  }

  int width_;
  int col_ = 0;
  std::vector<ListingPrintRow> rows_;
};

// One program line's body (without its final 13) into rows.
class LineWalker {
 public:
  LineWalker(Rows& rows, std::string_view body, bool in128k, const VarExistsFn& varExists)
      : rows_(rows), b_(body), in128k_(in128k), varExists_(varExists) {}

  // The order of the tests matters. The number mark must be caught before the other control codes,
  // or the bytes behind it would be read as text, and a pending function name must come before the
  // digit and letter tests.
  void Walk() {
    while (i_ < b_.size()) {
      const uint8_t c = At(i_);
      if (c == ' ') {
        rows_.Put(HC::Symbols, " ");
        ++i_;
      } else if (c == kNumberMark) {
        // Steps over the mark and the five bytes after it. This may pass the end of a short body,
        // which the loops' bounds tests allow for.
        i_ += 6;
      } else if (c >= basic::kFirstToken) {
        Token(c);
      } else if (c < 32 || c >= 128) {
        ++i_;  // control codes and graphics are not drawn
      } else if (fnName_) {
        FunctionName();
      } else if (basic::IsDigit(c) || (c == '.' && i_ + 1 < b_.size() && basic::IsDigit(At(i_ + 1)))) {
        Number();
      } else if (basic::IsLetter(c)) {
        Name();
      } else if (c == '"') {
        String();
      } else {
        rows_.Put(HC::Symbols, std::string(1, static_cast<char>(c)));
        ++i_;
        // Colons inside strings and comments never get here, as String and Comment consume them.
        if (c == ':') rows_.NewRow(4);
      }
    }
  }

 private:
  uint8_t At(size_t i) const { return static_cast<uint8_t>(b_[i]); }

  void Token(uint8_t code) {
    // Tested before this token can set the flag itself, so THEN stays in its row and the next
    // token, even after blanks, opens the new one.
    if (breakBeforeToken_) {
      rows_.NewRow(4);
      breakBeforeToken_ = false;
    }
    const std::string_view text = basic::TokenListingText(code);
    const bool blankBefore = !text.empty() && basic::IsLetter(static_cast<uint8_t>(text.front())) &&
                             (code > 196 || code == 163 || code == 164) && (i_ == 0 || At(i_ - 1) != ' ');
    if (blankBefore) rows_.Put(HC::Keywords, " ");
    rows_.Put(code >= 199 && code <= 201 ? HC::Symbols : HC::Keywords, text);
    ++i_;
    // Comment reads on from i_, so the token must already have been stepped over. It uses up the
    // rest of the body.
    if (code == kTokRem) Comment();
    if (code == kTokFn || code == kTokDefFn) fnName_ = true;
    if (code == kTokThen) breakBeforeToken_ = true;
  }

  // The rest of the line after REM.
  void Comment() {
    std::string text;
    while (i_ < b_.size()) {
      const uint8_t c = At(i_);
      if (c == kNumberMark) {
        i_ += 6;
        continue;
      }
      // Codes 32 to 164 stay single characters here, in either machine mode, so graphics that Walk
      // drops are kept in a comment.
      if (c >= 165) text += basic::TokenListingText(c);
      else if (c >= 32) text.push_back(static_cast<char>(c));
      ++i_;
    }
    rows_.Put(HC::Comments, text);
  }

  void FunctionName() {
    std::string name;
    while (i_ < b_.size() && At(i_) != '(' && At(i_) != kNumberMark && At(i_) >= 32 && At(i_) < 128)
      name.push_back(b_[i_++]);
    // Clearing the flag also keeps Walk moving: if "(" follows at once, nothing is consumed here
    // and the next pass must take it as a symbol.
    fnName_ = false;
    rows_.Put(HC::Functions, name);
  }

  void Number() {
    std::string digits;
    // Runs to the number mark and not to the first non-digit, so 1.5E-3 stays one piece. The mark
    // itself is left for Walk to skip.
    while (i_ < b_.size() && At(i_) != kNumberMark) {
      if (At(i_) >= 32 && At(i_) < 128) digits.push_back(b_[i_]);
      ++i_;
    }
    rows_.Put(HC::Numbers, digits);
  }

  void Name() {
    std::string name(1, b_[i_++]);
    while (i_ < b_.size() && InName(At(i_))) name.push_back(b_[i_++]);
    // An empty varExists_ is allowed and gives every name the undefined class.
    rows_.Put(varExists_ && varExists_(name) ? HC::Vars : HC::VarsUnDef, name);
  }

  void String() {
    std::string text(1, '"');
    ++i_;
    // Codes 163 and 164 are spelled out only in 128K mode; otherwise they remain single
    // characters.
    const int firstSpelled = in128k_ ? 163 : 165;
    while (i_ < b_.size()) {
      const uint8_t c = At(i_++);
      if (c >= firstSpelled) text += basic::TokenListingText(c);
      else if (c >= 32) text.push_back(static_cast<char>(c));
      // A doubled quote ends one string and starts another. The two touch and share a class, so
      // Rows joins them into one piece again.
      if (c == '"') break;
    }
    rows_.Put(HC::Strings, text);
  }

  Rows& rows_;
  std::string_view b_;
  bool in128k_;
  const VarExistsFn& varExists_;
  size_t i_ = 0;
  bool fnName_ = false;
  bool breakBeforeToken_ = false;
};

}  // namespace

std::vector<ListingPrintRow> ListingColourRows(const Machine& m, int width, const VarExistsFn& varExists) {
  Rows rows(width);
  for (const PrintedLine& line : PrintedProgramLines(m)) {
    rows.NewRow(0);
    rows.Put(HC::LineNums, line.Number);
    // A fresh walker for each line keeps a pending THEN or FN from reaching into the next one.
    LineWalker(rows, line.Body, m.Is128KMode != 0, varExists).Walk();
  }
  return rows.Take();
}

platform::TFastDIB ListingPrintImage(const std::vector<std::string>& printedLines, const Machine& m,
                                     const Settings& settings, const TEditorFont& font,
                                     const TSpectrumColours& colours, const VarExistsFn& varExists) {
  size_t longest = 0;
  for (const std::string& line : printedLines) longest = std::max(longest, line.size());
  const int width = static_cast<int>(longest);
  std::vector<ListingPrintRow> rows;
  if (settings.Opt_SyntaxHightlight) rows = ListingColourRows(m, width, varExists);
  // Colour rows break at colons too, so they can outnumber the printed lines: 20 lines and 27 rows
  // give 27 * 8 = 216 pixels.
  const size_t height = std::max(printedLines.size(), rows.size());
  platform::TFastDIB dib(width * 8, static_cast<int>(height) * 8, 32);
  dib.Fill(platform::Rgb(255, 255, 255));
  // The text drawer's y is the row below a glyph's top row.
  if (!settings.Opt_SyntaxHightlight) {
    for (size_t r = 0; r < printedLines.size(); ++r)
      DrawSpectrumText(dib, 0, static_cast<int>(r) * 8 + 1, printedLines[r], 0, 7, 1, false, false, font, colours,
                       &m);
    return dib;
  }
  for (size_t r = 0; r < rows.size(); ++r)
    for (const ListingPiece& piece : rows[r]) {
      const HighlightStyle style = settings.Highlight(piece.Class);
      for (int pass = 0; pass < (style.Bold ? 2 : 1); ++pass)
        DrawSpectrumText(dib, piece.Column * 8 + pass, static_cast<int>(r) * 8 + 1, piece.Text, style.Colour, -1, 0,
                         style.Italic, false, font, colours, &m);
    }
  return dib;
}

// The returned function owns a copy of the names taken now, so it does not need the machine later
// and does not see variables made afterwards. Only the name asked for is lowered, so a match
// relies on the list being in lower case.
VarExistsFn ProgramVariables(const Machine& m) {
  std::vector<std::string> names = basic::ListVariableNames(m);
  return [names = std::move(names)](std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(names.begin(), names.end(), lower) != names.end();
  };
}

}  // namespace talvoc::ide
