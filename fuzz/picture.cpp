// Picture files for the image importer: every decoder meets every input
// (each refuses what does not carry its signature), and what decodes stays
// within the size limits.
#include <cstdlib>

#include "fuzz_input.h"
#include "graphics/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc::graphics;
  const std::span<const uint8_t> bytes = talvoc::fuzz::Bytes(data, size);
  for (auto decode : {DecodeBmp, DecodeJpeg, DecodePng, DecodeGif}) {
    talvoc::platform::TFastDIB picture;
    std::string error;
    if (decode(bytes, picture, error, kMaxPicturePixels) &&
        !PictureSizeAllowed(static_cast<uint64_t>(picture.Width()), static_cast<uint64_t>(picture.Height())))
      std::abort();
  }
  return 0;
}
