/*
 * Converts between 1-based positions in the listing text, whose rows end in carriage returns, and
 * line and statement numbers. The row helpers find where a row starts and ends and read its
 * number. The statement functions each run their own StatementScanner forward, one position after
 * another, so that colons and THEN inside strings or comments do not count. A scan has to begin
 * outside a string and a comment, since a new scanner assumes that.
 */
#include "ide/listing_text.h"

#include <algorithm>

#include "basic/char_codes.h"

namespace talvoc::ide {

namespace {
// Keeps a result inside a non-empty text: 1 .. max(1, length - 1).
int ClampInside(std::string_view text, int p) {
  // The inner max keeps the upper bound from falling below 1, which std::clamp requires, when the
  // text has fewer than two characters.
  const int hi = std::max(1, TextLength(text) - 1);
  return std::clamp(p, 1, hi);
}
}  // namespace

bool MatchesAt(std::string_view text, int p, std::string_view word) {
  // p is tested first, so that p - 1 cannot go negative before it meets the unsigned size.
  if (p < 1 || p - 1 + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (basic::UpperAscii(text[static_cast<size_t>(p - 1) + i]) != basic::UpperAscii(word[i])) return false;
  return true;
}

// Classifies one character and updates the quote and comment state. A carriage return resets both,
// so an unclosed string ends with its row. RemStart and ThenStart are reported at the word's first
// letter, and skipping the rest is up to the caller.
StatementScanner::Kind StatementScanner::Step(int p) {
  const char c = CharAt(text_, p);
  if (c == '\r') {
    Reset();
    return LineEnd;
  }
  if (inComment_) return Plain;
  if (c == '"') {
    inString_ = !inString_;
    return Quote;
  }
  if (inString_) return Plain;
  if (MatchesAt(text_, p, "REM ")) {
    inComment_ = true;
    return RemStart;
  }
  if (c == ':') return Colon;
  if (MatchesAt(text_, p, "THEN ")) return ThenStart;
  return Plain;
}

int LineStartOf(std::string_view text, int p) {
  // Looking at the character before p makes a carriage return belong to the row it ends: in
  // "10\r20", position 3 gives 1 and position 4 gives 4.
  p = std::min(p, TextLength(text) + 1);
  while (p > 1 && CharAt(text, p - 1) != '\r') --p;
  return std::max(p, 1);
}

int LineEndOf(std::string_view text, int p) {
  const int n = TextLength(text);
  p = std::max(p, 1);
  while (p <= n && CharAt(text, p) != '\r') ++p;
  return p;
}

int LineNumberAt(std::string_view text, int p, int* afterDigits) {
  const int n = TextLength(text);
  while (p <= n && CharAt(text, p) == ' ') ++p;
  if (p > n || !basic::IsDigit(CharAt(text, p))) return -1;
  long value = 0;
  while (p <= n && basic::IsDigit(CharAt(text, p))) {
    // The cap keeps long runs of digits from overflowing, even where long has 32 bits.
    value = std::min(value * 10 + (CharAt(text, p) - '0'), 99999999L);
    ++p;
  }
  if (afterDigits) *afterDigits = p;
  return static_cast<int>(value);
}

int NumberedLineAbove(std::string_view text, int p) {
  for (int start = LineStartOf(text, p); start > 1;) {
    // start - 1 is the carriage return ending the row above, so each turn climbs one row; rows
    // without a number are passed over.
    start = LineStartOf(text, start - 1);
    if (const int line = LineNumberAt(text, start); line >= 0) return line;
  }
  return 0;
}

int FindLinePos(std::string_view text, int line) {
  const int n = TextLength(text);
  for (int p = 1; p <= n; p = LineEndOf(text, p) + 1) {
    int after = 0;
    if (LineNumberAt(text, p, &after) == line) return std::min(after, n - 1);
  }
  return -1;
}

int LineStatementToPos(std::string_view text, int& line, int& statement) {
  const int n = TextLength(text);
  if (n == 0) return 0;
  int p = 1;
  while (p <= n) {
    int after = 0;
    const int number = LineNumberAt(text, p, &after);
    if (number == line) {
      int result = after;
      int count = 1;
      StatementScanner scan(text);
      int q = after;
      while (count < statement) {
        if (q > n) return ClampInside(text, n);
        switch (scan.Step(q)) {
          case StatementScanner::Colon:
            ++count;
            result = q + 1;
            ++q;
            break;
          case StatementScanner::ThenStart:
            ++count;
            // The statement after THEN starts at the blank behind the word, the same place
            // StatementAtPos reports.
            result = q + 4;
            q += 4;
            break;
          case StatementScanner::LineEnd: {
            int r = q;
            while (r <= n && CharAt(text, r) == '\r') ++r;
            int nextAfter = 0;
            const int next = r <= n ? LineNumberAt(text, r, &nextAfter) : -1;
            if (next < 0) return ClampInside(text, n);  // no next line: nothing moves
            line = next;
            statement = 1;
            return ClampInside(text, nextAfter);
          }
          default:
            ++q;
        }
      }
      return ClampInside(text, result);
    }
    // The line does not exist, so the first higher number stands in for it; this relies on
    // ascending order. Unnumbered rows read as -1 and are passed over.
    if (number > line) {
      int q = p;
      while (CharAt(text, q) == ' ') ++q;
      return ClampInside(text, q);
    }
    p = LineEndOf(text, p) + 1;
  }
  // Past the last line: two characters past the last one that is not a
  // carriage return.
  int last = n;
  while (last >= 1 && CharAt(text, last) == '\r') --last;
  return ClampInside(text, last >= 1 ? last + 2 : 1);
}

std::string GetStatementText(std::string_view text, int line, int statement) {
  std::string out;
  // line and statement are this function's own copies, so any move to the next line stays hidden
  // from the caller.
  const int p = LineStatementToPos(text, line, statement);
  if (p <= 1) return out;
  StatementScanner scan(text);
  const int n = TextLength(text);
  for (int q = p; q <= n; ++q) {
    const auto kind = scan.Step(q);
    if (kind == StatementScanner::Colon || kind == StatementScanner::LineEnd) break;
    if (kind == StatementScanner::ThenStart) {
      // THEN closes the statement's text and is part of it, while a colon is left out.
      out.append(text.substr(static_cast<size_t>(q - 1), 4));
      break;
    }
    out.push_back(CharAt(text, q));
  }
  return out;
}

StatementAt StatementAtPos(std::string_view text, int pos) {
  StatementAt at;
  const int n = TextLength(text);
  if (n == 0) return at;
  pos = std::clamp(pos, 1, n);
  // On a carriage return, steps back to the row it ends, past empty rows as well.
  int p = pos;
  while (p > 1 && CharAt(text, p) == '\r') --p;
  p = LineStartOf(text, p);
  if (CharAt(text, p) == '\r') ++p;
  at.StatementStart = p;
  long line = 0;
  int q = p;
  while (q <= n && basic::IsDigit(CharAt(text, q))) {
    line = std::min(line * 10 + (CharAt(text, q) - '0'), 99999999L);
    ++q;
  }
  at.Line = static_cast<int>(line);
  StatementScanner scan(text);
  for (; q <= n && q < pos; ++q) {
    const auto kind = scan.Step(q);
    if (kind == StatementScanner::RemStart || kind == StatementScanner::LineEnd) break;
    if (kind == StatementScanner::Colon) {
      ++at.Statement;
      // Only characters before pos are scanned, so a colon at pos still belongs to the statement
      // it ends.
      at.StatementStart = q + 1;
    } else if (kind == StatementScanner::ThenStart && q + 4 <= pos) {
      ++at.Statement;
      at.StatementStart = q + 4;
      // With the loop's own step this passes all four letters. For THEN at 20, position 23 is
      // still in the old statement and 24 in the new one.
      q += 3;
    }
  }
  return at;
}

int StatementEnd(std::string_view text, int rowStart) {
  const int n = TextLength(text);
  StatementScanner scan(text);
  // The row's own first character is taken as it stands (it may be the
  // blank after THEN), but the scanner must still see a quote there.
  for (int q = rowStart; q <= n; ++q) {
    const auto kind = scan.Step(q);
    // A colon or THEN at the very start does not end the row, but a carriage return there does.
    if (q == rowStart && kind != StatementScanner::LineEnd) continue;
    if (kind == StatementScanner::Colon || kind == StatementScanner::LineEnd) return q;
    if (kind == StatementScanner::ThenStart) return q + 4;
  }
  return n + 1;
}

}  // namespace talvoc::ide
