// Presenting the screen: the Scale2x family, the stretches, scanlines and
// the display window's geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "emulation/present.h"

using namespace talvoc;
using platform::TFastDIB;

namespace {

// A 320 x 240 picture of one index with a palette of distinct colours.
TFastDIB Picture(uint8_t fill = 1) {
  TFastDIB p(320, 240, 8);
  for (int i = 0; i < 256; ++i) p.Colors()[i] = platform::Rgb(static_cast<uint8_t>(i), 100, static_cast<uint8_t>(255 - i));
  p.Fill(fill);
  return p;
}

}  // namespace

TEST(Scale2x, OneColourStaysOneColourAndTheBorderIsFilled) {
  TFastDIB src = Picture(3), dst;
  Scale2x(src, dst, 5);
  ASSERT_EQ(dst.Width(), 640);
  ASSERT_EQ(dst.Height(), 480);
  EXPECT_EQ(dst.Pixel(64, 48), 3u);
  EXPECT_EQ(dst.Pixel(575, 431), 3u);
  EXPECT_EQ(dst.Pixel(63, 48), 5u);
  EXPECT_EQ(dst.Pixel(64, 432), 5u);
  EXPECT_EQ(dst.Colors(), src.Colors());
}

TEST(Scale2x, AnIsolatedPixelStaysABlockAndADiagonalIsSmoothed) {
  TFastDIB src = Picture(0), dst;
  src.SetPixel(100, 100, 7);
  Scale2x(src, dst, 0);
  const int X = 64 + 2 * 68, Y = 48 + 2 * 76;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(dst.Pixel(X + dx, Y + dy), 7u);
  EXPECT_EQ(dst.Pixel(X + 2, Y), 0u);

  src.Fill(0);
  for (int i = 0; i < 20; ++i) src.SetPixel(50 + i, 50 + i, 7);
  Scale2x(src, dst, 0);
  // Between two diagonal neighbours the corners fill in: a staircase of single
  // pixels becomes a line two pixels wide at each step.
  const int px = 64 + 2 * (55 - 32), py = 48 + 2 * (55 - 24);
  EXPECT_EQ(dst.Pixel(px + 2, py + 1), 7u);  // bottom-left of the block to the right
  EXPECT_EQ(dst.Pixel(px + 1, py + 2), 7u);  // top-right of the block below
  EXPECT_EQ(dst.Pixel(px + 3, py), 0u);
}

TEST(Scale3xAnd4x, SizesBordersAndCorners) {
  TFastDIB src = Picture(4), dst, mid;
  src.FillRect(32, 24, 288, 216, 2);  // paper 2 inside border 4
  src.SetPixel(40, 30, 9);
  Scale3x(src, dst, 4);
  EXPECT_EQ(dst.Width(), 960);
  EXPECT_EQ(dst.Height(), 720);
  EXPECT_EQ(dst.Pixel(95, 72), 4u);
  EXPECT_EQ(dst.Pixel(97, 72), 2u);  // the paper's corner pixel itself is rounded off
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(dst.Pixel(96 + 24 + dx, 72 + 18 + dy), 9u);
  Scale4x(src, dst, 4, mid);
  EXPECT_EQ(dst.Width(), 1280);
  EXPECT_EQ(dst.Height(), 960);
  EXPECT_EQ(dst.Pixel(127, 96), 4u);
  EXPECT_EQ(dst.Pixel(130, 98), 2u);
  EXPECT_EQ(dst.Pixel(1149, 861), 2u);
  EXPECT_EQ(dst.Pixel(1152, 863), 4u);
  // The pixel's 2 x 2 block of the first pass is rounded off by the second.
  for (int dy = 1; dy < 3; ++dy)
    for (int dx = 1; dx < 3; ++dx) EXPECT_EQ(dst.Pixel(128 + 32 + dx, 96 + 24 + dy), 9u);
  EXPECT_EQ(dst.Pixel(128 + 32, 96 + 24), 2u);
}

TEST(Present, AHundredPercentImageIsAPlainCopyWhateverTheMethod) {
  TFastDIB src = Picture(0);
  src.SetPixel(10, 20, 200);
  DisplayPresenter presenter;
  for (int method = 0; method <= 5; ++method) {
    TFastDIB image(320, 240, 32);
    presenter.Present(src, 0, image, {method, false, false});
    EXPECT_EQ(image.Pixel(10, 20), src.Colors()[200]) << method;
    EXPECT_EQ(image.Pixel(11, 20), src.Colors()[0]) << method;
  }
}

TEST(Present, EveryMethodFillsTheImageAtEveryZoom) {
  TFastDIB src = Picture(6);
  src.Colors()[6] = platform::Rgb(255, 0, 255);  // exact in the filters' 16-bit pixels too
  DisplayPresenter presenter;
  const uint32_t colour = src.Colors()[6];
  for (int method = 0; method <= 5; ++method) {
    for (int scale : {2, 3, 4, 6}) {
      for (bool nearest : {true, false}) {
        TFastDIB image(320 * scale, 240 * scale, 32);
        presenter.Present(src, 6, image, {method, false, nearest});
        for (auto [x, y] : {std::pair{0, 0}, {image.Width() - 1, image.Height() - 1}, {image.Width() / 2, 7}})
          EXPECT_EQ(image.Pixel(x, y), colour) << method << " x" << scale << " at " << x << "," << y;
      }
    }
  }
  // Odd sizes for the stretches.
  for (int method : {0, 1}) {
    TFastDIB image(492, 292, 32);
    presenter.Present(src, 6, image, {method, false, false});
    EXPECT_EQ(image.Pixel(491, 291), colour);
  }
}

TEST(Present, NearestKeepsEdgesAndAveragingBlendsThem) {
  TFastDIB src = Picture(0);
  for (int y = 0; y < 240; ++y)
    for (int x = 160; x < 320; ++x) src.SetPixel(x, y, 255);
  DisplayPresenter presenter;
  TFastDIB image(480, 360, 32);  // 1.5 times
  presenter.Present(src, 0, image, {rmStretch, false, true});
  EXPECT_EQ(image.Pixel(239, 10), src.Colors()[0]);
  EXPECT_EQ(image.Pixel(240, 10), src.Colors()[255]);
  src.Fill(0);
  for (int y = 0; y < 240; ++y) src.SetPixel(101, y, 255);  // one column, odd: straddles output pixels
  presenter.Present(src, 0, image, {rmStretch, false, false});
  const uint32_t mixed = image.Pixel(151, 10);
  EXPECT_NE(mixed, src.Colors()[0]);
  EXPECT_NE(mixed, src.Colors()[255]);
  presenter.Present(src, 0, image, {rmBilinear, false, false});
  bool blended = false;
  for (int x = 145; x < 160; ++x) blended |= image.Pixel(x, 10) != src.Colors()[0] && image.Pixel(x, 10) != src.Colors()[255];
  EXPECT_TRUE(blended);
}

TEST(Present, ScanlinesDarkenEveryOtherRowFromTheBottom) {
  TFastDIB src = Picture(0);
  src.Colors()[0] = platform::Rgb(200, 50, 100);
  DisplayPresenter presenter;
  TFastDIB image(640, 480, 32);
  presenter.Present(src, 0, image, {rmStretch, true, true});
  EXPECT_EQ(image.Pixel(0, 479), platform::Rgb(136, 50, 36));
  EXPECT_EQ(image.Pixel(0, 478), platform::Rgb(200, 50, 100));
  EXPECT_EQ(image.Pixel(0, 477), platform::Rgb(136, 50, 36));
}

TEST(Present, TinyImagesAreLeftAlone) {
  TFastDIB src = Picture(1), image(2, 100, 32);
  image.Fill(42);
  DisplayPresenter presenter;
  presenter.Present(src, 0, image, {rmStretch, false, true});
  EXPECT_EQ(image.Pixel(0, 0), 42u);
}

TEST(DisplayGeometry, FittingTheImageIntoThePanel) {
  // Scale2x: whole multiples of the paper, centred.
  EXPECT_EQ(FitDisplayImage(700, 500, {rmScale2x, false, false, false}), (TRect{28, 8, 640, 480}));
  // Plain stretch without aspect or integer scaling: the panel less 8.
  EXPECT_EQ(FitDisplayImage(500, 300, {rmStretch, false, false, true}), (TRect{4, 4, 492, 292}));
  // 1:1 aspect.
  EXPECT_EQ(FitDisplayImage(1000, 500, {rmStretch, false, true, true}), (TRect{172, 4, 656, 492}));
  // Integer scaling takes whole multiples of the picture that fit.
  const TRect r = FitDisplayImage(600, 600, {rmStretch, true, false, true});
  EXPECT_EQ(r.Width, 320);
  EXPECT_EQ(r.Height, 480);
  // Each zoom size's panel holds that size whole with every magnifier.
  for (int method : {rmScale2x, rmHq, rmSuper2xSaI, rmSuperEagle})
    for (int scale : {1, 2, 3, 4, 6})
      EXPECT_EQ(FitDisplayImage(320 * scale + 8, 240 * scale + 8, {method, true, true, false}),
                (TRect{2, 2, 320 * scale, 240 * scale}))
          << method << " x" << scale;
  // Never smaller than the picture.
  EXPECT_EQ(FitDisplayImage(100, 100, {rmStretch, false, false, true}).Width, 320);
}

TEST(DisplayGeometry, ZoomSizesAndMinimumPanel) {
  EXPECT_EQ(ImageSizeForScale(100, 999), (std::pair{320, 240}));
  EXPECT_EQ(ImageSizeForScale(300, 0), (std::pair{960, 720}));
  EXPECT_EQ(ImageSizeForScale(0, 640), (std::pair{640, 480}));
  EXPECT_TRUE(PanelWidthAllowed(264));
  EXPECT_FALSE(PanelWidthAllowed(263));
  EXPECT_FALSE(PanelHeightAllowed(199));
}

TEST(DisplayGeometry, ClippedCornersOfASquarePanelRoundItOff) {
  const auto points = ClipCornerPolygon(200, 200);
  ASSERT_EQ(points.size(), 80u);
  // Left, bottom, right and top middles, in that order, joined by curves
  // that keep the corners out.
  EXPECT_EQ(points[0], (std::pair{1, 100}));
  EXPECT_EQ(points[20], (std::pair{100, 199}));
  EXPECT_EQ(points[40], (std::pair{199, 100}));
  EXPECT_EQ(points[60], (std::pair{100, 1}));
  for (auto [x, y] : points) {
    const double d = std::hypot(x - 100.0, y - 100.0);
    EXPECT_GE(d, 98.0) << x << "," << y;
    EXPECT_LE(d, 126.0) << x << "," << y;
  }
  const auto oblong = ClipCornerPolygon(400, 300);
  EXPECT_EQ(oblong[0], (std::pair{2, 150}));    // the bottom-left quarter starts at the left edge
  EXPECT_EQ(oblong[19], (std::pair{150, 299}));  // and ends at the bottom edge
}
