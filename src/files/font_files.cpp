/*
 * Gathers the files under a folder whose size marks them as fonts, both as nested nodes and as a
 * flat list of paths. GatherFonts starts one Walker, and its Scan calls itself for sub-folders,
 * sharing the FontTree and the entry count over the whole walk.
 */
#include "files/font_files.h"

#include <algorithm>
#include <system_error>

#include "files/ascii.h"
#include "files/transfer.h"

namespace talvoc {
namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kFontBytes = 768, kFontCodeFileBytes = 785;

struct Walker {
  FontTree& tree;
  size_t entries = 0;

  void Scan(const fs::path& folder, int depthLeft, std::vector<FontTreeNode>& into) {
    std::error_code ec;
    std::vector<fs::directory_entry> items;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      // Skipped names count too. Once the limit is passed the count stays above it, so folders
      // scanned later stop at their first entry, while items already collected are still handled.
      if (++entries > kMaxFontTreeEntries) break;
      std::string name = it->path().filename().string();
      if (!name.empty() && name[0] != '.') items.push_back(*it);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return ToLowerAscii(a.path().filename().string()) < ToLowerAscii(b.path().filename().string());
    });
    for (const fs::directory_entry& item : items) {
      std::string name = item.path().filename().string();
      // A link to a folder fails both tests and is dropped; a link to a regular file passes the
      // second one.
      if (item.is_symlink(ec) ? false : item.is_directory(ec)) {
        if (depthLeft <= 0) continue;
        FontTreeNode node{name, true, 0, {}};
        Scan(item.path(), depthLeft - 1, node.Children);
        into.push_back(std::move(node));
      } else if (item.is_regular_file(ec)) {
        std::uintmax_t size = item.file_size(ec);
        if (ec) continue;
        if (size == kFontBytes || (size == kFontCodeFileBytes && LowerExtension(name) == ".tvc")) {
          tree.FontFileList.push_back(item.path().string());
          // The path was just appended, so its index is the size less one; the first font found
          // gets 1, after the built-in entry.
          into.push_back({name, false, static_cast<int>(tree.FontFileList.size() - 1), {}});
        }
      }
    }
  }
};

}  // namespace

FontTree GatherFonts(const fs::path& folder, int maxDepth) {
  FontTree tree;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return tree;
  Walker walker{tree};
  walker.Scan(folder, maxDepth, tree.Nodes);
  return tree;
}

}  // namespace talvoc
