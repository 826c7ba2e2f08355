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

// The test programs' own environment: the home, the temporary folder and
// the user folders (settings, data, the single-instance lock's runtime
// folder) of a test program are its own, in one fresh folder that only its
// owner may list or change, never the user's nor one that other test
// programs use.
TEST(Paths, TestsRunWithPrivateUserFolders) {
  const char* home = std::getenv("HOME");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(home && runtime);
  const fs::path root = fs::path(home).parent_path();
  EXPECT_EQ(root.filename().string().rfind("talvoc_test_home.", 0), 0u) << root;
  for (const fs::path& folder : {root, fs::temp_directory_path()})
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::all & ~fs::perms::group_exec & ~fs::perms::others_exec),
              fs::perms::owner_all)
        << folder;
  for (const fs::path& folder : {ConfigFolder(), DataFolder(), fs::temp_directory_path(), fs::path(runtime)})
    EXPECT_EQ(folder.string().rfind(root.string() + "/", 0), 0u) << folder;
}
