// Linked into every test program: the program gets a home, a temporary
// folder (TMPDIR) and XDG folders (settings, data and the log, cache, state,
// the runtime folder of the single-instance lock) of its own, so that no
// test reads or writes the user's own files, and no test depends on what
// other test programs run beside it (each test runs in a process of its
// own, so a fixed name under the temporary folder is that test's alone).
// The folders are made before any test runs (and before test discovery)
// and removed when the program ends.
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

class PrivateFolders : public ::testing::Environment {
 public:
  PrivateFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvoc_test_home.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    // Only the owner may list or change them; the temporary folder (and so
    // the root) may be passed through, as the system's may, so that a test
    // can let another user reach a file of its own there.
    namespace fs = std::filesystem;
    const fs::perms passable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(root_, passable, fs::perm_options::replace);
    for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
      const fs::path folder = root_ / name;
      fs::create_directories(folder);
      fs::permissions(folder, std::string_view(name) == "TMPDIR" ? passable : fs::perms::owner_all,
                      fs::perm_options::replace);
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
  ~PrivateFolders() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::filesystem::path root_;
};

// gtest owns and deletes the environment after the last test.
[[maybe_unused]] ::testing::Environment* const kPrivateFolders =
    ::testing::AddGlobalTestEnvironment(new PrivateFolders);

}  // namespace
