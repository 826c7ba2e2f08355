// Where the tests find the public conformance data and the ROM images, and
// what a test does when they are missing.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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

// A CI run (CI set to anything but empty, "0" or "false").
inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

// A missing input skips the test on a developer's own clone and fails it in
// CI, whose set-up provides every input.
inline ::testing::TestPartResult::Type MissingInputResult() {
  return InCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

}  // namespace talvoc::test

// Ends the test (or fixture set-up) because an outside input (the ROM
// images, the conformance data, a tool of the set-up) is missing:
//   if (path.empty()) MISSING_TEST_INPUT() << "zexdoc not found";
#define MISSING_TEST_INPUT() \
  return GTEST_MESSAGE_("Missing test input", ::talvoc::test::MissingInputResult())
