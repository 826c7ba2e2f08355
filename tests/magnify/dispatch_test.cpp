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

TEST(MagnifierDispatch, FallsBackToThePlainStretchWhereNoFilterApplies) {
  struct Case {
    int method, width, height;
  };
  for (auto c : {Case{rmSuper2xSaI, 960, 720}, Case{rmSuperEagle, 1280, 960}, Case{rmHq, 1600, 1200},
                 Case{rmHq, 1920, 1440}})
    EXPECT_TRUE(SameImage(Present(c.method, c.width, c.height), Present(rmStretch, c.width, c.height)))
        << c.method << " at " << c.width;
  // And a filter really runs where one applies.
  for (auto c : {Case{rmSuper2xSaI, 640, 480}, Case{rmHq, 640, 480}, Case{rmHq, 960, 720}, Case{rmHq, 1280, 960}})
    EXPECT_FALSE(SameImage(Present(c.method, c.width, c.height), Present(rmStretch, c.width, c.height)))
        << c.method << " at " << c.width;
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
