// Picture files as 32-bit bitmaps (blue, green, red, a fourth byte not
// read; top row first): BMP by our own reader, JPEG through libjpeg, PNG
// through libpng and the first frame of a GIF through giflib. Every decoder
// treats its input as hostile: a damaged, truncated or oversized file gives
// false with the reason, never a crash, and nothing is allocated for a
// picture beyond the limits below. The work stays proportional to what the
// file holds: a header claiming a large picture is refused when the file is
// too short to hold its data, the picture's memory is taken once its first
// row has decoded, a GIF frame is decoded only as far as the logical screen
// shows it, and a progressive JPEG's scans are counted before any is read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fast_dib.h"

namespace talvoc::graphics {

inline constexpr int kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{64} << 20;
// The largest picture file read: a picture at the pixel limit in the widest
// form a decoder takes (a 16-bit RGBA PNG stored uncompressed, 8 bytes a
// pixel), with room for its rows' filter bytes and chunks.
inline constexpr uint64_t kMaxPictureFileBytes = kMaxPicturePixels * 8 + (uint64_t{32} << 20);
// A progressive JPEG passes over the whole picture once per scan: at most
// this many scans, and at most this many pixels decoded over all scans.
inline constexpr int kMaxJpegScans = 500;
inline constexpr uint64_t kMaxJpegScanPixels = uint64_t{1} << 31;

// True when a picture of that size may be decoded (maxPixels: the pixel
// limit, lowered where small pictures are wanted).
bool PictureSizeAllowed(uint64_t width, uint64_t height, uint64_t maxPixels = kMaxPicturePixels);
// Why a picture of that size is refused: its size and the limits.
std::string PictureSizeRefusal(uint64_t width, uint64_t height, uint64_t maxPixels = kMaxPicturePixels);

// Each decodes bytes into picture (32 bits, top-down); on failure picture is
// left empty and error holds the reason.
bool DecodeBmp(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
               uint64_t maxPixels = kMaxPicturePixels);
bool DecodeJpeg(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
                uint64_t maxPixels = kMaxPicturePixels);
bool DecodePng(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
               uint64_t maxPixels = kMaxPicturePixels);
bool DecodeGif(std::span<const uint8_t> bytes, platform::TFastDIB& picture, std::string& error,
               uint64_t maxPixels = kMaxPicturePixels);

// The number of scans (SOS segments) of a JPEG file up to its end-of-image
// marker, found by walking its segments and entropy-coded data.
int CountJpegScans(std::span<const uint8_t> bytes);

// The decoder for a lower-case extension (".bmp", ".jpg", ".jpeg", ".png",
// ".gif"); another extension is refused.
bool IsPictureExtension(std::string_view lowerExt);
bool DecodePicture(std::span<const uint8_t> bytes, std::string_view lowerExt, platform::TFastDIB& picture,
                   std::string& error, uint64_t maxPixels = kMaxPicturePixels);

}  // namespace talvoc::graphics
