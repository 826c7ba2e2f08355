// What every fuzz target shares: the input as bytes, text or a machine whose
// memory holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace talvoc::fuzz {

inline std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, size}; }
inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace talvoc::fuzz
