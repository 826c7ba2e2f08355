/*
 * Turns the attribute under the pointer into the status bar's text and swatch. The lookup yields
 * an optional value and both renderers have their own form for none, so MakeAttrPanel passes it on
 * untested.
 */
#include "graphics/paint_status.h"

#include <algorithm>

namespace talvoc::graphics {

std::optional<uint8_t> AttrUnderPointer(const TScrImage& image, bool mouseInView, int x, int y) {
  if (!mouseInView || !TScrImage::OnScreen(x, y)) return std::nullopt;
  return image.CellAttr(x, y);
}

std::string AttrStatusText(std::optional<uint8_t> attr) {
  if (!attr) return "[] (I: - P: - B: - F: -)";
  const int a = *attr;
  return "[" + std::to_string(a) + "] (I: " + std::to_string(a & 7) + " P: " + std::to_string((a >> 3) & 7) +
         " B: " + std::to_string((a >> 6) & 1) + " F: " + std::to_string(a >> 7) + ")";
}

platform::TFastDIB AttrSwatch(std::optional<uint8_t> attr, int side, const std::array<uint32_t, 16>& palette) {
  side = std::max(side, 0);
  platform::TFastDIB swatch(side, side, 32);
  for (int top = 0; top < side; ++top) {
    // In a swatch of side 2 the bottom left pixel has column 0 and row 0 and takes INK; the one
    // above it has row 1 and takes PAPER.
    const int row = side - 1 - top;  // counted from the bottom
    uint32_t* line = swatch.ScanLine32(top);
    for (int column = 0; column < side; ++column) {
      if (attr) {
        const int bright = (*attr & 64) ? 8 : 0;
        const int ink = (*attr & 7) + bright, paper = ((*attr >> 3) & 7) + bright;
        line[column] = palette[static_cast<size_t>(column >= row ? ink : paper)];
      } else {
        line[column] = palette[(column + row) % 2 == 0 ? 15 : 0];
      }
    }
  }
  return swatch;
}

AttrPanel MakeAttrPanel(std::optional<uint8_t> attr, int rectHeight, const std::array<uint32_t, 16>& palette) {
  // A rectangle lower than 4 gives a negative side, which AttrSwatch raises to 0.
  return {std::string(10, ' ') + AttrStatusText(attr), AttrSwatch(attr, rectHeight - 4, palette)};
}

}  // namespace talvoc::graphics
