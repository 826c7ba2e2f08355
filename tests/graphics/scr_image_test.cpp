// The image record and the display file both ways.
#include "graphics/scr_image.h"

#include <gtest/gtest.h>

#include <random>

namespace talvoc::graphics {
namespace {

TEST(ScrImage, SinglePixelsLandOnTheirDisplayFileBytes) {
  struct Case {
    int x, y;
    size_t byte;
    uint8_t value;
  };
  // The byte is (y / 64) * 2048 + (y % 8) * 256 + (y / 8 % 8) * 32 + x / 8, and the leftmost pixel
  // is the top bit: (255, 191) gives 4096 + 1792 + 224 + 31 = 6143, bit 0.
  for (const Case& c : {Case{0, 0, 0, 128}, Case{7, 1, 256, 1}, Case{0, 8, 32, 128}, Case{0, 64, 2048, 128},
                        Case{255, 191, 6143, 1}}) {
    TScrImage image;
    ClearScrImage(image);
    image.Pixel(c.x, c.y) = 1;
    ScreenBytes bytes = ScreenBytesOf(image);
    for (size_t i = 0; i < kBitmapBytes; ++i)
      EXPECT_EQ(bytes[i], i == c.byte ? c.value : 0) << c.x << "," << c.y << " byte " << i;
  }
  // Attributes: byte 6144 + r * 32 + c is cell (c, r).
  TScrImage image;
  ClearScrImage(image);
  // Attrs runs down the columns, 24 cells each, while the display file runs along rows of 32: cell
  // (5, 3) moves from index 123 to byte 6245.
  image.Attrs[5 * 24 + 3] = 0x47;
  EXPECT_EQ(ScreenBytesOf(image)[6144 + 3 * 32 + 5], 0x47);
  EXPECT_EQ(ScreenBytesOf(image)[6144], kBlankAttr);
}

TEST(ScrImage, RandomScreensRoundTrip) {
  std::mt19937 rng(19);
  for (int round = 0; round < 20; ++round) {
    ScreenBytes bytes;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    TScrImage image;
    LoadScreenBytes(bytes, image);
    EXPECT_EQ(image.Modified, 1);
    EXPECT_EQ(ScreenBytesOf(image), bytes);
    for (uint8_t p : image.Pixels) ASSERT_LE(p, 1);
  }
}

TEST(ScrImage, ShortDataLeavesTheRestBlank) {
  TScrImage image;
  // Stale ones everywhere, so that anything the load fails to reset shows up below.
  image.Pixels.fill(1);
  image.Attrs.fill(0xFF);
  const std::vector<uint8_t> bytes(100, 0xAA);
  LoadScreenBytes(bytes, image);
  ScreenBytes expected{};
  // The 100 bytes end inside the bitmap, so the remaining pixels must be 0 and every attribute
  // kBlankAttr.
  std::fill(expected.begin(), expected.begin() + 100, 0xAA);
  std::fill(expected.begin() + kBitmapBytes, expected.end(), kBlankAttr);
  EXPECT_EQ(ScreenBytesOf(image), expected);
}

TEST(ScrImage, CopyKeepsTargetArraysWhenTheSourceHasNone) {
  TScrImage source, target;
  ClearScrImage(source);
  source.Pixel(3, 4) = 1;
  source.UndoList = {"a"};
  source.FileName = "x.scr";
  source.SelWidth = 2;
  target.SelMask = {1, 1};
  target.SelPixels = {1, 0};
  target.RedoList = {"old"};
  CopyScrImage(source, target);
  EXPECT_EQ(target.Pixel(3, 4), 1);
  EXPECT_EQ(target.SelMask, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(target.UndoList, (std::vector<std::string>{"a"}));
  // Unlike the selection arrays, an empty list in the source does replace the target's.
  EXPECT_TRUE(target.RedoList.empty());
  EXPECT_EQ(target.FileName, "x.scr");
  EXPECT_EQ(target.SelWidth, 2);
  // A source array that is not empty replaces the target's, even with a different length.
  source.SelMask = {0};
  CopyScrImage(source, target);
  EXPECT_EQ(target.SelMask, (std::vector<uint8_t>{0}));
}

}  // namespace
}  // namespace talvoc::graphics
