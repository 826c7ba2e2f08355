// Pictures whose headers claim far more than their files hold: the decoders
// do work and take memory in proportion to what the file holds. A GIF frame
// is read only as far as its logical screen shows it, a progressive JPEG's
// scans are counted before any is decoded, and a header claiming 16384 x
// 4096 pixels over a few hundred bytes is refused before the picture's
// 256 MiB are taken. The memory bounds are measured in a child process.
#include <gtest/gtest.h>

#include "graphics/picture_decode.h"
#include "graphics/picture_files.h"
#include "peak_memory.h"

namespace talvoc::graphics {
namespace {

using platform::TFastDIB;
using talvoc::test::kMiB;
using talvoc::test::PeakMemoryGrowth;

// Decodes in a child process: whether it decoded, and the peak memory.
struct Outcome {
  bool decoded = false;
  int64_t peak = -1;
};
Outcome DecodeMeasured(const std::vector<uint8_t>& bytes, const char* ext, std::string& error, TFastDIB& picture) {
  Outcome o;
  o.peak = PeakMemoryGrowth([&] {
    TFastDIB p;
    std::string e;
    DecodePicture(bytes, ext, p, e);
  });
  o.decoded = DecodePicture(bytes, ext, picture, error);
  return o;
}

// A frame of 65535 x 65535 on a screen of 1 x 1 (the data holds 64 rows):
// the one row the screen shows is read, and the picture is that pixel.
// Interlaced on a screen of 1 x 2, the second row would come after half the
// frame's rows: refused before any row is read. A frame partly past the
// screen's corner keeps the part inside.
TEST(PictureWork, GifFramesAreReadOnlyAsFarAsTheScreenShowsThem) {
  const std::vector<uint8_t> rows = test::BlueGif(65535, 64);
  TFastDIB picture;
  std::string error;
  const Outcome clipped = DecodeMeasured(test::GifClaiming(rows, 1, 1, 65535, 65535, false), ".gif", error, picture);
  ASSERT_TRUE(clipped.decoded) << error;
  EXPECT_EQ(picture.Width(), 1);
  EXPECT_EQ(picture.Height(), 1);
  EXPECT_EQ(picture.Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_GE(clipped.peak, 0);
  EXPECT_LT(clipped.peak, 16 * kMiB);

  EXPECT_FALSE(DecodeGif(test::GifClaiming(rows, 1, 2, 65535, 65535, true), picture, error));
  EXPECT_EQ(error, "GIF frame too large: 65535 x 65535 pixels on a screen of 1 x 2");
  EXPECT_TRUE(picture.Empty());

  // 4 x 4 at (2, 2) on a 4 x 4 screen: its top-left 2 x 2 shows, the rest
  // of the screen is the background (colour 0, red).
  std::vector<uint8_t> corner = test::GifClaiming(test::BlueGif(4, 4), 4, 4, 4, 4, false);
  corner[13 + 6 + 1] = 2, corner[13 + 6 + 3] = 2;  // left 2, top 2
  ASSERT_TRUE(DecodeGif(corner, picture, error)) << error;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(picture.Pixel(x, y) & 0xFFFFFF, x >= 2 && y >= 2 ? 0x0000FFu : 0xFF0000u) << x << "," << y;
}

// The files: a JPEG and a PNG of a few hundred bytes claiming
// 16384 x 4096 pixels. Refused at their headers, in far less than the
// 256 MiB their picture would take.
TEST(PictureWork, ShortFilesClaimingLargePicturesTakeNoPictureMemory) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* ext;
    const char* reason;
  };
  const Case cases[] = {
      {"baseline JPEG", test::JpegClaiming(test::GreyJpeg(16, 16, false), 16384, 4096), ".jpg", "JPEG data cut short"},
      {"progressive JPEG", test::JpegClaiming(test::GreyJpeg(16, 16, true), 16384, 4096), ".jpg",
       "JPEG data cut short"},
      {"PNG", test::ShortPng(16384, 4096), ".png", "PNG data cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.bytes.size(), 1000u);
    TFastDIB picture;
    std::string error;
    const Outcome o = DecodeMeasured(c.bytes, c.ext, error, picture);
    EXPECT_FALSE(o.decoded);
    EXPECT_EQ(error, std::string(c.reason) + ": " + std::to_string(c.bytes.size()) +
                         " bytes cannot hold a picture of 16384 x 4096 pixels");
    EXPECT_GE(o.peak, 0);
    EXPECT_LT(o.peak, 16 * kMiB);
  }
  // The same files at their true size decode.
  TFastDIB picture;
  std::string error;
  EXPECT_TRUE(DecodeJpeg(test::GreyJpeg(16, 16, true), picture, error)) << error;
  EXPECT_TRUE(DecodePng(test::StoredPng(16, 16, [](uint32_t x, uint32_t) { return x * 9; }), picture, error))
      << error;
}

// Scans are counted before one is decoded: over 500 in any picture, or more
// than 2^31 pixels over all scans, refuse the file with the count.
TEST(PictureWork, JpegScansAreCountedBeforeDecoding) {
  const std::vector<uint8_t> progressive = test::GreyJpeg(16, 16, true);
  const int scans = CountJpegScans(progressive);
  ASSERT_GE(scans, 2);
  EXPECT_EQ(CountJpegScans(test::GreyJpeg(16, 16, false)), 1);
  // Restart markers, stuffed bytes and a thumbnail-like segment holding
  // FF DA do not count: only real scan headers.
  std::vector<uint8_t> withApp(progressive.begin(), progressive.begin() + 2);
  for (uint8_t b : {0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xDA, 0xFF, 0xDA}) withApp.push_back(b);
  withApp.insert(withApp.end(), progressive.begin() + 2, progressive.end());
  EXPECT_EQ(CountJpegScans(withApp), scans);
  TFastDIB picture;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(withApp, picture, error)) << error;

  EXPECT_FALSE(DecodeJpeg(test::JpegWithScans(progressive, scans, 999), picture, error));
  EXPECT_EQ(error, "Too many JPEG scans: 999 (the limit is 500)");
  // 16384 x 4096 with 40 scans: 2.7 G pixels decoded.
  const std::vector<uint8_t> large = test::JpegClaiming(test::JpegWithScans(progressive, scans, 40), 16384, 4096);
  const Outcome o = DecodeMeasured(large, ".jpg", error, picture);
  EXPECT_FALSE(o.decoded);
  EXPECT_EQ(error, "Too many JPEG scans for a picture of this size: 40 scans of 16384 x 4096 pixels");
  EXPECT_LT(o.peak, 16 * kMiB);
  EXPECT_TRUE(picture.Empty());
}

}  // namespace
}  // namespace talvoc::graphics
