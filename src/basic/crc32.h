// CRC-32 with the common reflected polynomial (EDB88320h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace talvoc::basic {

// Runs bytes through the CRC register as it stands (no initial value, no
// final inversion): the building block of both forms below.
uint32_t Crc32Update(uint32_t reg, std::span<const uint8_t> bytes);
uint32_t Crc32Update(uint32_t reg, std::string_view bytes);

// The usual CRC-32: register FFFFFFFFh at the start, inverted at the end.
inline uint32_t Crc32(std::span<const uint8_t> bytes) {
  return ~Crc32Update(0xFFFFFFFFu, bytes);
}

}  // namespace talvoc::basic
