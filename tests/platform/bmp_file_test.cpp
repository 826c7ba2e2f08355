// Bitmaps written as 24-bit ".bmp" files: headers, bottom-up padded rows.
#include <gtest/gtest.h>

#include "platform/bmp_file.h"

using namespace talvoc::platform;

namespace {
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
}  // namespace

TEST(BmpFile, HeadersAndBottomUpPaddedRows) {
  TFastDIB dib(3, 2, 32);
  dib.Fill(Rgb(255, 255, 255));
  dib.SetPixel(0, 0, Rgb(1, 2, 3));     // top left
  dib.SetPixel(2, 1, Rgb(10, 20, 30));  // bottom right
  const auto b = EncodeBmp24(dib);
  ASSERT_EQ(b.size(), 54u + 2 * 12);  // 9 bytes a row padded to 12
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 18), 3u);
  EXPECT_EQ(Le32(b, 22), 2u);
  EXPECT_EQ(b[28], 24);
  // The bottom row comes first, blue-green-red.
  EXPECT_EQ(b[54 + 6], 30);
  EXPECT_EQ(b[54 + 8], 10);
  EXPECT_EQ(b[54 + 12], 3);
  EXPECT_EQ(b[54 + 14], 1);

  // An 8-bit bitmap goes through its colour table.
  TFastDIB indexed(1, 1, 8);
  indexed.Colors()[5] = Rgb(7, 8, 9);
  indexed.SetPixel(0, 0, 5);
  const auto c = EncodeBmp24(indexed);
  EXPECT_EQ(c[54], 9);
  EXPECT_EQ(c[56], 7);
}
