// The image importer's whole way from a small picture to a screen: the first
// four bytes pick the decoder (BMP, JPEG, PNG, GIF) and the options
// (scaling, scale up, super-saturation, colour matching, dithering, BRIGHT,
// greyscale, background, the colour effects), the rest is the file. What
// decodes (64 x 64 pixels at most, any shape) goes through the importer as a
// pasted picture does: crop, fit, effects and the conversion of the 256 x
// 192 screen to Spectrum cells, then a crop drag with the effects set and
// Okay's screen bytes. Each conversion takes milliseconds: the fast target
// over the same inputs is importer.
#include "files/file_ui.h"
#include "graphics/image_import.h"
#include "small_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  using namespace talvoc::graphics;
  if (size < 4) return 0;
  const uint8_t pick = data[0], options = data[1], effects = data[2], dither = data[3];
  platform::TFastDIB picture;
  if (!fuzz::DecodeSmallPicture(data, size, picture)) return 0;
  static ImageImporter importer;
  FileUi ui;
  importer.Bilinear = pick & 4;
  importer.ScaleUp = pick & 8;
  importer.SuperSaturate = pick & 16;
  importer.AllowBright = options & 1;
  importer.Greyscale = options & 2;
  importer.Matching = static_cast<ColourMatching>((options >> 2) & 3);
  importer.BackgroundColour = options >> 4;
  importer.Dither = dither % kDitherMethods;
  importer.SourceImage = std::move(picture);
  importer.OpenPicture(ui, kPastedPictureName);
  // The effects take part from the drag on (a change of them alone would
  // only convert the screen once more).
  importer.Effects = {effects * 2, (effects & 0x0F) * 16 - 128, (effects >> 4) * 32 - 255, dither};
  importer.CropMouseDown(10 + (effects & 0x3F), 10 + (dither & 0x3F));
  importer.CropMouseMove(200 - (options & 0x3F), 150 - (pick & 0x3F));
  importer.CropMouseUp();
  ConversionScreenBytes(importer.Result, importer.AllowBright);
  return 0;
}
