#include "debugger/profiler.h"

#include <cctype>
#include <cstdio>

#include "basic/keywords.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc::debugger {

namespace {

bool ReadsAt(std::string_view text, size_t at, std::string_view word) {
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
    if (c < 32) continue;
    if (c >= 128 && c <= 143) out += '#';
    else if (c >= 144 && c <= 162) out += static_cast<char>('A' + (c - 144));
    else if (c >= 165) out += basic::TokenKeyword(c);
    else out += ch;
  }
  return out;
}

}  // namespace

std::vector<TProfileStatement> SplitStatements(std::string_view text) {
  std::vector<TProfileStatement> out;
  int line = 0, statement = 0;
  bool inQuote = false, inRem = false;
  size_t start = 0;
  auto emit = [&](size_t end) {
    std::string piece = ListedText(text.substr(start, end - start));
    start = end;
    if (piece.empty()) return;
    inQuote = inRem = false;
    if (std::isdigit(static_cast<unsigned char>(piece[0]))) {
      size_t digits = 0;
      while (digits < piece.size() && std::isdigit(static_cast<unsigned char>(piece[digits]))) ++digits;
      line = digits <= 6 ? std::stoi(piece.substr(0, digits)) : 99999;
      statement = 1;
      piece.erase(0, digits);
    } else {
      ++statement;
    }
    piece.erase(0, piece.find_first_not_of(' ') == std::string::npos ? piece.size() : piece.find_first_not_of(' '));
    out.push_back({line, statement, piece});
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      emit(i);
      start = i + 1;
      inQuote = inRem = false;
      continue;
    }
    if (!inQuote && !inRem) {
      if (c == ':') {
        emit(i);
        start = i + 1;  // the separator belongs to neither statement
        continue;
      }
      if (i >= 5 && ReadsAt(text, i - 5, "THEN ")) emit(i);
      if (ReadsAt(text, i, "REM ")) inRem = true;
    }
    if (c == '"') inQuote = !inQuote;
  }
  emit(text.size());
  return out;
}

std::string ProfileTimeText(uint64_t tstates, uint32_t frameTStates) {
  if (tstates == 0) return "No timing info available";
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
  return line * kProfileStatementsPerLine + statement - 1;
}

void TProfiler::StartProfile(std::string_view programText) {
  if (table_.empty()) table_.assign(static_cast<size_t>(kProfileLines) * kProfileStatementsPerLine, 0);
  ProfileTStates = 0;
  ProfileStatements = SplitStatements(programText);
  for (const TProfileStatement& s : ProfileStatements)
    if (const int32_t cell = CellOf(s.Line, s.Statement); cell >= 0) table_[static_cast<size_t>(cell)] = 0;
  ProfileCurrent = -1;
  ProfileRunning = 1;
}

void TProfiler::Book() {
  if (ProfileCurrent >= 0 && !table_.empty()) table_[static_cast<size_t>(ProfileCurrent)] += ProfileTStates;
}

void TProfiler::ProfileStatementHook(const Machine& m) {
  if (!ProfileRunning) return;
  if (m.CPU.PC == 0x1B56) {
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

}  // namespace talvoc::debugger
