// The image importer on small pictures, fast: the first four bytes pick the
// decoder (BMP, JPEG, PNG, GIF), a crop, the size of a small bitmap, the
// resampler and the colour effects; the rest is the file. A picture over
// 64 x 64 pixels is refused before it is decoded. What decodes is cropped
// and resampled into a bitmap of at most 32 x 24 pixels as the importer fits
// a picture, the colour effects are applied to it, and each of its pixels
// goes through the arithmetic the conversion reads colours with (luma, hue,
// saturation and value, the ink and attribute of a cell's pair). The whole
// conversion of a screen is import_screen.
#include <cstdlib>

#include "graphics/image_import.h"
#include "small_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  using namespace talvoc::graphics;
  if (size < 4) return 0;
  const uint8_t pick = data[0], crop = data[1], effects = data[2], shape = data[3];
  platform::TFastDIB picture;
  if (!fuzz::DecodeSmallPicture(data, size, picture)) return 0;
  const int w = picture.Width(), h = picture.Height();
  // A crop that may reach past the picture (its pixels there read as 0).
  const IntRect region{(crop & 0x0F) * w / 16 - 2, (crop >> 4) * h / 16 - 2, 1 + (pick >> 3) * w / 16,
                       1 + (shape >> 4) * h / 16};
  platform::TFastDIB small;
  const int tw = 1 + (shape & 0x0F) * 2, th = 1 + (effects & 0x0F) + (effects >> 6);
  if (pick & 4) {
    ResampleBilinear(picture, region, small, tw, th);
  } else {
    ResampleNearest(picture, region, small, tw, th);
  }
  if (small.Width() != tw || small.Height() != th) std::abort();
  ApplyEffects(small, {effects * 2, (effects & 0x1F) * 12 - 128, (effects >> 5) * 64 - 255, crop + shape});
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const uint32_t c = small.Pixel(x, y);
      const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
      const Hsv hsv = RGBToHSV(r, g, b);
      if (!(hsv.Hue >= 0 && hsv.Hue <= 360 && hsv.Saturation >= 0 && hsv.Saturation <= 1)) std::abort();
      if (Luma(r, g, b) > 255) std::abort();
      const CellPair pair{static_cast<uint8_t>(r & 15), static_cast<uint8_t>(g & 15), static_cast<uint8_t>(b & 1)};
      CellAttribute(pair, pick & 0x80);
      PixelIsInk(pair, static_cast<uint8_t>(x & 15), pick & 0x80);
    }
  return 0;
}
