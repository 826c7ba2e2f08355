// The fifteen methods that turn a map of grey levels into 0 and 255: a random
// threshold, three threshold tables, two families of 3 x 3 cell patterns and
// nine error-diffusion kernels.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/gradient.h"
#include "graphics/gradient_round.h"

namespace talvoc::graphics {
namespace {

enum DitherMethod {
  kRandomDot = 0,
  kDiagonal = 1,
  kClustered = 2,
  kDispersed = 3,
  kOrdered16 = 4,
  kOrdered64 = 5,
  kFirstDiffusion = 6,  // Floyd-Steinberg, then the other kernels
};

// Every threshold table is read column first: entry [c mod n][r mod n].
constexpr uint8_t kDitherOrdered4[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr std::array<std::array<uint8_t, 8>, 8> MakeOrdered8() {
  constexpr uint8_t b[8] = {0, 32, 8, 40, 2, 34, 10, 42};
  constexpr uint8_t o[8] = {0, 16, 4, 20, 1, 17, 5, 21};
  std::array<std::array<uint8_t, 8>, 8> t{};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) t[i][j] = static_cast<uint8_t>(b[j] + o[i]);
  return t;
}
constexpr auto kDitherOrdered8 = MakeOrdered8();

// Symmetric, so its equal thresholds lie on diagonals: entry [i][j] is
// S[(i + j) mod 9].
constexpr uint8_t kDiagonalSteps[9] = {8, 6, 4, 2, 1, 3, 5, 7, 9};

// Ten 3 x 3 cells each, pattern n having n cells set, row by row: character
// k serves r mod 3 = k div 3, c mod 3 = k mod 3. The clustered cells grow
// from the centre, the dispersed ones from the corners.
constexpr const char* kClusteredPatterns[10] = {
    "000000000", "000010000", "000011000", "010011000", "011011000",
    "011011010", "011111010", "011111110", "111111110", "111111111"};
constexpr const char* kDispersedPatterns[10] = {
    "000000000", "100000000", "100000010", "100001010", "101001010",
    "101101010", "101101110", "111101110", "111111110", "111111111"};

// One entry of an error-diffusion kernel: rows ahead, column offset, weight.
struct KernelEntry {
  int Row, Column, Weight;
};

struct DiffusionKernel {
  int Divisor;
  std::span<const KernelEntry> Entries;
};

constexpr KernelEntry kFloydSteinbergKernel[] = {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}};
constexpr KernelEntry kJarvisKernel[] = {
    {0, 1, 7}, {0, 2, 5},
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};
constexpr KernelEntry kStuckiKernel[] = {
    {0, 1, 8}, {0, 2, 4},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};
constexpr KernelEntry kBurkesKernel[] = {
    {0, 1, 8}, {0, 2, 4},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
constexpr KernelEntry kSierra3Kernel[] = {
    {0, 1, 5}, {0, 2, 3},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
    {2, -1, 2}, {2, 0, 3}, {2, 1, 2}};
constexpr KernelEntry kSierra2Kernel[] = {
    {0, 1, 4}, {0, 2, 3},
    {1, -2, 1}, {1, -1, 2}, {1, 0, 3}, {1, 1, 2}, {1, 2, 1}};
constexpr KernelEntry kSierraLiteKernel[] = {{0, 1, 2}, {1, -1, 1}, {1, 0, 1}};
// Passes on only 6/8 of the error.
constexpr KernelEntry kAtkinsonKernel[] = {
    {0, 1, 1}, {0, 2, 1},
    {1, -1, 1}, {1, 0, 1}, {1, 1, 1},
    {2, 0, 1}};
constexpr KernelEntry kStevensonArceKernel[] = {
    {0, 2, 32},
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
    {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
    {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};

// Indexed by method - kFirstDiffusion.
const DiffusionKernel kKernels[] = {
    {16, kFloydSteinbergKernel}, {48, kJarvisKernel},     {42, kStuckiKernel},
    {32, kBurkesKernel},         {32, kSierra3Kernel},    {16, kSierra2Kernel},
    {4, kSierraLiteKernel},      {8, kAtkinsonKernel},    {200, kStevensonArceKernel}};

// The reach of the widest kernel: the error buffer gets that many spare
// columns on each side and spare rows below, so shares that fall outside
// the map land there and are never read.
constexpr int kMargin = 3;

// Sets each pixel where set(level, column, row) holds, clears the others.
template <typename Rule>
void Threshold(LevelMap& map, Rule set) {
  for (int r = 0; r < map.Height; ++r) {
    uint8_t* row = &map.Levels[static_cast<size_t>(r) * static_cast<size_t>(map.Width)];
    for (int c = 0; c < map.Width; ++c) row[c] = set(row[c], c, r) ? 255 : 0;
  }
}

void DitherPerPixel(LevelMap& map, int method, std::mt19937& rng) {
  switch (method) {
    case kRandomDot: {
      std::uniform_int_distribution<int> threshold(0, 254);
      Threshold(map, [&](int level, int, int) { return threshold(rng) <= level; });
      break;
    }
    case kDiagonal:
      Threshold(map, [](int level, int c, int r) { return kDiagonalSteps[(c % 9 + r % 9) % 9] <= level / 26; });
      break;
    case kClustered:
      Threshold(map, [](int level, int c, int r) { return kClusteredPatterns[level / 26][(r % 3) * 3 + c % 3] == '1'; });
      break;
    case kDispersed:
      Threshold(map, [](int level, int c, int r) { return kDispersedPatterns[level / 26][(r % 3) * 3 + c % 3] == '1'; });
      break;
    case kOrdered16:
      Threshold(map, [](int level, int c, int r) { return kDitherOrdered4[c & 3][r & 3] < level / 15; });
      break;
    case kOrdered64:
      Threshold(map, [](int level, int c, int r) { return kDitherOrdered8[c & 7][r & 7] < level / 4; });
      break;
    default: break;
  }
}

void DiffuseError(LevelMap& map, const DiffusionKernel& kernel) {
  const int w = map.Width, h = map.Height;
  const ptrdiff_t stride = w + 2 * kMargin;
  std::vector<int32_t> error(static_cast<size_t>(stride) * static_cast<size_t>(h + kMargin), 0);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) error[static_cast<size_t>(r * stride + kMargin + c)] = map.At(c, r);

  // Each entry's share of every possible error -127..127, and its buffer
  // offset from the pixel.
  struct Spread {
    ptrdiff_t Offset;
    std::array<int32_t, 255> Share;
  };
  std::vector<Spread> spreads;
  for (const KernelEntry& e : kernel.Entries) {
    Spread s{e.Row * stride + e.Column, {}};
    for (int err = -127; err <= 127; ++err) s.Share[static_cast<size_t>(err + 127)] = static_cast<int32_t>(RoundedQuotient(err * e.Weight, kernel.Divisor));
    spreads.push_back(s);
  }

  for (int r = 0; r < h; ++r) {
    int32_t* cell = &error[static_cast<size_t>(r * stride + kMargin)];
    uint8_t* out = &map.Levels[static_cast<size_t>(r) * static_cast<size_t>(w)];
    for (int c = 0; c < w; ++c, ++cell) {
      const int32_t value = std::clamp<int32_t>(*cell, 0, 255);
      *cell = value;
      const int32_t result = value >= 128 ? 255 : 0;
      out[c] = static_cast<uint8_t>(result);
      const int32_t err = value - result;
      if (err == 0) continue;
      for (const Spread& s : spreads) cell[s.Offset] += s.Share[static_cast<size_t>(err + 127)];
    }
  }
}

}  // namespace

void DitherGradient(LevelMap& map, int method, std::mt19937& rng) {
  if (method < 0 || method >= kDitherMethodCount || map.Width <= 0 || map.Height <= 0) return;
  if (map.Levels.size() < static_cast<size_t>(map.Width) * static_cast<size_t>(map.Height)) return;
  if (method < kFirstDiffusion)
    DitherPerPixel(map, method, rng);
  else
    DiffuseError(map, kKernels[method - kFirstDiffusion]);
}

}  // namespace talvoc::graphics
