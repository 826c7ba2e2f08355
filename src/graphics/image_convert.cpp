// The importer's arithmetic: colour effects, resamplers, the cell pass (four
// colour-matching methods), the pixel pass (eighteen dithering methods) and
// the bytes Okay writes.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/luts.h"
#include "graphics/image_import.h"

namespace talvoc::graphics {

using platform::TFastDIB;

int64_t RoundDiv(int64_t num, int64_t den) {
  const bool negative = num < 0;
  const int64_t n = negative ? -num : num;
  int64_t q = n / den;
  const int64_t twice = 2 * (n % den);
  if (twice > den || (twice == den && (q & 1))) ++q;
  return negative ? -q : q;
}

int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

namespace {

uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

}  // namespace

ChannelTable LightnessTable(int amount) {
  ChannelTable t{};
  for (int v = 0; v < 256; ++v)
    t[v] = Clamp255(amount < 0 ? RoundDiv(int64_t{v} * (255 + amount), 255)
                               : amount + RoundDiv(int64_t{v} * (255 - amount), 255));
  return t;
}

ChannelTable ContrastTable(int amount) {
  ChannelTable t{};
  for (int v = 0; v < 256; ++v) {
    if (amount >= 128) {
      t[v] = v < 128 ? 0 : 255;  // the ramp is empty: a hard threshold
    } else if (amount >= 0) {
      t[v] = v < amount ? 0 : v > 255 - amount ? 255 : Clamp255(RoundDiv(int64_t{v - amount} * 255, 255 - 2 * amount));
    } else {
      t[v] = Clamp255(-amount + RoundDiv(int64_t{v} * (255 + 2 * amount), 255));
    }
  }
  return t;
}

ChannelTable GammaTable(int position) {
  ChannelTable t{};
  for (int v = 0; v < 256; ++v)
    t[v] = position <= 0 ? static_cast<uint8_t>(v)
                         : Clamp255(RoundHalfEven(255.0 * std::pow(v / 255.0, 100.0 / position)));
  return t;
}

ChannelTable EffectTable(const EffectAmounts& a) {
  const ChannelTable contrast = ContrastTable(a.Contrast), light = LightnessTable(a.Lightness),
                     gamma = GammaTable(a.Gamma);
  ChannelTable t{};
  for (int v = 0; v < 256; ++v) t[v] = gamma[light[contrast[v]]];
  return t;
}

int Luma(int r, int g, int b) { return static_cast<int>(RoundDiv(299 * r + 587 * g + 114 * b, 1000)); }

void ApplyEffects(TFastDIB& bmp, const EffectAmounts& amounts) {
  const ChannelTable table = EffectTable(amounts);
  const int s = amounts.Saturation;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 4) {
      if (s != 256) {
        const int g = Luma(p[2], p[1], p[0]);
        for (int c = 0; c < 3; ++c) p[c] = Clamp255(g + RoundDiv(int64_t{p[c] - g} * s, 256));
      }
      p[0] = table[p[0]], p[1] = table[p[1]], p[2] = table[p[2]];
    }
  }
}

Hsv RGBToHSV(double r, double g, double b) {
  Hsv h;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  h.Value = hi;
  h.Saturation = hi > 0 ? (hi - lo) / hi : 0;
  if (h.Saturation == 0) return h;
  const double delta = hi - lo;
  if (r == hi) {
    h.Hue = 60 * (g - b) / delta;
  } else if (g == hi) {
    h.Hue = 60 * (b - r) / delta + 120;
  } else {
    h.Hue = 60 * (r - g) / delta + 240;
  }
  if (h.Hue < 0) h.Hue += 360;
  return h;
}

namespace {

// A pixel of the region, 0 outside the source.
inline uint32_t RegionPixel(const TFastDIB& source, int x, int y) {
  if (x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) return 0;
  return source.ScanLine32(y)[x];
}

}  // namespace

void ResampleNearest(const TFastDIB& source, IntRect region, TFastDIB& target, int width, int height) {
  target.SetSize(width, height, 32);
  if (region.Width <= 0 || region.Height <= 0) return;
  std::vector<int> columns(static_cast<size_t>(width));
  for (int tx = 0; tx < width; ++tx)
    columns[static_cast<size_t>(tx)] =
        region.X + static_cast<int>((int64_t{2 * tx + 1} * region.Width) / (2 * int64_t{width}));
  for (int ty = 0; ty < height; ++ty) {
    const int sy = region.Y + static_cast<int>((int64_t{2 * ty + 1} * region.Height) / (2 * int64_t{height}));
    uint32_t* out = target.ScanLine32(ty);
    if (sy < 0 || sy >= source.Height()) continue;
    const uint32_t* in = source.ScanLine32(sy);
    for (int tx = 0; tx < width; ++tx) {
      const int sx = columns[static_cast<size_t>(tx)];
      out[tx] = sx >= 0 && sx < source.Width() ? in[sx] : 0;
    }
  }
}

void ResampleBilinear(const TFastDIB& source, IntRect region, TFastDIB& target, int width, int height) {
  target.SetSize(width, height, 32);
  if (region.Width <= 0 || region.Height <= 0) return;
  // Each target pixel's centre in region coordinates, its two neighbours and
  // the weight of the second (16.16 fixed point).
  struct Tap {
    int A, B;
    uint32_t W;
  };
  auto taps = [](int n, int span) {
    std::vector<Tap> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double c = std::clamp((i + 0.5) * span / n - 0.5, 0.0, static_cast<double>(span - 1));
      const int a = static_cast<int>(c);
      t[static_cast<size_t>(i)] = {a, std::min(a + 1, span - 1), static_cast<uint32_t>((c - a) * 65536.0 + 0.5)};
    }
    return t;
  };
  const std::vector<Tap> xs = taps(width, region.Width), ys = taps(height, region.Height);
  for (int ty = 0; ty < height; ++ty) {
    const Tap& ry = ys[static_cast<size_t>(ty)];
    uint32_t* out = target.ScanLine32(ty);
    for (int tx = 0; tx < width; ++tx) {
      const Tap& rx = xs[static_cast<size_t>(tx)];
      const uint32_t p00 = RegionPixel(source, region.X + rx.A, region.Y + ry.A),
                     p01 = RegionPixel(source, region.X + rx.B, region.Y + ry.A),
                     p10 = RegionPixel(source, region.X + rx.A, region.Y + ry.B),
                     p11 = RegionPixel(source, region.X + rx.B, region.Y + ry.B);
      uint32_t pixel = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint64_t top = uint64_t{(p00 >> shift) & 255} * (65536 - rx.W) + uint64_t{(p01 >> shift) & 255} * rx.W;
        const uint64_t bottom =
            uint64_t{(p10 >> shift) & 255} * (65536 - rx.W) + uint64_t{(p11 >> shift) & 255} * rx.W;
        const uint64_t v = (top * (65536 - ry.W) + bottom * ry.W + (uint64_t{1} << 31)) >> 32;
        pixel |= static_cast<uint32_t>(std::min<uint64_t>(v, 255)) << shift;
      }
      out[tx] = pixel;
    }
  }
}

const std::array<uint32_t, 16>& ImportPalette() {
  static const std::array<uint32_t, 16> palette = [] {
    std::array<uint32_t, 16> p{};
    for (size_t i = 0; i < 16; ++i)
      p[i] = platform::Rgb(SpectrumPalette16[i].Red, SpectrumPalette16[i].Green, SpectrumPalette16[i].Blue);
    return p;
  }();
  return palette;
}

namespace {

struct Rgb3 {
  int R, G, B;
};

Rgb3 PaletteRgb(int index) {
  const uint32_t c = ImportPalette()[static_cast<size_t>(index)];
  return {platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c)};
}

double Distance(int r, int g, int b, const Rgb3& c) {
  const double dr = r - c.R, dg = g - c.G, db = b - c.B;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// The entry 0..7 nearest to the colour (ties to the lower index), leaving out skip.
int NearestEntry(const Rgb3& colour, int skip) {
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < 8; ++i) {
    if (i == skip) continue;
    const double d = Distance(colour.R, colour.G, colour.B, PaletteRgb(i));
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// The colour with the most votes (at least one; ties to the lower number),
// leaving out skip; -1 when none.
int MostVoted(const std::array<int, 16>& votes, int skip = -1) {
  int best = -1, bestCount = 0;
  for (int c = 0; c < 16; ++c)
    if (c != skip && votes[static_cast<size_t>(c)] > bestCount) best = c, bestCount = votes[static_cast<size_t>(c)];
  return best;
}

int ThresholdColour(int r, int g, int b) { return 4 * (g > 128) + 2 * (r > 128) + (b > 128); }

// The Spectrum colour 0..7 a pixel is exactly, at its normal or its BRIGHT
// level (BRIGHT black is black); -1 for any other colour.
int ExactSpectrumColour(int r, int g, int b) {
  const std::array<uint32_t, 16>& palette = ImportPalette();
  const uint32_t rgb = platform::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)) & 0xFFFFFF;
  for (int k = 0; k < 16; ++k)
    if ((palette[static_cast<size_t>(k)] & 0xFFFFFF) == rgb) return k % 8;
  return -1;
}

// The Spectrum colour 0..7 a pixel is drawn in, at the levels other tools
// draw them as well as ours: each channel off (near 0) or lit, the lit ones
// at one level from about 192 (the normal colours' level in other tools
// runs from 192 to 215, ours is 197 to 202) up to BRIGHT's 255; -1 for any
// other colour. A photograph's cells seldom hold only such pixels.
int DrawnSpectrumColour(int r, int g, int b) {
  constexpr int kOffAtMost = 16, kLitFrom = 176, kLitSpread = 16;
  const int channels[3] = {b, r, g};  // colour bits 1, 2, 4
  int colour = 0, lowest = 255, highest = 0;
  for (int k = 0; k < 3; ++k) {
    const int v = channels[k];
    if (v <= kOffAtMost) continue;
    if (v < kLitFrom) return -1;
    colour |= 1 << k;
    lowest = std::min(lowest, v), highest = std::max(highest, v);
  }
  return highest - lowest > kLitSpread && colour ? -1 : colour;
}

// Visits the 64 pixels of a cell as (red, green, blue).
template <typename Visit>
void ForCellPixels(const TFastDIB& canvas, int cx, int cy, Visit visit) {
  for (int y = cy * 8; y < cy * 8 + 8; ++y) {
    const uint8_t* p = canvas.ScanLine(y) + cx * 32;
    for (int x = 0; x < 8; ++x, p += 4) visit(p[2], p[1], p[0]);
  }
}

// A cell drawn in exactly two Spectrum colours is already a Spectrum cell:
// its pair is those two. Nothing for a cell of one colour or of others.
std::optional<CellPair> DrawnPair(const TFastDIB& canvas, int cx, int cy) {
  int first = -1, second = -1;
  bool exact = true;
  ForCellPixels(canvas, cx, cy, [&](int r, int g, int b) {
    const int c = DrawnSpectrumColour(r, g, b);
    if (c < 0 || (first >= 0 && c != first && second >= 0 && c != second)) {
      exact = false;
    } else if (first < 0) {
      first = c;
    } else if (c != first) {
      second = c;
    }
  });
  if (!exact || second < 0) return std::nullopt;
  CellPair pair;
  pair.Low = static_cast<uint8_t>(first), pair.High = static_cast<uint8_t>(second);
  return pair;
}

// A cell turns BRIGHT for a channel nearer the BRIGHT colours' level than
// the normal colours' (255 and 202 in the palette): above their midpoint.
// A cell of normal colours, whose channels reach 202, stays normal.
int BrightChannelAbove() {
  static const int above = (PaletteRgb(1).B + PaletteRgb(9).B) / 2;
  return above;
}

// A cell's two colours (before ordering) by the colour-matching method.
CellPair MethodPair(const TFastDIB& canvas, int cx, int cy, const ConvertOptions& o,
                    const std::array<double, 7>& hues) {
  CellPair pair;
  std::array<int, 16> votes{};
  auto forPixels = [&](auto visit) { ForCellPixels(canvas, cx, cy, visit); };
  switch (o.Matching) {
    case ColourMatching::Rgb: {
      int64_t sum[2][3] = {};
      int count[2] = {};
      forPixels([&](int r, int g, int b) {
        const int light = Luma(r, g, b) >= 149;
        sum[light][0] += r, sum[light][1] += g, sum[light][2] += b, ++count[light];
      });
      Rgb3 average[2] = {};
      for (int k = 0; k < 2; ++k)
        if (count[k])
          average[k] = {static_cast<int>(RoundDiv(sum[k][0], count[k])), static_cast<int>(RoundDiv(sum[k][1], count[k])),
                        static_cast<int>(RoundDiv(sum[k][2], count[k]))};
      const Rgb3& dark = count[0] ? average[0] : average[1];
      const Rgb3& light = count[1] ? average[1] : average[0];
      pair.Low = static_cast<uint8_t>(NearestEntry(dark, -1));
      pair.High = static_cast<uint8_t>(NearestEntry(light, pair.Low));
      break;
    }
    case ColourMatching::Hsv: {
      forPixels([&](int r, int g, int b) {
        const Hsv h = RGBToHSV(r, g, b);
        int colour;
        if (h.Value < 64) {
          colour = 0;
        } else if (h.Saturation < 0.25) {
          colour = 7;
        } else {
          colour = 6;
          double best = std::abs(h.Hue - hues[6]);
          for (int c = 5; c >= 1; --c) {
            const double d = std::abs(h.Hue - hues[static_cast<size_t>(c)]);
            if (d < best) best = d, colour = c;
          }
        }
        ++votes[static_cast<size_t>(colour)];
      });
      const int low = MostVoted(votes), high = MostVoted(votes, low);
      pair.Low = static_cast<uint8_t>(low);
      pair.High = static_cast<uint8_t>(high < 0 ? 0 : high);
      break;
    }
    case ColourMatching::Threshold: {
      forPixels([&](int r, int g, int b) { ++votes[static_cast<size_t>(ThresholdColour(r, g, b))]; });
      const int high = MostVoted(votes);
      if (votes[static_cast<size_t>(high)] == 64) {
        static constexpr uint8_t kPartner[8] = {0, 7, 7, 7, 0, 0, 0, 7};
        pair.High = static_cast<uint8_t>(high), pair.Low = kPartner[high];
      } else {
        pair.High = static_cast<uint8_t>(high), pair.Low = static_cast<uint8_t>(MostVoted(votes, high));
      }
      break;
    }
    case ColourMatching::BackColour: {
      const int back = o.BackgroundColour & 7;
      forPixels([&](int r, int g, int b) {
        const int t = ThresholdColour(r, g, b);
        if (t != back) ++votes[static_cast<size_t>(t)];
      });
      const int high = MostVoted(votes);
      pair.Low = static_cast<uint8_t>(o.BackgroundColour);
      pair.High = static_cast<uint8_t>(high < 0 ? o.BackgroundColour : high);
      break;
    }
  }
  return pair;
}

// Chooses a cell's pair from its 64 pixels. A cell drawn in two Spectrum
// colours, at any of the usual levels, keeps them (the averages of "RGB"
// would lose a pair whose colours fall in one brightness group, black and
// blue for one, or whose average lies nearer a third colour); "Back+Colour"
// keeps its background colour in every cell.
CellPair MatchCell(const TFastDIB& canvas, int cx, int cy, const ConvertOptions& o,
                   const std::array<double, 7>& hues) {
  std::optional<CellPair> drawn;
  if (o.Matching != ColourMatching::BackColour) drawn = DrawnPair(canvas, cx, cy);
  CellPair pair = drawn ? *drawn : MethodPair(canvas, cx, cy, o, hues);
  if (o.AllowBright) {
    const int above = BrightChannelAbove();
    ForCellPixels(canvas, cx, cy, [&](int r, int g, int b) {
      if (r > above || g > above || b > above) pair.Bright = 1;
    });
  }
  if (pair.High < pair.Low) std::swap(pair.High, pair.Low);
  if (o.Greyscale) pair.Low = 0, pair.High = 15;
  return pair;
}

// --- The pixel pass ---------------------------------------------------------------------

constexpr uint8_t kM5[5][5] = {{4, 2, 1, 3, 5}, {2, 1, 3, 5, 4}, {1, 3, 5, 4, 2}, {3, 5, 4, 2, 1}, {5, 4, 2, 1, 3}};
constexpr uint8_t kM9[9][9] = {{8, 6, 4, 2, 1, 3, 5, 7, 9}, {6, 4, 2, 1, 3, 5, 7, 9, 8}, {4, 2, 1, 3, 5, 7, 9, 8, 6},
                               {2, 1, 3, 5, 7, 9, 8, 6, 4}, {1, 3, 5, 7, 9, 8, 6, 4, 2}, {3, 5, 7, 9, 8, 6, 4, 2, 1},
                               {5, 7, 9, 8, 6, 4, 2, 1, 3}, {7, 9, 8, 6, 4, 2, 1, 3, 5}, {9, 8, 6, 4, 2, 1, 3, 5, 7}};
constexpr uint8_t kM4[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
constexpr uint8_t kM8[8][8] = {
    {16, 58, 30, 54, 19, 61, 33, 57}, {34, 0, 46, 12, 37, 3, 49, 15}, {26, 50, 20, 62, 29, 53, 23, 65},
    {42, 8, 38, 4, 45, 11, 41, 7},    {18, 60, 32, 56, 17, 59, 31, 55}, {36, 2, 48, 14, 35, 1, 47, 13},
    {28, 52, 22, 64, 27, 51, 21, 63}, {44, 10, 40, 6, 43, 9, 39, 5}};
constexpr const char* kClusteredCells[10] = {"000000000", "000010000", "000011000", "010011000", "011011000",
                                        "011011010", "011111010", "011111110", "111111110", "111111111"};
constexpr const char* kDispersedCells[10] = {"000000000", "100000000", "100000010", "100001010", "101001010",
                                        "101101010", "101101110", "111101110", "111111110", "111111111"};

struct KernelTap {
  int Dx, Dv, W;
};
struct Kernel {
  int Divisor;
  std::vector<KernelTap> Taps;
};

const Kernel& KernelOf(int method) {
  static const Kernel kernels[9] = {
      {16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}},
      {48, {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
            {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}},
      {42, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
            {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}},
      {32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}},
      {32, {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
            {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}},
      {16, {{1, 0, 4}, {2, 0, 3}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 3}, {1, 1, 2}, {2, 1, 1}}},
      {4, {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}}},
      {8, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}},
      {200, {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12}, {0, 2, 26},
             {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}},
  };
  return kernels[method - 9];
}

using Pairs = std::array<CellPair, kScrColumns * kScrRows>;

// Cells by column and screen cell row; pairs compare without BRIGHT.
inline bool SamePair(const Pairs& pairs, int c1, int r1, int c2, int r2) {
  const CellPair& a = pairs[static_cast<size_t>(c1 + kScrColumns * r1)];
  const CellPair& b = pairs[static_cast<size_t>(c2 + kScrColumns * r2)];
  return a.Low == b.Low && a.High == b.High;
}

// A pixel of exactly one of the Spectrum's colours (normal or BRIGHT) takes
// that colour when its cell's pair holds it: the palette index it takes, or
// -1 (another colour, or not exactly a Spectrum colour). Without this, pure
// white in a white and magenta cell would take magenta now and then.
int OwnColourInPair(int r, int g, int b, const CellPair& pair) {
  const int colour = ExactSpectrumColour(r, g, b);
  if (colour < 0) return -1;
  if (pair.Low % 8 == colour) return pair.Low;
  if (pair.High % 8 == colour) return pair.High;
  return -1;
}

// Methods 0 to 8: each pixel on its own. v is the row from the bottom.
bool ChooseHigh(int method, double dLow, double dHigh, int x, int v, const ConvertOptions& o) {
  const double ratio = dLow + dHigh > 0 ? dLow / (dLow + dHigh) : 0;
  switch (method) {
    case 0: return dHigh <= dLow;
    case 1: {
      const int n = RoundHalfEven(dLow + dHigh);
      const uint32_t r = n > 0 && o.Random ? o.Random(static_cast<uint32_t>(n)) : 0;
      const bool nearIsLow = dLow < dHigh;
      const double dNear = nearIsLow ? dLow : dHigh;
      const bool far = r <= dNear;
      return far ? nearIsLow : !nearIsLow;
    }
    case 2: return RoundHalfEven(ratio * 5) >= kM5[v % 5][x % 5];
    case 3: return RoundHalfEven(ratio * 9) >= kM9[v % 9][x % 9];
    case 4:
    case 5: {
      const int q = std::min(RoundHalfEven(ratio * 10), 9);
      return (method == 4 ? kClusteredCells : kDispersedCells)[q][(v % 3) * 3 + x % 3] == '1';
    }
    case 6: {
      const int q = RoundHalfEven(ratio * 255);
      return q < 120 ? false : q <= 135 ? (x + v) % 2 == 0 : true;
    }
    case 7: return RoundHalfEven(ratio * 16) > kM4[v % 4][x % 4];
    default: return RoundHalfEven(ratio * 64) >= kM8[v % 8][x % 8];
  }
}

int SquaredDistance(const int c[3], const Rgb3& p) {
  const int dr = c[0] - p.R, dg = c[1] - p.G, db = c[2] - p.B;
  return dr * dr + dg * dg + db * db;
}

void DiffuseErrors(const TFastDIB& canvas, const Pairs& pairs, int method, std::vector<uint8_t>& index) {
  constexpr int W = kScrWidth, H = kScrHeight;
  // Buffers by row from the bottom: [v * W + x].
  std::vector<int32_t> buf[3];
  for (auto& b : buf) b.resize(W * H);
  for (int v = 0; v < H; ++v) {
    const uint8_t* p = canvas.ScanLine(H - 1 - v);
    for (int x = 0; x < W; ++x, p += 4)
      buf[0][v * W + x] = p[2], buf[1][v * W + x] = p[1], buf[2][v * W + x] = p[0];
  }
  const Kernel& kernel = KernelOf(method);
  const bool floyd = method == 9;
  // Each tap's share Round(e x w / D) of every error -255..255, worked out once.
  constexpr int kErrors = 511;
  std::vector<int32_t> shares(kernel.Taps.size() * kErrors);
  for (size_t t = 0; t < kernel.Taps.size(); ++t)
    for (int e = -255; e <= 255; ++e)
      shares[t * kErrors + static_cast<size_t>(e + 255)] =
          static_cast<int32_t>(RoundDiv(int64_t{e} * kernel.Taps[t].W, kernel.Divisor));
  std::array<Rgb3, 16> palette;
  for (int i = 0; i < 16; ++i) palette[static_cast<size_t>(i)] = PaletteRgb(i);
  for (int v = 0; v < H; ++v) {
    const int cellRow = (H - 1 - v) / 8;
    for (int x = 0; x < W; ++x) {
      const int cellCol = x / 8;
      const CellPair& pair = pairs[static_cast<size_t>(cellCol + kScrColumns * cellRow)];
      int c[3];
      for (int k = 0; k < 3; ++k) c[k] = buf[k][v * W + x] = std::clamp(buf[k][v * W + x], 0, 255);
      const Rgb3& low = palette[pair.Low];
      const Rgb3& high = palette[pair.High];
      // Comparing squared distances decides exactly as the distances do.
      const uint8_t* source = canvas.ScanLine(H - 1 - v) + x * 4;
      const int own = OwnColourInPair(source[2], source[1], source[0], pair);
      const bool takeHigh = own >= 0 ? own != pair.Low : SquaredDistance(c, low) > SquaredDistance(c, high);
      const Rgb3& chosen = takeHigh ? high : low;
      index[static_cast<size_t>((H - 1 - v) * W + x)] = takeHigh ? pair.High : pair.Low;
      const int e[3] = {c[0] - chosen.R + 255, c[1] - chosen.G + 255, c[2] - chosen.B + 255};
      if (e[0] == 255 && e[1] == 255 && e[2] == 255) continue;
      for (size_t t = 0; t < kernel.Taps.size(); ++t) {
        const KernelTap& tap = kernel.Taps[t];
        const int tx = x + tap.Dx, tv = v + tap.Dv;
        if (tx < 0 || tx >= W || tv >= H) continue;
        if (floyd) {
          if (((x % 8 == 7 && tap.Dx == 1) || (x % 8 == 0 && tap.Dx == -1)) &&
              !SamePair(pairs, cellCol, cellRow, cellCol + tap.Dx, cellRow))
            continue;
          if (v % 8 == 7 && tap.Dv == 1 && !SamePair(pairs, cellCol, cellRow, cellCol, cellRow - 1)) continue;
        } else if (!SamePair(pairs, cellCol, cellRow, tx / 8, (H - 1 - tv) / 8)) {
          continue;
        }
        const int32_t* share = shares.data() + t * kErrors;
        const int at = tv * W + tx;
        buf[0][at] += share[e[0]], buf[1][at] += share[e[1]], buf[2][at] += share[e[2]];
      }
    }
  }
}

}  // namespace

void PixelPass(const TFastDIB& canvas, const Pairs& pairs, const ConvertOptions& o, std::vector<uint8_t>& pixelIndex) {
  pixelIndex.resize(kScrWidth * kScrHeight);
  const int method = std::clamp(o.Dither, 0, kDitherMethods - 1);
  if (method >= 9) {
    DiffuseErrors(canvas, pairs, method, pixelIndex);
    return;
  }
  for (int y = 0; y < kScrHeight; ++y) {
    const uint8_t* p = canvas.ScanLine(y);
    const int v = kScrHeight - 1 - y;
    for (int x = 0; x < kScrWidth; ++x, p += 4) {
      const CellPair& pair = pairs[static_cast<size_t>(x / 8 + kScrColumns * (y / 8))];
      uint8_t& index = pixelIndex[static_cast<size_t>(y * kScrWidth + x)];
      if (const int own = OwnColourInPair(p[2], p[1], p[0], pair); own >= 0) {
        index = static_cast<uint8_t>(own);
        continue;
      }
      const double dLow = Distance(p[2], p[1], p[0], PaletteRgb(pair.Low));
      const double dHigh = Distance(p[2], p[1], p[0], PaletteRgb(pair.High));
      index = ChooseHigh(method, dLow, dHigh, x, v, o) ? pair.High : pair.Low;
    }
  }
}

void ConvertCanvas(TFastDIB& canvas, const ConvertOptions& o, ConversionResult& result) {
  std::array<double, 7> hues{};
  for (int c = 1; c <= 6; ++c) {
    const Rgb3 p = PaletteRgb(8 + c);
    hues[static_cast<size_t>(c)] = RGBToHSV(p.R, p.G, p.B).Hue;
  }
  for (int cy = 0; cy < kScrRows; ++cy)
    for (int cx = 0; cx < kScrColumns; ++cx)
      result.CellPairs[static_cast<size_t>(cx + kScrColumns * cy)] = MatchCell(canvas, cx, cy, o, hues);
  if (o.SuperSaturate) {
    for (int y = 0; y < kScrHeight; ++y) {
      uint8_t* p = canvas.ScanLine(y);
      for (int x = 0; x < kScrWidth; ++x, p += 4) p[0] = p[0] > 128 ? 255 : 0, p[1] = p[1] > 128 ? 255 : 0, p[2] = p[2] > 128 ? 255 : 0;
    }
  }
  PixelPass(canvas, result.CellPairs, o, result.PixelIndex);
  // The preview's colours.
  const std::array<uint32_t, 16>& palette = ImportPalette();
  result.ConvertedImage.SetSize(kScrWidth, kScrHeight, 32);
  for (int y = 0; y < kScrHeight; ++y) {
    uint32_t* out = result.ConvertedImage.ScanLine32(y);
    for (int x = 0; x < kScrWidth; ++x) {
      const CellPair& pair = result.CellPairs[static_cast<size_t>(x / 8 + kScrColumns * (y / 8))];
      int index = result.PixelIndex[static_cast<size_t>(y * kScrWidth + x)];
      if (!o.Greyscale && pair.Bright) {
        index = index % 8 + 8;
      } else if (o.Greyscale && index == 15 && !pair.Bright) {
        index = 7;
      }
      out[x] = palette[static_cast<size_t>(index)];
    }
  }
}

uint8_t CellAttribute(const CellPair& pair, bool allowBright) {
  if (pair.Low >= 8)
    return static_cast<uint8_t>((allowBright ? 64 : 0) | ((pair.High - 8) & 7) << 3 | ((pair.Low - 8) & 7));
  const bool bright = pair.Bright || pair.High >= 8;
  return static_cast<uint8_t>((bright ? 64 : 0) | (pair.High % 8) << 3 | pair.Low);
}

bool PixelIsInk(const CellPair& pair, uint8_t index, bool allowBright) {
  if (!allowBright && pair.Low >= 8) return false;
  return index == pair.Low;
}

ScreenBytes ConversionScreenBytes(const ConversionResult& r, bool allowBright) {
  ScreenBytes bytes{};
  for (size_t i = 0; i < kBitmapBytes; ++i) {
    const int y = PixelRows[i], x0 = static_cast<int>(i % 32) * 8;
    const CellPair& pair = r.CellPairs[static_cast<size_t>(x0 / 8 + kScrColumns * (y / 8))];
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k)
      if (PixelIsInk(pair, r.PixelIndex[static_cast<size_t>(y * kScrWidth + x0 + k)], allowBright))
        b |= static_cast<uint8_t>(0x80 >> k);
    bytes[i] = b;
  }
  for (size_t i = 0; i < 768; ++i) bytes[kBitmapBytes + i] = CellAttribute(r.CellPairs[i], allowBright);
  return bytes;
}

}  // namespace talvoc::graphics
