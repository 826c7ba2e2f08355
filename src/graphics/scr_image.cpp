/*
 * Converts between the display file and the image's column-by-column arrays, and resets or copies
 * whole images. Loading goes byte by byte through PixelRows to find each pixel row; packing
 * gathers a strip of eight pixel columns and spreads it through LineOffsets. Bitmap bytes come
 * first in the file, attributes after them, and both directions must agree on that layout.
 */
#include "graphics/scr_image.h"

#include <algorithm>

#include "core/luts.h"

namespace talvoc::graphics {

void InitScrImage(TScrImage& image) {
  image.SelMask.clear();
  image.SelPixels.clear();
  image.SelAttrs.clear();
  image.UndoList.clear();
  image.RedoList.clear();
}

void CopyScrImage(const TScrImage& source, TScrImage& target) {
  if (&source == &target) return;
  target.Pixels = source.Pixels;
  target.Attrs = source.Attrs;
  // Arrays kept from the target need not match the selection size copied below, so HasSelection
  // has to be consulted before they are read.
  if (!source.SelMask.empty()) target.SelMask = source.SelMask;
  if (!source.SelPixels.empty()) target.SelPixels = source.SelPixels;
  if (!source.SelAttrs.empty()) target.SelAttrs = source.SelAttrs;
  target.UndoList = source.UndoList;
  target.RedoList = source.RedoList;
  target.Zoom = source.Zoom;
  target.Relayout = source.Relayout;
  target.HasSelection = source.HasSelection;
  target.SelX = source.SelX;
  target.SelY = source.SelY;
  target.SelWidth = source.SelWidth;
  target.SelHeight = source.SelHeight;
  target.Modified = source.Modified;
  target.HasFlash = source.HasFlash;
  target.FileName = source.FileName;
  target.TabCaption = source.TabCaption;
  target.Disk = source.Disk;
}

void ClearScrImage(TScrImage& image) {
  image = TScrImage{};
  // The default member values leave attributes at 0, which would be black on black.
  image.Attrs.fill(kBlankAttr);
}

void LoadScreenBytes(std::span<const uint8_t> bytes, TScrImage& image) {
  auto byteAt = [&](size_t i) -> uint8_t {
    if (i < bytes.size()) return bytes[i];
    return i < kBitmapBytes ? 0 : kBlankAttr;
  };
  for (size_t i = 0; i < kBitmapBytes; ++i) {
    const int y = PixelRows[i], x0 = static_cast<int>(i % 32) * 8;
    const uint8_t b = byteAt(i);
    // Bit 7 is the leftmost pixel: 0x81 sets x0 and x0 + 7.
    for (int k = 0; k < 8; ++k) image.Pixel(x0 + k, y) = (b >> (7 - k)) & 1;
  }
  // The file holds attributes row by row, the image column by column: byte 6144 + 33 is column 1,
  // row 1, stored at 1 * 24 + 1 = 25.
  for (size_t i = kBitmapBytes; i < kScreenBytes; ++i)
    image.Attrs[(i % 32) * kScrRows + (i - kBitmapBytes) / 32] = byteAt(i);
  image.Modified = 1;
}

ScreenBytes ScreenBytesOf(const TScrImage& image) {
  ScreenBytes out{};
  // Eight pixel columns at a time: the pixels are stored column by column,
  // so each of the eight is read straight down, all rows at once.
  for (int c = 0; c < kScrColumns; ++c) {
    const uint8_t* column = image.Pixels.data() + static_cast<size_t>(c) * 8 * kScrHeight;
    std::array<uint8_t, kScrHeight> bytes{};
    // Each pass adds one bit to every row's byte, so the bytes must start at zero; any non-zero
    // pixel counts as ink.
    for (int k = 0; k < 8; ++k)
      for (int y = 0; y < kScrHeight; ++y)
        bytes[static_cast<size_t>(y)] |= static_cast<uint8_t>((column[k * kScrHeight + y] != 0) << (7 - k));
    for (int y = 0; y < kScrHeight; ++y) out[LineOffsets[static_cast<size_t>(y)] + static_cast<size_t>(c)] = bytes[static_cast<size_t>(y)];
  }
  for (int r = 0; r < kScrRows; ++r)
    for (int c = 0; c < kScrColumns; ++c)
      out[kBitmapBytes + static_cast<size_t>(r * 32 + c)] = image.Attrs[static_cast<size_t>(c * kScrRows + r)];
  return out;
}

}  // namespace talvoc::graphics
