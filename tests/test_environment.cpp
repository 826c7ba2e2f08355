// Linked into every test program: the program's tests get private XDG
// folders (settings, data and the log, cache, state), so that no test reads
// or writes the user's own files. The folders are made before any test runs
// (and before test discovery) and removed when the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateXdgFolders : public ::testing::Environment {
 public:
  PrivateXdgFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvoc_test_home.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const std::filesystem::path folder = root_ / name;
      std::filesystem::create_directories(folder);
      ::setenv(name, folder.c_str(), 1);
    }
  }
  ~PrivateXdgFolders() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
};

// gtest owns and deletes the environment after the last test.
[[maybe_unused]] ::testing::Environment* const kPrivateXdg =
    ::testing::AddGlobalTestEnvironment(new PrivateXdgFolders);

}  // namespace
