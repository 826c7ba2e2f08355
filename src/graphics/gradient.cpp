// The gradient builder: Linear, Rectangular, Circular and Radial maps of grey
// levels, the 512 x 512 pattern cache of the Rectangular and Circular styles,
// and the dithering stage that runs on a doubled copy of the map.
#include "graphics/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/gradient_round.h"

namespace talvoc::graphics {
namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288419716939937510L;
constexpr int kPatternSize = 512;

long double Radians(long double degrees) { return degrees * kPi / 180; }
long double Degrees(long double radians) { return radians * 180 / kPi; }

enum GradientStyle { kLinear = 0, kRectangular = 1, kCircular = 2, kRadial = 3 };

// A source of bilinear resizing: width x height levels, row-major.
struct LevelSource {
  const uint8_t* Levels;
  int Width, Height;
  uint8_t At(int x, int y) const { return Levels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
};

// Where the bilinear resize samples: for each target index, the source index
// in 16.16 fixed point, x * ((source - 1) * 65536 div target). It never
// reaches the source's last column or row.
std::vector<int64_t> SamplePositions(int source, int target) {
  std::vector<int64_t> at(static_cast<size_t>(target));
  const int64_t step = static_cast<int64_t>(source - 1) * 65536 / target;
  for (int i = 0; i < target; ++i) at[static_cast<size_t>(i)] = i * step;
  return at;
}

// Resizes src into map. The lower source row weighs 65536 - fy and the row
// above it fy + 1; within a row the right pixel takes (weight x fx) div 65536
// of the row's weight; the sum is divided by 65536, rounding down.
void BilinearResize(const LevelSource& src, LevelMap& map) {
  const std::vector<int64_t> xs = SamplePositions(src.Width, map.Width);
  const std::vector<int64_t> ys = SamplePositions(src.Height, map.Height);
  for (int y = 0; y < map.Height; ++y) {
    const int64_t sy = ys[static_cast<size_t>(y)];
    const int row0 = static_cast<int>(sy >> 16);
    const int row1 = std::min(row0 + 1, src.Height - 1);
    const int64_t fy = sy & 0xffff;
    const int64_t weight0 = 65536 - fy, weight1 = fy + 1;
    uint8_t* out = &map.Levels[static_cast<size_t>(y) * static_cast<size_t>(map.Width)];
    for (int x = 0; x < map.Width; ++x) {
      const int64_t sx = xs[static_cast<size_t>(x)];
      const int col0 = static_cast<int>(sx >> 16);
      const int col1 = std::min(col0 + 1, src.Width - 1);
      const int64_t fx = sx & 0xffff;
      const int64_t right0 = (weight0 * fx) >> 16, right1 = (weight1 * fx) >> 16;
      const int64_t sum = (weight0 - right0) * src.At(col0, row0) + right0 * src.At(col1, row0) +
                          (weight1 - right1) * src.At(col0, row1) + right1 * src.At(col1, row1);
      out[x] = static_cast<uint8_t>(sum >> 16);
    }
  }
}

}  // namespace

GradientBuilder::GradientBuilder() {
  for (int k = 0; k < 512; ++k) GradientRamp[k] = static_cast<uint8_t>(k < 256 ? k : 511 - k);
}

void GradientBuilder::BuildGradient(LevelMap& map, int style, int rotation, int repeats, bool dither, int ditherMethod) {
  if (map.Width <= 0 || map.Height <= 0) return;
  map.Levels.resize(static_cast<size_t>(map.Width) * static_cast<size_t>(map.Height));
  rotation = (rotation % 360 + 360) % 360;
  repeats = std::clamp(repeats, 0, 100);
  switch (style) {
    case kLinear: BuildLinear(map, rotation, repeats); break;
    case kRectangular: BuildRectangular(map, rotation, repeats); break;
    case kCircular:
      EnsurePattern(kCircular, repeats);
      BilinearResize({GradientPattern.data(), kPatternSize, kPatternSize}, map);
      break;
    case kRadial: BuildRadial(map, rotation, repeats); break;
    default: break;
  }
  if (dither) DitherDoubled(map, ditherMethod);
}

int GradientBuilder::Period(int repeats) { return repeats == 0 ? 256 : 512; }

// The level rises along a ramp line of L entries laid across the map in the
// direction of the rotation; each pixel reads the entry at its distance along
// that direction, in thousandths of an entry.
void GradientBuilder::BuildLinear(LevelMap& map, int rotation, int repeats) {
  const int w = map.Width, h = map.Height, period = Period(repeats);
  const int turned = ((90 - rotation) % 360 + 360) % 360;
  const int quadrant = turned / 90, t = turned % 90;
  const bool evenQuadrant = quadrant % 2 == 0;
  const long double wl = w, hl = h;
  const long double corner = Degrees(std::atan(evenQuadrant ? wl / hl : hl / wl));
  const long double diagonal = std::sqrt(static_cast<long double>(static_cast<int64_t>(w) * w + static_cast<int64_t>(h) * h));
  const int64_t length = std::max<int64_t>(1, RoundHalfEven(std::sin(Radians(90 - std::fabs(t - corner))) * diagonal));

  const bool falling = quadrant >= 2 && repeats == 0;
  const int64_t start = falling ? 255 : 0, end = falling ? 0 : 255;
  std::vector<uint8_t> line(static_cast<size_t>(length));
  if (length == 1) {
    line[0] = 128;  // Round(S / 2 + E / 2), 127.5 to even
  } else {
    for (int64_t i = 0; i < length; ++i) {
      const int64_t p = RoundedQuotient((end - start) * ((repeats + 1) * i), length - 1) + start;
      line[static_cast<size_t>(i)] = GradientRamp[static_cast<size_t>(p % period)];
    }
  }

  const long double angle = Radians(evenQuadrant ? t : 90 - t);
  const int64_t dx = RoundHalfEven(1000 * std::sin(angle));
  const int64_t dy = RoundHalfEven(1000 * std::cos(angle));
  for (int n = 0; n < h; ++n) {
    const int row = evenQuadrant ? n : h - 1 - n;
    uint8_t* out = &map.Levels[static_cast<size_t>(row) * static_cast<size_t>(w)];
    int64_t along = n * dy;
    for (int c = 0; c < w; ++c, along += dx) {
      // Rounding can reach one past the line's end: the last entry continues it.
      const int64_t index = std::min(RoundedQuotient(along, 1000), length - 1);
      out[c] = line[static_cast<size_t>(index)];
    }
  }
}

// The level is the angle round the centre pixel, counter-clockwise from the
// direction Rotation degrees clockwise from straight up.
void GradientBuilder::BuildRadial(LevelMap& map, int rotation, int repeats) {
  const int w = map.Width, h = map.Height, period = Period(repeats);
  const int cx = w / 2, cy = h / 2;
  std::array<uint8_t, 360> levelAt{};
  for (int k = 0; k < 360; ++k) {
    const int64_t m = RoundHalfEven(static_cast<long double>(k) / 360 * period);
    levelAt[static_cast<size_t>(k)] = GradientRamp[static_cast<size_t>(((repeats + 1) * m) % period)];
  }
  // k = Round(360 - a + Rotation) mod 360 with a the angle in degrees. The
  // angle is worked out in double precision, within 1e-12 degrees of the
  // extended one, and again in extended precision only when that is too
  // close to a half to be sure which way it rounds. Pixels mirrored about the
  // centre column have the angle negated, so each angle serves both.
  auto bearing = [&](int x, int y, double angle) -> size_t {
    const double v = 360 - angle + rotation;
    const int64_t below = static_cast<int64_t>(v);  // v is above 0
    const double fraction = v - static_cast<double>(below);
    int64_t k;
    if (std::fabs(fraction - 0.5) < 1e-6)
      k = RoundHalfEven(360 - Degrees(std::atan2(static_cast<long double>(x), static_cast<long double>(y))) + rotation);
    else
      k = below + (fraction > 0.5 ? 1 : 0);
    return static_cast<size_t>(k % 360);
  };
  constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;
  for (int r = 0; r < h; ++r) {
    uint8_t* out = &map.Levels[static_cast<size_t>(r) * static_cast<size_t>(w)];
    const int y = r - cy;
    for (int x = 0; x <= std::max(cx, w - 1 - cx); ++x) {
      const double angle = std::atan2(static_cast<double>(x), static_cast<double>(y)) * kDegreesPerRadian;
      if (cx + x < w) out[cx + x] = levelAt[bearing(x, y, angle)];
      if (x > 0 && cx - x >= 0) out[cx - x] = levelAt[bearing(-x, y, -angle)];
    }
  }
}

// The square frame of the pattern, turned by the rotation on a canvas large
// enough to hold it, then stretched over the map.
void GradientBuilder::BuildRectangular(LevelMap& map, int rotation, int repeats) {
  EnsurePattern(kRectangular, repeats);
  int folded = rotation % 90;
  if (folded > 45) folded = 90 - folded;
  const int n = static_cast<int>(RoundHalfEven(256 / std::cos(Radians(folded)) * 2));
  const int64_t cosF = RoundHalfEven(std::cos(Radians(rotation)) * 65536);
  const int64_t sinF = RoundHalfEven(std::sin(Radians(rotation)) * 65536);
  // The pattern's centre in 16.16: n div 2 + (512 - n) / 2.
  const int64_t centre = static_cast<int64_t>(n / 2) * 65536 + static_cast<int64_t>(kPatternSize - n) * 32768;

  // One canvas pixel: the pattern at its rotated position, interpolated along
  // the two rows and then between them, rounding down each time. A position
  // outside the pattern, or a neighbour past its edge, reads the canvas's
  // own 0.
  auto rotated = [&](int x, int y) -> uint8_t {
    const int64_t dx = x - n / 2, dy = y - n / 2;
    const int64_t sx = centre + dx * cosF - dy * sinF;
    const int64_t sy = centre + dx * sinF + dy * cosF;
    if (sx < 0 || sy < 0) return 0;
    const int64_t x0 = sx >> 16, y0 = sy >> 16;
    if (x0 >= kPatternSize || y0 >= kPatternSize) return 0;
    const int64_t fx = sx & 0xffff, fy = sy & 0xffff;
    auto at = [&](int64_t px, int64_t py) -> int64_t {
      if (px >= kPatternSize || py >= kPatternSize) return 0;
      return GradientPattern[static_cast<size_t>(py * kPatternSize + px)];
    };
    const int64_t lower = (at(x0, y0) * (65536 - fx) + at(x0 + 1, y0) * fx) >> 16;
    const int64_t upper = (at(x0, y0 + 1) * (65536 - fx) + at(x0 + 1, y0 + 1) * fx) >> 16;
    return static_cast<uint8_t>((lower * (65536 - fy) + upper * fy) >> 16);
  };

  // The resize reads at most two columns and two rows per map pixel, so only
  // the canvas pixels where those meet are computed.
  std::vector<uint8_t> canvas(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  std::vector<bool> wantColumn(static_cast<size_t>(n), false), wantRow(static_cast<size_t>(n), false);
  auto mark = [n](std::vector<bool>& want, int count) {
    for (int64_t s : SamplePositions(n, count)) {
      want[static_cast<size_t>(s >> 16)] = true;
      want[static_cast<size_t>(std::min<int64_t>((s >> 16) + 1, n - 1))] = true;
    }
  };
  mark(wantColumn, map.Width);
  mark(wantRow, map.Height);
  std::vector<int> columns;
  for (int x = 0; x < n; ++x)
    if (wantColumn[static_cast<size_t>(x)]) columns.push_back(x);
  for (int y = 0; y < n; ++y) {
    if (!wantRow[static_cast<size_t>(y)]) continue;
    for (int x : columns) canvas[static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)] = rotated(x, y);
  }
  BilinearResize({canvas.data(), n, n}, map);
}

void GradientBuilder::EnsurePattern(int kind, int repeats) {
  if (GradientPatternRepeats != repeats || GradientPatternKind != kind ||
      GradientPattern.size() != static_cast<size_t>(kPatternSize) * kPatternSize)
    BuildGradientPattern(kind, repeats);
}

// Kind 1: the distance from the nearest edge; kind 2: 255 less the distance
// from the centre, 0 outside the circle. Each is worked out for one quarter
// and mirrored into the other three.
void GradientBuilder::BuildGradientPattern(int kind, int repeats) {
  const int period = Period(repeats);
  std::array<uint8_t, 256> levelAt{};
  for (int d = 0; d < 256; ++d) levelAt[static_cast<size_t>(d)] = GradientRamp[static_cast<size_t>((d * (repeats + 1)) % period)];

  GradientPattern.assign(static_cast<size_t>(kPatternSize) * kPatternSize, 0);
  auto put = [&](int c, int r, uint8_t level) {
    GradientPattern[static_cast<size_t>(r) * kPatternSize + static_cast<size_t>(c)] = level;
  };
  for (int j = 0; j < 256; ++j) {
    for (int i = 0; i < 256; ++i) {
      int d = 0;
      if (kind == kRectangular) {
        d = std::min(i, j);
      } else {
        const int64_t di = 255 - i, dj = 255 - j;
        d = std::max<int>(0, static_cast<int>(255 - RoundHalfEven(std::sqrt(static_cast<long double>(di * di + dj * dj)))));
      }
      const uint8_t level = levelAt[static_cast<size_t>(d)];
      put(i, j, level);
      put(511 - i, j, level);
      put(i, 511 - j, level);
      put(511 - i, 511 - j, level);
    }
  }
  GradientPatternKind = kind;
  GradientPatternRepeats = repeats;
}

// Dithers a 2W x 2H copy made of four tiles of the map and keeps the tile the
// scan reaches last, so error diffusion arrives there already settled and the
// ordered tables meet the map at the offset (W, H).
void GradientBuilder::DitherDoubled(LevelMap& map, int method) {
  if (method < 0 || method >= kDitherMethodCount) return;
  const int w = map.Width, h = map.Height;
  const size_t width = static_cast<size_t>(w);
  LevelMap doubled(2 * w, 2 * h);
  for (int r = 0; r < 2 * h; ++r) {
    const uint8_t* from = &map.Levels[static_cast<size_t>(r % h) * width];
    uint8_t* to = &doubled.Levels[static_cast<size_t>(r) * 2 * width];
    std::copy(from, from + w, to);
    std::copy(from, from + w, to + w);
  }
  DitherGradient(doubled, method, Rng);
  for (int r = 0; r < h; ++r) {
    const uint8_t* from = &doubled.Levels[static_cast<size_t>(h + r) * 2 * width + width];
    std::copy(from, from + w, &map.Levels[static_cast<size_t>(r) * width]);
  }
}

}  // namespace talvoc::graphics
