#include "platform/paths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace talvoc::platform;

TEST(Paths, FindsFirstNameInOverrideFolder) {
  fs::path dir = fs::temp_directory_path() / "talvoc_paths_test";
  fs::create_directories(dir);
  std::ofstream(dir / "b.rom") << "x";
  SetDataSearchOverride(dir);
  auto found = FindDataFile({"a.rom", "b.rom"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "b.rom");
  EXPECT_FALSE(FindDataFile({"missing.rom"}));
  SetDataSearchOverride({});
  fs::remove_all(dir);
}

TEST(Paths, UserFoldersFollowXdg) {
  fs::path dir = fs::temp_directory_path() / "talvoc_xdg_test";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(ConfigFolder(), dir / "talvoc");
  EXPECT_TRUE(fs::is_directory(dir / "talvoc"));
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}
