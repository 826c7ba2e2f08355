// Windows bitmap files: a bitmap as the bytes of an uncompressed 24-bit
// ".bmp" file (bottom row first, rows padded to 4 bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc::platform {

std::vector<uint8_t> EncodeBmp24(const TFastDIB& dib);

}  // namespace talvoc::platform
