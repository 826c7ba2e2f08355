#include "magnify/magnify.h"

namespace talvoc {

namespace {

void Convert(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette, bool rgb565,
             TSurface16& work) {
  if (work.Width != picture.Width() || work.Height != picture.Height() || work.Rgb565 != rgb565)
    work.SetSize(picture.Width(), picture.Height(), rgb565);
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* in = picture.ScanLine(y);
    uint16_t* out = work.Row(y);
    for (int x = 0; x < picture.Width(); ++x) out[x] = palette[in[x]];
  }
}

void Enlarge(const TSurface16& in, int factor, TSurface16& out) {
  if (out.Width != in.Width * factor || out.Height != in.Height * factor || out.Rgb565 != in.Rgb565)
    out.SetSize(in.Width * factor, in.Height * factor, in.Rgb565);
  for (int y = 0; y < out.Height; ++y) {
    const uint16_t* src = in.Row(y / factor);
    uint16_t* dst = out.Row(y);
    for (int x = 0; x < out.Width; ++x) dst[x] = src[x / factor];
  }
}

void RenderHq(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16, int factor,
              MagnifyBuffers& b) {
  Convert(picture, palette16, true, b.Work16);
  if (b.SaIPrevFrame.Width != 1) b.SaIPrevFrame.SetSize(1, 1, true);
  Enlarge(b.Work16, factor, b.Output16);
}

void RenderSaI(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette15,
               MagnifyBuffers& b) {
  Convert(picture, palette15, false, b.Work16);
  if (b.SaIPrevFrame.Width != 640 || b.SaIPrevFrame.Height != 480) b.SaIPrevFrame.SetSize(640, 480, false);
  Enlarge(b.Work16, 2, b.Output16);
}

}  // namespace

void Init2xSaI(int) {}
void InitHqLUTs() {}

void RenderHq2x(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, MagnifyBuffers& b) {
  RenderHq(p, pal, 2, b);
}
void RenderHq3x(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, MagnifyBuffers& b) {
  RenderHq(p, pal, 3, b);
}
void RenderHq4x(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, MagnifyBuffers& b) {
  RenderHq(p, pal, 4, b);
}
void RenderSuper2xSaI(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal,
                      MagnifyBuffers& b) {
  RenderSaI(p, pal, b);
}
void RenderSuperEagle(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal,
                      MagnifyBuffers& b) {
  RenderSaI(p, pal, b);
}

}  // namespace talvoc
