/*
 * Splits text into runs of letters and "$", copies every character through and puts bold marks
 * round the upper-case runs KeywordCode knows, while two flags carried along the scan suppress
 * marking inside quotes and after REM.
 */
#include "basic/highlight.h"

#include "basic/keywords.h"

namespace talvoc::basic {

namespace {
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$'; }
}  // namespace

std::string HighlightKeywords(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 16);
  bool inQuote = false, afterRem = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !IsWordChar(text[i])) {
      if (text[i] == '"') inQuote = !inQuote;
      r += text[i++];
    }
    size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    std::string_view word = text.substr(start, i - start);
    if (word.empty()) continue;
    bool upper = word.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
    if (!upper || inQuote || afterRem || KeywordCode(word) == 0) {
      r += word;
      continue;
    }
    r += kBoldMark;
    r += '\x01';
    r += word;
    r += kBoldMark;
    // Appends a real zero byte, so the result must be handled by its size, not as a C string.
    r += '\x00';
    if (word == "REM") afterRem = true;
  }
  return r;
}

}  // namespace talvoc::basic
