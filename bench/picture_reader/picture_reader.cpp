// The process that bench_image_import times against ImageMagick's convert:
// a picture file opened by the importer as the window opens it (decoded,
// fitted to the screen with bilinear filtering and converted with
// Floyd-Steinberg dithering, BRIGHT allowed), and nothing else. Exits 0 when
// the conversion gave a picture.
#include <algorithm>
#include <string>

#include "files/file_ui.h"
#include "graphics/image_import.h"

using namespace talvoc;

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  FileUi ui;
  graphics::ImageImporter importer;
  importer.Dither = 9;  // Floyd-Steinberg
  importer.Bilinear = true;
  importer.AllowBright = true;
  if (!importer.OpenPicture(ui, argv[1])) return 2;
  const auto& pixels = importer.Result.PixelIndex;
  return std::count(pixels.begin(), pixels.end(), 0) == static_cast<long>(pixels.size()) ? 2 : 0;
}
