// Helpers of the debugger tests: Debian's tools looked up on PATH (a test
// that needs one fails when it is missing), and a 64 KB memory to decode.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace talvoc::test {

inline std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

using Memory64 = std::array<uint8_t, 0x10000>;

inline void Put(Memory64& mem, uint16_t at, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) mem[static_cast<uint16_t>(at + i)] = bytes[i];
}

}  // namespace talvoc::test
