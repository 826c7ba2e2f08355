// Gradient fills on the brush selector's 128 x 128 dithered preview: Linear
// and Radial (limit 2 ms each), Rectangular at 45 degrees with its pattern
// cached (10 ms) and rebuilt (15 ms); and Stevenson-Arce dithering of a
// 256 x 256 map (2 ms), with a plain bounds-checked floating-point diffusion
// of the same kernel beside it.
#include <benchmark/benchmark.h>

#include "table.h"

#include <algorithm>
#include <cmath>

#include "graphics/gradient.h"

using namespace talvoc::graphics;

namespace {

// Times GradientBuilder and DitherGradient on fixed maps and hands the results to a table of
// goals. BM_Preview builds once before timing, so its loop measures either a warm pattern or a
// forced rebuild. The two dithering benchmarks start each pass from the same ramp, which makes
// them comparable. After its loop each benchmark checks that the last map holds only 0 and 255,
// with both present, and reports an error otherwise.
constexpr int kOrdered16 = 4, kStevensonArce = 14;
// The values go to BuildGradient as plain ints, so their order matters: kCircular holds place 2
// and makes kRadial 3.
enum Style { kLinear, kRectangular, kCircular, kRadial };

bool OnlyBlackAndWhite(const LevelMap& map) {
  const auto set = std::count(map.Levels.begin(), map.Levels.end(), 255);
  // Needing both values rejects a map of one colour, and the sum rejects greys: for 128 x 128 the
  // two counts must add up to 16384.
  const auto clear = std::count(map.Levels.begin(), map.Levels.end(), 0);
  return set > 0 && clear > 0 && set + clear == static_cast<long>(map.Levels.size());
}

// Only shows the limit beside the timing, in milliseconds; main gives the same limits in seconds,
// so change both together.
void Limit(benchmark::State& s, double ms) { s.counters["limit_ms"] = ms; }

void BM_Preview(benchmark::State& s, int style, int rotation, bool rebuild, double limitMs) {
  GradientBuilder builder;
  LevelMap map(128, 128);
  // This untimed build leaves the pattern ready before the first timed pass.
  builder.BuildGradient(map, style, rotation, 0, true, kOrdered16);
  for (auto _ : s) {
    // Invalidating inside the loop makes every timed build pay for the pattern again.
    if (rebuild) builder.InvalidatePattern();
    builder.BuildGradient(map, style, rotation, 0, true, kOrdered16);
    benchmark::DoNotOptimize(map.Levels.data());
  }
  if (!OnlyBlackAndWhite(map)) s.SkipWithError("the preview is not a dithered gradient");
  Limit(s, limitMs);
}

LevelMap Ramp256() {
  LevelMap map(256, 256);
  // The halved sum stays within a byte: the corner (255, 255) gives 510 / 2 = 255.
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) map.At(c, r) = static_cast<uint8_t>((c + r) / 2);
  return map;
}

void BM_DitherStevensonArce256(benchmark::State& s) {
  const LevelMap ramp = Ramp256();
  LevelMap map;
  std::mt19937 rng(1);
  for (auto _ : s) {
    // Dithering works in place, so each pass needs the ramp back. The peer makes the same copy,
    // and both times include it.
    map = ramp;
    DitherGradient(map, kStevensonArce, rng);
    benchmark::DoNotOptimize(map.Levels.data());
  }
  if (!OnlyBlackAndWhite(map)) s.SkipWithError("the map is not dithered");
  Limit(s, 2);
}

// The peer: the same kernel diffused in floating point, every target checked
// against the map's edges.
void BM_DitherStevensonArce256FloatPeer(benchmark::State& s) {
  struct Entry {
    int dr, dc;
    float w;
  };
  // The weights add up to 200, the divisor below. Every target lies later in the scan, to the
  // right or in a lower row, so a finished pixel is never changed.
  static const Entry kernel[] = {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12},
                                 {2, 0, 26}, {2, 2, 12},  {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
  const LevelMap ramp = Ramp256();
  LevelMap map;
  std::vector<float> error(256 * 256);
  for (auto _ : s) {
    map = ramp;
    // Despite its name, the array holds the level plus the error received so far.
    std::copy(map.Levels.begin(), map.Levels.end(), error.begin());
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) {
        // Received error can push a value outside 0 to 255. A level of 100 becomes 0 and sends 100
        // * 32 / 200 = 16 to the pixel two to the right.
        const float v = std::clamp(error[static_cast<size_t>(r * 256 + c)], 0.0f, 255.0f);
        const float out = v >= 128 ? 255.0f : 0.0f;
        map.At(c, r) = static_cast<uint8_t>(out);
        for (const Entry& e : kernel) {
          const int tr = r + e.dr, tc = c + e.dc;
          // No test for tr below 0 is needed, as dr is never negative. Shares that fall outside
          // the map are dropped.
          if (tr < 256 && tc >= 0 && tc < 256) error[static_cast<size_t>(tr * 256 + tc)] += std::nearbyint((v - out) * e.w / 200);
        }
      }
    benchmark::DoNotOptimize(map.Levels.data());
  }
  if (!OnlyBlackAndWhite(map)) s.SkipWithError("the map is not dithered");
}

}  // namespace

// The second argument becomes part of the name, BM_Preview/Linear, which main's goals must spell
// the same way.
BENCHMARK_CAPTURE(BM_Preview, Linear, kLinear, 30, false, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview, Radial, kRadial, 30, false, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview, Rectangular45PatternCached, kRectangular, 45, false, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview, Rectangular45PatternRebuilt, kRectangular, 45, true, 15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DitherStevensonArce256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DitherStevensonArce256FloatPeer)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  // Limits are in seconds. The last goal also names its peer benchmark and the label for it.
  const std::vector<Goal> goals = {
      {"BM_Preview/Linear", "Gradient: Linear preview, 128 x 128 dithered", 2e-3},
      {"BM_Preview/Radial", "Gradient: Radial preview", 2e-3},
      {"BM_Preview/Rectangular45PatternCached", "Gradient: Rectangular at 45 degrees, pattern cached", 10e-3},
      {"BM_Preview/Rectangular45PatternRebuilt", "Gradient: Rectangular at 45 degrees, pattern rebuilt", 15e-3},
      {"BM_DitherStevensonArce256", "Gradient: Stevenson-Arce dithering of 256 x 256", 2e-3, "BM_DitherStevensonArce256FloatPeer", "floating point"},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
