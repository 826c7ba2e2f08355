// The corpus of valid BASIC lines for the syntax checker, and the short list
// of lines the ROM accepts but the checker refuses on purpose. The corpus
// tests and the ROM-agreement test read both from here.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "basic/keywords.h"
#include "basic/parser.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"

namespace talvoc::basic::test {

struct CorpusLine {
  std::string source;  // file and line, for messages
  std::string text;    // Spectrum codes, escapes decoded
  bool only128k = false;
};

inline std::filesystem::path TestDataDir() { return std::filesystem::path(TALVOC_TEST_SOURCE_DIR) / "data"; }

// Lines of a .bas text: one BASIC line each; blank lines and lines starting
// with "#" are skipped; "#!128k" marks the lines after it as 128K BASIC.
inline std::vector<CorpusLine> ReadCorpus(const std::filesystem::path& file) {
  std::vector<CorpusLine> lines;
  std::ifstream in(file);
  std::string text;
  bool only128k = false;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.starts_with("#!128k")) only128k = true;
    if (text.empty() || text[0] == '#') continue;
    lines.push_back({file.filename().string() + ":" + std::to_string(number), UnescapeSpectrumText(text), only128k});
  }
  return lines;
}

// A program in zmakebas's input form: "#" comments, a trailing backslash
// continues a line, tabs are dropped.
inline std::vector<CorpusLine> ReadZmakebasProgram(const std::filesystem::path& file) {
  std::vector<CorpusLine> lines;
  std::ifstream in(file);
  std::string text, joined;
  int start = 0;
  for (int number = 1; std::getline(in, text); ++number) {
    std::erase(text, '\t');
    if (joined.empty()) {
      if (text.empty() || text[0] == '#') continue;
      start = number;
    }
    if (!text.empty() && text.back() == '\\' && (text.size() < 2 || text[text.size() - 2] != '\\')) {
      text.pop_back();
      joined += text;
      continue;
    }
    joined += text;
    lines.push_back({file.filename().string() + ":" + std::to_string(start), UnescapeSpectrumText(joined), false});
    joined.clear();
  }
  return lines;
}

// The text as line entry checks it: tokenised, then spelled out again.
inline std::string EntryForm(std::string_view text) { return DeTokeniseLine(TokeniseLine(text)); }

// A verdict that stops the line from being entered.
inline bool Refused(const TParseError& v) { return v.Code < 0 || v.Code == kCodeIndeterminate; }

// Lines the 48K ROM accepts that the checker refuses on purpose, each with
// the reason. Nothing else may be refused.
struct DeliberateDifference {
  std::string_view line;
  std::string_view reason;
  bool typedFormOnly;  // the entry form (tokenised and spelled out) is accepted
};

inline constexpr DeliberateDifference kDeliberateDifferences[] = {
    {"10 INPUT ()", "INPUT must name at least one item (\"INPUT Requires at least one parameter.\"); an empty prompt is none",
     false},
    {"10 INPUT (#2;\"x\");a", "no channel may be opened inside an INPUT prompt", false},
    {"10 MOVE \"a\",\"b\"", "MOVE takes TO between the two names", false},
    {"10 LLIST #3", "LLIST takes only a line number, no stream", false},
    {"10 PRINT 1 000",
     "blanks that the tokeniser drops (inside a number, between a name and a digit) are refused in the typed "
     "text; line entry tokenises the line before the check",
     true},
};

// True when the statement a refusing verdict concerns is one of the
// deliberate differences.
inline bool IsDeliberateDifference(const TParseError& v) {
  const std::vector<StatementText> statements = SplitStatements(v.Text.substr(v.Text.find_first_not_of("0123456789 ")));
  if (v.Statement < 1 || v.Statement > static_cast<int>(statements.size())) return false;
  const std::string refused = NormaliseStatementText(statements[static_cast<size_t>(v.Statement - 1)].Text);
  for (const DeliberateDifference& d : kDeliberateDifferences) {
    const std::string_view body = d.line.substr(d.line.find(' ') + 1);
    if (NormaliseStatementText(body) == refused) return true;
  }
  return false;
}

}  // namespace talvoc::basic::test
