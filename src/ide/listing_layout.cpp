// The layout pass: rows and columns of the listing, the cursor's row fields,
// scrolling and the mapping from points back to text positions. The rows
// are kept (Rows()) so that drawing, the mouse and the vertical cursor keys
// all use the same columns.
//
// Indentation (with the indenting option) is counted within each BASIC
// line: THEN and FOR open a level for the rows that follow in the line, a
// NEXT closes the FOR level it matches, and every line starts at level 0.

#include <algorithm>

#include "files/settings.h"
#include "basic/char_codes.h"
#include "ide/listing_editor.h"

namespace talvoc::ide {

namespace {
bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// A keyword standing as a word of its own at p.
bool WordAt(std::string_view text, int p, std::string_view word) {
  // Both neighbours are tested, so NEXT is not found inside a longer name such as NEXTA or ANEXT.
  return MatchesAt(text, p, word) && !IsAlnum(CharAt(text, p - 1)) &&
         !IsAlnum(CharAt(text, p + static_cast<int>(word.size())));
}
}  // namespace

void ListingEditor::SetViewSize(int width, int height) {
  // The floor of 8 keeps at least one character cell in each direction for the later divisions by
  // cell size.
  viewWidth_ = std::max(width, 8);
  viewHeight_ = std::max(height, 8);
}

// Walks the text once from position 1 and rebuilds rows_ and the cursor fields from nothing.
// CursorPos, TopRow, LeftColumn and the view size must be set beforehand, and what was read from
// rows_ earlier is stale afterwards.
void ListingEditor::Layout(bool paint) {
  (void)paint;
  const std::string_view text = EditText;
  const int n = TextLength(text);
  CursorVisible = false;
  FirstVisiblePos = CursorBasicLineStart = CursorBasicLineEnd = LastVisibleRowStart = -1;
  CursorStringStart = CursorStringEnd = 0;
  StringIndent = 0;
  CursorInString = false;
  CursorPos = std::clamp(CursorPos, 1, std::max(1, n));
  rows_.clear();
  longestRow_ = 0;

  const int cell = 8;
  // Worked out at font scale 1 with the same formula as in PaintListing, so LastVisibleRowStart
  // agrees with the bitmap. A view 200 high at scale 2 gives 116, cut to 112, which is 14 rows.
  const int imageHeight = (viewHeight_ / std::max(1, settings_.Opt_FontScale) + 16) / cell * cell;
  const int indentSize = settings_.Opt_Indenting ? std::max(1, settings_.Opt_IndentSize) : 0;

  int line = -1, statement = 1, digits = 0;
  int column = 0, margin = 0;
  std::string indentStack;
  // Positions start at 1, so 0 means that no break is pending.
  int breakAt = 0;             // a new row starts at this position
  int quoteOpen = 0;           // the opening quote of the literal being walked
  bool lineStart = true;
  bool rowHasWord = false;     // a word has been met in the current row
  StatementScanner scan(text);

  // Reads line and statement as they stand, so both must be set before the call.
  // LastVisibleRowStart is overwritten by each row inside the image and ends on the lowest one.
  auto startRow = [&](int start, int col, bool isLineStart) {
    ListingRow r;
    r.Start = start;
    r.Column = col;
    r.Line = line;
    r.Statement = statement;
    r.LineStart = isLineStart;
    rows_.push_back(r);
    column = col;
    rowHasWord = false;
    const int y = (static_cast<int>(rows_.size()) - 1 - TopRow) * cell;
    if (y >= 0 && FirstVisiblePos < 0) FirstVisiblePos = start;
    if (y >= 0 && y < imageHeight) LastVisibleRowStart = start;
  };

  for (int p = 1; p <= n; ++p) {
    const char c = text[static_cast<size_t>(p - 1)];
    if (lineStart) {
      digits = 0;
      long number = 0;
      while (basic::IsDigit(CharAt(text, p + digits))) {
        // The cap keeps number * 10 + 9 within a 32-bit long. The digits beyond it are still
        // counted, as the row's column depends on them.
        number = std::min(number * 10 + (CharAt(text, p + digits) - '0'), 99999999L);
        ++digits;
      }
      line = digits ? static_cast<int>(number) : -1;
      statement = 1;
      margin = 0;
      indentStack.clear();
      // Each line that starts at or before the cursor overwrites this, so the last one, the
      // cursor's own line, remains.
      if (CursorPos >= p) CursorBasicLineStart = p;
      // Numbers of up to four digits are right-aligned to end in column 4: "10" starts at column
      // 3, and the character after it stands in column 5.
      startRow(p, digits == 0 ? 5 : digits <= 4 ? 5 - digits : 1, true);
      lineStart = false;
    } else if (p == breakAt && c != '\r') {
      // A colon directly before the line end makes no empty row and adds no statement, because the
      // test above excludes the 13.
      ++statement;
      startRow(p, 5 + margin, false);
    }
    // A NEXT that closes the FOR it matches lines up with that FOR.
    if (indentSize && !scan.InString() && !scan.InComment() && WordAt(text, p, "NEXT") &&
        !indentStack.empty() && indentStack.back() == 'F') {
      indentStack.pop_back();
      margin -= indentSize;
      // The row has already been started with the old margin, so it is moved back here if NEXT is
      // its first word. With a size of 2, the NEXT row after a FOR starts at column 7 and moves to
      // 5. When NEXT comes later in a row, only the rows after it move.
      if (!rowHasWord && !rows_.back().LineStart) {
        rows_.back().Column -= indentSize;
        column -= indentSize;
      }
    }
    if (c != ' ') rowHasWord = true;

    // Must be read before Step, which takes the scanner past the character at p. A cursor on the
    // opening quote thus counts as outside the literal and one on the closing quote as inside.
    const bool wasInString = scan.InString();
    const auto kind = scan.Step(p);
    if (p == CursorPos) {
      const int row = static_cast<int>(rows_.size()) - 1;
      CursorRow = row;
      CursorLineStart = rows_[static_cast<size_t>(row)].Start;
      PrevRowStart = row > 0 ? rows_[static_cast<size_t>(row - 1)].Start : CursorLineStart;
      CursorLine = std::max(line, 0);
      CursorStatement = statement;
      CursorInString = wasInString;
      // In pixels at scale 1 here; the font scale is multiplied in after the loop.
      CursorPixelX = (column - LeftColumn) * cell;
      CursorPixelY = (row - TopRow) * cell;
      uint8_t ch = static_cast<uint8_t>(c);
      if (ch == 13) {
        ch = ' ';
      } else if (ch < 32) {
        // A control code is stood for by the next character with a code of 32 or more, or by a
        // space at the end of the text.
        int q = p + 1;
        while (q <= n && static_cast<uint8_t>(CharAt(text, q)) < 32) ++q;
        ch = q <= n ? static_cast<uint8_t>(CharAt(text, q)) : ' ';
      }
      CursorChar = ch;
    }
    switch (kind) {
      case StatementScanner::Quote:
        // The scanner has already stepped, so being in a string now means that this quote opened
        // it.
        if (scan.InString()) {
          quoteOpen = p;
        } else if (quoteOpen && CursorPos >= quoteOpen && CursorPos <= p) {
          CursorStringStart = quoteOpen;
          CursorStringEnd = p;
          if (statement == 1) StringIndent = digits;
        }
        break;
      case StatementScanner::Colon:
        // The colon stays at the end of its row and the next row starts behind it.
        if (StatementRows) breakAt = p + 1;
        break;
      case StatementScanner::ThenStart:
        if (StatementRows) {
          // THEN fills p to p + 3, so the new row starts right after its N. The level opened here
          // stays until the next line clears the stack, and a NEXT that finds 'I' on top does not
          // move the margin.
          breakAt = p + 4;
          if (indentSize) {
            indentStack.push_back('I');
            margin += indentSize;
          }
        }
        break;
      case StatementScanner::LineEnd:
        if (CursorBasicLineEnd < 0 && p >= CursorPos) CursorBasicLineEnd = p;
        // A literal left open at the line's end still holds a cursor in it.
        if (wasInString && quoteOpen && CursorPos >= quoteOpen && CursorPos <= p &&
            CursorStringStart == 0) {
          CursorStringStart = quoteOpen;
          CursorStringEnd = p;
          if (statement == 1) StringIndent = digits;
        }
        // The continue below skips the column count, so the 13 adds no width. A new row waits for
        // the next character, so a 13 at the end of the text is followed by no empty row.
        longestRow_ = std::max(longestRow_, column);
        lineStart = true;
        quoteOpen = 0;
        continue;
      default:
        break;
    }
    if (indentSize && kind == StatementScanner::Plain && !scan.InString() && !scan.InComment() &&
        MatchesAt(text, p, "FOR ") && !IsAlnum(CharAt(text, p - 1))) {
      // The row holding the FOR keeps its column, as margin is used only when a later row starts.
      indentStack.push_back('F');
      margin += indentSize;
    }
    ++column;
    longestRow_ = std::max(longestRow_, column);
  }
  // Empty text still gets one row, which rows_.back() below and the row lookups rely on.
  if (rows_.empty()) startRow(1, 5, true);
  if (CursorPos > n) {
    CursorRow = static_cast<int>(rows_.size()) - 1;
    CursorLineStart = rows_.back().Start;
  }
  if (CursorStringStart > 0) {
    // From here the literal's bounds count from 1 within the cursor's row: with the row at 20, a
    // literal at 25 to 30 becomes 6 to 11. A start of 0 still means that there is none.
    CursorStringStart = CursorStringStart - CursorLineStart + 1;
    CursorStringEnd = CursorStringEnd - CursorLineStart + 1;
  }
  const int scale = std::max(1, settings_.Opt_FontScale);
  CursorPixelX *= scale;
  CursorPixelY *= scale;
  const int width = (viewWidth_ + Cell()) / Cell() * Cell();
  const int height = (viewHeight_ + 16 * scale) / Cell() * Cell();
  CursorVisible = CursorPixelX >= 0 && CursorPixelY >= 0 && CursorPixelX <= width - 2 * Cell() &&
                  CursorPixelY <= height - 2 * Cell();
  verticalRange_ = (static_cast<int>(rows_.size()) + 1) * Cell();
  horizontalRange_ = (longestRow_ + 8) * Cell();
}

void ListingEditor::DrawListing(bool paint) {
  // The layout runs even when nothing is painted, so rows_ and the cursor fields match the text
  // and scroll position either way.
  Layout(paint);
  if (paint) {
    PaintListing();
    host_->Repaint();
  }
}

int ListingEditor::RowOfPos(int pos) const {
  if (rows_.empty()) return 0;
  // Finds the first row that starts after pos and steps back one. With rows starting at 1, 12 and
  // 30, position 12 finds the row at 30 and gives index 1. This needs the ascending starts that
  // Layout produces.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), pos,
                             [](int p, const ListingRow& r) { return p < r.Start; });
  if (it == rows_.begin()) return 0;
  return static_cast<int>(it - rows_.begin()) - 1;
}

int ListingEditor::ColumnOfPos(int pos) const {
  if (rows_.empty()) return 5;
  const ListingRow& r = rows_[static_cast<size_t>(RowOfPos(pos))];
  return r.Column + (pos - r.Start);
}

int ListingEditor::PointToTextPos(int x, int y) const {
  const int n = TextLength(EditText);
  const int cell = Cell();
  if (rows_.empty() || y < 0) return std::max(1, FirstVisiblePos);
  const int row = TopRow + y / cell;
  if (row >= static_cast<int>(rows_.size())) return n;
  const ListingRow& r = rows_[static_cast<size_t>(row)];
  const int last = row + 1 < static_cast<int>(rows_.size())
                       ? rows_[static_cast<size_t>(row + 1)].Start - 1
                       : n;
  // A point left of an indented row gives a negative distance, which is raised to 0 and lands on
  // the row's first character.
  const int wanted = std::max(0, x) / cell + LeftColumn;
  int p = r.Start + std::max(0, wanted - r.Column);
  // The last character of a row is its ":", its THEN's N or the line's 13.
  int rowEnd = last;
  for (int q = r.Start; q <= last; ++q)
    if (CharAt(EditText, q) == '\r') {
      rowEnd = q;
      break;
    }
  if (rowEnd > r.Start && rowEnd == last && CharAt(EditText, rowEnd) == ' ' &&
      MatchesAt(EditText, rowEnd - 4, "THEN "))
    rowEnd = last - 1;
  // In empty text the only row starts at 1 while its last position is 0. The inner max keeps the
  // bounds in order, as std::clamp requires.
  return std::clamp(p, r.Start, std::max(r.Start, rowEnd));
}

// Works from the cursor pixels of the last Layout, so the text must have been laid out since the
// cursor moved.
void ListingEditor::ScrollToCursor() {
  const int scale = std::max(1, settings_.Opt_FontScale);
  const int cell = Cell();
  const int width = (viewWidth_ + cell) / cell * cell;
  const int height = (viewHeight_ + 16 * scale) / cell * cell;
  if (CursorPixelX < 64 * scale) {
    // Rounds up to whole columns. At scale 1 with a cell of 8, a cursor at x 30 is 34 pixels short
    // of the margin and scrolls by 5 columns, to x 70.
    LeftColumn = std::max(0, LeftColumn - (64 * scale - CursorPixelX + cell - 1) / cell);
  } else if (CursorPixelX > width - 64 * scale) {
    LeftColumn += (CursorPixelX - (width - 64 * scale) + cell - 1) / cell;
  }
  const int scrollBar = 16;
  if (CursorPixelY < 24 * scale) {
    TopRow = std::max(0, TopRow - (24 * scale - CursorPixelY + cell - 1) / cell);
  } else if (CursorPixelY > height - scrollBar - 40 * scale) {
    // The lower margin also leaves room for a scroll bar, whose 16 pixels do not grow with the
    // font scale.
    TopRow += (CursorPixelY - (height - scrollBar - 40 * scale) + cell - 1) / cell;
  }
  host_->ScrollPositionChanged(cell * LeftColumn, cell * TopRow);
  DrawListing(true);
}

void ListingEditor::ScrollVertical(int pixels) {
  TopRow = std::max(0, pixels / Cell());
  // During key scrolling only the layout is renewed and the painting is left out.
  DrawListing(!KeyScrolling);
}

void ListingEditor::ScrollHorizontal(int pixels) {
  LeftColumn = std::max(0, pixels / Cell());
  DrawListing(!KeyScrolling);
}

void ListingEditor::MouseWheel(int steps) {
  const int rowHeight = Cell();
  if (steps > 0) {
    const int limit = verticalRange_ / rowHeight - viewHeight_ / rowHeight;
    // The limit can be negative when the listing is shorter than the view, so the max with 0 is
    // applied last.
    TopRow = std::max(0, std::min(TopRow + 3 * steps, limit));
  } else {
    TopRow = std::max(0, TopRow + 3 * steps);
  }
  host_->ScrollPositionChanged(rowHeight * LeftColumn, rowHeight * TopRow);
  DrawListing(true);
  DrawCursor();
}

}  // namespace talvoc::ide
