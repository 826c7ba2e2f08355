// Windows bitmap files: a bitmap as the bytes of an uncompressed 24-bit
// ".bmp" file (bottom row first, rows padded to 4 bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc::platform {

std::vector<uint8_t> EncodeBmp24(const TFastDIB& dib);

// An 8-bit bitmap as an uncompressed 8-bit ".bmp" file with its 256-entry
// colour table (bottom row first).
std::vector<uint8_t> EncodeBmp8(const TFastDIB& dib);

}  // namespace talvoc::platform
