// Picture files as 32-bit bitmaps (blue, green, red, a fourth byte not
// read; top row first): BMP by our own reader, JPEG through libjpeg, PNG
// through libpng and the first frame of a GIF through giflib. Every decoder
// treats its input as hostile: a damaged, truncated or oversized file gives
// false with the reason, never a crash, and nothing is allocated for a
// picture beyond the limits below.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fast_dib.h"

namespace talvoc::graphics {

inline constexpr int kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{64} << 20;

// True when a picture of that size may be decoded.
bool PictureSizeAllowed(uint64_t width, uint64_t height);

// Each decodes bytes into picture (32 bits, top-down); on failure picture is
// left empty and error holds the reason.
bool DecodeBmp(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error);
bool DecodeJpeg(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error);
bool DecodePng(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error);
bool DecodeGif(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error);

// The decoder for a lower-case extension (".bmp", ".jpg", ".jpeg", ".png",
// ".gif"); another extension is refused.
bool IsPictureExtension(std::string_view lowerExt);
bool DecodePicture(std::span<const uint8_t> bytes, std::string_view lowerExt, platform::TFastDIB& picture,
                   std::string& error);

}  // namespace talvoc::graphics
