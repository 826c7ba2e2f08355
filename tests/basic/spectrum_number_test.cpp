/*
 * Checks the conversions between numeric values, the Spectrum's 5-byte number form and decimal
 * text. Fixed tables pin down the exact bytes and spellings, and random numbers from fixed seeds
 * check that bytes survive a trip through a value or a text. Failed conversions to bytes show up
 * as an empty string, a failed parse as a result that is not valid.
 */
#include "basic/spectrum_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include "bytes.h"

using namespace talvoc::basic;
using talvoc::testing::B;

TEST(SpectrumNumber, FloatToSpectrumForms) {
  struct Case {
    long double value;
    std::string bytes;
  };
  // Whole numbers up to 65535 in size have a zero first byte, a sign byte and a low-first 16-bit
  // value; -65535 is stored as 65536 - 65535 = 1. Others have an exponent byte and a mantissa
  // whose top bit gives way to the sign: 1.5 is 0.75 * 2, so the exponent is 128 + 1 and the
  // mantissa byte 192 becomes 64.
  const Case cases[] = {
      {0, B({0, 0, 0, 0, 0})},
      {-1, B({0, 255, 255, 255, 0})},
      {65535, B({0, 0, 255, 255, 0})},
      {-65535, B({0, 255, 1, 0, 0})},
      {65536, B({145, 0, 0, 0, 0})},
      {-65536, B({145, 128, 0, 0, 0})},
      {0.5, B({128, 0, 0, 0, 0})},
      {-0.5, B({128, 128, 0, 0, 0})},
      {1.5, B({129, 64, 0, 0, 0})},
      {0.1L, B({125, 76, 204, 204, 205})},  // nearest, not rounded up or down blindly
      {1.0L / 3, B({127, 42, 170, 170, 171})},
      {0.999999999999L, B({129, 0, 0, 0, 0})},  // rounding carries into the exponent
      {1e38L, B({255, 22, 118, 153, 81})},
      {1e-45L, B({0, 0, 0, 0, 0})},  // below the smallest: zero
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToSpectrum(c.value), c.bytes) << (double)c.value;
  // Too large a value has no bytes at all, unlike one that is too small, which becomes zero.
  EXPECT_EQ(FloatToSpectrum(1e39L), "");
  EXPECT_EQ(FloatToSpectrum(-1e39L), "");
  EXPECT_EQ(FloatToSpectrum(NAN), "");
  EXPECT_EQ(FloatToSpectrum(INFINITY), "");
}

TEST(SpectrumNumber, SpectrumToFloatIsExact) {
  // The second argument holds the last four bytes, lowest first: FF is the sign and 0001 the
  // value, so the result is 1 - 65536.
  EXPECT_EQ(SpectrumToFloat(0, 0x000001FF), -65535);
  EXPECT_EQ(SpectrumToFloat(B({0, 0, 0x39, 0x30, 0})), 12345);
  EXPECT_EQ(SpectrumToFloat(B({128, 128, 0, 0, 0})), -0.5);
  // A string shorter than five bytes reads as zero.
  EXPECT_EQ(SpectrumToFloat(B({1, 2, 3})), 0);
  // Every 5-byte float reads back to the same bytes.
  std::mt19937 rng(7);
  for (int n = 0; n < 100000; ++n) {
    uint32_t rest = rng();
    // Never 0, which would select the whole number form, where random remaining bytes need not
    // come back unchanged.
    uint8_t first = static_cast<uint8_t>(1 + rng() % 255);
    std::string bytes{static_cast<char>(first), static_cast<char>(rest), static_cast<char>(rest >> 8),
                      static_cast<char>(rest >> 16), static_cast<char>(rest >> 24)};
    long double v = SpectrumToFloat(first, rest);
    ASSERT_EQ(FloatToSpectrum(v), bytes) << n;
  }
}

TEST(SpectrumNumber, DisplayTextHasTenSignificantDigits) {
  struct Case {
    long double value;
    const char* text;
  };
  // Trailing zeros go after rounding to ten digits: 12345678901 would be 1.234567890E+10 and loses
  // its last 0. Positive exponents carry a plus sign.
  const Case cases[] = {{0, "0"},
                        {1e-20L, "1E-20"},
                        {1e38L, "1E+38"},
                        {0.5, "0.5"},
                        {-0.1L, "-0.1"},
                        {1.0L / 3, "0.3333333333"},
                        {123456789, "123456789"},
                        {12345678901.0L, "1.23456789E+10"},
                        {0.00001234L, "1.234E-5"},
                        {65535, "65535"}};
  for (const Case& c : cases) EXPECT_EQ(FormatSpectrumNumber(c.value), c.text);
  // A stored 1E-20 keeps its value through the 5 bytes.
  EXPECT_EQ(FormatSpectrumNumber(SpectrumToFloat(FloatToSpectrum(1e-20L))), "1E-20");
}

TEST(SpectrumNumber, ParseNumberLiteral) {
  struct Case {
    const char* text;
    size_t start;
    bool asBinary;
    long double value;
    const char* echo;
    size_t end;
  };
  // The end shows how much was taken: "2E" stops after the 2 because no exponent digits follow,
  // and "1012" read as binary stops before the 2. The echo can differ from the source, as "$1f"
  // comes back as "0x1f".
  const Case cases[] = {
      {"12+3", 0, false, 12, "12", 2},
      {"1.25e1x", 0, false, 12.5, "1.25e1", 6},
      {".5", 0, false, 0.5, ".5", 2},
      {"--3", 0, false, 3, "--3", 3},
      {"-2E-1", 0, false, -0.2L, "-2E-1", 5},
      {"2E", 0, false, 2, "2", 1},
      {"2Ex", 0, false, 2, "2", 1},
      {"0x1F;", 0, false, 31, "0x1F", 4},
      {"$1f", 0, false, 31, "0x1f", 3},
      {"%101", 0, false, 5, "%101", 4},
      {"1012", 0, true, 5, "101", 3},
      {"a0x1", 1, false, 0, "0", 2},  // no hexadecimal right after a letter
  };
  for (const Case& c : cases) {
    size_t pos = c.start;
    std::string echo;
    NumberLiteral lit = ParseNumberLiteral(c.text, pos, echo, c.asBinary);
    EXPECT_TRUE(lit.valid) << c.text;
    EXPECT_NEAR(static_cast<double>(lit.value), static_cast<double>(c.value), 1e-12) << c.text;
    EXPECT_EQ(echo, c.echo) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
  for (const char* text : {"", ".", "x", "-", "E5", "%2"}) {
    size_t pos = 0;
    std::string echo;
    EXPECT_FALSE(ParseNumberLiteral(text, pos, echo, false).valid) << text;
    // A refused text must leave the position where it was, even when a sign or a percent mark was
    // read first.
    EXPECT_EQ(pos, 0u);
  }
}

TEST(SpectrumNumber, ShortestTextReadsBack) {
  ExactLiteralConverter conv;
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {{FloatToSpectrum(0.1L), "0.1"},
                        {FloatToSpectrum(-0.1L), "-0.1"},
                        {FloatToSpectrum(1e-20L), "1E-20"},
                        {FloatToSpectrum(-65535), "-65535"},
                        {FloatToSpectrum(3.14159265L), "3.14159265"}};
  for (const Case& c : cases) {
    bool exact = false;
    EXPECT_EQ(ShortestNumberText(c.bytes, conv, &exact), c.text);
    EXPECT_TRUE(exact);
  }
  std::mt19937 rng(3);
  for (int n = 0; n < 2000; ++n) {
    // Clears the top bit of the lowest byte, which is the sign. The converter refuses a leading
    // minus, so a negative text could not be converted back below.
    uint32_t rest = rng() & 0xFFFFFF7F;  // positive
    std::string bytes{static_cast<char>(100 + rng() % 60), static_cast<char>(rest),
                      static_cast<char>(rest >> 8), static_cast<char>(rest >> 16),
                      static_cast<char>(rest >> 24)};
    bool exact = false;
    std::string text = ShortestNumberText(bytes, conv, &exact);
    ASSERT_TRUE(exact);
    ASSERT_EQ(conv.Convert(text), bytes) << text;
  }
}

TEST(SpectrumNumber, ExactConverterRefusesNonLiterals) {
  ExactLiteralConverter conv;
  EXPECT_EQ(conv.Convert("12"), B({0, 0, 12, 0, 0}));
  EXPECT_EQ(conv.Convert(""), "");
  EXPECT_EQ(conv.Convert("1+2"), "");
  EXPECT_EQ(conv.Convert("-1"), "");
  EXPECT_EQ(conv.Convert("1E39"), "");
  // A literal too small to store is still accepted, as zero; only the one too large is refused.
  EXPECT_EQ(conv.Convert("1E-99"), B({0, 0, 0, 0, 0}));
}
