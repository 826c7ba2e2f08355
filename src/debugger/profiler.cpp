/*
 * Splits BASIC program text into numbered statements and adds up the T-states each one takes while
 * the machine runs. StartProfile builds the statement list and clears the cells of those
 * statements. From then on time gathers in ProfileTStates, and ProfileStatementHook moves it into
 * the cell of the statement that was running each time another one starts. ProfileResults reads
 * the cells back through Cell and turns them into rows with percentages.
 */
#include "debugger/profiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "basic/edit_line.h"
#include "basic/keywords.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::debugger {

namespace {

bool ReadsAt(std::string_view text, size_t at, std::string_view word) {
  // Only the text is upper-cased, so word must be given in capitals. This length test keeps the
  // loop inside the view.
  if (at + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

// A piece's text as listed: graphics as "#" or their letters, tokens spelled out.
std::string ListedText(std::string_view piece) {
  std::string out;
  for (char ch : piece) {
    const auto c = static_cast<uint8_t>(ch);
    // Control codes vanish here, so a piece made of nothing else comes out empty and
    // SplitStatements skips it.
    if (c < 32) continue;
    if (c >= 128 && c <= 143) out += '#';
    else if (c >= 144 && c <= 162) out += static_cast<char>('A' + (c - 144));
    else if (c >= 165) out += basic::TokenKeyword(c);
    else out += ch;
  }
  return out;
}

}  // namespace

void ScanStatementBreaks(std::string_view text, const std::function<void(size_t, StatementBreak)>& onBreak) {
  bool inQuote = false, inRem = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      onBreak(i, StatementBreak::LineEnd);
      inQuote = inRem = false;
      continue;
    }
    if (!inQuote && !inRem) {
      if (c == ':') {
        onBreak(i, StatementBreak::Colon);
        continue;
      }
      // Looks back five characters, so the break falls on the first character of the statement
      // after THEN. A colon in that place was already reported above and never reaches this test.
      if (i >= 5 && ReadsAt(text, i - 5, "THEN ")) onBreak(i, StatementBreak::AfterThen);
      if (ReadsAt(text, i, "REM ")) inRem = true;
    }
    if (c == '"') inQuote = !inQuote;
  }
}

std::vector<TProfileStatement> SplitStatements(std::string_view text) {
  std::vector<TProfileStatement> out;
  int line = 0, statement = 0;
  size_t start = 0;
  auto emit = [&](size_t end) {
    std::string piece = ListedText(text.substr(start, end - start));
    // Moves on even when the piece turns out empty, or its characters would be joined to the next
    // one.
    start = end;
    if (piece.empty()) return;
    // A leading number starts a new line and later pieces count on from it: "10 CLS:STOP" gives
    // 10:1 and 10:2.
    if (std::isdigit(static_cast<unsigned char>(piece[0]))) {
      size_t digits = 0;
      while (digits < piece.size() && std::isdigit(static_cast<unsigned char>(piece[digits]))) ++digits;
      // The digit limit keeps std::stoi from throwing on a long number; 99999 lies beyond the
      // table, so CellOf gives it no cell.
      line = digits <= 6 ? std::stoi(piece.substr(0, digits)) : 99999;
      statement = 1;
      piece.erase(0, digits);
    } else {
      ++statement;
    }
    piece.erase(0, piece.find_first_not_of(' ') == std::string::npos ? piece.size() : piece.find_first_not_of(' '));
    out.push_back({line, statement, piece});
  };
  ScanStatementBreaks(text, [&](size_t at, StatementBreak kind) {
    emit(at);
    // The separator belongs to neither statement.
    if (kind != StatementBreak::AfterThen) start = at + 1;
  });
  // Text without a closing carriage return still has a last statement here; with one, the piece is
  // empty and dropped.
  emit(text.size());
  return out;
}

std::string ProfileTimeText(uint64_t tstates, uint32_t frameTStates) {
  if (tstates == 0) return "No timing info available";
  // With 69888 T-states a frame, 12230400 T-states are 175 frames, and at 50 frames a second 3.5
  // seconds.
  const double frames = static_cast<double>(tstates) / frameTStates;
  const double seconds = frames / 50;
  char buf[64];
  std::string s;
  if (seconds >= 1) {
    std::snprintf(buf, sizeof buf, "%.1f Seconds (", seconds);
    s += buf;
  }
  if (frames >= 1) {
    std::snprintf(buf, sizeof buf, "%.1f Frames", frames);
    s += buf;
  } else {
    s += std::to_string(tstates) + " Ts";
  }
  if (seconds >= 1) s += ")";
  return s;
}

int32_t TProfiler::CellOf(int line, int statement) {
  if (line == 65534) line = 0;  // a direct command
  if (line < 0 || line >= kProfileLines || statement < 1 || statement > kProfileStatementsPerLine) return -1;
  // Statements count from 1, so 10:2 is cell 10 * 255 + 2 - 1 = 2551.
  return line * kProfileStatementsPerLine + statement - 1;
}

void TProfiler::StartProfile(std::string_view programText) {
  if (table_.empty()) table_.assign(static_cast<size_t>(kProfileLines) * kProfileStatementsPerLine, 0);
  ProfileTStates = 0;
  ProfileStatements = SplitStatements(programText);
  for (const TProfileStatement& s : ProfileStatements)
    if (const int32_t cell = CellOf(s.Line, s.Statement); cell >= 0) table_[static_cast<size_t>(cell)] = 0;
  // No statement has started yet, so Book drops the time up to the first one.
  ProfileCurrent = -1;
  ProfileRunning = 1;
}

void TProfiler::Book() {
  if (ProfileCurrent >= 0 && !table_.empty()) table_[static_cast<size_t>(ProfileCurrent)] += ProfileTStates;
}

void TProfiler::ProfileStatementHook(Machine& m) {
  if (!ProfileRunning) return;
  if (m.CPU.PC == 0x1B56) {
    // Book must run before ProfileCurrent changes, or the time would go to the statement that is
    // just starting.
    Book();
    ProfileTStates = 0;
    ProfileCurrent = CellOf(m.GetWord(sysvar::PPC), m.Memory[sysvar::SUBPPC]);
  } else if (m.CPU.PC == 0x1303) {
    Book();
    ProfileRunning = 0;
  }
}

uint64_t TProfiler::Cell(int line, int statement) const {
  const int32_t cell = CellOf(line, statement);
  return cell < 0 || table_.empty() ? 0 : table_[static_cast<size_t>(cell)];
}

uint64_t TProfiler::BookedTotal() const {
  uint64_t sum = 0;
  for (uint64_t cell : table_) sum += cell;
  return sum;
}

TProfileResults ProfileResults(const TProfiler& p, const std::vector<TProfileStatement>& shown, bool relative) {
  TProfileResults r;
  for (const TProfileStatement& s : shown) {
    const uint64_t t = p.Cell(s.Line, s.Statement);
    // With relative statistics the slowest row becomes 100 percent: 300 and 100 T-states show as
    // 100 and 33, otherwise as 75 and 25.
    r.Total = relative ? std::max(r.Total, t) : r.Total + t;
    r.Rows.push_back({std::to_string(s.Line) + ":" + std::to_string(s.Statement), s.Text, t, false, 0});
  }
  if (r.Total == 0) return r;
  for (TProfileRow& row : r.Rows) {
    if (row.TStates == 0) continue;
    row.HasValue = true;
    // nearbyint rounds halves to even in the default rounding mode.
    const double share = static_cast<double>(row.TStates) / static_cast<double>(r.Total) * 100.0;
    row.Percent = std::max(1, static_cast<int>(std::nearbyint(share)));
  }
  return r;
}

std::string ProfileProgramText(Machine& m, std::string_view listingText) {
  std::string text = "0 " + basic::EscapeSpectrumText(basic::DeTokeniseLine(basic::GetEditLineText(m))) + "\r";
  text += listingText;
  return text;
}

}  // namespace talvoc::debugger
