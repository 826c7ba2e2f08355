/*
 * Builds a complete bitmap file in memory: headers, then the colour table for 8 bits, then the
 * pixel rows. Both encoders pass PutHeaders the stride * h that their row loops append afterwards,
 * so the two must stay in step. Numbers go out low byte first through Put16 and Put32, whatever
 * the machine's byte order.
 */
#include "platform/bmp_file.h"

namespace talvoc::platform {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The two headers of an uncompressed bitmap file.
void PutHeaders(std::vector<uint8_t>& out, uint32_t w, uint32_t h, uint16_t bpp, uint32_t tableBytes,
                uint32_t imageBytes, uint32_t colours) {
  // Pixels start after both headers and the table: 54 for 24 bits, 54 + 1024 = 1078 for 8 bits.
  const uint32_t offset = 14 + 40 + tableBytes;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + imageBytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, w);
  // A positive height tells readers that the bottom row comes first.
  Put32(out, h);
  Put16(out, 1);
  Put16(out, bpp);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(const TFastDIB& dib) {
  const uint32_t w = static_cast<uint32_t>(dib.Width()), h = static_cast<uint32_t>(dib.Height());
  // Rounds up to a multiple of 4: w = 5 gives 8, so three padding bytes.
  const uint32_t stride = (w + 3) & ~3u;
  std::vector<uint8_t> out;
  out.reserve(14 + 40 + 1024 + stride * h);
  PutHeaders(out, w, h, 8, 1024, stride * h, 256);
  for (uint32_t c : dib.Colors()) {
    out.push_back(BlueOf(c));
    out.push_back(GreenOf(c));
    out.push_back(RedOf(c));
    out.push_back(0);
  }
  for (uint32_t row = h; row-- > 0;) {
    const uint32_t y = dib.BottomUp() ? h - 1 - row : row;
    for (uint32_t x = 0; x < w; ++x)
      out.push_back(static_cast<uint8_t>(dib.Bpp() == 8 ? dib.Pixel(static_cast<int>(x), static_cast<int>(y)) : 0));
    for (uint32_t pad = w; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeBmp24(const TFastDIB& dib) {
  const uint32_t w = static_cast<uint32_t>(dib.Width()), h = static_cast<uint32_t>(dib.Height());
  const uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> out;
  out.reserve(14 + 40 + stride * h);
  PutHeaders(out, w, h, 24, 0, stride * h, 0);
  for (uint32_t row = h; row-- > 0;) {
    const uint32_t y = dib.BottomUp() ? h - 1 - row : row;
    for (uint32_t x = 0; x < w; ++x) {
      // ColorAt resolves table indices, so a bitmap of any depth can be encoded.
      const uint32_t c = dib.ColorAt(static_cast<int>(x), static_cast<int>(y));
      out.push_back(BlueOf(c));
      out.push_back(GreenOf(c));
      out.push_back(RedOf(c));
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace talvoc::platform
