// An off-screen bitmap of 8 bits per pixel (with a 256-entry colour table),
// 24 bits (blue, green, red) or 32 bits per pixel, with direct scan-line
// access and a few drawing helpers. Rows are stored top row first unless the
// bitmap was made bottom-up (then scan line 0 is the bottom row, as in a
// Windows bitmap file); every access by row number is by scan line as
// stored. Each row is padded to a multiple of 4 bytes so the pixels can be
// shown without copying (the window layer wraps them in an image of the
// same layout).
//
// Colours are 32-bit 0xAARRGGBB values with alpha FFh (Rgb below); in an
// 8-bit bitmap a pixel value is an index into Colors().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/populated_allocator.h"

namespace talvoc::platform {

constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}
constexpr uint8_t RedOf(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr uint8_t GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(uint32_t c) { return c & 0xFF; }
// A colour as a 15-bit (5-5-5) and a 16-bit (5-6-5) pixel.
constexpr uint16_t Rgb555(uint32_t c) {
  return static_cast<uint16_t>(((RedOf(c) & 0xF8) << 7) | ((GreenOf(c) & 0xF8) << 2) | (BlueOf(c) >> 3));
}
constexpr uint16_t Rgb565(uint32_t c) {
  return static_cast<uint16_t>(((RedOf(c) & 0xF8) << 8) | ((GreenOf(c) & 0xFC) << 3) | (BlueOf(c) >> 3));
}

class TFastDIB {
 public:
  TFastDIB() = default;
  TFastDIB(int width, int height, int bpp, bool bottomUp = false) {
    SetSize(width, height, bpp, bottomUp);
  }

  // The most pixels an image holds (a size beyond it gives an empty image).
  static constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

  // New size, depth (8, 24 or 32; anything else counts as 32) and row order.
  // The pixels become 0; the colour table stays.
  void SetSize(int width, int height, int bpp, bool bottomUp = false);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bpp() const { return bpp_; }
  size_t BytesPerLine() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Scan line 0 is the bottom row.
  bool BottomUp() const { return bottomUp_; }

  uint8_t* Bits() { return bits_.data(); }
  const uint8_t* Bits() const { return bits_.data(); }
  // Scan line y (0 = top, or bottom when BottomUp). The caller keeps y inside
  // the bitmap.
  uint8_t* ScanLine(int y) { return bits_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }
  uint32_t* ScanLine32(int y) { return reinterpret_cast<uint32_t*>(ScanLine(y)); }
  const uint32_t* ScanLine32(int y) const { return reinterpret_cast<const uint32_t*>(ScanLine(y)); }

  // The colour table of an 8-bit bitmap.
  std::array<uint32_t, 256>& Colors() { return colors_; }
  const std::array<uint32_t, 256>& Colors() const { return colors_; }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // The stored value (index or colour; a 24-bit pixel reads as a colour with
  // alpha FFh); 0 outside the bitmap.
  uint32_t Pixel(int x, int y) const;
  // The colour shown at (x, y): the colour table entry for 8 bits.
  uint32_t ColorAt(int x, int y) const;
  // Writes a value (index or colour); outside the bitmap nothing happens.
  void SetPixel(int x, int y, uint32_t value);

  // Drawing with a value (index or colour), clipped to the bitmap.
  void Fill(uint32_t value);
  // Right and bottom edges excluded.
  void FillRect(int left, int top, int right, int bottom, uint32_t value);
  // Both end points included.
  void HLine(int x0, int x1, int y, uint32_t value);
  void VLine(int x, int y0, int y1, uint32_t value);
  void Line(int x0, int y0, int x1, int y1, uint32_t value);

 private:
  int width_ = 0, height_ = 0, bpp_ = 32;
  bool bottomUp_ = false;
  size_t stride_ = 0;
  std::vector<uint8_t, PopulatedAllocator<uint8_t>> bits_;  // large pictures come pre-faulted
  std::array<uint32_t, 256> colors_{};
};

}  // namespace talvoc::platform
