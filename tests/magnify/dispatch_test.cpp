// Which path the presenter takes for the magnifier settings at each scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>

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

// Black shapes on white paper and border, in picture coordinates: a disc
// like one a user draws with CIRCLE and FILL, and a bar.
platform::TFastDIB Shapes() {
  platform::TFastDIB p(320, 240, 8);
  p.Colors()[0] = platform::Rgb(0, 0, 0);
  p.Colors()[1] = platform::Rgb(255, 255, 255);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const int dx = x - (32 + 100), dy = y - (24 + 80);
      const bool disc = dx * dx + dy * dy <= 20 * 20;
      const bool bar = x >= 32 + 150 && x < 32 + 200 && y >= 24 + 120 && y < 24 + 126;
      p.ScanLine(y)[x] = disc || bar ? 0 : 1;
    }
  return p;
}

struct Box {
  int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;
  void Add(int x, int y) {
    Left = std::min(Left, x), Right = std::max(Right, x), Top = std::min(Top, y), Bottom = std::max(Bottom, y);
  }
  bool Contains(const Box& b) const {
    return Left <= b.Left && Top <= b.Top && Right >= b.Right && Bottom >= b.Bottom;
  }
  std::string Text() const {
    return "x " + std::to_string(Left) + ".." + std::to_string(Right) + ", y " + std::to_string(Top) + ".." +
           std::to_string(Bottom);
  }
};

// The ink of one shape in an image: the box of its pixels that are ink
// (darker than a tenth of the way from white) and the box of those that
// are wholly ink (darker than a tenth of the way from black); within is
// the part of the image the shape lies in.
struct Ink {
  Box Any, Whole;
};
Ink InkOf(const platform::TFastDIB& image, const Box& within) {
  Ink ink;
  for (int y = std::max(0, within.Top); y <= std::min(image.Height() - 1, within.Bottom); ++y)
    for (int x = std::max(0, within.Left); x <= std::min(image.Width() - 1, within.Right); ++x) {
      const uint32_t c = image.ScanLine32(y)[x];
      const int level = platform::RedOf(c) + platform::GreenOf(c) + platform::BlueOf(c);
      if (level < 3 * 230) ink.Any.Add(x, y);
      if (level < 3 * 25) ink.Whole.Add(x, y);
    }
  return ink;
}

// Every method puts every shape where None (the plain stretch by the
// nearest pixel) puts it, at every size of the display: what a filter
// draws wholly in ink lies within None's ink, and along straight edges
// its ink, blends and all, covers None's (a filter may round a disc's
// tips away). A filter whose output is shifted by as little as one of its
// own pixels breaks one or the other.
TEST(MagnifierDispatch, EveryMethodPutsThePictureWhereNoneDoes) {
  const platform::TFastDIB picture = Shapes();
  // The shapes' boxes in the picture, each with a margin of 4 pixels.
  const struct {
    Box box;
    bool straight;
  } shapes[] = {{{32 + 76, 24 + 56, 32 + 124, 24 + 104}, false}, {{32 + 146, 24 + 116, 32 + 203, 24 + 129}, true}};
  const struct {
    int method;
    const char* name;
  } methods[] = {{rmBilinear, "Bilinear"}, {rmScale2x, "Scale2x"}, {rmHq, "Hq2x"},
                 {rmSuper2xSaI, "Super 2xSaI"}, {rmSuperEagle, "Super Eagle"}};
  for (int scale = 1; scale <= 6; ++scale) {
    const int w = 320 * scale, h = 240 * scale;
    platform::TFastDIB none(w, h, 32);
    DisplayPresenter plain;
    plain.Present(picture, 1, none, {rmStretch, false, true});
    for (const auto& m : methods) {
      platform::TFastDIB image(w, h, 32);
      DisplayPresenter presenter;
      presenter.Present(picture, 1, image, {m.method, false, true});
      for (const auto& [shape, straight] : shapes) {
        const Box area{shape.Left * scale, shape.Top * scale, shape.Right * scale + scale - 1,
                       shape.Bottom * scale + scale - 1};
        const Ink want = InkOf(none, area), got = InkOf(image, area);
        ASSERT_GE(want.Whole.Right, 0);
        EXPECT_TRUE(got.Whole.Right >= 0 && want.Whole.Contains(got.Whole) &&
                    (!straight || got.Any.Contains(want.Whole)))
            << m.name << " at " << scale * 100 << " %, " << (straight ? "bar" : "disc") << ": None's ink "
            << want.Whole.Text() << ", wholly ink " << got.Whole.Text() << ", any ink " << got.Any.Text();
      }
    }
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
