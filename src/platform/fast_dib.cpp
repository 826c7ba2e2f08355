/*
 * Keeps the bitmap's pixels in one block and draws into it. SetSize fixes the size, depth and
 * stride from which later accesses work out their addresses. Clipping happens in two places:
 * SetPixel tests each point, which serves Line, while FillRect trims its rectangle first, which
 * serves Fill, HLine and VLine.
 */
#include "platform/fast_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace talvoc::platform {

void TFastDIB::SetSize(int width, int height, int bpp, bool bottomUp) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // A size no screen shows (from a damaged file) gives an empty image, which
  // every painter passes over, rather than an allocation that cannot succeed.
  if (static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_) > kMaxPixels) width_ = height_ = 0;
  bpp_ = bpp == 8 || bpp == 24 ? bpp : 32;
  bottomUp_ = bottomUp;
  // Five 24-bit pixels take 15 bytes, and (15 + 3) & ~3 makes the row 16.
  stride_ = (static_cast<size_t>(width_) * (bpp_ / 8) + 3) & ~size_t{3};
  bits_.assign(stride_ * static_cast<size_t>(height_), 0);
}

uint32_t TFastDIB::Pixel(int x, int y) const {
  if (!Contains(x, y)) return 0;
  if (bpp_ == 24) {
    const uint8_t* p = ScanLine(y) + x * 3;
    return Rgb(p[2], p[1], p[0]);
  }
  return bpp_ == 8 ? ScanLine(y)[x] : ScanLine32(y)[x];
}

uint32_t TFastDIB::ColorAt(int x, int y) const {
  const uint32_t v = Pixel(x, y);
  // Pixel gives 0 outside the bitmap, so there an 8-bit bitmap yields colour table entry 0.
  return bpp_ == 8 ? colors_[v & 0xFF] : v;
}

void TFastDIB::SetPixel(int x, int y, uint32_t value) {
  if (!Contains(x, y)) return;
  if (bpp_ == 24) {
    uint8_t* p = ScanLine(y) + x * 3;
    p[0] = BlueOf(value);
    p[1] = GreenOf(value);
    p[2] = RedOf(value);
  } else if (bpp_ == 8)
    ScanLine(y)[x] = static_cast<uint8_t>(value);
  else
    ScanLine32(y)[x] = value;
}

void TFastDIB::Fill(uint32_t value) { FillRect(0, 0, width_, height_, value); }

void TFastDIB::FillRect(int left, int top, int right, int bottom, uint32_t value) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  // Without this return, a rectangle wholly outside could give a negative width, which becomes a
  // huge count for memset.
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    if (bpp_ == 24)
      for (int x = left; x < right; ++x) SetPixel(x, y, value);
    else if (bpp_ == 8)
      std::memset(ScanLine(y) + left, static_cast<uint8_t>(value), static_cast<size_t>(right - left));
    else
      std::fill(ScanLine32(y) + left, ScanLine32(y) + right, value);
  }
}

void TFastDIB::HLine(int x0, int x1, int y, uint32_t value) {
  if (x0 > x1) std::swap(x0, x1);
  // FillRect leaves out its right and bottom edges, hence each + 1.
  FillRect(x0, y, x1 + 1, y + 1, value);
}

void TFastDIB::VLine(int x, int y0, int y1, uint32_t value) {
  if (y0 > y1) std::swap(y0, y1);
  FillRect(x, y0, x + 1, y1 + 1, value);
}

void TFastDIB::Line(int x0, int y0, int x1, int y1, uint32_t value) {
  // Bresenham: every step moves one pixel along the major axis.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // dy is kept negative so one error term serves both axes. From (0,0) to (4,2), err starts at 4 -
  // 2 = 2 and the points are (0,0), (1,1), (2,1), (3,2), (4,2).
  int err = dx + dy;
  for (;;) {
    // Points outside are skipped but still walked, so a line may begin or end off the bitmap.
    SetPixel(x0, y0, value);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}  // namespace talvoc::platform
