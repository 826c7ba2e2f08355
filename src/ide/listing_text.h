// The listing as text: one string of BASIC lines, each the line number, a
// blank and the statements with keywords spelled out, lines separated by a
// carriage return (13). Positions are 1-based indices into it (int: a full
// program's listing is longer than 65535 characters).
//
// Statements are found textually, left to right within one line: a double
// quote toggles a string literal; "REM " (any case) outside a literal makes
// the rest of the line a comment; outside both, ":" ends a statement and so
// does "THEN " (the next statement starts with the blank after THEN).
//
// These functions only read the text; the editor (listing_editor.h) keeps
// the cursor and the other fields.
#pragma once

#include <string>
#include <string_view>

namespace talvoc::ide {

// The character at 1-based position p, or 0 outside the text.
inline char CharAt(std::string_view text, int p) {
  return p >= 1 && p <= static_cast<int>(text.size()) ? text[static_cast<size_t>(p - 1)] : '\0';
}
inline int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

// Whether the text at p starts with word (compared without regard to case).
bool MatchesAt(std::string_view text, int p, std::string_view word);

// Walks one line by the statement rules. Feed the characters in order with
// Step(p); it answers what the character at p does.
class StatementScanner {
 public:
  enum Kind {
    Plain,      // an ordinary character (in a literal, a comment or code)
    Quote,      // a double quote outside comments (opens or closes a literal)
    RemStart,   // the R of "REM " outside a literal: the rest is a comment
    Colon,      // ":" ending a statement
    ThenStart,  // the T of "THEN " ending a statement
    LineEnd,    // a carriage return
  };
  explicit StatementScanner(std::string_view text) : text_(text) {}
  Kind Step(int p);
  bool InString() const { return inString_; }
  bool InComment() const { return inComment_; }
  // Starts a new line (a carriage return does this by itself).
  void Reset() { inString_ = inComment_ = false; }

 private:
  std::string_view text_;
  bool inString_ = false;
  bool inComment_ = false;
};

// Start of the line that holds p: the position after the carriage return
// before it, or 1.
int LineStartOf(std::string_view text, int p);
// The carriage return that ends the line holding p (at or after p), or the
// length + 1 when the text does not end with one.
int LineEndOf(std::string_view text, int p);

// The number at the start of the line that starts at p (blanks before it
// skipped); digits gives the position after the last digit. -1 when the line
// has no number.
int LineNumberAt(std::string_view text, int p, int* afterDigits = nullptr);

// The number of the nearest line above the one holding p that has a
// number; 0 when there is none.
int NumberedLineAbove(std::string_view text, int p);

// The position just after the number of line `line` (the blank that follows
// it), at most length - 1; -1 when no line has that number. Only the number
// at the start of each line is compared.
int FindLinePos(std::string_view text, int line);

// The position of statement `statement` of line `line`: for statement 1 the
// blank after the line number, else the character after the separator that
// ends the previous statement. A missing line gives the first digit of the
// next higher line (line unchanged); a statement past the line's end moves on
// to the next line's statement 1 and updates both. The result is always
// inside the text (1 .. max(1, length - 1)); 0 for an empty text.
int LineStatementToPos(std::string_view text, int& line, int& statement);

// The text of a statement (as the breakpoints window shows it): from its
// position up to its ":" (not included), the carriage return, or the N of
// "THEN " (included).
std::string GetStatementText(std::string_view text, int line, int statement);

// The line number and statement number at position pos, and where that
// statement starts (the line's start for statement 1). A cursor on a ":"
// belongs to the statement the ":" ends; on the first character after it, to
// the next one. Line 0 when the line has no number.
struct StatementAt {
  int Line = 0;
  int Statement = 1;
  int StatementStart = 1;
};
StatementAt StatementAtPos(std::string_view text, int pos);

// The end of the statement that starts at or holds `from` (scanning from the
// line start): the position of its ":", of the blank after its "THEN", or of
// its carriage return.
int StatementEnd(std::string_view text, int rowStart);

}  // namespace talvoc::ide
