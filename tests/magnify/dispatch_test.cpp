// Which path the presenter takes for the magnifier settings at each scale.
#include <gtest/gtest.h>

#include <random>

#include "emulation/present.h"

namespace talvoc {
namespace {

platform::TFastDIB Picture() {
  platform::TFastDIB p(320, 240, 8);
  std::mt19937 rng(2);
  for (int i = 0; i < 16; ++i) p.Colors()[i] = platform::Rgb(i * 16, 255 - i * 8, (i * 40) & 255);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) p.ScanLine(y)[x] = static_cast<uint8_t>(rng() % 16);
  return p;
}

platform::TFastDIB Present(int method, int width, int height) {
  const auto picture = Picture();
  platform::TFastDIB image(width, height, 32);
  DisplayPresenter presenter;
  presenter.Present(picture, 3, image, {method, false, true});
  return image;
}

bool SameImage(const platform::TFastDIB& a, const platform::TFastDIB& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.ScanLine32(y)[x] != b.ScanLine32(y)[x]) return false;
  return true;
}

// a enlarged to width x height by the nearest pixel.
platform::TFastDIB Enlarged(const platform::TFastDIB& a, int width, int height) {
  platform::TFastDIB out(width, height, 32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.ScanLine32(y)[x] = a.ScanLine32(y * a.Height() / height)[x * a.Width() / width];
  return out;
}

TEST(MagnifierDispatch, EveryMagnifierFiltersAtEveryWholeScale) {
  // Where a family has the factor, the filter runs at it.
  struct Exact {
    int method, scale;
  };
  for (auto c : {Exact{rmSuper2xSaI, 2}, Exact{rmSuperEagle, 2}, Exact{rmHq, 2}, Exact{rmHq, 3}, Exact{rmHq, 4}})
    EXPECT_FALSE(SameImage(Present(c.method, 320 * c.scale, 240 * c.scale),
                           Present(rmStretch, 320 * c.scale, 240 * c.scale)))
        << c.method << " x" << c.scale;
  // Elsewhere it runs at a factor it has (one that divides the scale where
  // there is one) and the result is enlarged: still filtered, and each
  // picture pixel still covers scale x scale image pixels.
  struct Lower {
    int method, scale, factor;
  };
  for (auto c : {Lower{rmSuper2xSaI, 3, 2}, Lower{rmSuper2xSaI, 4, 2}, Lower{rmSuperEagle, 4, 2},
                 Lower{rmSuperEagle, 6, 2}, Lower{rmHq, 5, 4}, Lower{rmHq, 6, 3}, Lower{rmScale2x, 6, 3},
                 Lower{rmScale2x, 5, 4}}) {
    const int w = 320 * c.scale, h = 240 * c.scale;
    const auto image = Present(c.method, w, h);
    EXPECT_TRUE(SameImage(image, Enlarged(Present(c.method, 320 * c.factor, 240 * c.factor), w, h)))
        << c.method << " x" << c.scale;
    EXPECT_FALSE(SameImage(image, Present(rmStretch, w, h))) << c.method << " x" << c.scale;
  }
}

TEST(MagnifierDispatch, ShowsTheUnfilteredPictureAtFactorOne) {
  const auto picture = Picture();
  const auto image = Present(rmHq, 400, 300);
  const int left = 400 / 2 - 320 / 2;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(image.ScanLine32(y)[left + x], picture.Colors()[picture.ScanLine(y)[x]]) << x << "," << y;
}

}  // namespace
}  // namespace talvoc
