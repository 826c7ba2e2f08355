// Super 2xSaI and Super Eagle against a plain model of their rules, written
// here pixel by pixel with per-channel averages, on random Spectrum frames,
// on frame sequences (the skipping path against a full recompute) and on
// the patterns whose outcome the rules fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "magnify/magnify.h"

namespace talvoc {
namespace {

constexpr int W = 320, H = 240, OW = 640, OH = 480;

// --- The model ----------------------------------------------------------------------------

// Per-channel floor of the mean of RGB555 pixels.
uint16_t Mean(std::initializer_list<uint16_t> ps) {
  int r = 0, g = 0, b = 0;
  for (uint16_t p : ps) r += (p >> 10) & 31, g += (p >> 5) & 31, b += p & 31;
  const int n = static_cast<int>(ps.size());
  return static_cast<uint16_t>((r / n) << 10 | (g / n) << 5 | (b / n));
}

// p[row][col] is the 4 x 4 neighbourhood, A at [1][1].
using Grid = std::array<std::array<uint16_t, 4>, 4>;

int Vote(const Grid& p) {
  const uint16_t A = p[1][1], B = p[1][2];
  const std::array<std::pair<uint16_t, uint16_t>, 4> pairs = {
      {{p[0][1], p[1][0]}, {p[0][2], p[1][3]}, {p[2][0], p[3][1]}, {p[2][3], p[3][2]}}};
  int r = 0;
  for (auto [x, y] : pairs) {
    if ((x == A) + (y == A) <= 1) ++r;
    if ((x == B) + (y == B) <= 1) --r;
  }
  return r;
}

std::array<uint16_t, 4> ModelSaI(const Grid& p) {
  const uint16_t I = p[0][0], E = p[0][1], F = p[0][2], J = p[0][3], G = p[1][0], A = p[1][1], B = p[1][2],
                 H = p[2][0], C = p[2][1], D = p[2][2], L = p[2][3], M = p[3][0], O = p[3][2];
  uint16_t tr, bl, br;
  if ((A == D && A == E && B == L && B != C) || (A == C && A == F && B == J && B != E)) tr = A;
  else if ((B == C && B == F && A == H && A != D) || (B == D && B == E && A == I && A != F)) tr = B;
  else tr = Mean({A, B});
  if ((A == D && A == G && C == O && C != B) || (A == H && A == B && C == M && C != G)) bl = A;
  else if ((C == B && C == H && A == F && A != D) || (C == D && C == G && A == I && A != H)) bl = C;
  else bl = Mean({A, C});
  if (A == D && (B != C || A == B)) br = A;
  else if (B == C && A != D) br = B;
  else if (A == D && B == C) br = Vote(p) > 0 ? A : Vote(p) < 0 ? B : Mean({A, B, C, D});
  else br = Mean({A, B, C, D});
  return {A, tr, bl, br};
}

std::array<uint16_t, 4> ModelEagle(const Grid& p) {
  const uint16_t E = p[0][1], F = p[0][2], G = p[1][0], A = p[1][1], B = p[1][2], K = p[1][3], H = p[2][0],
                 C = p[2][1], D = p[2][2], L = p[2][3], N = p[3][1], O = p[3][2];
  const bool voteCase = A == D && B == C && A != B;
  const int r = voteCase ? Vote(p) : 0;
  const bool main = (A == D && B != C) || r > 0, anti = (B == C && A != D) || r < 0;
  const bool strongMain = A == D && B != C && ((A == L && A == G) || (A == O && A == E));
  const bool strongAnti = B == C && A != D && ((B == H && B == K) || (B == N && B == F));
  const uint16_t i1 = Mean({A, B}), i2 = Mean({C, D});
  if (strongMain) return {A, Mean({i1, A}), Mean({i2, D}), D};
  if (main) return {A, i1, i2, D};
  if (strongAnti) return {Mean({i1, B}), B, C, Mean({i2, C})};
  if (anti) return {i1, B, C, i2};
  if (A == C || B == D) return {A, B, C, D};
  return {Mean({i1, A}), Mean({i1, B}), Mean({i2, C}), Mean({i2, D})};
}

// Where the block of source pixel (x, y) starts in the output: where a
// plain enlargement puts the pixel, (2x, 2y), for 2xSaI; one output pixel
// right and down for Super Eagle, whose blocks show A, B, C and D where
// nothing smooths them.
int BlockOffset(bool eagle) { return eagle ? 1 : 0; }

// The whole output of one frame: source pixel (x, y), x 0 to 319, y 0 to
// 239 (Super Eagle: to 238, its last row falling below the output), read
// as one run of pixels (two rows above the picture repeat its first row,
// the rows below it its last), goes to output columns 2x and 2x + 1 of
// rows 2y and 2y + 1, moved by BlockOffset, also read as one run. Super
// Eagle's rows 0 and 479 and the first pixel of row 1 get the border.
std::vector<uint16_t> Model(const std::vector<uint16_t>& frame, bool eagle, uint16_t border) {
  constexpr int above = 2;
  std::vector<uint16_t> src(static_cast<size_t>(W) * (above + H + 3));
  for (size_t i = 0; i < src.size(); ++i) {
    const int row = std::clamp(static_cast<int>(i / W) - above, 0, H - 1);
    src[i] = frame[static_cast<size_t>(row * W) + i % W];
  }
  std::vector<uint16_t> out(static_cast<size_t>(OW) * OH, 0);
  const int k = BlockOffset(eagle);
  for (int y = 0; y < (eagle ? H - 1 : H); ++y)
    for (int x = 0; x < W; ++x) {
      Grid p;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) p[r][c] = src[static_cast<size_t>((above + y - 1 + r) * W + x - 1 + c)];
      const auto b = eagle ? ModelEagle(p) : ModelSaI(p);
      const size_t o = static_cast<size_t>(2 * y + k) * OW + 2 * x + k;
      out[o] = b[0], out[o + 1] = b[1], out[o + OW] = b[2], out[o + OW + 1] = b[3];
    }
  if (eagle) {
    for (int y : {0, OH - 1}) std::fill_n(out.begin() + y * OW, OW, border);
    out[OW] = border;
  }
  return out;
}

// --- Frames -------------------------------------------------------------------------------

// 16 Spectrum-like colours, index 0 black.
std::array<uint16_t, 256> Palette15() {
  std::array<uint16_t, 256> pal{};
  for (int i = 0; i < 16; ++i) {
    const int level = i < 8 ? 25 : 31;
    pal[i] = static_cast<uint16_t>(((i & 2) ? level << 10 : 0) | ((i & 4) ? level << 5 : 0) | ((i & 1) ? level : 0));
  }
  return pal;
}

struct Frame {
  platform::TFastDIB dib{W, H, 8};
  void Set(int x, int y, uint8_t index) { dib.ScanLine(y)[x] = index; }
  std::vector<uint16_t> As16(const std::array<uint16_t, 256>& pal) const {
    std::vector<uint16_t> v(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) v[y * W + x] = pal[dib.ScanLine(y)[x]];
    return v;
  }
};

void Render(bool eagle, const Frame& f, const std::array<uint16_t, 256>& pal, uint16_t border, MagnifyBuffers& b) {
  if (eagle) RenderSuperEagle(f.dib, pal, border, b);
  else RenderSuper2xSaI(f.dib, pal, border, b);
}

void ExpectModel(bool eagle, const Frame& f, const std::array<uint16_t, 256>& pal, uint16_t border,
                 const MagnifyBuffers& b, const char* what) {
  const auto expected = Model(f.As16(pal), eagle, border);
  ASSERT_EQ(b.Output16.Pixels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    if (b.Output16.Pixels[i] != expected[i])
      FAIL() << what << (eagle ? " (Super Eagle)" : " (2xSaI)") << ": output pixel (" << i % OW << ", " << i / OW
             << ") is " << b.Output16.Pixels[i] << ", the model gives " << expected[i];
}

class SaIFilters : public ::testing::TestWithParam<bool> {};

TEST_P(SaIFilters, EqualTheModelOnRandomFramesAndSequences) {
  const bool eagle = GetParam();
  const auto pal = Palette15();
  std::mt19937 rng(eagle ? 7 : 3);
  Frame f;
  // Few colours make the equality rules fire often.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Set(x, y, static_cast<uint8_t>(rng() % 3 == 0 ? rng() % 16 : (x / 3 + y / 5) % 4));
  MagnifyBuffers b;
  Render(eagle, f, pal, 1, b);
  ExpectModel(eagle, f, pal, 1, b, "first frame");
  // Small changes between frames: the unchanged groups are skipped and
  // must still hold the right output.
  for (int frame = 0; frame < 5; ++frame) {
    for (int k = 0; k < 40; ++k) f.Set(rng() % W, rng() % H, static_cast<uint8_t>(rng() % 16));
    Render(eagle, f, pal, 1, b);
    ExpectModel(eagle, f, pal, 1, b, "changed frame");
  }
  // A busy frame of random colours.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Set(x, y, static_cast<uint8_t>(rng() % 16));
  Render(eagle, f, pal, 9, b);
  ExpectModel(eagle, f, pal, 9, b, "busy frame");
}

// The last row turning black (0) must be recomputed: the copy of the
// previous frame has to hold it (and the rows below, its copies) too.
TEST_P(SaIFilters, LastRowTurningBlackIsRecomputed) {
  const bool eagle = GetParam();
  const auto pal = Palette15();
  Frame f;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Set(x, y, static_cast<uint8_t>(y == H - 1 ? (x % 3) + 3 : 1 + (x / 2 + y) % 2));
  MagnifyBuffers b;
  Render(eagle, f, pal, 0, b);
  for (int x = 0; x < W; ++x) f.Set(x, H - 1, 0);
  Render(eagle, f, pal, 0, b);
  ExpectModel(eagle, f, pal, 0, b, "last row black");
}

TEST_P(SaIFilters, UnchangedGroupsAreSkippedAndChangedOnesRecomputed) {
  const bool eagle = GetParam();
  const auto pal = Palette15();
  Frame f;
  std::mt19937 rng(11);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Set(x, y, static_cast<uint8_t>(rng() % 16));
  MagnifyBuffers b;
  Render(eagle, f, pal, 0, b);
  constexpr uint16_t kJunk = 0x8000;  // never an RGB555 result
  const int r = 100, c = 50;
  f.Set(c, r, static_cast<uint8_t>((f.dib.ScanLine(r)[c] + 1) % 16));
  std::fill(b.Output16.Pixels.begin(), b.Output16.Pixels.end(), kJunk);
  Render(eagle, f, pal, 0, b);
  const int k = BlockOffset(eagle);
  for (int y = 0; y < H - 1; ++y)
    for (int x0 = 0; x0 < W; x0 += 4) {
      const int changed = r * W + c;
      bool inWindow = false;
      for (int row = y - 1; row <= y + 2; ++row) inWindow |= changed >= row * W + x0 - 1 && changed <= row * W + x0 + 5;
      const uint16_t tl = b.Output16.Pixels[static_cast<size_t>(2 * y + k) * OW + 2 * x0 + k];
      EXPECT_EQ(tl != kJunk, inWindow) << "group of row " << y << " at column " << x0;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, SaIFilters, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SuperEagle" : "Super2xSaI"; });

// --- Patterns whose result the rules fix ----------------------------------------------------

struct PatternCase {
  const char* name;
  bool eagle;
  uint8_t (*index)(int x, int y);
  // The expected block of the source pixel at (100, 100), in terms of its
  // colour a and those of its right (b) and lower (c) neighbours.
  std::array<uint16_t, 4> (*block)(uint16_t a, uint16_t b, uint16_t c);
};

uint8_t Uniform(int, int) { return 5; }
// Diagonal bands of five colours: A = D, B and C differ.
uint8_t Diagonal(int x, int y) { return static_cast<uint8_t>(1 + (x - y + 320) % 5); }
uint8_t Checker(int x, int y) { return (x + y) % 2 ? 2 : 6; }
uint8_t Stripe(int x, int) { return x % 2 ? 2 : 6; }

class SaIPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SaIPatterns, GiveTheBlockTheRulesFix) {
  const auto& t = GetParam();
  const auto pal = Palette15();
  Frame f;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Set(x, y, t.index(x, y));
  MagnifyBuffers b;
  Render(t.eagle, f, pal, 0, b);
  const auto want = t.block(pal[t.index(100, 100)], pal[t.index(101, 100)], pal[t.index(100, 101)]);
  const int at = 200 + BlockOffset(t.eagle);
  const uint16_t* up = b.Output16.Row(at) + at;
  const uint16_t* down = b.Output16.Row(at + 1) + at;
  EXPECT_EQ((std::array<uint16_t, 4>{up[0], up[1], down[0], down[1]}), want) << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SaIPatterns,
    ::testing::Values(
        PatternCase{"uniform 2xSaI", false, Uniform, [](uint16_t a, uint16_t, uint16_t) { return std::array{a, a, a, a}; }},
        PatternCase{"uniform Eagle", true, Uniform, [](uint16_t a, uint16_t, uint16_t) { return std::array{a, a, a, a}; }},
        // On the diagonal, A = D and B differs from C: A in TL and BR.
        PatternCase{"diagonal 2xSaI", false, Diagonal,
                    [](uint16_t a, uint16_t b, uint16_t c) { return std::array{a, Mean({a, b}), Mean({a, c}), a}; }},
        PatternCase{"diagonal Eagle", true, Diagonal,
                    [](uint16_t a, uint16_t b, uint16_t c) { return std::array{a, Mean({a, b}), Mean({c, a}), a}; }},
        // A balanced checkerboard: the quarter average in BR (2xSaI), four
        // mixed pixels (Super Eagle).
        PatternCase{"checkerboard 2xSaI", false, Checker,
                    [](uint16_t a, uint16_t b, uint16_t) { return std::array{a, Mean({a, b}), Mean({a, b}), Mean({a, b, b, a})}; }},
        PatternCase{"checkerboard Eagle", true, Checker,
                    [](uint16_t a, uint16_t b, uint16_t) {
                      const uint16_t i1 = Mean({a, b}), i2 = Mean({b, a});
                      return std::array{Mean({i1, a}), Mean({i1, b}), Mean({i2, b}), Mean({i2, a})};
                    }},
        PatternCase{"stripe Eagle", true, Stripe, [](uint16_t a, uint16_t b, uint16_t) { return std::array{a, b, a, b}; }}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// --- Conversion, masks --------------------------------------------------------------------

TEST(Frame8To16, LooksEveryPixelUpInTheGivenTable) {
  Frame f;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Set(x, y, static_cast<uint8_t>((x * 7 + y * 13) % 64));
  std::array<uint16_t, 256> pal555{}, pal565{};
  for (int i = 0; i < 256; ++i) pal555[i] = static_cast<uint16_t>(i * 0x0123 & 0x7FFF), pal565[i] = static_cast<uint16_t>(0xFFFF - i * 0x0321);
  for (const auto* pal : {&pal555, &pal565}) {
    std::vector<uint16_t> out(static_cast<size_t>(W + 5) * H, 0xABCD);  // rows 650 bytes apart
    Frame8To16(f.dib, out.data(), (W + 5) * 2, *pal);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) ASSERT_EQ(out[y * (W + 5) + x], (*pal)[(x * 7 + y * 13) % 64]) << x << "," << y;
      for (int x = W; x < W + 5; ++x) ASSERT_EQ(out[y * (W + 5) + x], 0xABCD) << "past the row";
    }
  }
}

TEST(Init2xSaI, SetsTheMasksOfTheDepthAndRefusesOthers) {
  SaIMasks m;
  EXPECT_EQ(Init2xSaI(m, 565), 0);
  EXPECT_EQ(Init2xSaI(m, 555), 0);
  EXPECT_EQ(m.Colour, 0x7BDE);
  EXPECT_EQ(m.QuarterLow, 0x0C63);
  EXPECT_EQ(Init2xSaI(m, 16), 1);
  EXPECT_EQ(m.Colour, 0x7BDE);
  EXPECT_EQ(m.LowBits, 0x0421);
  EXPECT_EQ(m.Quarter, 0x739C);
}

}  // namespace
}  // namespace talvoc
