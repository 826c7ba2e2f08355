// Clipped drawing primitives for 24- and 32-bit bitmaps, written straight
// into the scan lines. Coordinates are columns and scan lines as the bitmap
// stores them (for a bottom-up bitmap scan line 0 is the bottom row); the
// two filled rectangles count rows from the top instead. Colours are
// 0x00RRGGBB; a 24-bit pixel is stored blue, green, red.
#pragma once

#include <cstdint>

#include "platform/fast_dib.h"

namespace talvoc::graphics {

using platform::TFastDIB;

// Outline of the rectangle with its corners put in order; each pixel only
// when it lies in the bitmap.
void FrameRect24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour);
// The 9 x 9 tick mark, black with a white inside, its top row at y - 1 and
// its left column at x; each pixel only when it lies in the bitmap.
void DrawTick(TFastDIB& image, int x, int y);
void FrameRect32(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour);
// Rows counted from the top as scan line Height - y: columns clamped into
// the bitmap and the two scan lines clamped before ordering, so y = 0 and
// y = 1 both give the top row.
void FillRect24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour);
// Rows counted from the top as scan line Height - 1 - y; nothing when
// y1 > y2; value is the whole 32-bit pixel; clipped to the bitmap.
void FillRect32(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t value);
// Every byte inside the rectangle (ordered and clamped) becomes the mean of
// itself and the colour's byte; nothing when the rectangle misses the bitmap.
void BlendRect24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour);
// Bresenham lines, clipped per pixel. A vertical or horizontal line leaves
// out its end point (a line whose ends coincide draws nothing).
void Line24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour);
void Line32(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t value);
// An anti-aliased line with a 16-bit fraction: both end points in full
// colour, each inner step blending two neighbouring pixels.
void SmoothLine24(TFastDIB& bmp, int x1, int y1, int x2, int y2, uint32_t colour);

}  // namespace talvoc::graphics
