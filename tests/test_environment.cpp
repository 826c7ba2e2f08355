// Linked into every test program: the program's tests get private XDG
// folders (settings, data and the log, cache, state), so that no test reads
// or writes the user's own files. The folders are made before any test runs
// (and before test discovery) and removed when the program ends.
//
// Windows tested on Qt's offscreen platform get screens of their own: the
// first as the platform's default (800 x 800), then a desktop of
// 1600 x 1200 ("Desk", from x 800) and a wide one of 2560 x 1600 ("Wide",
// from x 2400). A window moved onto a screen is on that screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string_view(platform) == "offscreen") {
      const std::filesystem::path screens = root_ / "screens.json";
      std::ofstream(screens) << R"({"screens": [
  {"name": "", "x": 0, "y": 0, "width": 800, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Desk", "x": 800, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Wide", "x": 2400, "y": 0, "width": 2560, "height": 1600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";
      ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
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
