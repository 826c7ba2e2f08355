// hq2x, hq3x and hq4x on RGB565 pixels: each source pixel's neighbours are
// compared with it in YUV space, and the pattern of differences picks the
// case body that mixes the block's pixels (hq_cases.h, generated).
#include <cstdlib>

#include "magnify/hq_cases.h"
#include "magnify/magnify.h"

namespace talvoc {

namespace {

constexpr uint32_t kMask = 0xF7DE;  // every channel without its lowest bit
constexpr uint32_t kOneEach = 0x0821;

// The neighbourhood of one pixel and the operations the case bodies use.
struct HqContext {
  const HqLuts& luts;
  uint16_t w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0, w6 = 0, w7 = 0, w8 = 0, w9 = 0;
  uint16_t* out = nullptr;
  int pitch = 0;

  void Put(int row, int column, uint16_t colour) { out[row * pitch + column] = colour; }
  bool Diff(uint16_t p, uint16_t q) const { return ColoursDiffer(luts, p, q); }

  static uint16_t Mix11(uint16_t a, uint16_t b) {
    return a == b ? a : static_cast<uint16_t>(((a & kMask) + (b & kMask)) >> 1);
  }
  static uint16_t Mix31(uint16_t a, uint16_t b) {
    if (a == b) return a;
    const uint32_t t = (((a & kMask) + (b & kMask)) >> 1) + kOneEach;
    return static_cast<uint16_t>(((a & kMask) + (t & kMask)) >> 1);
  }
  static uint16_t Mix211(uint16_t a, uint16_t b, uint16_t c) {
    const uint32_t t = b == c ? b : (((b & kMask) + (c & kMask)) >> 1) + kOneEach;
    return a == t ? a : static_cast<uint16_t>(((a & kMask) + (t & kMask)) >> 1);
  }
  // The weighted mixes: each 565 channel the floor of the weighted mean,
  // through the 8-bit expansion. shift is 5 for eighths, 6 for sixteenths.
  uint16_t Weighted(int shift, uint32_t wa, uint16_t a, uint32_t wb, uint16_t b, uint32_t wc = 0,
                    uint16_t c = 0) const {
    const uint32_t ea = luts.LUT16to32[a], eb = luts.LUT16to32[b], ec = luts.LUT16to32[c];
    const auto channel = [&](int at) {
      return (wa * ((ea >> at) & 0xFF) + wb * ((eb >> at) & 0xFF) + wc * ((ec >> at) & 0xFF)) >> shift;
    };
    return static_cast<uint16_t>((channel(16) >> 1) << 11 | channel(8) << 5 | channel(0) >> 1);
  }
  uint16_t Mix71(uint16_t a, uint16_t b) const { return Weighted(5, 7, a, 1, b); }
  uint16_t Mix53(uint16_t a, uint16_t b) const { return Weighted(5, 5, a, 3, b); }
  uint16_t Mix521(uint16_t a, uint16_t b, uint16_t c) const { return Weighted(5, 5, a, 2, b, 1, c); }
  uint16_t Mix611(uint16_t a, uint16_t b, uint16_t c) const { return Weighted(5, 6, a, 1, b, 1, c); }
  uint16_t Mix233(uint16_t a, uint16_t b, uint16_t c) const { return Weighted(5, 2, a, 3, b, 3, c); }
  uint16_t Mix1411(uint16_t a, uint16_t b, uint16_t c) const { return Weighted(6, 14, a, 1, b, 1, c); }
  uint16_t Mix277(uint16_t a, uint16_t b, uint16_t c) const { return Weighted(6, 2, a, 7, b, 7, c); }

  void Fill(int n, uint16_t colour) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) Put(r, c, colour);
  }
};

template <int N>
void RunCase(int pattern, HqContext& c) {
  if constexpr (N == 2) hq::Hq2xCase(pattern, c);
  else if constexpr (N == 3) hq::Hq3xCase(pattern, c);
  else hq::Hq4xCase(pattern, c);
}

// hq2x and hq3x, when no orthogonal neighbour differs: the block by which
// neighbours are not exactly the centre (bit 0 w2, 1 w4, 2 w6, 3 w8).
template <int N>
void RunShortcut(int mask, HqContext& c) {
  switch (mask) {
    case 0: c.Fill(N, c.w5); return;
    case 1: case 2: case 4: case 8: {
      // The 3:1 mix along that side, in the form the case-0 body computes
      // it: at the block's corners as its 2:1:1 mix (which keeps w5 when
      // the rounded average lands on it), elsewhere as the plain 3:1 mix.
      const uint16_t other = mask == 1 ? c.w2 : mask == 2 ? c.w4 : mask == 4 ? c.w6 : c.w8;
      const uint16_t corner = HqContext::Mix211(c.w5, c.w5, other), edge = HqContext::Mix31(c.w5, other);
      c.Fill(N, c.w5);
      for (int i = 0; i < N; ++i) {
        const uint16_t v = i == 0 || i == N - 1 ? corner : edge;
        if (mask == 1) c.Put(0, i, v);
        else if (mask == 2) c.Put(i, 0, v);
        else if (mask == 4) c.Put(i, N - 1, v);
        else c.Put(N - 1, i, v);
      }
      return;
    }
    default: RunCase<N>(0, c); return;
  }
}

template <int N>
void HqFilter(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqContext c{luts};
  c.pitch = destPitch;
  for (int y = 0; y < height; ++y) {
    const uint16_t* above = src + static_cast<size_t>(y > 0 ? y - 1 : y) * width;
    const uint16_t* row = src + static_cast<size_t>(y) * width;
    const uint16_t* below = src + static_cast<size_t>(y < height - 1 ? y + 1 : y) * width;
    uint16_t* out = dest + static_cast<size_t>(y) * N * destPitch;
    for (int x = 0; x < width; ++x, out += N) {
      const int l = x > 0 ? x - 1 : x, r = x < width - 1 ? x + 1 : x;
      c.w1 = above[l], c.w2 = above[x], c.w3 = above[r];
      c.w4 = row[l], c.w5 = row[x], c.w6 = row[r];
      c.w7 = below[l], c.w8 = below[x], c.w9 = below[r];
      c.out = out;
      int pattern = 0, mask = 0;
      const auto orthogonal = [&](uint16_t w, int exactBit, int patternBit) {
        if (w == c.w5) return;
        mask |= exactBit;
        if (ColoursDiffer(luts, c.w5, w)) pattern |= patternBit;
      };
      orthogonal(c.w2, 1, 0x02);
      orthogonal(c.w4, 2, 0x08);
      orthogonal(c.w6, 4, 0x10);
      orthogonal(c.w8, 8, 0x40);
      if (pattern == 0) {
        if constexpr (N < 4) {
          RunShortcut<N>(mask, c);
          continue;
        } else if (mask == 0) {
          c.Fill(N, c.w5);
          continue;
        }
      }
      const auto diagonal = [&](uint16_t w, int patternBit) {
        if (w != c.w5 && ColoursDiffer(luts, c.w5, w)) pattern |= patternBit;
      };
      diagonal(c.w1, 0x01);
      diagonal(c.w3, 0x04);
      diagonal(c.w7, 0x20);
      diagonal(c.w9, 0x80);
      RunCase<N>(pattern, c);
    }
  }
}

HqContext ContextOf(const HqLuts& luts, const std::array<uint16_t, 10>& w, uint16_t* out, int pitch) {
  HqContext c{luts};
  c.w1 = w[1], c.w2 = w[2], c.w3 = w[3], c.w4 = w[4], c.w5 = w[5], c.w6 = w[6], c.w7 = w[7], c.w8 = w[8], c.w9 = w[9];
  c.out = out;
  c.pitch = pitch;
  return c;
}

}  // namespace

void InitHqLUTs(HqLuts& luts) {
  luts.LUT16to32.resize(65536);
  luts.RGBtoYUV.resize(65536);
  for (uint32_t i = 0; i < 65536; ++i) {
    luts.LUT16to32[i] = ((i & 0xF800) << 8) + ((i & 0x07E0) << 5) + ((i & 0x001F) << 3);
    const int r = static_cast<int>((i >> 11) & 31) * 8, g = static_cast<int>((i >> 5) & 63) * 4,
              b = static_cast<int>(i & 31) * 8;
    const int Y = (r + g + b) >> 2, U = 128 + ((r - b) >> 2), V = 128 + ((-r + 2 * g - b) >> 3);
    luts.RGBtoYUV[i] = static_cast<uint32_t>(Y << 16 | U << 8 | V);
  }
}

bool ColoursDiffer(const HqLuts& luts, uint16_t p, uint16_t q) {
  if (p == q) return false;
  const uint32_t a = luts.RGBtoYUV[p], b = luts.RGBtoYUV[q];
  const auto delta = [&](int at) { return std::abs(static_cast<int>((a >> at) & 0xFF) - static_cast<int>((b >> at) & 0xFF)); };
  return delta(16) > 48 || delta(8) > 7 || delta(0) > 6;
}

void HqCaseBlock(const HqLuts& luts, int factor, int pattern, const std::array<uint16_t, 10>& w, uint16_t* out,
                 int pitch) {
  HqContext c = ContextOf(luts, w, out, pitch);
  if (factor == 2) RunCase<2>(pattern, c);
  else if (factor == 3) RunCase<3>(pattern, c);
  else RunCase<4>(pattern, c);
}

void HqShortcutBlock(const HqLuts& luts, int factor, int mask, const std::array<uint16_t, 10>& w, uint16_t* out,
                     int pitch) {
  HqContext c = ContextOf(luts, w, out, pitch);
  if (factor == 2) RunShortcut<2>(mask, c);
  else RunShortcut<3>(mask, c);
}

void Hq2x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqFilter<2>(luts, src, dest, width, height, destPitch);
}
void Hq3x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqFilter<3>(luts, src, dest, width, height, destPitch);
}
void Hq4x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqFilter<4>(luts, src, dest, width, height, destPitch);
}

}  // namespace talvoc
