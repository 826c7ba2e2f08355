// The display magnifiers (hq2x/3x/4x, Super 2xSaI, Super Eagle) as the
// display window calls them. For now each one enlarges the picture pixel by
// pixel to the size the real filter gives, so that the display window's
// methods 3 to 5 show a correct, if plain, picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc {

// A 16-bit picture, top row first: 5-6-5 or 5-5-5 pixels.
struct TSurface16 {
  int Width = 0, Height = 0;
  bool Rgb565 = true;
  std::vector<uint16_t> Pixels;
  void SetSize(int width, int height, bool rgb565) {
    Width = width;
    Height = height;
    Rgb565 = rgb565;
    Pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  uint16_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * Width; }
  const uint16_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * Width; }
};

// The work surfaces of the filters (the display window's).
struct MagnifyBuffers {
  TSurface16 Work16;        // 320 x 240
  TSurface16 SaIPrevFrame;  // 640 x 480
  TSurface16 Output16;      // the filters' output
};

void Init2xSaI(int depth);
void InitHqLUTs();

// Each fills Output16 from the 8-bit 320 x 240 picture, looking its pixels
// up in the 5-6-5 (hq) or 5-5-5 (2xSaI family) colour table.
void RenderHq2x(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16,
                MagnifyBuffers& b);
void RenderHq3x(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16,
                MagnifyBuffers& b);
void RenderHq4x(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16,
                MagnifyBuffers& b);
void RenderSuper2xSaI(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette15,
                      MagnifyBuffers& b);
void RenderSuperEagle(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette15,
                      MagnifyBuffers& b);

}  // namespace talvoc
