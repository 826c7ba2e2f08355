/*
 * Fills temporary folders with files of chosen sizes and checks which of them GatherFonts takes
 * for fonts. The result is a flat list, whose entry 0 is the built-in font, and a tree of nodes
 * whose Index points into that list.
 */
#include "files/font_files.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "test_util.h"

using namespace talvoc;
using talvoc::test::TempDir;

namespace {
void WriteBytes(const std::filesystem::path& p, size_t n) {
  std::filesystem::create_directories(p.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomic(p, std::vector<uint8_t>(n, 0x3C)));
}
}  // namespace

TEST(FontFolder, FontsAreFoundByTheirSizeAndPathsKeepTheirCase) {
  TempDir dir;
  // The folder holds two fonts and three files to pass over: one a byte too long, one with the
  // size of a .tvc but another extension, and a hidden one of the right size.
  WriteBytes(dir / "Fonts" / "Bold.SpecChr", 768);
  WriteBytes(dir / "Fonts" / "Sub" / "Thin.TVC", 785);
  WriteBytes(dir / "Fonts" / "Sub" / "notafont.bin", 769);
  WriteBytes(dir / "Fonts" / "Sub" / "raw.bin", 785);  // 785 bytes only as .tvc
  WriteBytes(dir / "Fonts" / ".hidden", 768);
  FontTree tree = GatherFonts(dir / "Fonts");
  ASSERT_EQ(tree.FontFileList.size(), 3u);
  EXPECT_EQ(tree.FontFileList[0], "Default Sinclair");
  EXPECT_EQ(tree.FontFileList[1], (dir / "Fonts" / "Bold.SpecChr").string());
  EXPECT_EQ(tree.FontFileList[2], (dir / "Fonts" / "Sub" / "Thin.TVC").string());
  ASSERT_EQ(tree.Nodes.size(), 2u);
  EXPECT_EQ(tree.Nodes[0].Name, "Bold.SpecChr");
  EXPECT_EQ(tree.Nodes[0].Index, 1);
  EXPECT_TRUE(tree.Nodes[1].IsFolder);
  ASSERT_EQ(tree.Nodes[1].Children.size(), 1u);
  EXPECT_EQ(tree.Nodes[1].Children[0].Index, 2);
  EXPECT_EQ(GatherFonts(dir / "missing").FontFileList.size(), 1u);
}

TEST(FontFolder, SymlinkedFoldersAreNotFollowedAndDepthIsLimited) {
  TempDir dir;
  WriteBytes(dir / "f" / "a.specchr", 768);
  std::filesystem::create_directory_symlink(dir / "f", dir / "f" / "loop");
  std::filesystem::path deep = dir / "f";
  // Three levels past the limit, so the font at the bottom must stay unfound.
  for (int i = 0; i < kMaxFontFolderDepth + 3; ++i) deep /= "d";
  WriteBytes(deep / "deep.specchr", 768);
  FontTree tree = GatherFonts(dir / "f");
  EXPECT_EQ(tree.FontFileList.size(), 2u);  // a.specchr only: no loop, nothing too deep
}
