/*
 * Draws outlines, lines, fills, blends and a small tick mark into a bitmap. The outline and plain
 * line walkers know nothing of pixels: they call a put function at each step, and that function
 * checks depth and bounds, so a shape may run off the bitmap. The fills and the averaging
 * rectangle limit their ranges before looping instead. The smooth line does its own walk and mixes
 * each inner step over two pixels.
 */
#include "graphics/draw_ex.h"

#include <algorithm>
#include <cstdlib>

namespace talvoc::graphics {

namespace {

uint8_t* Pixel24(TFastDIB& bmp, int x, int y) { return bmp.ScanLine(y) + x * 3; }

void Put24(TFastDIB& bmp, int x, int y, uint32_t colour) {
  if (bmp.Bpp() != 24 || !bmp.Contains(x, y)) return;
  uint8_t* p = Pixel24(bmp, x, y);
  p[0] = colour & 0xFF;
  p[1] = (colour >> 8) & 0xFF;
  p[2] = (colour >> 16) & 0xFF;
}

void Put32(TFastDIB& bmp, int x, int y, uint32_t value) {
  if (bmp.Bpp() != 32 || !bmp.Contains(x, y)) return;
  bmp.ScanLine32(y)[x] = value;
}

template <typename Put>
void FrameRect(int x1, int y1, int x2, int y2, Put put) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int x = x1; x <= x2; ++x) {
    put(x, y1);
    put(x, y2);
  }
  // The corners are put a second time here, which changes nothing because put overwrites with the
  // same value.
  for (int y = y1; y <= y2; ++y) {
    put(x1, y);
    put(x2, y);
  }
}

template <typename Put>
void BresenhamLine(int x1, int y1, int x2, int y2, Put put) {
  if (x1 == x2) {
    const int step = y2 >= y1 ? 1 : -1;
    for (int y = y1; y != y2; y += step) put(x1, y);
    return;
  }
  if (y1 == y2) {
    const int step = x2 >= x1 ? 1 : -1;
    for (int x = x1; x != x2; x += step) put(x, y1);
    return;
  }
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
  int x = x1, y = y1;
  put(x, y);
  if (dy < dx) {
    const int a = 2 * dy, b = 2 * dx;
    // The sign of error tells whether the minor axis steps too. From (0, 0) to (5, 2), a = 4, b =
    // 10 and error starts at -1, so y runs 0, 1, 1, 2, 2 over the five steps.
    int error = a - dx;
    for (int i = 0; i < dx; ++i) {
      x += sx;
      if (error >= 0) {
        y += sy;
        error += a - b;
      } else {
        error += a;
      }
      put(x, y);
    }
  } else {
    // Here y leads. An exact diagonal also lands here: a equals b, error stays at dy, and both
    // axes move at every step.
    const int a = 2 * dx, b = 2 * dy;
    int error = a - dy;
    for (int i = 0; i < dy; ++i) {
      y += sy;
      if (error >= 0) {
        x += sx;
        error += a - b;
      } else {
        error += a;
      }
      put(x, y);
    }
  }
}

// Pixel (x, y) blended: ((255 - w) * a + w * b) div 256 per byte, where a is
// the colour and b the pixel when colourFirst, the other way round else.
void Blend24(TFastDIB& bmp, int x, int y, uint32_t colour, int w, bool colourFirst) {
  if (!bmp.Contains(x, y)) return;
  uint8_t* p = Pixel24(bmp, x, y);
  for (int i = 0; i < 3; ++i) {
    const int c = (colour >> (8 * i)) & 0xFF;
    const int a = colourFirst ? c : p[i], b = colourFirst ? p[i] : c;
    // The weights add up to 255 but the divisor is 256, so the result cannot overflow a byte and
    // comes out slightly low: 255 blended with 255 gives 254.
    p[i] = static_cast<uint8_t>(((255 - w) * a + w * b) / 256);
  }
}

}  // namespace

void FrameRect24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour) {
  FrameRect(x1, y1, x2, y2, [&](int x, int y) { Put24(bmp, x, y, colour); });
}

void FrameRect32(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour) {
  // The top byte is cleared here, while Line32 and FillRect32 store the value whole.
  FrameRect(x1, y1, x2, y2, [&](int x, int y) { Put32(bmp, x, y, colour & 0xFFFFFF); });
}

void FillRect24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour) {
  // An empty bitmap must leave here, since the clamps below need an upper bound of at least 0.
  if (bmp.Bpp() != 24 || bmp.Empty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  x1 = std::clamp(x1, 0, w - 1);
  x2 = std::clamp(x2, 0, w - 1);
  int s1 = std::clamp(h - y1, 0, h - 1), s2 = std::clamp(h - y2, 0, h - 1);
  if (x1 > x2) std::swap(x1, x2);
  if (s1 > s2) std::swap(s1, s2);
  for (int s = s1; s <= s2; ++s)
    for (int x = x1; x <= x2; ++x) Put24(bmp, x, s, colour);
}

void FillRect32(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t value) {
  if (bmp.Bpp() != 32 || y1 > y2) return;
  const int h = bmp.Height();
  // The columns are not put in order, so x1 > x2 leaves the inner loop nothing to fill.
  const int left = std::max(x1, 0), right = std::min(x2, bmp.Width() - 1);
  for (int y = std::max(y1, 0); y <= std::min(y2, h - 1); ++y) {
    uint32_t* line = bmp.ScanLine32(h - 1 - y);
    for (int x = left; x <= right; ++x) line[x] = value;
  }
}

void BlendRect24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour) {
  if (bmp.Bpp() != 24 || bmp.Empty()) return;
  const int w = bmp.Width(), h = bmp.Height();
  if ((x1 < 0 && x2 < 0) || (x1 >= w && x2 >= w) || (y1 < 0 && y2 < 0) || (y1 >= h && y2 >= h)) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, w - 1);
  y2 = std::min(y2, h - 1);
  const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                        static_cast<uint8_t>(colour >> 16)};
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      uint8_t* p = Pixel24(bmp, x, y);
      // The sum is an int, so it cannot wrap; the mean rounds down, 255 with 0 giving 127.
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] + c[i]) / 2);
    }
}

void Line24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour) {
  BresenhamLine(x1, y1, x2, y2, [&](int x, int y) { Put24(bmp, x, y, colour); });
}

void Line32(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t value) {
  BresenhamLine(x1, y1, x2, y2, [&](int x, int y) { Put32(bmp, x, y, value); });
}

void SmoothLine24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour) {
  // Blend24 does not test the depth itself and relies on this check.
  if (bmp.Bpp() != 24) return;
  if (x1 == x2 && y1 == y2) {
    // Line24 would draw nothing for coinciding ends.
    Put24(bmp, x1, y1, colour);
    return;
  }
  if (x1 == x2 || y1 == y2) {
    Line24(bmp, x1, y1, x2, y2, colour);
    return;
  }
  // Once the ends are swapped y only grows, so just x needs a direction.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  Put24(bmp, x1, y1, colour);
  const int dx = x2 - x1, adx = std::abs(dx), d = dx > 0 ? 1 : -1, dy = y2 - y1;
  int x = x1, y = y1;
  uint32_t accumulator = 0;
  // Adds k to the 16-bit accumulator; true when it wrapped.
  auto advance = [&](uint32_t k) {
    accumulator += k;
    const bool wrapped = accumulator > 0xFFFF;
    accumulator &= 0xFFFF;
    return wrapped;
  };
  if (adx < dy) {
    // The x advance per row as a fraction of 65536: adx = 1 and dy = 4 give 16384, a quarter
    // pixel.
    const uint32_t k = (static_cast<uint32_t>(adx) * 65536u / static_cast<uint32_t>(dy)) & 0xFFFF;
    for (int i = 1; i < dy; ++i) {
      if (advance(k)) x += d;
      ++y;
      // The top eight bits of the fraction are the neighbour's share: 16384 gives 64, so this
      // pixel takes 191 parts of colour and the next one 64.
      const int w = static_cast<int>(accumulator >> 8);
      Blend24(bmp, x, y, colour, w, true);
      Blend24(bmp, x + d, y, colour, w, false);
    }
  } else {
    // Left unmasked because a 45-degree line gives exactly 65536, which must wrap the accumulator
    // and move y at every step.
    const uint32_t k = static_cast<uint32_t>(dy) * 65536u / static_cast<uint32_t>(adx);
    for (int i = 1; i < adx; ++i) {
      x += d;
      if (advance(k)) ++y;
      const int w = static_cast<int>(accumulator >> 8);
      Blend24(bmp, x, y, colour, w, true);
      if (y + 1 < bmp.Height()) Blend24(bmp, x, y + 1, colour, w, false);
    }
  }
  Put24(bmp, x2, y2, colour);
}

void DrawTick(TFastDIB& image, int x, int y) {
  static constexpr const char* kTick[9] = {".......B.", "......BWB", ".B...BWWB", "BWB.BWWWB", "BWWBWWWB.",
                                           "BWWWWWB..", ".BWWWB...", "..BWB....", "...B....."};
  for (int row = 0; row < 9; ++row)
    for (int col = 0; col < 9; ++col) {
      const char c = kTick[row][col];
      // Dots leave the image's own pixel showing.
      if (c == '.') continue;
      const int px = x + col, py = y - 1 + row;
      if (image.Contains(px, py)) image.SetPixel(px, py, c == 'W' ? platform::Rgb(255, 255, 255) : platform::Rgb(0, 0, 0));
    }
}

}  // namespace talvoc::graphics
