// Numbers shown as text, checked against what the ROM's PRINT puts on the
// screen of the booted machine for the same 5 bytes: random numbers,
// integers in both forms, powers of ten and values beside the points where
// the eighth digit rounds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "basic/rom_number.h"
#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "basic/variables_area.h"
#include "core/booted_spectrum.h"

namespace talvoc::basic {
namespace {

// The 5 bytes of a number in floating-point form: exponent byte, sign, 31
// mantissa bits.
std::string FloatForm(uint8_t exponent, bool negative, uint32_t mantissa) {
  mantissa = (mantissa & 0x7FFFFFFFu) | (negative ? 0x80000000u : 0);
  return {static_cast<char>(exponent), static_cast<char>(mantissa >> 24), static_cast<char>(mantissa >> 16),
          static_cast<char>(mantissa >> 8), static_cast<char>(mantissa)};
}

// The value's 5 bytes moved by delta in the last mantissa place (floating
// form only; small integers are left as they are).
std::string Nudged(const std::string& bytes, int delta) {
  if (bytes[0] == 0) return bytes;
  uint32_t m = static_cast<uint32_t>(static_cast<uint8_t>(bytes[1]) << 24 | static_cast<uint8_t>(bytes[2]) << 16 |
                                     static_cast<uint8_t>(bytes[3]) << 8 | static_cast<uint8_t>(bytes[4]));
  const bool negative = m & 0x80000000u;
  m = (m & 0x7FFFFFFFu) + static_cast<uint32_t>(delta);
  return FloatForm(static_cast<uint8_t>(bytes[0]), negative, m);
}

std::vector<std::string> Values() {
  std::vector<std::string> v;
  std::mt19937 random(2026);
  auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
  // Random 5-byte numbers over the whole range.
  for (int i = 0; i < 5000; ++i)
    v.push_back(FloatForm(static_cast<uint8_t>(1 + random() % 255), random() & 1, static_cast<uint32_t>(random())));
  // Integers: small-integer form, and the floating form of integers small
  // and large.
  for (int i = 0; i < 600; ++i) {
    const long n = static_cast<long>(random() % 131071) - 65535;
    v.push_back(FloatToSpectrum(static_cast<long double>(n)));
  }
  for (int bits = 1; bits <= 32; ++bits)
    for (int i = 0; i < 30; ++i) {
      const uint32_t n = (static_cast<uint32_t>(random()) >> (32 - bits)) | (1u << (bits - 1));
      v.push_back(FloatForm(static_cast<uint8_t>(128 + bits), byte() & 1,
                            bits == 32 ? n : static_cast<uint32_t>(static_cast<uint64_t>(n) << (32 - bits))));
    }
  // Powers of ten and their neighbours.
  for (int k = -38; k <= 38; ++k) {
    const std::string p = FloatToSpectrum(std::pow(10.0L, k));
    if (p.empty()) continue;
    for (int d = -3; d <= 3; ++d) {
      v.push_back(Nudged(p, d));
      v.push_back(Nudged(FloatToSpectrum(-std::pow(10.0L, k)), d));
    }
  }
  // Beside the rounding of the eighth significant digit: d.ddddddd5 x 10^k.
  while (v.size() < 10100) {
    const long digits = 10000000 + static_cast<long>(random() % 90000000);
    const int k = static_cast<int>(random() % 60) - 30;
    const std::string b = FloatToSpectrum((digits + 0.5L) * std::pow(10.0L, k - 7));
    if (b.empty()) continue;
    v.push_back(Nudged(b, static_cast<int>(random() % 5) - 2));
  }
  return v;
}

// The machine prints 21 values per screen from an array: its ROM's text and
// the variable's shown value must agree, value for value.
TEST(NumberPrint, EveryShownNumberIsTheRomsPrintedText) {
  auto zx = testing_rom::Boot();
  ASSERT_TRUE(zx) << "ROM images not found (set TALVOC_ROM_DIR)";
  constexpr int kPerScreen = 21;
  ASSERT_TRUE(zx->RunDirectCommand("DIM a(21)"));
  Machine& m = zx->M();
  const std::span<const uint8_t> area = VariablesArea(m);
  uint32_t data = 0;
  for (const VariableRecord& r : VariableRecords(area))
    if (r.name == "a") data = r.data;
  ASSERT_NE(data, 0u);
  const uint16_t elements = static_cast<uint16_t>(m.GetWord(sysvar::VARS) + data);

  RomNumberPrinter printer(m.Rom48Image);
  // The variable's shown value runs the ROM on a printer of its own, made
  // once as the debugger's watches keep one (not the one compared above).
  RomNumberPrinter shown(m.Rom48Image);
  const std::vector<std::string> values = Values();
  ASSERT_GE(values.size(), 10000u);
  size_t compared = 0;
  for (size_t first = 0; first + kPerScreen <= values.size(); first += kPerScreen) {
    for (int i = 0; i < kPerScreen; ++i)
      for (int b = 0; b < 5; ++b) m.Memory[elements + i * 5 + b] = static_cast<uint8_t>(values[first + i][b]);
    ASSERT_TRUE(zx->RunDirectCommand("CLS: FOR i=1 TO 21: PRINT a(i): NEXT i"));
    std::string screen;
    for (int i = 0; i < kPerScreen; ++i) {
      const std::string row = zx->ScreenRow(i);
      ASSERT_EQ(printer.Print(values[first + i]), row) << "value " << first + i;
      screen += (i ? ", " : "") + row;
      ++compared;
    }
    ASSERT_EQ(GetVariableValueText(m, "a", &shown), screen);
  }
  EXPECT_GE(compared, 10000u);
}

TEST(NumberPrint, WithoutAUsableRomNothingIsPrinted) {
  const std::vector<uint8_t> blank(0x4000, 0);
  RomNumberPrinter printer(blank);
  EXPECT_EQ(printer.Print(FloatToSpectrum(0.1L)), "");
  EXPECT_EQ(printer.Print("abc"), "");
}

}  // namespace
}  // namespace talvoc::basic
