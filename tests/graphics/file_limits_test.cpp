// Files too large for the graphics editors' readers: each says so with the
// file's size and its limit (paint File > Open, Selection > Load..., the
// UDG editor's File > Open, the importer's Open...). The importer reads
// any picture its decoders take, far over the others' 16 MiB.
#include <gtest/gtest.h>

#include <unistd.h>

#include "graphics/image_import.h"
#include "graphics/paint_fixture.h"
#include "graphics/picture_decode.h"
#include "graphics/picture_files.h"
#include "graphics/udg_set.h"
#include "platform/file_io.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;
using test::RecordingUi;
using test::TempDir;

// An empty file of the given size (sparse: it takes no room on disk).
std::string SizedFile(const TempDir& dir, const std::string& name, uint64_t size) {
  const std::string path = (dir / name).string();
  EXPECT_TRUE(platform::WriteFileAtomic(path, std::string_view("")));
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
  return path;
}

TEST(FileLimits, EveryReaderGivesTheSizeAndTheLimit) {
  TempDir dir;
  const uint64_t over = (uint64_t{16} << 20) + 1;
  const std::string reason = "\rFile too large: 16777217 bytes; the limit is 16777216 bytes (16 MiB).";
  {
    SCOPED_TRACE("paint File > Open");
    PaintBench b;
    b.ui.dialogAnswer = {true, {SizedFile(dir, "big.scr", over)}, 0};
    b.paint.Open1Click(true);
    ASSERT_EQ(b.ui.messages.size(), 1u);
    EXPECT_EQ(b.ui.messages[0].text, "Could not open the file:\rbig.scr" + reason);
    EXPECT_EQ(b.ui.messages[0].caption, "File Error");
  }
  {
    SCOPED_TRACE("Selection > Load...");
    PaintBench b;
    b.ui.dialogAnswer = {true, {SizedFile(dir, "big.tvl", over)}, 0};
    EXPECT_FALSE(b.paint.LoadSelectionFile());
    ASSERT_EQ(b.ui.messages.size(), 1u);
    EXPECT_EQ(b.ui.messages[0].text, "Could not open the file:\rbig.tvl" + reason);
  }
  {
    SCOPED_TRACE("UDG editor File > Open");
    RecordingUi ui;
    UdgSet set;
    EXPECT_FALSE(set.OpenFile(ui, SizedFile(dir, "big.bin", over), 1, 8));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open the file:\rbig.bin" + reason);
    EXPECT_EQ(set.GraphicCount, 21);
  }
  {
    SCOPED_TRACE("the importer's Open...");
    RecordingUi ui;
    ImageImporter importer;
    EXPECT_FALSE(importer.OpenPicture(ui, SizedFile(dir, "big.png", kMaxPictureFileBytes + 1)));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Could not open the file:\rbig.png\rFile too large: 570425345 bytes; the limit is 570425344 bytes "
              "(544 MiB).");
    // A picture beyond the decoders' size says its size and the limit.
    const std::string wide = (dir / "wide.png").string();
    ASSERT_TRUE(platform::WriteFileAtomic(wide, test::ShortPng(20000, 3000)));
    EXPECT_FALSE(importer.OpenPicture(ui, wide));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text,
              "Cannot read the picture:\rwide.png\rPicture too large: 20000 x 3000 pixels (the limit is 16384 pixels "
              "a side and 67108864 pixels in all)");
  }
}

}  // namespace
}  // namespace talvoc::graphics
