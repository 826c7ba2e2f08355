// Gradient maps: the four styles, the pattern cache of the Rectangular and
// Circular styles, and the dithering stage on the doubled map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/gradient.h"

namespace talvoc::graphics {
namespace {

enum Style { kLinear, kRectangular, kCircular, kRadial };
constexpr int kMethodOrdered16 = 4, kMethodFloydSteinberg = 6;

LevelMap Build(GradientBuilder& builder, int w, int h, int style, int rotation, int repeats) {
  LevelMap map(w, h);
  builder.BuildGradient(map, style, rotation, repeats, false, -1);
  return map;
}

LevelMap Build(int w, int h, int style, int rotation, int repeats) {
  GradientBuilder builder;
  return Build(builder, w, h, style, rotation, repeats);
}

// Rows from row 0 (the bottom) upwards.
std::vector<std::vector<int>> Rows(const LevelMap& map) {
  std::vector<std::vector<int>> rows;
  for (int r = 0; r < map.Height; ++r) {
    rows.emplace_back();
    for (int c = 0; c < map.Width; ++c) rows.back().push_back(map.At(c, r));
  }
  return rows;
}

TEST(GradientBuilder, TheRampRisesAndFalls) {
  GradientBuilder builder;
  for (int k = 0; k < 512; ++k) ASSERT_EQ(builder.GradientRamp[k], k < 256 ? k : 511 - k) << k;
}

TEST(GradientBuilder, LinearOneByOneIsMidGreyAtAnyRotation) {
  for (int rotation : {0, 1, 45, 89, 90, 180, 269, 270, 359})
    for (int repeats : {0, 1, 100}) EXPECT_EQ(Build(1, 1, kLinear, rotation, repeats).At(0, 0), 128) << rotation << " " << repeats;
}

TEST(GradientBuilder, LinearWorkedMaps) {
  struct Case {
    int w, h, rotation, repeats;
    std::vector<std::vector<int>> rows;  // from row 0 upwards
  };
  const std::vector<int> rising = {0, 36, 73, 109, 146, 182, 219, 255};
  const std::vector<int> wave = {0, 73, 146, 219, 220, 147, 74, 1};
  const Case cases[] = {
      {2, 1, 0, 0, {{0, 255}}},
      {2, 1, 180, 0, {{255, 0}}},
      {8, 4, 0, 0, {rising, rising, rising, rising}},
      {8, 4, 0, 1, {wave, wave, wave, wave}},
      // 90 rises from the bottom row, 270 from the top.
      {3, 4, 90, 0, {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}},
      {3, 4, 270, 0, {{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {0, 0, 0}}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Rows(Build(k.w, k.h, kLinear, k.rotation, k.repeats)), k.rows)
        << k.w << "x" << k.h << " rotation " << k.rotation << " repeats " << k.repeats;
}

TEST(GradientBuilder, LinearRisesTowardsTheRotation) {
  // Rotation 45 rises from the bottom-left corner to the top-right one:
  // never falling to the right or upwards.
  const LevelMap map = Build(16, 11, kLinear, 45, 0);
  EXPECT_EQ(map.At(0, 0), 0);
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 16; ++c) {
      if (c > 0) {
        ASSERT_GE(map.At(c, r), map.At(c - 1, r));
      }
      if (r > 0) {
        ASSERT_GE(map.At(c, r), map.At(c, r - 1));
      }
    }
  EXPECT_GT(map.At(15, 10), 240);
}

TEST(GradientBuilder, LinearRepeatsIgnoreAHalfTurn) {
  for (int repeats : {1, 2, 7})
    for (int rotation : {0, 30, 90, 135}) {
      const LevelMap a = Build(13, 9, kLinear, rotation, repeats);
      EXPECT_EQ(a.Levels, Build(13, 9, kLinear, rotation + 180, repeats).Levels) << rotation << " " << repeats;
    }
  // Without repeats a half turn reverses the levels.
  EXPECT_NE(Build(13, 9, kLinear, 30, 0).Levels, Build(13, 9, kLinear, 210, 0).Levels);
}

TEST(GradientBuilder, LinearNeverReadsPastTheRampLine) {
  // On tall maps near 90 degrees the steps, rounded to thousandths, carry
  // the top rows one past the ramp line's end (index L); they read its last
  // entry, which continues the ramp.
  for (int rotation : {84, 86, 94, 96, 264, 276}) {
    const LevelMap map = Build(1, 700, kLinear, rotation, 0);
    const bool rising = rotation < 180;
    EXPECT_EQ(map.At(0, 0), rising ? 0 : 255) << rotation;
    EXPECT_EQ(map.At(0, 699), rising ? 255 : 0) << rotation;
    EXPECT_EQ(map.At(0, 698), rising ? 255 : 0) << rotation;
  }
}

TEST(GradientBuilder, RadialQuadrants) {
  struct Case {
    int rotation, repeats;
    int above, left, below, right;
  };
  const Case cases[] = {
      {0, 0, 0, 64, 128, 192},
      // Level 0 lies Rotation degrees clockwise from straight up.
      {90, 0, 64, 128, 192, 0},
      // Repeats 1: up and down twice round the centre.
      {0, 1, 0, 255, 0, 255},
  };
  for (const Case& k : cases) {
    const LevelMap map = Build(9, 7, kRadial, k.rotation, k.repeats);  // centre (4, 3)
    for (int d = 1; d <= 3; ++d) {
      EXPECT_EQ(map.At(4, 3 + d), k.above) << k.rotation;
      EXPECT_EQ(map.At(4 - d, 3), k.left) << k.rotation;
      EXPECT_EQ(map.At(4, 3 - d), k.below) << k.rotation;
      EXPECT_EQ(map.At(4 + d, 3), k.right) << k.rotation;
    }
    EXPECT_EQ(map.At(4, 3), k.above);  // the centre counts as straight up
  }
  // Counter-clockwise from straight up the level grows.
  const LevelMap map = Build(9, 9, kRadial, 0, 0);
  EXPECT_LT(map.At(3, 8), map.At(0, 8));
  EXPECT_LT(map.At(0, 8), map.At(0, 4));
}

TEST(GradientBuilder, RectangularAndCircularWorkedMaps) {
  struct Case {
    int w, h, style, rotation, repeats;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
      {4, 4, kRectangular, 0, 0, {{0, 0, 0, 0}, {0, 127, 127, 127}, {0, 127, 255, 127}, {0, 127, 127, 127}}},
      {4, 4, kCircular, 0, 0, {{0, 0, 0, 0}, {0, 74, 127, 74}, {0, 127, 255, 127}, {0, 74, 127, 74}}},
      // Quarter turns are exact; the pattern turns about (256, 256), half a
      // pixel off its middle, so the levels move by one.
      {4, 4, kRectangular, 90, 0, {{0, 0, 0, 0}, {0, 126, 126, 126}, {0, 127, 254, 127}, {0, 127, 128, 127}}},
      {4, 4, kRectangular, 180, 0, {{0, 0, 0, 0}, {0, 126, 126, 126}, {0, 126, 254, 128}, {0, 126, 128, 128}}},
      {4, 4, kRectangular, 270, 0, {{0, 0, 0, 0}, {0, 126, 127, 127}, {0, 126, 254, 128}, {0, 126, 127, 127}}},
      // Smooth turns on the 724 x 724 canvas (45) and the 591 x 591 one (30).
      {6, 5, kRectangular, 45, 0,
       {{0, 0, 0, 0, 0, 0}, {0, 0, 16, 100, 15, 0}, {0, 33, 118, 203, 118, 32}, {0, 33, 119, 204, 119, 33},
        {0, 0, 16, 101, 16, 0}}},
      {6, 5, kRectangular, 45, 1,
       {{0, 0, 0, 0, 0, 0}, {0, 0, 32, 202, 32, 0}, {0, 66, 237, 103, 237, 66}, {0, 68, 239, 101, 238, 67},
        {0, 0, 34, 203, 33, 0}}},
      {5, 4, kRectangular, 30, 0, {{0, 0, 0, 29, 0}, {0, 38, 97, 130, 28}, {0, 102, 204, 204, 102}, {0, 28, 130, 97, 38}}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(Rows(Build(k.w, k.h, k.style, k.rotation, k.repeats)), k.rows)
        << k.w << "x" << k.h << " style " << k.style << " rotation " << k.rotation << " repeats " << k.repeats;

  const std::vector<int> row4 = {0, 63, 127, 191, 255, 191, 127, 63};
  EXPECT_EQ(Rows(Build(8, 8, kRectangular, 0, 0))[4], row4);
  EXPECT_EQ(Rows(Build(8, 8, kCircular, 0, 0))[4], row4);
}

TEST(GradientBuilder, CircularIgnoresTheRotation) {
  const LevelMap base = Build(23, 17, kCircular, 0, 3);
  for (int rotation : {45, 90, 200}) EXPECT_EQ(Build(23, 17, kCircular, rotation, 3).Levels, base.Levels) << rotation;
}

TEST(GradientBuilder, RectangularTurnedByFortyFiveIsADiamond) {
  const LevelMap map = Build(129, 129, kRectangular, 45, 0);
  // The turned square touches the middles of the map's edges and leaves the
  // corners 0.
  for (auto [c, r] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {128, 128}}) EXPECT_EQ(map.At(c, r), 0);
  // The peak lies at the centre, give or take the resize's half pixel, and
  // the level falls away from it along its row and column.
  const auto peak = std::max_element(map.Levels.begin(), map.Levels.end());
  const int pc = static_cast<int>(peak - map.Levels.begin()) % 129, pr = static_cast<int>(peak - map.Levels.begin()) / 129;
  EXPECT_GE(*peak, 250);
  EXPECT_LE(std::abs(pc - 64), 1);
  EXPECT_LE(std::abs(pr - 64), 1);
  for (int c = pc + 1; c < 129; ++c) ASSERT_LE(map.At(c, pr), map.At(c - 1, pr)) << c;
  for (int c = pc - 1; c >= 0; --c) ASSERT_LE(map.At(c, pr), map.At(c + 1, pr)) << c;
  for (int r = pr + 1; r < 129; ++r) ASSERT_LE(map.At(pc, r), map.At(pc, r - 1)) << r;
  for (int r = pr - 1; r >= 0; --r) ASSERT_LE(map.At(pc, r), map.At(pc, r + 1)) << r;
  // Its levels stay on diamonds: |dc| + |dr| equal, levels nearly equal;
  // and a quarter turn of the angle gives nearly the same map.
  for (int d = 8; d <= 56; d += 8) {
    const int onAxis = map.At(64 + d, 64), onDiagonal = map.At(64 + d / 2, 64 + d / 2);
    EXPECT_LE(std::abs(onAxis - onDiagonal), 8) << d;
  }
  const LevelMap turned = Build(129, 129, kRectangular, 135, 0);
  for (size_t i = 0; i < map.Levels.size(); ++i) ASSERT_LE(std::abs(map.Levels[i] - turned.Levels[i]), 12) << i;
}

TEST(GradientBuilder, PatternCacheRebuildsOnlyForNewRepeatsOrStyle) {
  GradientBuilder builder;
  EXPECT_EQ(builder.PatternRepeats(), -1);
  Build(builder, 16, 16, kLinear, 0, 3);
  Build(builder, 16, 16, kRadial, 0, 3);
  EXPECT_EQ(builder.PatternRepeats(), -1) << "Linear and Radial need no pattern";

  Build(builder, 16, 16, kRectangular, 0, 2);
  EXPECT_EQ(builder.PatternRepeats(), 2);
  // Mark a pixel of the cached pattern to see whether it is built again.
  const size_t marked = 3 * 512 + 5;  // column 5, row 3: 3 from the edge
  EXPECT_EQ(builder.GradientPattern[marked], 9);
  builder.GradientPattern[marked] = 99;
  Build(builder, 16, 16, kRectangular, 30, 2);
  Build(builder, 40, 8, kRectangular, 300, 2);
  EXPECT_EQ(builder.GradientPattern[marked], 99) << "a new rotation or size reuses the pattern";

  Build(builder, 16, 16, kRectangular, 30, 4);
  EXPECT_EQ(builder.PatternRepeats(), 4);
  EXPECT_EQ(builder.GradientPattern[marked], 15) << "new repeats rebuild it";
  builder.GradientPattern[marked] = 99;
  builder.InvalidatePattern();
  EXPECT_EQ(builder.PatternRepeats(), -1);
  Build(builder, 16, 16, kRectangular, 30, 4);
  EXPECT_EQ(builder.GradientPattern[marked], 15) << "invalidating rebuilds it";

  // A change of style without invalidating still gives the style asked for.
  const LevelMap circular = Build(builder, 16, 16, kCircular, 0, 4);
  EXPECT_EQ(circular.Levels, Build(16, 16, kCircular, 0, 4).Levels);
  EXPECT_EQ(builder.PatternRepeats(), 4);
  EXPECT_EQ(Build(builder, 16, 16, kRectangular, 0, 4).Levels, Build(16, 16, kRectangular, 0, 4).Levels);
}

TEST(GradientBuilder, DitheringKeepsTheLastQuarterOfTheDoubledMap) {
  // A style outside 0..3 writes nothing, so the map keeps the levels given.
  auto dithered = [](int w, int h, uint8_t level, int method) {
    GradientBuilder builder;
    LevelMap map(w, h);
    std::fill(map.Levels.begin(), map.Levels.end(), level);
    builder.BuildGradient(map, 99, 0, 0, true, method);
    return map;
  };
  // The ordered table meets pixel (c, r) at column 5 + c, row 3 + r.
  const LevelMap ordered = dithered(5, 3, 30, kMethodOrdered16);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) {
      const int tc = (5 + c) % 4, tr = (3 + r) % 4;
      EXPECT_EQ(ordered.At(c, r), (tc == tr && tc % 2 == 0) ? 255 : 0) << c << "," << r;
    }
  // Alone, 64 gives 0; in the last quarter it arrives with the error of the
  // three before it (64 + 4 + 29 + 44 = 141) and gives 255.
  EXPECT_EQ(dithered(1, 1, 64, kMethodFloydSteinberg).At(0, 0), 255);
  // No method, or an unknown one: the levels as they are.
  EXPECT_EQ(dithered(3, 2, 77, -1).Levels, std::vector<uint8_t>(6, 77));
  EXPECT_EQ(dithered(3, 2, 77, 15).Levels, std::vector<uint8_t>(6, 77));
}

TEST(GradientBuilder, PreviewDitheredWithSixteenLevelsMatchesTheMapAlone) {
  // 128 is a multiple of 4, so the offset (128, 128) leaves the table's
  // phase where it was.
  for (int style : {kLinear, kRectangular, kCircular, kRadial}) {
    GradientBuilder builder;
    LevelMap dithered(128, 128), plain(128, 128);
    builder.BuildGradient(dithered, style, 30, 1, true, kMethodOrdered16);
    builder.BuildGradient(plain, style, 30, 1, false, kMethodOrdered16);
    std::mt19937 rng(1);
    DitherGradient(plain, kMethodOrdered16, rng);
    EXPECT_EQ(dithered.Levels, plain.Levels) << style;
  }
}

TEST(GradientBuilder, EmptyMapsAndUnknownStyles) {
  GradientBuilder builder;
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 3}}) {
    LevelMap map;
    map.Width = w;
    map.Height = h;
    map.Levels = {1, 2, 3};
    builder.BuildGradient(map, kLinear, 0, 0, true, kMethodFloydSteinberg);
    EXPECT_EQ(map.Levels, (std::vector<uint8_t>{1, 2, 3}));
  }
  LevelMap kept(2, 2);
  kept.Levels = {10, 20, 30, 40};
  builder.BuildGradient(kept, 4, 0, 0, false, -1);
  EXPECT_EQ(kept.Levels, (std::vector<uint8_t>{10, 20, 30, 40}));
  // A map whose levels were never sized gets them.
  LevelMap unsized;
  unsized.Width = 3;
  unsized.Height = 2;
  builder.BuildGradient(unsized, kRadial, 0, 0, true, kMethodFloydSteinberg);
  EXPECT_EQ(unsized.Levels.size(), 6u);
}

}  // namespace
}  // namespace talvoc::graphics
