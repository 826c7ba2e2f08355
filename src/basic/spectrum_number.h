// The Spectrum's 5-byte numbers and the reading of numeric literals.
//
// A 5-byte number is kept in a std::string of exactly five bytes, so that it
// can be appended to a line body after the hidden-number marker 14.
//  - Small integers -65535..65535: 0, sign (0 or 255), value as a
//    little-endian word (negatives as value + 65536), 0.
//  - Any other value m * 2^e (1 <= m < 2): e + 129, then the 31 fraction
//    bits of m as a big-endian word whose top bit is the sign.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvoc::basic {

inline constexpr char kNumberMarker = 14;  // precedes a hidden 5-byte number

// The 5 bytes of value, rounded to the nearest 32-bit mantissa (ties to
// even). Values below 2^-128 in size become 0; empty when the value is too
// large for the format (or not finite).
std::string FloatToSpectrum(long double value);

// The exact value of 5 bytes given as the first byte and the other four as a
// little-endian word (bytes 1..4 as they lie in memory).
long double SpectrumToFloat(uint8_t first, uint32_t rest);
// The same for a 5-byte string; 0 when bytes is not 5 bytes long.
long double SpectrumToFloat(std::string_view bytes);

// Text of a value for display: at most 10 significant digits (never rounded
// to decimal places, so 1E-20 stays 1E-20), exponent form as the Spectrum
// prints it ("1E+38", "1.5E-7") for very large or small values.
std::string FormatSpectrumNumber(long double value);

// Reads a numeric literal at pos (0-based) and moves pos past it, appending
// what it read to echo. Accepted: leading signs (decimal only), hexadecimal
// "0x1F" (not after a letter or digit) or "$1F", binary "%101" (or binary
// digits when asBinary), and decimal "12", "1.5", ".5", "2E-3". An exponent
// is taken only when digits follow the E. Hexadecimal is echoed as "0x" and
// the digits. valid is false (value 0, pos unchanged) when no literal is there.
struct NumberLiteral {
  long double value = 0;
  bool valid = false;
};
NumberLiteral ParseNumberLiteral(std::string_view text, size_t& pos, std::string& echo,
                                 bool asBinary);

// Whether text is exactly one unsigned decimal literal: digits with an
// optional fraction ("12", "1.", "0.5", ".5") and an optional exponent with
// digits ("1E-20", "2e+3").
bool IsDecimalLiteral(std::string_view text);

// Turns the text of an unsigned decimal literal ("12", "0.5", ".5", "1E-20",
// as it stands in a BASIC line) into the 5 bytes stored after it. Empty when
// the literal cannot be stored (too large, or not a literal).
class LiteralConverter {
 public:
  virtual ~LiteralConverter() = default;
  virtual std::string Convert(std::string_view literal) = 0;
};

// Converts by the literal's exact value, rounded to nearest. Agrees with the
// ROM for integers, not for every fraction; used where no ROM is at hand.
class ExactLiteralConverter final : public LiteralConverter {
 public:
  std::string Convert(std::string_view literal) override;
};

// Shortest decimal text (up to 14 significant digits, with a leading "-" for
// negatives) whose literal converts back to the same 5 bytes through conv.
// When no text does, gives the 14-digit text and sets *exact to false.
std::string ShortestNumberText(std::string_view bytes, LiteralConverter& conv,
                               bool* exact = nullptr);

}  // namespace talvoc::basic
