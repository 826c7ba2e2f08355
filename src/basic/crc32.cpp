/*
 * Computes CRC-32 one byte at a time: a table built at compile time holds the effect of eight bit
 * steps for each byte value, so an update needs one lookup and one shift per byte.
 */
#include "basic/crc32.h"

#include <array>

namespace talvoc::basic {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Update(uint32_t reg, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) reg = kTable[(reg ^ b) & 0xFF] ^ (reg >> 8);
  return reg;
}

uint32_t Crc32Update(uint32_t reg, std::string_view bytes) {
  return Crc32Update(reg, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace talvoc::basic
