// Helpers of the debugger tests: Debian's tools (files/test_util.h; a test
// that needs one fails when it is missing), and a 64 KB memory to decode.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "files/test_util.h"

namespace talvoc::test {

using Memory64 = std::array<uint8_t, 0x10000>;

inline void Put(Memory64& mem, uint16_t at, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) mem[static_cast<uint16_t>(at + i)] = bytes[i];
}

}  // namespace talvoc::test
