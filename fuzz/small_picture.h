// What the importer's fuzz targets share: the input after its four option
// bytes decoded as a picture of at most 64 x 64 pixels (a larger one is
// refused from its header, so every run is short), by the decoder the low
// bits of the first byte pick.
#pragma once

#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "graphics/picture_decode.h"

namespace talvoc::fuzz {

inline constexpr uint64_t kSmallPicture = 64 * 64;

// False when the bytes do not decode; a refusal always has its reason, and
// a picture that decodes keeps to the limit.
inline bool DecodeSmallPicture(const uint8_t* data, size_t size, platform::TFastDIB& picture) {
  static const char* const kExtensions[] = {".bmp", ".jpg", ".png", ".gif"};
  std::string error;
  if (!graphics::DecodePicture(Bytes(data + 4, size - 4), kExtensions[data[0] & 3], picture, error, kSmallPicture)) {
    if (error.empty() || !picture.Empty()) std::abort();
    return false;
  }
  if (!graphics::PictureSizeAllowed(static_cast<uint64_t>(picture.Width()), static_cast<uint64_t>(picture.Height()),
                                    kSmallPicture))
    std::abort();
  return true;
}

}  // namespace talvoc::fuzz
