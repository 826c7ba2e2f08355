// A picture sent to the emulated screen is what the real ROM then saves:
// SAVE "s" SCREEN$ writes the packed bytes (outside the ROM's own editing
// lines at the bottom).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/luts.h"
#include "files/rom_files.h"
#include "paint_fixture.h"
#include "platform/file_io.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

TEST(PaintMachine, TheRomSavesTheScreenSentToIt) {
  talvoc::test::RomFiles rom;
  if (!rom.zx) {
    if (std::getenv("CI")) FAIL() << "ROM images or the built data archive not found";
    GTEST_SKIP() << "ROM images or the built data archive not found";
  }
  PaintBench b;
  TScrImage& im = b.image();
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y) im.Pixel(x, y) = static_cast<uint8_t>((x * 3 + y * 5) % 7 == 0);
  for (size_t i = 0; i < im.Attrs.size(); ++i) im.Attrs[i] = static_cast<uint8_t>(i * 37);
  // A floating selection, merged in by the packing.
  b.paint.SelectRectangle(40, 30, 90, 70, 0);
  std::fill(im.SelPixels.begin(), im.SelPixels.end(), 1);
  std::fill(im.SelAttrs.begin(), im.SelAttrs.end(), static_cast<uint8_t>(0x16));
  ScreenBytes packed;
  b.paint.PackScreenBytes(0, packed);

  b.paint.SendToCurrentScreen(rom.m().Memory);
  EXPECT_EQ(b.services.screensSent, 1);
  ASSERT_TRUE(rom.Command("SAVE \"s\" SCREEN$"));
  const std::filesystem::path saved = std::filesystem::current_path() / "s.tvc";
  ASSERT_TRUE(std::filesystem::exists(saved)) << "the ROM's SAVE wrote no s.tvc";
  const auto file = platform::ReadWholeFile(saved, 1 << 20);
  ASSERT_TRUE(file);
  // A CODE file: its 17-byte header (type 3, length 6912, start 16384), then the screen.
  ASSERT_EQ(file->size(), 17u + kScreenBytes);
  EXPECT_EQ((*file)[0], 3);
  EXPECT_EQ((*file)[11] | ((*file)[12] << 8), 6912);
  EXPECT_EQ((*file)[13] | ((*file)[14] << 8), 16384);
  // Entering the command clears the ROM's lower screen (rows 22 and 23, its
  // editing area) before SAVE runs: every other byte is the packed picture.
  size_t compared = 0;
  for (size_t i = 0; i < kScreenBytes; ++i) {
    const bool lower = i < kBitmapBytes ? PixelRows[i] >= 176 : i >= kBitmapBytes + 22 * 32;
    if (lower) continue;
    ++compared;
    if (packed[i] != (*file)[17 + i]) {
      ADD_FAILURE() << "byte " << i << ": " << int(packed[i]) << " saved as " << int((*file)[17 + i]);
      break;
    }
  }
  EXPECT_EQ(compared, 6144u - 512u + 768u - 64u);
}

}  // namespace
}  // namespace talvoc::graphics
