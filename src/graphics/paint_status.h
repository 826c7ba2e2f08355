// The attribute panel of the paint window's status bar: the attribute of the
// character cell under the pointer as numbers, and a small square swatch of
// its PAPER (top-left triangle) and INK (bottom-right triangle).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/scr_image.h"
#include "platform/fast_dib.h"

namespace talvoc::graphics {

struct AttrPanel {
  std::string Text;           // ten blanks (room for the swatch), then the numbers
  platform::TFastDIB Swatch;  // side x side, 32 bits, rows from the top
};

// The attribute under image point (x, y), or none when the pointer is off
// the view or the point lies outside the image.
std::optional<uint8_t> AttrUnderPointer(const TScrImage& image, bool mouseInView, int x, int y);

// "[71] (I: 7 P: 0 B: 1 F: 0)", or "[] (I: - P: - B: - F: -)" for none.
std::string AttrStatusText(std::optional<uint8_t> attr);

// The swatch, side pixels square: PAPER above the diagonal from the bottom
// left to the top right corner, INK on and below it; for none a one-pixel
// checkerboard of bright white and black (white where column plus row,
// counted from the bottom left, is even). FLASH is not shown.
platform::TFastDIB AttrSwatch(std::optional<uint8_t> attr, int side, const std::array<uint32_t, 16>& palette);

// The whole panel for a status bar rectangle of the given height (the swatch
// side is the height less 4).
AttrPanel MakeAttrPanel(std::optional<uint8_t> attr, int rectHeight, const std::array<uint32_t, 16>& palette);

}  // namespace talvoc::graphics
