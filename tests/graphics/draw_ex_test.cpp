// The clipped 24/32-bit primitives and the frame list.
#include "graphics/draw_ex.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/dib_list.h"

namespace talvoc::graphics {
namespace {

using platform::TFastDIB;
using Points = std::set<std::pair<int, int>>;

// The pixels of bmp that are not 0 (colour bits only).
Points SetPixels(const TFastDIB& bmp) {
  Points p;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Pixel(x, y) & 0xFFFFFF) p.insert({x, y});
  return p;
}

// Bytes blue, green, red of 24-bit pixel (x, scan line y).
std::array<int, 3> Bytes24(const TFastDIB& bmp, int x, int y) {
  const uint8_t* p = bmp.ScanLine(y) + x * 3;
  return {p[0], p[1], p[2]};
}

TEST(DrawEx, PixelsAreStoredBlueGreenRed) {
  TFastDIB bmp(2, 2, 24);
  Line24(bmp, 0, 0, 1, 1, 0x123456);
  EXPECT_EQ(Bytes24(bmp, 0, 0), (std::array<int, 3>{0x56, 0x34, 0x12}));
  TFastDIB b32(2, 2, 32);
  FrameRect32(b32, 0, 0, 0, 0, 0xAB123456);
  EXPECT_EQ(b32.ScanLine32(0)[0], 0x00123456u);  // fourth byte 0
}

TEST(DrawEx, FrameRectDrawsOnlyVisiblePixels) {
  TFastDIB bmp(5, 4, 24);
  FrameRect24(bmp, 0, 0, 0, 0, 0xFFFFFF);
  EXPECT_EQ(SetPixels(bmp), (Points{{0, 0}}));
  TFastDIB part(5, 4, 24);
  FrameRect24(part, 3, 2, 8, -3, 0xFFFFFF);  // corners out of order, partly outside
  EXPECT_EQ(SetPixels(part), (Points{{3, 0}, {3, 1}, {3, 2}, {4, 2}}));
  TFastDIB b32(5, 4, 32);
  FrameRect32(b32, 1, 1, 3, 2, 0xFFFFFF);
  EXPECT_EQ(SetPixels(b32), (Points{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
}

TEST(DrawEx, FilledRectanglesCountRowsFromTheTop) {
  const int h = 6;
  // FillRect24: y = 0 and y = 1 both give the top row (scan line Height - 1).
  TFastDIB b24(4, h, 24, true);
  FillRect24(b24, 0, 0, 3, 1, 0xFFFFFF);
  EXPECT_EQ(SetPixels(b24), (Points{{0, h - 1}, {1, h - 1}, {2, h - 1}, {3, h - 1}}));
  // FillRect32: y = 0 and y = 1 are the top two rows; clipped; nothing when y1 > y2.
  TFastDIB b32(4, h, 32, true);
  FillRect32(b32, 2, 0, 9, 1, 0xFFFFFF);
  EXPECT_EQ(SetPixels(b32), (Points{{2, h - 1}, {3, h - 1}, {2, h - 2}, {3, h - 2}}));
  TFastDIB none(4, h, 32);
  FillRect32(none, 0, 3, 3, 2, 0xFFFFFF);
  FillRect32(none, 0, -9, 3, -2, 0xFFFFFF);
  EXPECT_TRUE(SetPixels(none).empty());
}

TEST(DrawEx, BlendRectAveragesBytesInsideTheBitmap) {
  TFastDIB bmp(4, 3, 24);
  BlendRect24(bmp, 2, 5, -3, 1, 0xFFFFFF);  // clamped to x 0..2, y 1..2
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const int v = x <= 2 && y >= 1 ? 127 : 0;
      EXPECT_EQ(Bytes24(bmp, x, y), (std::array<int, 3>{v, v, v})) << x << "," << y;
    }
  TFastDIB outside(4, 3, 24);
  BlendRect24(outside, 4, 0, 9, 2, 0xFFFFFF);
  BlendRect24(outside, 0, -5, 3, -1, 0xFFFFFF);
  EXPECT_TRUE(SetPixels(outside).empty());
}

TEST(DrawEx, LinesFollowBresenhamAndLeaveOutStraightEnds) {
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  const Case cases[] = {
      {5, 5, 5, 9, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
      {5, 9, 5, 6, {{5, 9}, {5, 8}, {5, 7}}},
      {2, 1, 5, 1, {{2, 1}, {3, 1}, {4, 1}}},
      {3, 3, 3, 3, {}},
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {-2, -2, 1, 1, {{0, 0}, {1, 1}}},  // clipped per pixel
  };
  for (const Case& c : cases) {
    TFastDIB b24(12, 12, 24), b32(12, 12, 32);
    Line24(b24, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    Line32(b32, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    EXPECT_EQ(SetPixels(b24), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(SetPixels(b32), c.expected);
  }
}

TEST(DrawEx, SmoothLineBlendsNeighboursByTheFraction) {
  // White over black: the pixel on the line gets (255 - w) * 255 div 256,
  // its neighbour w * 255 div 256, with w the fraction's high byte (64, 128,
  // 192 for a quarter step).
  struct Case {
    int x1, y1, x2, y2;
    std::vector<std::tuple<int, int, int>> expected;  // x, y, byte
  };
  const Case cases[] = {
      {0, 0, 4, 1,
       {{0, 0, 255}, {1, 0, 190}, {1, 1, 63}, {2, 0, 126}, {2, 1, 127}, {3, 0, 62}, {3, 1, 191}, {4, 1, 255}}},
      {1, 4, 0, 0,  // ends swapped so that y grows
       {{0, 0, 255}, {0, 1, 190}, {1, 1, 63}, {0, 2, 126}, {1, 2, 127}, {0, 3, 62}, {1, 3, 191}, {1, 4, 255}}},
  };
  for (const Case& c : cases) {
    TFastDIB bmp(6, 6, 24);
    SmoothLine24(bmp, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    Points expectedSet;
    for (auto [x, y, v] : c.expected) {
      EXPECT_EQ(Bytes24(bmp, x, y), (std::array<int, 3>{v, v, v})) << x << "," << y;
      expectedSet.insert({x, y});
    }
    EXPECT_EQ(SetPixels(bmp), expectedSet);
  }
  TFastDIB dot(3, 3, 24);
  SmoothLine24(dot, 1, 1, 1, 1, 0xFFFFFF);
  EXPECT_EQ(SetPixels(dot), (Points{{1, 1}}));
  SmoothLine24(dot, 5, 5, 9, 7, 0xFFFFFF);  // wholly outside: nothing, no fault
  EXPECT_EQ(SetPixels(dot), (Points{{1, 1}}));
}

TEST(DibList, FramesAreIndependentCopies) {
  TFastDIB source(3, 2, 24, true);
  source.SetPixel(1, 1, platform::Rgb(1, 2, 3));
  source.Colors()[0] = platform::Rgb(9, 9, 9);
  TFastDIBList list;
  list.Add(source);
  source.SetPixel(1, 1, platform::Rgb(7, 7, 7));  // the frame keeps the old picture
  TFastDIB second(2, 2, 8);
  list.Add(second);
  ASSERT_EQ(list.Count(), 2);

  TFastDIB dest(9, 9, 32);
  ASSERT_TRUE(list.GetFrame(dest, 0));
  EXPECT_EQ(dest.Width(), 3);
  EXPECT_EQ(dest.Height(), 2);
  EXPECT_EQ(dest.Bpp(), 24);
  EXPECT_TRUE(dest.BottomUp());
  EXPECT_EQ(dest.Pixel(1, 1), platform::Rgb(1, 2, 3));
  EXPECT_EQ(list.Frames[0]->Colors()[0], 0u);  // the colour table is not copied
  dest.SetPixel(1, 1, 0);  // nor does changing the copy change the frame
  EXPECT_EQ(list.Frames[0]->Pixel(1, 1), platform::Rgb(1, 2, 3));
  EXPECT_FALSE(list.GetFrame(dest, 2));

  list.Delete(0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Frames[0]->Bpp(), 8);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace talvoc::graphics
