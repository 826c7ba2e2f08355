// The bitmap: layout, colour table, clipping and the drawing helpers.
#include "platform/fast_dib.h"

#include <gtest/gtest.h>

#include <string>

using namespace talvoc::platform;

namespace {

// The bitmap as text, one line per row: '#' where the value is v.
std::string Picture(const TFastDIB& d, uint32_t v) {
  std::string s;
  for (int y = 0; y < d.Height(); ++y) {
    for (int x = 0; x < d.Width(); ++x) s += d.Pixel(x, y) == v ? '#' : '.';
    s += '\n';
  }
  return s;
}

}  // namespace

TEST(FastDib, LayoutAndColourTable) {
  TFastDIB d8(5, 3, 8);
  EXPECT_EQ(d8.BytesPerLine(), 8u);  // rows padded to 4 bytes
  EXPECT_EQ(d8.ScanLine(2) - d8.ScanLine(0), 16);
  d8.Colors()[7] = Rgb(1, 2, 3);
  d8.SetPixel(4, 2, 7);
  EXPECT_EQ(d8.ScanLine(2)[4], 7);
  EXPECT_EQ(d8.ColorAt(4, 2), Rgb(1, 2, 3));

  TFastDIB d32(3, 2, 32);
  EXPECT_EQ(d32.BytesPerLine(), 12u);
  d32.SetPixel(1, 1, Rgb(9, 8, 7));
  EXPECT_EQ(d32.ScanLine32(1)[1], Rgb(9, 8, 7));
  EXPECT_EQ(d32.ScanLine(1)[4], 7);  // blue first in memory, as the screen wants it
  EXPECT_EQ(RedOf(d32.ColorAt(1, 1)), 9);

  d8.SetSize(2, 2, 16);  // unsupported depths become 32
  EXPECT_EQ(d8.Bpp(), 32);
  EXPECT_EQ(d8.Colors()[7], Rgb(1, 2, 3));  // the table stays
  TFastDIB empty(-4, 10, 8);
  EXPECT_TRUE(empty.Empty());
  empty.Fill(1);
  empty.Line(0, 0, 5, 5, 1);
}

TEST(FastDib, DrawingIsClipped) {
  TFastDIB d(6, 4, 8);
  d.SetPixel(-1, 0, 1);
  d.SetPixel(6, 0, 1);
  EXPECT_EQ(d.Pixel(-1, 0), 0u);
  d.FillRect(-3, -3, 2, 2, 1);
  d.HLine(10, 4, 3, 1);
  d.VLine(5, -7, 1, 1);
  EXPECT_EQ(Picture(d, 1),
            "##...#\n"
            "##...#\n"
            "......\n"
            "....##\n");
}

TEST(FastDib, Lines) {
  TFastDIB d(5, 5, 32);
  const uint32_t c = Rgb(255, 0, 0);
  d.Line(0, 0, 4, 4, c);
  d.Line(4, 0, 0, 2, c);
  EXPECT_EQ(Picture(d, c),
            "#...#\n"
            ".###.\n"
            "###..\n"
            "...#.\n"
            "....#\n");
  d.Fill(0);
  d.Line(2, 2, 2, 2, c);
  EXPECT_EQ(Picture(d, c), ".....\n.....\n..#..\n.....\n.....\n");
}

// A size from a damaged file gives an empty image, never a failed allocation.
TEST(FastDib, SizesNoScreenShowsGiveAnEmptyImage) {
  for (auto [w, h] : {std::pair{2147483647, 2147483647}, std::pair{65536, 65536}, std::pair{1 << 30, 2}}) {
    TFastDIB dib;
    EXPECT_NO_THROW(dib.SetSize(w, h, 32));
    EXPECT_TRUE(dib.Empty()) << w << "x" << h;
    dib.Fill(1);
    dib.SetPixel(0, 0, 2);
  }
  TFastDIB fine(3840, 2160, 32);
  EXPECT_EQ(fine.Width(), 3840);
}
