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

}  // namespace

std::vector<uint8_t> EncodeBmp24(const TFastDIB& dib) {
  const uint32_t w = static_cast<uint32_t>(dib.Width()), h = static_cast<uint32_t>(dib.Height());
  const uint32_t stride = (w * 3 + 3) & ~3u;
  constexpr uint32_t kHeaders = 14 + 40;
  std::vector<uint8_t> out;
  out.reserve(kHeaders + stride * h);
  // File header.
  out.push_back('B');
  out.push_back('M');
  Put32(out, kHeaders + stride * h);
  Put32(out, 0);
  Put32(out, kHeaders);
  // Information header: 24 bits, no compression, 72 dpi.
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, stride * h);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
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
