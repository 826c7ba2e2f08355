// Dithering a map of grey levels to 0 and 255: threshold tables, cell
// patterns, error-diffusion kernels, and the random threshold.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/gradient.h"

namespace talvoc::graphics {
namespace {

enum Method {
  kRandomDot, kDiagonal, kClustered, kDispersed, kOrdered16, kOrdered64, kFloydSteinberg, kJarvis,
  kStucki, kBurkes, kSierra3, kSierra2, kSierraLite, kAtkinson, kStevensonArce
};

LevelMap Filled(int w, int h, uint8_t level) {
  LevelMap map(w, h);
  std::fill(map.Levels.begin(), map.Levels.end(), level);
  return map;
}

LevelMap Dithered(LevelMap map, int method) {
  std::mt19937 rng(1);
  DitherGradient(map, method, rng);
  return map;
}

TEST(DitherGradient, BlackStaysBlackAndWhiteStaysWhite) {
  for (int method = kDiagonal; method < kDitherMethodCount; ++method) {
    SCOPED_TRACE(method);
    const LevelMap black = Dithered(Filled(19, 17, 0), method);
    for (uint8_t v : black.Levels) ASSERT_EQ(v, 0);
    const LevelMap white = Dithered(Filled(19, 17, 255), method);
    for (int r = 0; r < 17; ++r)
      for (int c = 0; c < 19; ++c) {
        // The 8 x 8 table's threshold 63 is never below 255 div 4.
        const bool hole = method == kOrdered64 && c % 8 == 7 && r % 8 == 7;
        ASSERT_EQ(white.At(c, r), hole ? 0 : 255) << c << "," << r;
      }
  }
}

// The per-pixel methods on a flat level: which pixels are set, as a rule on
// the column and the row (row 0 at the bottom).
TEST(DitherGradient, PerPixelMethodsSetThePixelsOfTheirTables) {
  struct Case {
    int method;
    uint8_t level;
    std::function<bool(int c, int r)> set;
  };
  const Case cases[] = {
      {kDiagonal, 25, [](int, int) { return false; }},
      {kDiagonal, 26, [](int c, int r) { return (c + r) % 9 == 4; }},
      {kDiagonal, 52, [](int c, int r) { return (c + r) % 9 == 4 || (c + r) % 9 == 3; }},
      {kDiagonal, 234, [](int, int) { return true; }},
      {kClustered, 26, [](int c, int r) { return c % 3 == 1 && r % 3 == 1; }},
      // "010011000": the pattern's rows are rows of the map, not columns.
      {kClustered, 78, [](int c, int r) { return (r % 3 == 0 && c % 3 == 1) || (r % 3 == 1 && c % 3 >= 1); }},
      {kClustered, 233, [](int c, int r) { return !(r % 3 == 2 && c % 3 == 2); }},
      {kDispersed, 52, [](int c, int r) { return (r % 3 == 0 && c % 3 == 0) || (r % 3 == 2 && c % 3 == 1); }},
      {kDispersed, 25, [](int, int) { return false; }},
      {kOrdered16, 14, [](int, int) { return false; }},
      {kOrdered16, 30, [](int c, int r) { return (c % 4 == 0 && r % 4 == 0) || (c % 4 == 2 && r % 4 == 2); }},
      // Threshold 2 sits at column 0, row 2: the table is read column first.
      {kOrdered16, 45, [](int c, int r) { return (c % 4 == 0 && r % 4 == 0) || (c % 4 == 2 && r % 4 == 2) || (c % 4 == 0 && r % 4 == 2); }},
      {kOrdered16, 240, [](int, int) { return true; }},
      {kOrdered64, 3, [](int, int) { return false; }},
      {kOrdered64, 12, [](int c, int r) { return (c % 8 == 0 && r % 8 == 0) || (c % 8 == 4 && r % 8 == 0) || (c % 8 == 0 && r % 8 == 4); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "method " << k.method << " level " << int(k.level));
    const LevelMap map = Dithered(Filled(20, 19, k.level), k.method);
    for (int r = 0; r < 19; ++r)
      for (int c = 0; c < 20; ++c) ASSERT_EQ(map.At(c, r), k.set(c, r) ? 255 : 0) << c << "," << r;
  }
}

TEST(DitherGradient, EveryThresholdOfTheEightByEightTableOnce) {
  // Level 4(k + 1) sets exactly the cells whose threshold is k or less, so
  // each step sets one more cell of every 8 x 8 block.
  for (int k = 0; k < 63; ++k) {
    const LevelMap map = Dithered(Filled(8, 8, static_cast<uint8_t>(4 * (k + 1))), kOrdered64);
    EXPECT_EQ(std::count(map.Levels.begin(), map.Levels.end(), 255), k + 1) << k;
  }
}

// A probe of one kernel entry: the source pixel of level 128 gives 255 and
// the error -127; every other pixel is 0 and so loses any negative share to
// the clamp, except the target, whose level X becomes X + share. It gives
// 255 at X = 128 - share and 0 at X = 127 - share.
void ExpectShare(int method, int w, int h, int sourceC, int sourceR, int targetC, int targetR, int share) {
  for (int x : {128 - share, 127 - share}) {
    LevelMap map(w, h);
    map.At(sourceC, sourceR) = 128;
    map.At(targetC, targetR) = static_cast<uint8_t>(x);
    const LevelMap out = Dithered(map, method);
    EXPECT_EQ(out.At(sourceC, sourceR), 255);
    EXPECT_EQ(out.At(targetC, targetR), x == 128 - share ? 255 : 0)
        << "method " << method << " from (" << sourceC << "," << sourceR << ") to (" << targetC << ","
        << targetR << ") level " << x;
  }
}

struct Share {
  int rows, columns, share;  // rows ahead, column offset, Round(-127 w / D)
};
struct KernelCase {
  int method;
  std::vector<Share> shares;
};

// Every entry of every kernel, as the share of an error of -127.
const std::vector<KernelCase>& Kernels() {
  static const std::vector<KernelCase> kernels = {
      {kFloydSteinberg, {{0, 1, -56}, {1, -1, -24}, {1, 0, -40}, {1, 1, -8}}},
      {kJarvis, {{0, 1, -19}, {0, 2, -13}, {1, -2, -8}, {1, -1, -13}, {1, 0, -19}, {1, 1, -13}, {1, 2, -8},
                 {2, -2, -3}, {2, -1, -8}, {2, 0, -13}, {2, 1, -8}, {2, 2, -3}}},
      {kStucki, {{0, 1, -24}, {0, 2, -12}, {1, -2, -6}, {1, -1, -12}, {1, 0, -24}, {1, 1, -12}, {1, 2, -6},
                 {2, -2, -3}, {2, -1, -6}, {2, 0, -12}, {2, 1, -6}, {2, 2, -3}}},
      {kBurkes, {{0, 1, -32}, {0, 2, -16}, {1, -2, -8}, {1, -1, -16}, {1, 0, -32}, {1, 1, -16}, {1, 2, -8}}},
      {kSierra3, {{0, 1, -20}, {0, 2, -12}, {1, -2, -8}, {1, -1, -16}, {1, 0, -20}, {1, 1, -16}, {1, 2, -8},
                  {2, -1, -8}, {2, 0, -12}, {2, 1, -8}}},
      {kSierra2, {{0, 1, -32}, {0, 2, -24}, {1, -2, -8}, {1, -1, -16}, {1, 0, -24}, {1, 1, -16}, {1, 2, -8}}},
      // -63.5 goes to the even -64.
      {kSierraLite, {{0, 1, -64}, {1, -1, -32}, {1, 0, -32}}},
      // Only 6/8 of the error is passed on.
      {kAtkinson, {{0, 1, -16}, {0, 2, -16}, {1, -1, -16}, {1, 0, -16}, {1, 1, -16}, {2, 0, -16}}},
      {kStevensonArce, {{0, 2, -20}, {1, -3, -8}, {1, -1, -17}, {1, 1, -19}, {1, 3, -10}, {2, -2, -8}, {2, 0, -17},
                        {2, 2, -8}, {3, -3, -3}, {3, -1, -8}, {3, 1, -8}, {3, 3, -3}}},
  };
  return kernels;
}

int ShareAt(const KernelCase& k, int rows, int columns) {
  for (const Share& s : k.shares)
    if (s.rows == rows && s.columns == columns) return s.share;
  return 0;
}

TEST(DitherGradient, ErrorDiffusionPassesEachKernelShareAndNothingElse) {
  // The source at column 3 of row 0; every pixel after it within reach.
  for (const KernelCase& k : Kernels())
    for (int dr = 0; dr <= 3; ++dr)
      for (int dc = dr == 0 ? 1 : -3; dc <= 3; ++dc) ExpectShare(k.method, 7, 4, 3, 0, 3 + dc, dr, ShareAt(k, dr, dc));
}

TEST(DitherGradient, SharesStopAtTheMapsEdges) {
  for (const KernelCase& k : Kernels()) {
    // One pixel wide: only the entries straight ahead apply.
    for (int dr = 1; dr <= 3; ++dr) ExpectShare(k.method, 1, 4, 0, 0, 0, dr, ShareAt(k, dr, 0));
    // Nothing wraps from one edge into the next row or the row before.
    for (int dr = 0; dr <= 3; ++dr)
      for (int c = 4; c < 7; ++c) ExpectShare(k.method, 7, 4, 0, 0, c, dr, 0);
    for (int dr = 1; dr <= 3; ++dr)
      for (int c = 0; c < 3; ++c) ExpectShare(k.method, 7, 4, 6, 0, c, dr, 0);
  }
}

TEST(DitherGradient, FloydSteinbergCases) {
  struct Case {
    int w, h;
    std::vector<uint8_t> levels, dithered;
  };
  const Case cases[] = {
      // No neighbour receives anything.
      {1, 1, {128}, {255}},
      // The right neighbour receives -127 x 7 / 16 = -55.5625, rounded to -56.
      {2, 1, {128, 184}, {255, 255}},
      {2, 1, {128, 183}, {255, 0}},
      // One pixel wide: only 5/16 of the error goes down (-39.6875 to -40).
      {1, 2, {128, 168}, {255, 255}},
      {1, 2, {128, 167}, {255, 0}},
      // Values past 0..255 are clamped when their pixel is reached, and the
      // clamped value is what the error is taken from: 250 + 56 = 306 gives
      // 255 and no error, so the third pixel keeps its 127.
      {3, 1, {127, 250, 127}, {0, 255, 0}},
  };
  for (const Case& k : cases) {
    LevelMap map(k.w, k.h);
    map.Levels = k.levels;
    EXPECT_EQ(Dithered(map, kFloydSteinberg).Levels, k.dithered) << int(k.levels[0]) << "," << int(k.levels.back());
  }
}

TEST(DitherGradient, SharesRoundHalvesToEven) {
  // Sierra Lite passes half the error to the right: 125 / 2 = 62.5 gives 62,
  // 127 / 2 = 63.5 gives 64, -127 / 2 = -63.5 gives -64.
  struct Case {
    uint8_t first, second, expected;
  };
  const Case cases[] = {{125, 65, 0}, {125, 66, 255}, {127, 63, 0}, {127, 64, 255},
                        {128, 191, 0}, {128, 192, 255}};
  for (const Case& k : cases) {
    LevelMap map(2, 1);
    map.Levels = {k.first, k.second};
    EXPECT_EQ(Dithered(map, kSierraLite).At(1, 0), k.expected) << int(k.first) << "," << int(k.second);
  }
}

TEST(DitherGradient, OtherMethodsAndEmptyMapsChangeNothing) {
  LevelMap ramp(16, 16);
  for (size_t i = 0; i < ramp.Levels.size(); ++i) ramp.Levels[i] = static_cast<uint8_t>(i);
  for (int method : {-1, 15, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(Dithered(ramp, method).Levels, ramp.Levels) << method;
  for (int method = 0; method < kDitherMethodCount; ++method) {
    EXPECT_TRUE(Dithered(LevelMap(0, 5), method).Levels.empty());
    EXPECT_TRUE(Dithered(LevelMap(5, 0), method).Levels.empty());
  }
}

TEST(DitherGradient, EveryMethodLeavesOnlyBlackAndWhite) {
  LevelMap ramp(37, 23);
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 37; ++c) ramp.At(c, r) = static_cast<uint8_t>((c * 7 + r * 11) % 256);
  for (int method = 0; method < kDitherMethodCount; ++method) {
    const LevelMap out = Dithered(ramp, method);
    for (uint8_t v : out.Levels) ASSERT_TRUE(v == 0 || v == 255) << method;
  }
}

TEST(DitherGradient, RandomDotSetsAboutTheLevelsShare) {
  // R in 0..254 is drawn per pixel, and the pixel is set when R <= level:
  // (level + 1) / 255 of the pixels, every pixel from 254 up.
  constexpr int kW = 200, kH = 200;
  std::mt19937 rng(20261214);
  for (int level : {0, 1, 64, 127, 200, 253, 254, 255}) {
    LevelMap map = Filled(kW, kH, static_cast<uint8_t>(level));
    DitherGradient(map, kRandomDot, rng);
    const double n = kW * kH, p = std::min(1.0, (level + 1) / 255.0);
    const double set = static_cast<double>(std::count(map.Levels.begin(), map.Levels.end(), 255));
    if (p == 1.0) {
      EXPECT_EQ(set, n) << level;
    } else {
      // Five standard deviations of the binomial count.
      EXPECT_NEAR(set, n * p, 5 * std::sqrt(n * p * (1 - p)) + 1) << level;
    }
  }
  // Successive pixels are independent: a set pixel is followed by a set one
  // about as often as any pixel is set.
  LevelMap half = Filled(kW, kH, 127);
  DitherGradient(half, kRandomDot, rng);
  int pairs = 0, both = 0;
  for (size_t i = 1; i < half.Levels.size(); ++i)
    if (half.Levels[i - 1] == 255) {
      ++pairs;
      both += half.Levels[i] == 255;
    }
  EXPECT_NEAR(static_cast<double>(both) / pairs, 128.0 / 255, 0.02);
}

}  // namespace
}  // namespace talvoc::graphics
