// The font folder walk behind the options' font tree: every font file under
// a folder (768 bytes, or 785 bytes for a ".tvc" CODE file with its header),
// in a tree of sub-folders. Paths keep their letter case; symlinked folders
// are not followed and the walk goes at most a few levels deep, so a looping
// or huge folder cannot hang the program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvoc {

struct FontTreeNode {
  std::string Name;     // file or folder name as it stands
  bool IsFolder = false;
  int Index = 0;        // a font's entry in FontFileList (folders: 0)
  std::vector<FontTreeNode> Children;
};

struct FontTree {
  // Entry 0 is "Default Sinclair"; the others are the font files' paths.
  std::vector<std::string> FontFileList{"Default Sinclair"};
  std::vector<FontTreeNode> Nodes;  // the folder's contents
};

inline constexpr int kMaxFontFolderDepth = 16;
inline constexpr size_t kMaxFontTreeEntries = 10000;

// Folders and files are listed by name (letter case ignored); names beginning
// with "." are skipped. A missing folder gives an empty tree.
FontTree GatherFonts(const std::filesystem::path& folder, int maxDepth = kMaxFontFolderDepth);

}  // namespace talvoc
