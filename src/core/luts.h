// Lookup tables of the emulation core. They are constants, so every machine
// shares one copy: the small ones are built at compile time, the 256 KB pixel
// table once, on first use.
#pragma once

#include <array>
#include <cstdint>

namespace talvoc {

// Z80 flag bits.
inline constexpr uint8_t FlagC = 0x01;
inline constexpr uint8_t FlagN = 0x02;
inline constexpr uint8_t FlagPV = 0x04;
inline constexpr uint8_t Flag3 = 0x08;
inline constexpr uint8_t FlagH = 0x10;
inline constexpr uint8_t Flag5 = 0x20;
inline constexpr uint8_t FlagZ = 0x40;
inline constexpr uint8_t FlagS = 0x80;

namespace detail {
constexpr int CountBits(unsigned v) {
  int n = 0;
  for (; v; v >>= 1) n += v & 1;
  return n;
}
}  // namespace detail

// 1 when the byte has an even number of set bits (the P/V flag of logic ops).
inline constexpr std::array<uint8_t, 256> ParityTable = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = (detail::CountBits(i) & 1) ? 0 : 1;
  return t;
}();

// The flags S, Z, 5, 3 and P/V (parity) a byte sets, as AND, OR, XOR and
// IN r,(C) set them: H, N and C clear.
constexpr uint8_t LogicFlags(uint8_t v) {
  return static_cast<uint8_t>((v & (FlagS | Flag5 | Flag3)) | (v == 0 ? FlagZ : 0) | (ParityTable[v] ? FlagPV : 0));
}

// The byte as a signed value.
inline constexpr std::array<int32_t, 256> SignedBytes = [] {
  std::array<int32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<int8_t>(i);
  return t;
}();

// Number of set bits.
inline constexpr std::array<uint8_t, 256> BitCounts = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(detail::CountBits(i));
  return t;
}();

// Grey 0x00GGGGGG with G = 192 - 24 x set bits, for the memory map.
inline constexpr std::array<uint32_t, 256> GreyLevels = [] {
  std::array<uint32_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint32_t g = 192 - 24 * detail::CountBits(i);
    t[i] = g | (g << 8) | (g << 16);
  }
  return t;
}();

// Display file geometry. The display file interleaves its rows: address bits
// 0-4 are the column, 5-7 the character row, 8-10 the pixel line within the
// character and 11-12 the third of the screen.
inline constexpr std::array<uint16_t, 6144> PixelRows = [] {
  std::array<uint16_t, 6144> t{};
  for (int i = 0; i < 6144; ++i)
    t[i] = static_cast<uint16_t>(((i & 0xE0) >> 5) * 8 + ((i & 0x700) >> 8) + ((i & 0x1800) >> 11) * 64);
  return t;
}();

// Offset from 4000h of each display-file byte's attribute.
inline constexpr std::array<uint16_t, 6144> AttrOffsets = [] {
  std::array<uint16_t, 6144> t{};
  for (int i = 0; i < 6144; ++i) t[i] = static_cast<uint16_t>(6144 + (PixelRows[i] / 8) * 32 + (i & 31));
  return t;
}();

// Offset from 4000h of the first byte of each pixel row 0-191.
inline constexpr std::array<uint16_t, 192> LineOffsets = [] {
  std::array<uint16_t, 192> t{};
  for (int i = 0; i < 6144; i += 32) t[PixelRows[i]] = static_cast<uint16_t>(i);
  return t;
}();

// An attribute 0-127 with ink and paper exchanged, BRIGHT kept.
inline constexpr std::array<uint8_t, 128> FlashSwap = [] {
  std::array<uint8_t, 128> t{};
  for (int a = 0; a < 128; ++a) t[a] = static_cast<uint8_t>((a & 0x40) | ((a & 7) << 3) | ((a & 0x38) >> 3));
  return t;
}();

// One colour as blue, green, red.
struct TBgr {
  uint8_t Blue, Green, Red;
};

// The 15 distinct Spectrum colours: 8 normal, then BRIGHT blue to white.
inline constexpr std::array<TBgr, 15> SpectrumColours = {{
    {0, 0, 0}, {202, 0, 0}, {0, 0, 202}, {202, 0, 202}, {0, 202, 0}, {202, 202, 0}, {0, 202, 202},
    {197, 199, 197}, {255, 0, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 0}, {255, 255, 0},
    {0, 255, 255}, {255, 255, 255},
}};

// The 16 palette entries: the 8 normal colours, black again (BRIGHT black is
// black), then the 7 BRIGHT colours.
inline constexpr std::array<TBgr, 16> SpectrumPalette16 = [] {
  std::array<TBgr, 16> t{};
  for (int i = 0; i < 8; ++i) t[i] = SpectrumColours[i];
  t[8] = SpectrumColours[0];
  for (int i = 9; i < 16; ++i) t[i] = SpectrumColours[i - 1];
  return t;
}();

// Palette index of pixel n (0 = leftmost, bit 7) of a bitmap byte under an
// attribute with its FLASH bit cleared: ink (+8 when BRIGHT) where the bit is
// set, paper (+8 when BRIGHT) where it is clear.
using TPixelLUT = std::array<std::array<std::array<uint8_t, 8>, 256>, 128>;
const TPixelLUT& PixelLUT();

}  // namespace talvoc
