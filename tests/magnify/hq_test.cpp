// The hq filters: the colour tables, the difference test, the case tables
// (symmetry, counts, sample rows), the shortcut and whole frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/render.h"
#include "magnify/magnify.h"
#include "platform/fast_dib.h"

namespace talvoc {
namespace {

using Hood = std::array<uint16_t, 10>;  // w[1] to w[9]

const HqLuts& Luts() {
  static const HqLuts luts = [] {
    HqLuts l;
    InitHqLUTs(l);
    return l;
  }();
  return luts;
}

std::vector<uint16_t> Block(int n, int pattern, const Hood& w) {
  std::vector<uint16_t> out(n * n);
  HqCaseBlock(Luts(), n, pattern, w, out.data(), n);
  return out;
}

// --- Mixes as the rules define them, per channel --------------------------------------------

uint16_t Weighted(std::initializer_list<std::pair<int, uint16_t>> parts) {
  int r = 0, g = 0, b = 0, sum = 0;
  for (auto [weight, p] : parts) r += weight * (p >> 11), g += weight * ((p >> 5) & 63), b += weight * (p & 31), sum += weight;
  return static_cast<uint16_t>((r / sum) << 11 | (g / sum) << 5 | (b / sum));
}
uint16_t M31(uint16_t a, uint16_t b) {
  if (a == b) return a;
  const uint32_t t = (((a & 0xF7DEu) + (b & 0xF7DEu)) >> 1) + 0x0821;
  return static_cast<uint16_t>(((a & 0xF7DEu) + (t & 0xF7DEu)) >> 1);
}
uint16_t M211(uint16_t a, uint16_t b, uint16_t c) {
  const uint32_t t = b == c ? b : (((b & 0xF7DEu) + (c & 0xF7DEu)) >> 1) + 0x0821;
  return a == t ? a : static_cast<uint16_t>(((a & 0xF7DEu) + (t & 0xF7DEu)) >> 1);
}

// --- Tables --------------------------------------------------------------------------------

TEST(HqTables, HoldTheExampleValues) {
  const auto yuv = [](uint16_t i) {
    const uint32_t e = Luts().RGBtoYUV[i];
    return std::array<int, 3>{static_cast<int>(e >> 16), static_cast<int>((e >> 8) & 255), static_cast<int>(e & 255)};
  };
  EXPECT_EQ(yuv(0x0000), (std::array{0, 128, 128}));
  EXPECT_EQ(yuv(0xFFFF), (std::array{187, 128, 129}));
  EXPECT_EQ(yuv(0x0001), (std::array{2, 126, 127}));
  EXPECT_EQ(yuv(0xF800), (std::array{62, 190, 97}));
  EXPECT_EQ(Luts().LUT16to32[0xFFFF], 0xF8FCF8u);
  EXPECT_EQ(Luts().LUT16to32[0x0821], 0x080408u);
  EXPECT_FALSE(ColoursDiffer(Luts(), 0x0000, 0x0001));
  EXPECT_TRUE(ColoursDiffer(Luts(), 0x0000, 0xFFFF));
  EXPECT_TRUE(ColoursDiffer(Luts(), 0x0000, 0xF800));  // U 62 apart
}

// --- Case tables ---------------------------------------------------------------------------

// A 3 x 3 grid transform as a map of positions 1 to 9 (row-major).
using Transform = std::function<std::pair<int, int>(int r, int c, int n)>;

std::vector<Transform> Symmetries() {
  std::vector<Transform> all;
  for (int reflect = 0; reflect < 2; ++reflect)
    for (int turns = 0; turns < 4; ++turns)
      all.push_back([=](int r, int c, int n) {
        if (reflect) c = n - 1 - c;
        for (int t = 0; t < turns; ++t) std::tie(r, c) = std::pair(c, n - 1 - r);
        return std::pair(r, c);
      });
  return all;
}

// Pattern bit of each neighbour position (the centre has none).
constexpr std::array<int, 10> kBitOf = {-1, 0, 1, 2, 3, -1, 4, 5, 6, 7};

// Colours that are sometimes alike and sometimes not.
Hood RandomHood(std::mt19937& rng) {
  static constexpr std::array<uint16_t, 8> kColours = {0x0000, 0x0001, 0x0841, 0xFFFF, 0xF800, 0xF820, 0x07E0, 0x001F};
  Hood w{};
  for (int i = 1; i <= 9; ++i) w[i] = kColours[rng() % kColours.size()];
  return w;
}

TEST(HqCases, AreUnchangedByTheRotationsAndReflections) {
  std::mt19937 rng(5);
  for (int n : {2, 3, 4})
    for (const auto& sigma : Symmetries())
      for (int pattern = 0; pattern < 256; ++pattern)
        for (int sample = 0; sample < 6; ++sample) {
          const Hood w = RandomHood(rng);
          Hood w2{};
          int pattern2 = 0;
          for (int pos = 1; pos <= 9; ++pos) {
            const auto [r, c] = sigma((pos - 1) / 3, (pos - 1) % 3, 3);
            const int pos2 = r * 3 + c + 1;
            w2[pos2] = w[pos];
            if (pos != 5 && (pattern >> kBitOf[pos] & 1)) pattern2 |= 1 << kBitOf[pos2];
          }
          const auto out = Block(n, pattern, w), out2 = Block(n, pattern2, w2);
          for (int i = 0; i < n * n; ++i) {
            const auto [r, c] = sigma(i / n, i % n, n);
            ASSERT_EQ(out2[r * n + c], out[i]) << "hq" << n << "x pattern " << pattern << " pixel " << i;
          }
        }
}

TEST(HqCases, HaveTheirCountOfDistinctBodiesAndCaseZeroForDiagonals) {
  std::mt19937 rng(9);
  std::vector<Hood> samples;
  for (int i = 0; i < 64; ++i) samples.push_back(RandomHood(rng));
  for (int n : {2, 3, 4}) {
    std::map<std::vector<uint16_t>, int> bodies;
    std::vector<std::vector<uint16_t>> behaviour(256);
    for (int pattern = 0; pattern < 256; ++pattern) {
      for (const auto& w : samples) {
        const auto b = Block(n, pattern, w);
        behaviour[pattern].insert(behaviour[pattern].end(), b.begin(), b.end());
      }
      ++bodies[behaviour[pattern]];
    }
    EXPECT_EQ(bodies.size(), 157u) << "hq" << n << "x";
    for (int pattern = 0; pattern < 256; ++pattern)
      if ((pattern & 0x5A) == 0) {
        EXPECT_EQ(behaviour[pattern], behaviour[0]) << "hq" << n << "x pattern " << pattern;
      }
  }
}

// The sample rows, on a neighbourhood whose neighbours all differ from one
// another (the "differ" outcome) and on one whose neighbours are alike.
TEST(HqCases, GiveTheSampleRows) {
  const Hood apart = {0, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x8410, 0xF81F, 0x07FF, 0x4208, 0xFC10};
  const Hood alike = {0, 0x0000, 0x0001, 0x0020, 0x0800, 0xFFFF, 0x0021, 0x0801, 0x0820, 0x0002};
  struct Row {
    int n, pattern;
    bool wAlike;
    std::function<std::vector<uint16_t>(const Hood&)> want;
  };
  const auto case0 = [](const Hood& w) {
    return std::vector<uint16_t>{M211(w[5], w[4], w[2]), M211(w[5], w[2], w[6]), M211(w[5], w[8], w[4]),
                                 M211(w[5], w[6], w[8])};
  };
  const auto corner1411 = [](const Hood& w, int a, int b) { return Weighted({{14, w[5]}, {1, w[a]}, {1, w[b]}}); };
  const std::vector<Row> rows = {
      {2, 0, false, case0},
      {2, 2, false, [&](const Hood& w) {
         auto v = case0(w);
         v[0] = M211(w[5], w[1], w[4]), v[1] = M211(w[5], w[3], w[6]);
         return v;
       }},
      {2, 6, false, [&](const Hood& w) {
         auto v = case0(w);
         v[0] = M211(w[5], w[1], w[4]), v[1] = M31(w[5], w[6]);
         return v;
       }},
      {2, 10, false, [&](const Hood& w) {
         auto v = case0(w);
         v[0] = M31(w[5], w[1]), v[1] = M211(w[5], w[3], w[6]), v[2] = M211(w[5], w[7], w[8]);
         return v;
       }},
      {2, 10, true, [&](const Hood& w) {
         auto v = case0(w);
         v[0] = M211(w[5], w[4], w[2]), v[1] = M211(w[5], w[3], w[6]), v[2] = M211(w[5], w[7], w[8]);
         return v;
       }},
      {2, 255, false, [](const Hood& w) { return std::vector<uint16_t>(4, w[5]); }},
      {2, 255, true, [&](const Hood& w) {
         return std::vector<uint16_t>{corner1411(w, 4, 2), corner1411(w, 2, 6), corner1411(w, 8, 4), corner1411(w, 6, 8)};
       }},
      {3, 10, false, [](const Hood& w) {
         return std::vector<uint16_t>{M31(w[5], w[1]), w[5], M31(w[5], w[3]), w[5], w[5], M31(w[5], w[6]),
                                      M31(w[5], w[7]), M31(w[5], w[8]), M211(w[5], w[6], w[8])};
       }},
      {3, 10, true, [](const Hood& w) {
         return std::vector<uint16_t>{Weighted({{2, w[5]}, {7, w[4]}, {7, w[2]}}), Weighted({{7, w[5]}, {1, w[2]}}),
                                      M31(w[5], w[3]), Weighted({{7, w[5]}, {1, w[4]}}), w[5], M31(w[5], w[6]),
                                      M31(w[5], w[7]), M31(w[5], w[8]), M211(w[5], w[6], w[8])};
       }},
      {4, 255, true, [](const Hood& w) {
         std::vector<uint16_t> v(16, w[5]);
         v[0] = M211(w[5], w[4], w[2]), v[3] = M211(w[5], w[2], w[6]), v[12] = M211(w[5], w[8], w[4]),
         v[15] = M211(w[5], w[6], w[8]);
         return v;
       }},
      {4, 255, false, [](const Hood& w) { return std::vector<uint16_t>(16, w[5]); }},
  };
  for (const auto& row : rows) {
    const Hood& w = row.wAlike ? alike : apart;
    EXPECT_EQ(Block(row.n, row.pattern, w), row.want(w))
        << "hq" << row.n << "x pattern " << row.pattern << (row.wAlike ? " (alike)" : " (apart)");
  }
  // Single pixels where a neighbour dominates.
  EXPECT_EQ(Block(3, 14, alike)[1], M31(alike[2], alike[5]));
  EXPECT_EQ(Block(4, 14, alike)[4], M211(alike[4], alike[2], alike[5]));
}

TEST(HqShortcut, EqualsTheCaseBodyItStandsFor) {
  std::mt19937 rng(21);
  for (int n : {2, 3})
    for (int mask = 0; mask < 16; ++mask)
      for (int sample = 0; sample < 2000; ++sample) {
        // The neighbours of the mask are other colours (alike or not: the
        // shortcut stands for the case-0 body either way), the others the
        // centre itself; near colours make the mixes' rounding matter.
        Hood w{};
        w[5] = static_cast<uint16_t>(rng());
        const auto near = [&] {
          const uint16_t v = static_cast<uint16_t>(rng() % 2 ? w[5] ^ (1u << rng() % 16) : rng());
          return v == w[5] ? static_cast<uint16_t>(~v) : v;
        };
        for (int pos : {1, 3, 7, 9}) w[pos] = rng() % 2 ? near() : w[5];
        w[2] = mask & 1 ? near() : w[5];
        w[4] = mask & 2 ? near() : w[5];
        w[6] = mask & 4 ? near() : w[5];
        w[8] = mask & 8 ? near() : w[5];
        std::vector<uint16_t> out(n * n);
        HqShortcutBlock(Luts(), n, mask, w, out.data(), n);
        ASSERT_EQ(out, Block(n, 0, w)) << "hq" << n << "x mask " << mask;
      }
}

// --- Whole pictures ------------------------------------------------------------------------

using Filter = void (*)(const HqLuts&, const uint16_t*, uint16_t*, int, int, int);
constexpr std::array<std::pair<int, Filter>, 3> kFilters = {{{2, Hq2x}, {3, Hq3x}, {4, Hq4x}}};

// 0x0001 is alike to black: its pattern is 0, and the case-0 body mixes it
// away everywhere but in hq3x's centre pixel, which copies it.
TEST(HqFilters, KeepBlackWithALoneNearBlackPixel) {
  std::vector<uint16_t> src(16 * 8, 0);
  src[3 * 16 + 5] = 0x0001;
  for (auto [n, filter] : kFilters) {
    std::vector<uint16_t> out(16 * 8 * n * n, 0xFFFF);
    filter(Luts(), src.data(), out.data(), 16, 8, 16 * n);
    const size_t centre = (3 * n + 1) * 16 * n + 5 * n + 1;
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], n == 3 && i == centre ? 0x0001 : 0) << "hq" << n << "x pixel " << i;
  }
}

TEST(HqFilters, SoftenTheCornersOfAWhitePixelOnBlack) {
  std::vector<uint16_t> src(16 * 8, 0);
  src[3 * 16 + 5] = 0xFFFF;
  std::vector<uint16_t> out(16 * 8 * 4);
  Hq2x(Luts(), src.data(), out.data(), 16, 8, 32);
  const uint16_t corner = Weighted({{14, 0xFFFF}, {1, 0}, {1, 0}});
  EXPECT_EQ(corner, (27 << 11) | (55 << 5) | 27);
  for (int i : {0, 1})
    for (int j : {0, 1}) EXPECT_EQ(out[(6 + i) * 32 + 10 + j], corner);
  std::vector<uint16_t> out4(16 * 8 * 16);
  Hq4x(Luts(), src.data(), out4.data(), 16, 8, 64);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(out4[(12 + i) * 64 + 20 + j], (i % 3 == 0 && j % 3 == 0) ? M211(0xFFFF, 0, 0) : 0xFFFF) << i << j;
}

// Every block of a whole picture, the edges included, is its pixel's case
// body over the neighbourhood with the edge pixels repeated. The picture
// is exactly its size, so a read outside it shows under ASan.
TEST(HqFilters, WriteEveryBlockFromItsNeighbourhoodAndReadNothingOutside) {
  std::mt19937 rng(4);
  for (auto [w, h] : {std::pair{4, 2}, std::pair{33, 17}})
    for (auto [n, filter] : kFilters) {
      std::vector<uint16_t> src(w * h);
      for (auto& p : src) p = RandomHood(rng)[1];
      std::vector<uint16_t> out(w * h * n * n);
      filter(Luts(), src.data(), out.data(), w, h, w * n);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          Hood hood{};
          int pattern = 0;
          for (int pos = 1; pos <= 9; ++pos) {
            const int yy = std::clamp(y + (pos - 1) / 3 - 1, 0, h - 1), xx = std::clamp(x + (pos - 1) % 3 - 1, 0, w - 1);
            hood[pos] = src[yy * w + xx];
          }
          for (int pos = 1; pos <= 9; ++pos)
            if (pos != 5 && ColoursDiffer(Luts(), hood[5], hood[pos])) pattern |= 1 << kBitOf[pos];
          const auto want = Block(n, pattern, hood);
          for (int i = 0; i < n * n; ++i)
            ASSERT_EQ(out[(y * n + i / n) * w * n + x * n + i % n], want[i])
                << "hq" << n << "x " << w << "x" << h << " at " << x << "," << y << " pattern " << pattern << " pixel " << i
                << " hood " << hood[1] << " " << hood[2] << " " << hood[3] << " " << hood[4] << " " << hood[5] << " "
                << hood[6] << " " << hood[7] << " " << hood[8] << " " << hood[9];
        }
    }
}

// The filters over whole frames against the rules applied pixel by pixel
// (each neighbourhood classified by ColoursDiffer, then its case body):
// Spectrum frames of 16 colours, a ULAplus frame of 64, a frame of colours
// a bit apart (where the difference test and the mixes' rounding decide)
// and a frame of more colours than a palette holds. The frames mix areas
// of flat colour, two-colour cells and noise.
TEST(HqFilters, EqualTheRulesOnSpectrumUlaPlusAndManyColourFrames) {
  std::mt19937 rng(11);
  std::vector<uint16_t> spectrum;
  for (int i = 0; i < 16; ++i) {
    const uint8_t level = i < 8 ? 202 : 255;
    spectrum.push_back(platform::Rgb565(platform::Rgb(i & 2 ? level : 0, i & 4 ? level : 0, i & 1 ? level : 0)));
  }
  std::vector<uint16_t> ulaPlus;  // 64 of the 256 GRB 3-3-2 colours
  for (int byte = 0; byte < 256; byte += 4) {
    const uint8_t value = static_cast<uint8_t>(byte ^ (rng() & 3));
    ulaPlus.push_back(platform::Rgb565(platform::Rgb(Display::UlaPlusLevel((value >> 2) & 7),
                                                     Display::UlaPlusLevel(value >> 5),
                                                     Display::UlaPlusLevel((value & 3) * 2 + (value & 1)))));
  }
  std::vector<uint16_t> near;
  for (int i = 0; i < 40; ++i) near.push_back(static_cast<uint16_t>(0x8410 ^ (rng() & 0x18E3)));
  std::vector<uint16_t> many;
  for (int i = 0; i < 4000; ++i) many.push_back(static_cast<uint16_t>(rng()));

  // Rows of 8 x 8 cells: flat, ink and paper, or noise over the colours.
  const auto frame = [&](const std::vector<uint16_t>& colours, int w, int h) {
    std::vector<uint16_t> src(w * h);
    const auto any = [&] { return colours[rng() % colours.size()]; };
    for (int cy = 0; cy < h; cy += 8)
      for (int cx = 0; cx < w; cx += 8) {
        const int kind = static_cast<int>(rng() % 3);
        const uint16_t ink = any(), paper = any();
        for (int y = cy; y < std::min(cy + 8, h); ++y)
          for (int x = cx; x < std::min(cx + 8, w); ++x)
            src[y * w + x] = kind == 0 ? paper : kind == 1 ? (rng() % 2 ? ink : paper) : any();
      }
    return src;
  };
  struct Case {
    const char* name;
    std::vector<uint16_t> src;
    int w, h;
  };
  const std::vector<Case> cases = {
      {"spectrum", frame(spectrum, 320, 240), 320, 240},
      {"spectrum, odd size", frame(spectrum, 37, 11), 37, 11},
      {"ulaplus", frame(ulaPlus, 320, 240), 320, 240},
      {"near colours", frame(near, 64, 48), 64, 48},
      {"many colours", frame(many, 64, 48), 64, 48},
  };
  const auto expectRules = [](const Case& c, int n, const std::vector<uint16_t>& out, const char* how) {
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        Hood hood{};
        for (int pos = 1; pos <= 9; ++pos) {
          const int yy = std::clamp(y + (pos - 1) / 3 - 1, 0, c.h - 1);
          const int xx = std::clamp(x + (pos - 1) % 3 - 1, 0, c.w - 1);
          hood[pos] = c.src[yy * c.w + xx];
        }
        int pattern = 0;
        for (int pos = 1; pos <= 9; ++pos)
          if (pos != 5 && ColoursDiffer(Luts(), hood[5], hood[pos])) pattern |= 1 << kBitOf[pos];
        const auto want = Block(n, pattern, hood);
        for (int i = 0; i < n * n; ++i)
          ASSERT_EQ(out[(y * n + i / n) * c.w * n + x * n + i % n], want[i])
              << c.name << " (" << how << "): hq" << n << "x at " << x << "," << y << " pattern " << pattern
              << " pixel " << i;
      }
  };
  for (const auto& c : cases)
    for (auto [n, filter] : kFilters) {
      std::vector<uint16_t> out(c.w * c.h * n * n);
      filter(Luts(), c.src.data(), out.data(), c.w, c.h, c.w * n);
      expectRules(c, n, out, "alone");
    }

  // The display keeps the working memory from frame to frame, with the
  // colours of the frame before and their differences: a frame that adds a
  // colour after the same first ones, one that changes colours in its
  // middle, and frames of other colours in turn must still follow the rules.
  Case added = cases[0], changed = cases[0];
  added.name = "spectrum plus a colour", added.src.back() = near[0];
  changed.name = "spectrum with ulaplus colours";
  for (size_t i = added.src.size() / 2; i < added.src.size(); i += 7) changed.src[i] = ulaPlus[i % ulaPlus.size()];
  for (int n : {2, 3, 4}) {
    HqScratch scratch;
    const std::initializer_list<const Case*> sequence = {&cases[0], &added,    &changed, &cases[2],
                                                         &cases[4], &cases[3], &cases[0]};
    for (const Case* c : sequence) {
      std::vector<uint16_t> out(c->w * c->h * n * n);
      HqMagnify(n, Luts(), scratch, c->src.data(), out.data(), c->w, c->h, c->w * n);
      expectRules(*c, n, out, "in a sequence");
    }
  }
}

}  // namespace
}  // namespace talvoc
