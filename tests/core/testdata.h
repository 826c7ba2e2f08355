// Where the tests find the public conformance data and the ROM images.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace talvoc::test {

inline std::filesystem::path TestDataDir() {
  if (const char* env = std::getenv("TALVOC_TESTDATA_DIR"); env && *env) return env;
  return TALVOC_TESTDATA_DIR;
}

// The file under the test data folder, or empty when it is absent.
inline std::filesystem::path TestDataFile(const std::string& relative) {
  std::filesystem::path p = TestDataDir() / relative;
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path{};
}

}  // namespace talvoc::test
