/*
 * Renumbers part of a BASIC program by working on copies of its lines and writing the result back
 * in one replacement. RenumberProgram gives each copied line an old and a new number and refuses a
 * bad step, range or collision before memory is touched. The Renumberer then edits the copied
 * bodies, looking targets up in the same list of lines. That lookup relies on the old program
 * order, so sorting by new number has to wait until the references are done.
 */
#include "basic/renumber.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "basic/char_codes.h"
#include "basic/keywords.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::basic {
namespace {

constexpr int kMaxLine = 9999;

// Keywords whose line-number argument is rewritten, with their log names.
std::string_view ReferenceKeywordName(uint8_t token) {
  switch (token) {
    case 225: return "LLIST";
    case 229: return "RESTORE";
    case 236: return "GO TO";
    case 237: return "GO SUB";
    case 240: return "LIST ";
    case 247: return "RUN";
    // An empty name tells the walk that the byte is not a reference keyword.
    default: return {};
  }
}


// One program line held outside the emulated memory; outside the range newNumber equals oldNumber.
struct Line {
  int oldNumber = 0;
  int newNumber = 0;
  bool inRange = false;
  std::string body;  // with its closing 13
};

// Holds references to the caller's lines and log, so both must outlive it, and the new numbers
// must be set before construction because the constructor derives highest_ from them.
class Renumberer {
 public:
  Renumberer(std::vector<Line>& lines, int from, int to, int start, int step,
             std::vector<std::string>& log)
      : lines_(lines), from_(from), to_(to), start_(start), step_(step), log_(log) {
    for (const Line& l : lines_) {
      if (l.inRange) ++rangeCount_;
      highest_ = std::max(highest_, l.newNumber);
    }
  }

  void RewriteReferences(Line& line) {
    std::string& b = line.body;
    const size_t last = b.size() >= 2 ? b.size() - 2 : 0;  // the byte before the 13
    bool inQuote = false;
    for (size_t i = 0; i < last; ++i) {
      const uint8_t c = static_cast<uint8_t>(b[i]);
      // A doubled quote inside a string toggles twice, so the walk is still inside the string
      // after it.
      if (c == kQuote) inQuote = !inQuote;
      if (inQuote) continue;
      if (c == kHiddenNumber) {
        // Five here and one from the loop pass the marker and its five bytes. Without this, the
        // number 34, stored as 0, 0, 34, 0, 0, would look like an opening quote.
        i += 5;
        continue;
      }
      if (c == TokRem) break;
      const std::string_view keyword = ReferenceKeywordName(c);
      if (keyword.empty()) continue;
      i = RewriteAfterKeyword(line, i + 1, keyword);
      --i;  // the loop steps on
    }
  }

 private:
  // Rewrites the reference that starts at i (after the keyword); returns
  // where the walk goes on.
  size_t RewriteAfterKeyword(Line& line, size_t i, std::string_view keyword) {
    std::string& b = line.body;
    const size_t end = b.size() - 1;  // the 13
    while (i < end && static_cast<uint8_t>(b[i]) < 33) ++i;
    if (i < end && b[i] == '#') {  // a stream number: LIST #3,100
      // Going to the comma passes both the stream's digits and its hidden number.
      const size_t comma = b.find(',', i);
      i = comma == std::string::npos || comma >= end ? end : comma + 1;
    }
    // The walk resumes at the byte that failed, so later references in the same line are still
    // found.
    if (i >= end || !IsDigit(static_cast<uint8_t>(b[i]))) return Bad(line, keyword, i);

    // The literal's text, then its hidden number (when there is one).
    const size_t litStart = i;
    size_t litEnd = litStart;
    while (litEnd < end && b[litEnd] != kHiddenNumber && b[litEnd] != ':' &&
           (IsDigit(static_cast<uint8_t>(b[litEnd])) || b[litEnd] == '.' || b[litEnd] == 'E' ||
            b[litEnd] == 'e' || ((b[litEnd] == '+' || b[litEnd] == '-') &&
                                 (b[litEnd - 1] == 'E' || b[litEnd - 1] == 'e'))))
      ++litEnd;
    long double value;
    size_t after = litEnd;
    // The hidden value wins over the visible digits, as it does when the ROM runs the line. All
    // six bytes must lie before the closing 13.
    if (litEnd + 6 <= end && b[litEnd] == kHiddenNumber) {
      value = SpectrumToFloat(std::string_view(b).substr(litEnd + 1, 5));
      after = litEnd + 6;
    } else {
      size_t p = litStart;
      std::string echo;
      // The view starts at the body's first byte so that p and litEnd are indexes into the same
      // text.
      const NumberLiteral lit = ParseNumberLiteral(std::string_view(b).substr(0, litEnd), p, echo, false);
      if (!lit.valid || p != litEnd) return Bad(line, keyword, litEnd);
      value = lit.value;
    }
    // A number followed by more expression is computed.
    if (after < end && b[after] != ':' && static_cast<uint8_t>(b[after]) != TokThen)
      return Bad(line, keyword, after);

    const long double rounded = std::floor(value + 0.5L);  // as the ROM takes a line number
    // Comparing before the cast to int keeps huge values out of the conversion.
    if (rounded < from_ || rounded > to_) return after;
    const std::optional<int> target = NewNumberFor(static_cast<int>(rounded));
    if (!target) return after;
    // Digits and hidden number are replaced together so they agree. The returned index lies past
    // both, so the walk does not read the new number again.
    std::string replacement = std::to_string(*target);
    replacement.push_back(static_cast<char>(kHiddenNumber));
    replacement += FloatToSpectrum(*target);
    b.replace(litStart, after - litStart, replacement);
    return litStart + replacement.size();
  }

  size_t Bad(const Line& line, std::string_view keyword, size_t next) {
    log_.push_back("Renumber Error at line " + std::to_string(line.newNumber) +
                   " - Bad or Computed " + std::string(keyword));
    return next;
  }

  // The new number of the first line at or after v; nothing when no line is
  // and v already lies beyond every new number (the reference still runs off
  // the end of the program).
  std::optional<int> NewNumberFor(int v) const {
    for (const Line& l : lines_)
      if (l.oldNumber >= v) return l.newNumber;
    if (v > highest_) return std::nullopt;
    return start_ + step_ * rangeCount_;
  }

  std::vector<Line>& lines_;
  int from_, to_, start_, step_;
  std::vector<std::string>& log_;
  int rangeCount_ = 0;
  int highest_ = 0;
};

}  // namespace

RenumberOutcome RenumberProgram(Machine& m, int fromLine, int toLine, int startLine, int step) {
  RenumberOutcome out;
  if (step < 1) {
    out.log.push_back("Renumber Error - the step must be at least 1");
    return out;
  }

  std::vector<Line> lines;
  int index = 0;
  for (const LineRecord& r : ProgramLines(m)) {
    Line l;
    l.oldNumber = r.number;
    l.inRange = r.number >= fromLine && r.number <= toLine;
    l.newNumber = l.inRange ? startLine + step * index++ : r.number;
    l.body.assign(m.Memory.begin() + r.body(), m.Memory.begin() + r.bodyEnd);
    // bodyEnd is not copied, so the 13 is added here, which also closes a last line that had none.
    l.body.push_back(kEndOfLine);
    lines.push_back(std::move(l));
  }

  // Refuse before changing anything.
  if (index > 0 && (startLine < 1 || startLine + step * (index - 1) > kMaxLine)) {
    // Start 9000 and step 100 fit ten lines (the last is 9900), but an eleventh would be 10000.
    out.log.push_back("Renumber Error - line numbers must stay within 1 to 9999");
    return out;
  }
  std::vector<int> others;
  for (const Line& l : lines)
    if (!l.inRange) others.push_back(l.oldNumber);
  std::string collisions;
  for (const Line& l : lines) {
    if (l.inRange && std::binary_search(others.begin(), others.end(), l.newNumber))
      collisions += (collisions.empty() ? "" : ", ") + std::to_string(l.newNumber);
  }
  if (!collisions.empty()) {
    out.log.push_back("Renumber Error - the new numbers would replace lines outside the range: " +
                      collisions);
    return out;
  }

  Renumberer renumberer(lines, fromLine, toLine, startLine, step, out.log);
  // The order of the passes decides the order of the log: lines outside the range report first.
  for (bool rangePass : {false, true})
    for (Line& l : lines)
      if (l.inRange == rangePass) renumberer.RewriteReferences(l);

  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.newNumber < b.newNumber; });
  // Each record's length is worked out afresh from its body, because rewritten references may have
  // changed it.
  std::string image;
  for (const Line& l : lines) image += LineRecordBytes(static_cast<uint16_t>(l.newNumber), l.body);

  // The lines replace the program as it was listed.
  if (!ReplaceProgramBytes(m, m.GetWord(sysvar::PROG), ProgramEnd(m), image)) {
    out.log.push_back("Renumber Error - not enough memory");
    return out;
  }
  out.done = true;
  return out;
}

}  // namespace talvoc::basic
