// Character codes with a meaning of their own inside a BASIC line, and the
// plain ASCII tests and case folding that program text is read with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvoc::basic {

inline constexpr uint8_t kEndOfLine = 13;     // ENTER ends every line
inline constexpr uint8_t kHiddenNumber = 14;  // the five bytes of a number's value follow
inline constexpr uint8_t kQuote = '"';
inline constexpr uint8_t kEndMarker = 0x80;   // ends the variables area and the edit line

// ASCII only: bytes of 128 and above are tokens and graphics, never letters.
inline constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline constexpr bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline std::string UpperAsciiText(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperAscii(c);
  return u;
}

}  // namespace talvoc::basic
