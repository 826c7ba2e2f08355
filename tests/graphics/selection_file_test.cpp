// Selection files: the byte layout, the round trip through Selection > Save
// as... and Load..., and the files that are refused with a "File Error" box.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/selection_file.h"
#include "paint_fixture.h"
#include "platform/file_io.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;
using Bytes = std::vector<uint8_t>;

// A floating selection of w x h cells at (x, y) whose cells differ from each other.
void Float(TScrImage& im, int x, int y, int w, int h) {
  im.HasSelection = 1;
  im.SelX = x;
  im.SelY = y;
  im.SelWidth = w;
  im.SelHeight = h;
  const size_t n = static_cast<size_t>(w * h);
  im.SelMask.assign(n, 1);
  im.SelPixels.assign(n, 0);
  im.SelAttrs.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    im.SelMask[i] = i % 7 == 3 ? 0 : 1;
    im.SelPixels[i] = static_cast<uint8_t>(i % 3 == 0);
    im.SelAttrs[i] = static_cast<uint8_t>(i * 11);
  }
}

// The user picks path in the next file dialog.
void Choose(PaintBench& b, const std::string& path) {
  b.ui.dialogAnswer.Accepted = true;
  b.ui.dialogAnswer.Files = {path};
}

Bytes Header(int x, int y, int w, int h) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8),
          static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)};
}

TEST(SelectionFile, TenByFiveAtThreeFourIs158BytesRunningDownTheColumns) {
  PaintBench b;
  Float(b.image(), 3, 4, 10, 5);
  const Bytes file = EncodeSelectionFile(b.image());
  ASSERT_EQ(file.size(), 158u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Header(3, 4, 10, 5));
  // File cell k is (k / 5, k % 5): array element x + y * 10.
  for (int k = 0; k < 50; ++k) {
    const size_t i = static_cast<size_t>(k / 5 + (k % 5) * 10);
    EXPECT_EQ(file[8 + 3 * k], b.image().SelMask[i]) << k;
    EXPECT_EQ(file[9 + 3 * k], b.image().SelPixels[i]) << k;
    EXPECT_EQ(file[10 + 3 * k], b.image().SelAttrs[i]) << k;
  }
}

TEST(SelectionFile, SavedAndLoadedBackExactlyWithANegativeCorner) {
  test::TempDir dir;
  const std::string path = (dir / "part.tvl").string();
  PaintBench from;
  Float(from.image(), -5, 2, 9, 13);
  const TScrImage saved = from.image();
  Choose(from, path);
  ASSERT_TRUE(from.paint.SaveSelectionFile());
  ASSERT_EQ(from.ui.dialogs.size(), 1u);
  EXPECT_EQ(from.ui.dialogs[0].Title, "Save Selection as...");
  EXPECT_TRUE(from.ui.dialogs[0].Save);
  const auto file = platform::ReadWholeFile(path, 1 << 20);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)[0], 0xFB);
  EXPECT_EQ((*file)[1], 0xFF);
  // Saving neither records an undo step nor marks the image.
  EXPECT_TRUE(from.services.undoNames.empty());
  EXPECT_EQ(from.image().Modified, 0);

  PaintBench to;
  to.image().Pixel(0, 2) = 1;
  Choose(to, (dir / "part").string());  // the extension is found
  ASSERT_TRUE(to.paint.LoadSelectionFile());
  EXPECT_EQ(to.ui.dialogs[0].Title, "Load Selection");
  const TScrImage& im = to.image();
  EXPECT_TRUE(im.HasSelection);
  EXPECT_EQ(im.SelX, -5);
  EXPECT_EQ(im.SelY, 2);
  EXPECT_EQ(im.SelWidth, 9);
  EXPECT_EQ(im.SelHeight, 13);
  EXPECT_EQ(im.SelMask, saved.SelMask);
  EXPECT_EQ(im.SelPixels, saved.SelPixels);
  EXPECT_EQ(im.SelAttrs, saved.SelAttrs);
  EXPECT_EQ(im.Pixel(0, 2), 1);  // the loaded selection floats above the image
  EXPECT_EQ(to.services.undoNames, (std::vector<std::string>{"Load Selection"}));
  EXPECT_TRUE(to.ui.messages.empty());
}

TEST(SelectionFile, LoadingOverAFloatingSelectionDropsItFirst) {
  test::TempDir dir;
  const std::string path = (dir / "one.tvl").string();
  Bytes file = Header(100, 100, 1, 1);
  file.insert(file.end(), {1, 1, 0x38});
  ASSERT_TRUE(platform::WriteFileAtomic(path, file));
  PaintBench b;
  b.paint.AttrMask = 0;  // the pixels go into the image, its attributes stay
  Float(b.image(), 0, 0, 2, 1);
  b.image().SelPixels = {1, 1};
  b.image().SelMask = {1, 0};
  Choose(b, path);
  ASSERT_TRUE(b.paint.LoadSelectionFile());
  EXPECT_EQ(b.image().Pixel(0, 0), 1);
  EXPECT_EQ(b.image().Pixel(1, 0), 0);  // unmasked: not dropped
  EXPECT_EQ(b.image().SelX, 100);
  EXPECT_EQ(b.image().SelMask, Bytes{1});
}

// Damaged and oversized files: a "File Error" box, and the image and its
// selection as they were. No Spectrum report is involved.
TEST(SelectionFile, RefusedFilesChangeNothing) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"shorter than the header", {1, 0, 2, 0, 3}},
      {"shorter than its cells", [] { Bytes f = Header(0, 0, 2, 2); f.resize(f.size() + 11); return f; }()},
      {"width above 32767", Header(0, 0, 32768, 1)},
      {"height above 32767", Header(0, 0, 1, 65535)},
      {"more than 16 M cells", Header(0, 0, 32767, 600)},
      {"65535 x 65535", Header(0, 0, 65535, 65535)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = (dir / "bad.tvl").string();
    ASSERT_TRUE(platform::WriteFileAtomic(path, c.file));
    PaintBench b;
    Float(b.image(), 7, 8, 3, 2);
    const TScrImage before = b.image();
    Choose(b, path);
    EXPECT_FALSE(b.paint.LoadSelectionFile());
    ASSERT_EQ(b.ui.messages.size(), 1u);
    EXPECT_EQ(b.ui.messages[0].caption, "File Error");
    EXPECT_EQ(b.image().SelX, before.SelX);
    EXPECT_EQ(b.image().SelWidth, before.SelWidth);
    EXPECT_EQ(b.image().SelMask, before.SelMask);
    EXPECT_EQ(b.image().Pixels, before.Pixels);
    EXPECT_TRUE(b.services.undoNames.empty());
  }
  // A missing file and a folder that cannot be written: the same box.
  test::TempDir dir;
  PaintBench b;
  Float(b.image(), 7, 8, 3, 2);
  Choose(b, (dir / "missing.tvl").string());
  EXPECT_FALSE(b.paint.LoadSelectionFile());
  Choose(b, (dir / "no" / "such" / "folder.tvl").string());
  EXPECT_FALSE(b.paint.SaveSelectionFile());
  ASSERT_EQ(b.ui.messages.size(), 2u);
  for (const auto& m : b.ui.messages) EXPECT_EQ(m.caption, "File Error");
  EXPECT_TRUE(b.image().HasSelection);
}

TEST(SelectionFile, SizesAtTheLimitsAndWithoutCellsLoad) {
  struct Case {
    int w, h;
    size_t extra;  // bytes after the cells, ignored
  } cases[] = {{0, 5, 0}, {7, 0, 4}, {32767, 1, 0}, {4096, 4096, 0}, {3, 2, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Bytes file = Header(-1, -2, c.w, c.h);
    file.resize(file.size() + 3 * static_cast<size_t>(c.w) * static_cast<size_t>(c.h) + c.extra, 1);
    SelectionFileData data;
    std::string why;
    ASSERT_TRUE(DecodeSelectionFile(file, data, why)) << why;
    EXPECT_EQ(data.X, -1);
    EXPECT_EQ(data.Y, -2);
    EXPECT_EQ(data.Width, c.w);
    EXPECT_EQ(data.Height, c.h);
    EXPECT_EQ(data.Mask.size(), static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
  }
  // Through the menu command, a selection without cells floats.
  test::TempDir dir;
  const std::string path = (dir / "empty.tvl").string();
  ASSERT_TRUE(platform::WriteFileAtomic(path, Header(4, 4, 0, 3)));
  PaintBench b;
  Choose(b, path);
  ASSERT_TRUE(b.paint.LoadSelectionFile());
  EXPECT_TRUE(b.image().HasSelection);
  EXPECT_EQ(b.image().SelWidth, 0);
  EXPECT_TRUE(b.image().SelMask.empty());
}

TEST(SelectionFile, ACancelledDialogDoesNothing) {
  PaintBench b;
  Float(b.image(), 1, 1, 2, 2);
  EXPECT_FALSE(b.paint.LoadSelectionFile());
  EXPECT_FALSE(b.paint.SaveSelectionFile());
  EXPECT_EQ(b.ui.dialogs.size(), 2u);
  EXPECT_TRUE(b.ui.messages.empty());
  EXPECT_EQ(b.image().SelX, 1);
}

}  // namespace
}  // namespace talvoc::graphics
