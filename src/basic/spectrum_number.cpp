/*
 * Moves numbers between three forms: literal text, a long double value and the Spectrum's five
 * bytes. Reading goes from text through DecimalLiteralLength and DecimalValue to a value, which
 * FloatToSpectrum packs into bytes; SpectrumToFloat and GeneralText lead back to text.
 * ShortestNumberText closes the loop by printing with rising precision and asking a
 * LiteralConverter whether the text gives the same bytes again. Failure shows in the result: an
 * empty string, a length of 0, or valid left false.
 */
#include "basic/spectrum_number.h"

#include <charconv>
#include <cmath>

#include "basic/char_codes.h"

namespace talvoc::basic {

namespace {

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  // Setting bit 0x20 folds upper case into lower, so 'B' and 'b' both give 11. Callers must have
  // checked IsHexDigit first.
  return (c | 0x20) - 'a' + 10;
}

// General format with the given significant digits, as the Spectrum writes
// it: upper-case E, a sign on the exponent, no leading zeros in it.
std::string GeneralText(long double value, int digits) {
  // Callers here ask for at most 14 digits, so sign, point and exponent fit well within the
  // buffer.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
  std::string t(buf, res.ptr);
  size_t e = t.find('e');
  if (e == std::string::npos) return t;
  std::string mant = t.substr(0, e);
  char sign = t[e + 1];
  // to_chars pads the exponent to two digits, so 1e-07 must lose its 0 to become 1E-7. The loop
  // stops at the last digit so that one remains.
  size_t d = e + 2;
  while (d + 1 < t.size() && t[d] == '0') ++d;
  return mant + "E" + sign + t.substr(d);
}

// Length of the unsigned decimal literal at the start of text (digits,
// optional fraction, optional exponent with digits); 0 when none.
size_t DecimalLiteralLength(std::string_view text) {
  size_t i = 0;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // A lone "." has no digit and is no literal, while "5." and ".5" both count.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // j only looks ahead. For "2E+" no digit follows, i stays behind the 2 and the length is 1.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

long double DecimalValue(std::string_view literal) {
  long double v = 0;
  auto res = std::from_chars(literal.data(), literal.data() + literal.size(), v);
  // from_chars does not say here whether the value was too large or too small, so the sign of the
  // written exponent decides. 1E+5000 gives infinity, which FloatToSpectrum turns into an empty
  // string.
  if (res.ec == std::errc::result_out_of_range) {
    // Too small gives 0; too large stays out of range for the caller.
    size_t e = literal.find_first_of("Ee");
    bool negExp = e != std::string_view::npos && e + 1 < literal.size() && literal[e + 1] == '-';
    return negExp ? 0.0L : HUGE_VALL;
  }
  return v;
}

}  // namespace

std::string FloatToSpectrum(long double value) {
  if (!std::isfinite(value)) return {};
  if (value >= -65535 && value <= 65535 && value == std::trunc(value)) {
    long v = static_cast<long>(value);
    // Negatives wrap into the word: -1 becomes 65535 and is stored as 0, 255, 255, 255, 0.
    uint16_t w = static_cast<uint16_t>(v < 0 ? v + 65536 : v);
    return std::string{0, static_cast<char>(v < 0 ? 0xFF : 0), static_cast<char>(w & 0xFF),
                       static_cast<char>(w >> 8), 0};
  }
  uint8_t sign = value < 0 ? 0x80 : 0;
  int e = 0;
  long double m = std::frexp(std::fabs(value), &e);  // |value| = m * 2^e, 0.5 <= m < 1
  uint64_t mant = static_cast<uint64_t>(std::nearbyint(std::ldexp(m, 32)));
  if (mant == (uint64_t{1} << 32)) {  // rounding carried into the exponent
    mant >>= 1;
    ++e;
  }
  int exponent = e + 128;
  // The exponent must fit one byte, and 0 is taken by the small-integer form, which leaves 1 to
  // 255.
  if (exponent > 255) return {};
  if (exponent < 1) return std::string(5, '\0');  // underflow: zero
  // The top mantissa bit is 1 for every value that gets here, so its place can carry the sign: 0.5
  // gives 128, 0, 0, 0, 0 and -0.5 gives 128, 128, 0, 0, 0.
  return std::string{static_cast<char>(exponent), static_cast<char>(((mant >> 24) & 0x7F) | sign),
                     static_cast<char>((mant >> 16) & 0xFF), static_cast<char>((mant >> 8) & 0xFF),
                     static_cast<char>(mant & 0xFF)};
}

long double SpectrumToFloat(uint8_t first, uint32_t rest) {
  if (first == 0) {
    long double word = static_cast<long double>((rest >> 8) & 0xFFFF);
    return (rest & 0xFF) == 0xFF ? word - 65536 : word;
  }
  // The mantissa is big-endian in memory but rest was read little-endian, so the bytes are
  // reversed: rest 0xA2DA0F49 gives m 0x490FDAA2.
  uint32_t m = ((rest & 0xFF) << 24) | (((rest >> 8) & 0xFF) << 16) | (((rest >> 16) & 0xFF) << 8) |
               (rest >> 24);
  bool negative = m & 0x80000000u;
  m &= 0x7FFFFFFFu;
  // Adds back the leading 1 whose place the sign took. With first 128 and m 0 this is 1 * 2^-1 =
  // 0.5.
  long double v = std::ldexp(1.0L + std::ldexp(static_cast<long double>(m), -31), first - 129);
  return negative ? -v : v;
}

long double SpectrumToFloat(std::string_view bytes) {
  if (bytes.size() != 5) return 0;
  auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  return SpectrumToFloat(static_cast<uint8_t>(b(0)), b(1) | (b(2) << 8) | (b(3) << 16) | (b(4) << 24));
}

std::string FormatSpectrumNumber(long double value) {
  // Also catches negative zero, which would otherwise print with a minus.
  if (value == 0) return "0";
  return GeneralText(value, 10);
}

// Tries hexadecimal, then binary, then decimal. It works on a copy of pos and holds the signs
// back, so a failed read leaves both pos and echo untouched.
NumberLiteral ParseNumberLiteral(std::string_view text, size_t& pos, std::string& echo,
                                 bool asBinary) {
  size_t i = pos;
  bool negative = false;
  std::string signs;
  while (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // Each minus flips the sign: "--5" is 5, while the echo keeps both signs.
    if (text[i] == '-') negative = !negative;
    signs += text[i++];
  }
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  NumberLiteral r;

  bool afterWordChar = i > 0 && (IsLetter(text[i - 1]) || IsDigit(text[i - 1]));
  if ((at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && !afterWordChar &&
       IsHexDigit(at(i + 2))) ||
      (at(i) == '$' && IsDigit(at(i + 1)))) {
    i += at(i) == '$' ? 1 : 2;
    std::string digits;
    long double v = 0;
    while (IsHexDigit(at(i))) {
      v = v * 16 + HexValue(at(i));
      digits += at(i++);
    }
    echo += signs + "0x" + digits;
    r.value = v;
    r.valid = true;
  } else if (asBinary || (at(i) == '%' && (at(i + 1) == '0' || at(i + 1) == '1'))) {
    std::string read;
    if (!asBinary) read += at(i++);
    long double v = 0;
    // With asBinary set, no digits at all still make a valid 0.
    while (at(i) == '0' || at(i) == '1') {
      v = v * 2 + (at(i) - '0');
      read += at(i++);
    }
    echo += signs + read;
    r.value = v;
    r.valid = true;
  } else {
    // i may lie past the end when pos did, and substr throws for such a start.
    size_t len = DecimalLiteralLength(text.substr(std::min(i, text.size())));
    if (len == 0) return r;
    std::string_view lit = text.substr(i, len);
    echo += signs;
    echo += lit;
    i += len;
    long double v = DecimalValue(lit);
    r.value = negative ? -v : v;
    r.valid = true;
  }
  pos = i;
  return r;
}

bool IsDecimalLiteral(std::string_view text) {
  return !text.empty() && DecimalLiteralLength(text) == text.size();
}

std::string ExactLiteralConverter::Convert(std::string_view literal) {
  if (!IsDecimalLiteral(literal)) return {};
  return FloatToSpectrum(DecimalValue(literal));
}

std::string ShortestNumberText(std::string_view bytes, LiteralConverter& conv, bool* exact) {
  if (exact) *exact = true;
  if (bytes.size() != 5) return "0";
  long double value = SpectrumToFloat(bytes);
  if (bytes[0] == 0) return GeneralText(value, 6);  // small integer: exact digits
  std::string positive(bytes);
  // conv takes unsigned literals only, so the comparison is made without the sign bit and the
  // minus is put in front of the text afterwards.
  positive[1] = static_cast<char>(positive[1] & 0x7F);
  std::string sign = value < 0 ? "-" : "";
  long double magnitude = std::fabs(value);
  // The first match has the fewest digits. An integer held in floating form may never match: 129,
  // 0, 0, 0, 0 is 1, but ExactLiteralConverter turns "1" into 0, 0, 1, 0, 0, so the result is "1"
  // with exact false.
  for (int digits = 1; digits <= 14; ++digits) {
    std::string t = GeneralText(magnitude, digits);
    if (conv.Convert(t) == positive) return sign + t;
  }
  if (exact) *exact = false;
  return sign + GeneralText(magnitude, 14);
}

}  // namespace talvoc::basic
