// CRC-32 with the common reflected polynomial (EDB88320h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace talvoc::basic {

// Runs bytes through the CRC register as it stands (no initial value, no
// final inversion): the callers choose the start value and the inversion.
uint32_t Crc32Update(uint32_t reg, std::span<const uint8_t> bytes);
uint32_t Crc32Update(uint32_t reg, std::string_view bytes);

}  // namespace talvoc::basic
