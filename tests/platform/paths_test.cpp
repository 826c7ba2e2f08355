#include "platform/paths.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace talvoc::platform;

TEST(Paths, FindsFirstNameInTheFoldersGiven) {
  fs::path dir = fs::temp_directory_path() / "talvoc_paths_test";
  fs::create_directories(dir);
  std::ofstream(dir / "b.rom") << "x";
  auto found = FindDataFile({"a.rom", "b.rom"}, {dir / "none", dir});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "b.rom");
  EXPECT_FALSE(FindDataFile({"missing.rom"}, {dir}));
  fs::remove_all(dir);
}

TEST(Paths, UserFoldersFollowXdg) {
  fs::path dir = fs::temp_directory_path() / "talvoc_xdg_test";
  const std::string kept = std::getenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(ConfigFolder(), dir / "talvoc");
  EXPECT_TRUE(fs::is_directory(dir / "talvoc"));
  setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  fs::remove_all(dir);
}

// The test programs' own environment: the settings, the log and the data
// files of every test go to private folders, never to the user's.
TEST(Paths, TestsRunWithPrivateUserFolders) {
  const char* home = std::getenv("HOME");
  const fs::path temp = fs::temp_directory_path();
  for (const fs::path& folder : {ConfigFolder(), DataFolder()}) {
    EXPECT_EQ(folder.string().rfind(temp.string(), 0), 0u) << folder;
    if (home && *home && fs::path(home) != temp) {
      EXPECT_NE(folder.string().rfind(home, 0), 0u) << folder;
    }
  }
}
