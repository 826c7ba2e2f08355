/*
 * Wraps a BASIC program into printed text lines. PrintedProgramLines copies the records out of
 * machine memory, and PrintListingLines spells each one out and walks it character by character.
 * The walk tracks whether it is inside a string literal or after REM, since colons, THEN and word
 * breaks count only outside both.
 */
#include "ide/print_listing.h"

#include <algorithm>
#include <cctype>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"

namespace talvoc::ide {

namespace {
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// word must be given in lower case, as only the letters of s are folded.
bool LowerMatch(const std::string& s, size_t i, std::string_view word) {
  if (i + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Lower(s[i + k]) != word[k]) return false;
  return true;
}
}  // namespace

std::vector<PrintedLine> PrintedProgramLines(const Machine& m) {
  std::vector<PrintedLine> lines;
  for (const basic::LineRecord& r : basic::ProgramLines(m)) {
    PrintedLine line{std::to_string(r.number), std::string(m.Memory.begin() + r.body(), m.Memory.begin() + r.bodyEnd)};
    if (line.Number.size() < 4) line.Number.insert(0, 4 - line.Number.size(), ' ');
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> PrintListingLines(const Machine& m, int breakColumn) {
  const size_t b = static_cast<size_t>(std::max(breakColumn, 32));
  std::vector<std::string> out;
  for (const PrintedLine& line : PrintedProgramLines(m)) {
    const std::string text = line.Number + " " + basic::DeTokeniseLine(line.Body);

    std::string cur = text.substr(0, std::min<size_t>(4, text.size()));
    size_t indent = 0;
    bool inQuote = false, afterRem = false;
    // Ends the printed line and starts the next with blanks; indent remembers how many, so the
    // search back for a word's start stops there.
    auto emit = [&](size_t newIndent) {
      out.push_back(cur);
      cur.assign(newIndent, ' ');
      indent = newIndent;
    };
    for (size_t i = cur.size(); i < text.size(); ++i) {
      const char c = text[i];
      // Tested before c is added, so a line may hold exactly b characters and breaks when one more
      // follows.
      if (cur.size() >= b) {
        std::string rest;
        if (!inQuote && !afterRem && IsWordChar(c)) {
          size_t k = cur.size();
          while (k > indent && IsWordChar(cur[k - 1])) --k;
          // A word that fills the whole line is split at the column.
          if (k > indent) {
            rest = cur.substr(k);
            cur.resize(k);
          }
        }
        emit(5);
        cur += rest;
      }
      if (c == '"' && !afterRem) inQuote = !inQuote;
      if (!inQuote && !afterRem && c == 'R' && LowerMatch(text, i, "rem ")) afterRem = true;
      if (!inQuote && !afterRem && c == ':') {
        cur.push_back(c);
        emit(4);
        continue;
      }
      if (!inQuote && !afterRem && c == 'T' && LowerMatch(text, i, "then ")) {
        // The loop's own ++i makes the fourth step past THEN; the blank after the word opens the
        // next line.
        cur += text.substr(i, 4);
        i += 3;
        emit(4);
        continue;
      }
      cur.push_back(c);
    }
    // A program line ending in ":" leaves just the indent in cur, which is not printed.
    if (cur.find_first_not_of(' ') != std::string::npos) out.push_back(cur);
  }
  return out;
}

}  // namespace talvoc::ide
