// hq2x, hq3x and hq4x on RGB565 pixels: each source pixel's neighbours are
// compared with it in YUV space, and the pattern of differences picks the
// case body that mixes the block's pixels (hq_cases.h, generated).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "magnify/hq_cases.h"
#include "magnify/magnify.h"

namespace talvoc {

namespace {

constexpr uint32_t kMask = 0xF7DE;  // every channel without its lowest bit
constexpr uint32_t kOneEach = 0x0821;

// The simple mixes. The arithmetic is done whatever the inputs and the
// equal-colour result picked after, so that they compile without branches.
inline uint16_t Mix11(uint16_t a, uint16_t b) {
  const auto mix = static_cast<uint16_t>(((a & kMask) + (b & kMask)) >> 1);
  return a == b ? a : mix;
}
inline uint16_t Mix31(uint16_t a, uint16_t b) {
  const uint32_t t = (((a & kMask) + (b & kMask)) >> 1) + kOneEach;
  const auto mix = static_cast<uint16_t>(((a & kMask) + (t & kMask)) >> 1);
  return a == b ? a : mix;
}
inline uint16_t Mix211(uint16_t a, uint16_t b, uint16_t c) {
  const uint32_t average = (((b & kMask) + (c & kMask)) >> 1) + kOneEach;
  const uint32_t t = b == c ? b : average;
  const auto mix = static_cast<uint16_t>(((a & kMask) + (t & kMask)) >> 1);
  return a == t ? a : mix;
}

// The neighbourhood of one pixel and the operations the case bodies use,
// computed straight from the rules: the reference that the frame walk
// below must equal, and the walk for frames of too many colours.
struct HqContext {
  const HqLuts& luts;
  uint16_t w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0, w6 = 0, w7 = 0, w8 = 0, w9 = 0;
  uint16_t* out = nullptr;
  int pitch = 0;

  void Put(int row, int column, uint16_t colour) { out[row * pitch + column] = colour; }
  bool Diff(uint16_t p, uint16_t q) const { return ColoursDiffer(luts, p, q); }

  static uint16_t Mix11(uint16_t a, uint16_t b) { return talvoc::Mix11(a, b); }
  static uint16_t Mix31(uint16_t a, uint16_t b) { return talvoc::Mix31(a, b); }
  static uint16_t Mix211(uint16_t a, uint16_t b, uint16_t c) { return talvoc::Mix211(a, b, c); }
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

// --- The frame walk over numbered colours -------------------------------------------------
//
// A Spectrum frame holds 16 colours, or 64 with ULAplus, so the difference
// test is worked out once per pair of the frame's colours, and each pixel
// carries the number of its colour: classifying a pixel is then a few byte
// look-ups with no branch.

constexpr int kMaxColours = 256;

// A pixel of the walk: its colour, and the number of that colour in the frame.
struct HqPixel {
  uint16_t colour;
  uint8_t id;
  operator uint16_t() const { return colour; }  // NOLINT: the case bodies mix pixels as colours
};

// Numbers the colours of src into f.Ids, with one pixel of border round the
// frame repeating its edge pixels (so that a neighbourhood is read without
// edge tests), and fills in the difference test of the new pairs; false
// when src holds more than kMaxColours colours.
bool NumberColours(const HqLuts& luts, const uint16_t* src, int width, int height, HqScratch& f) {
  const int stride = width + 2;
  if (f.IdOf.size() != 65536) f.IdOf.assign(65536, 0);
  if (f.Differ.size() != kMaxColours * kMaxColours) f.Differ.assign(kMaxColours * kMaxColours, 0);
  f.Ids.resize(static_cast<size_t>(stride) * (height + 2));
  // The colours of the previous frame keep their numbers and their
  // differences, and so do the pairs of the first ones that come again in
  // the same order.
  const std::array<uint16_t, kMaxColours> before = f.Colours;
  const int countBefore = f.Count;
  int count = 0;
  bool fits = true;
  for (int y = 0; y < height && fits; ++y) {
    const uint16_t* in = src + static_cast<size_t>(y) * width;
    uint8_t* row = f.Ids.data() + static_cast<size_t>(y + 1) * stride + 1;
    for (int x = 0; x < width; ++x) {
      unsigned k = f.IdOf[in[x]];
      if (k == 0) {
        if (count == kMaxColours) {
          fits = false;
          break;
        }
        f.Colours[count] = in[x];
        k = f.IdOf[in[x]] = static_cast<uint16_t>(++count);
      }
      row[x] = static_cast<uint8_t>(k - 1);
    }
    row[-1] = row[0];
    row[width] = row[width - 1];
  }
  for (int i = 0; i < count; ++i) f.IdOf[f.Colours[i]] = 0;
  if (!fits) {
    f.Count = 0;
    return false;
  }
  std::memcpy(f.Ids.data(), f.Ids.data() + stride, stride);
  std::memcpy(f.Ids.data() + static_cast<size_t>(height + 1) * stride,
              f.Ids.data() + static_cast<size_t>(height) * stride, stride);
  int same = 0;
  while (same < std::min(count, countBefore) && f.Colours[same] == before[same]) ++same;
  for (int a = 0; a < count; ++a)
    for (int b = a < same ? same : 0; b < count; ++b) {
      const uint8_t differ = ColoursDiffer(luts, f.Colours[a], f.Colours[b]) ? 1 : 0;
      f.Differ[a * kMaxColours + b] = differ;
      f.Differ[b * kMaxColours + a] = differ;
    }
  f.Count = count;
  return true;
}

// Each 565 channel spread apart (green in the upper half): a weighted sum
// of up to 16 parts of every channel then adds without carrying into the
// next channel, and one shift divides all three.
constexpr uint32_t kSpreadMask = 0x07E0F81F;
inline uint32_t Spread(uint16_t p) { return (p | static_cast<uint32_t>(p) << 16) & kSpreadMask; }
template <uint32_t Wa, uint32_t Wb, uint32_t Wc, int Shift>
inline uint16_t WeightedSpread(uint16_t a, uint16_t b, uint16_t c) {
  const uint32_t sum = ((Wa * Spread(a) + Wb * Spread(b) + Wc * Spread(c)) >> Shift) & kSpreadMask;
  return static_cast<uint16_t>(sum | sum >> 16);
}

// The operations of the case bodies for the numbered walk: the same
// results as HqContext, the difference test by look-up.
struct HqFastContext {
  const uint8_t* differ;
  HqPixel w1{}, w2{}, w3{}, w4{}, w5{}, w6{}, w7{}, w8{}, w9{};
  uint16_t* out = nullptr;
  int pitch = 0;

  void Put(int row, int column, uint16_t colour) { out[row * pitch + column] = colour; }
  bool Diff(HqPixel p, HqPixel q) const { return differ[p.id * kMaxColours + q.id] != 0; }

  static uint16_t Mix11(uint16_t a, uint16_t b) { return talvoc::Mix11(a, b); }
  static uint16_t Mix31(uint16_t a, uint16_t b) { return talvoc::Mix31(a, b); }
  static uint16_t Mix211(uint16_t a, uint16_t b, uint16_t c) { return talvoc::Mix211(a, b, c); }
  static uint16_t Mix71(uint16_t a, uint16_t b) { return WeightedSpread<7, 1, 0, 3>(a, b, 0); }
  static uint16_t Mix53(uint16_t a, uint16_t b) { return WeightedSpread<5, 3, 0, 3>(a, b, 0); }
  static uint16_t Mix521(uint16_t a, uint16_t b, uint16_t c) { return WeightedSpread<5, 2, 1, 3>(a, b, c); }
  static uint16_t Mix611(uint16_t a, uint16_t b, uint16_t c) { return WeightedSpread<6, 1, 1, 3>(a, b, c); }
  static uint16_t Mix233(uint16_t a, uint16_t b, uint16_t c) { return WeightedSpread<2, 3, 3, 3>(a, b, c); }
  static uint16_t Mix1411(uint16_t a, uint16_t b, uint16_t c) { return WeightedSpread<14, 1, 1, 4>(a, b, c); }
  static uint16_t Mix277(uint16_t a, uint16_t b, uint16_t c) { return WeightedSpread<2, 7, 7, 4>(a, b, c); }

  void Fill(int n, uint16_t colour) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) Put(r, c, colour);
  }
};

template <int N, class C>
void RunCase(int pattern, C& c) {
  if constexpr (N == 2) hq::Hq2xCase(pattern, c);
  else if constexpr (N == 3) hq::Hq3xCase(pattern, c);
  else hq::Hq4xCase(pattern, c);
}

// hq2x and hq3x, when no orthogonal neighbour differs: the block by which
// neighbours are not exactly the centre (bit 0 w2, 1 w4, 2 w6, 3 w8).
template <int N, class C>
void RunShortcut(int mask, C& c) {
  switch (mask) {
    case 0: c.Fill(N, c.w5); return;
    case 1: case 2: case 4: case 8: {
      // The 3:1 mix along that side, in the form the case-0 body computes
      // it: at the block's corners as its 2:1:1 mix (which keeps w5 when
      // the rounded average lands on it), elsewhere as the plain 3:1 mix.
      const uint16_t other = mask == 1 ? c.w2 : mask == 2 ? c.w4 : mask == 4 ? c.w6 : c.w8;
      const uint16_t corner = Mix211(c.w5, c.w5, other), edge = Mix31(c.w5, other);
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

// The walk over a numbered frame: the same classification as HqFilter,
// each test a look-up in the frame's difference table.
template <int N>
void HqNumberedWalk(const HqScratch& f, uint16_t* dest, int width, int height, int destPitch) {
  const int stride = width + 2;
  HqFastContext c{f.Differ.data()};
  c.pitch = destPitch;
  const auto pixel = [&](unsigned id) { return HqPixel{f.Colours[id], static_cast<uint8_t>(id)}; };
  for (int y = 0; y < height; ++y) {
    const uint8_t* above = f.Ids.data() + static_cast<size_t>(y) * stride + 1;
    const uint8_t* row = above + stride;
    const uint8_t* below = row + stride;
    uint16_t* out = dest + static_cast<size_t>(y) * N * destPitch;
    for (int x = 0; x < width; ++x, out += N) {
      const unsigned i2 = above[x], i4 = row[x - 1], i5 = row[x], i6 = row[x + 1], i8 = below[x];
      c.out = out;
      // Every orthogonal neighbour the centre's colour: the block is flat
      // (the shortcut's mask 0 in hq2x and hq3x, and in hq4x too). The
      // pixels after a flat one that are flat too share its colour, so the
      // whole run is filled at once, row by row.
      const auto flat = [&](int at) {
        return ((above[at] ^ row[at]) | (row[at - 1] ^ row[at]) | (row[at + 1] ^ row[at]) | (below[at] ^ row[at])) == 0;
      };
      if (flat(x)) {
        int end = x + 1;
        while (end < width && flat(end)) ++end;
        for (int r = 0; r < N; ++r) std::fill_n(out + static_cast<size_t>(r) * destPitch, N * (end - x), f.Colours[i5]);
        out += N * (end - 1 - x);
        x = end - 1;
        continue;
      }
      const uint8_t* d = f.Differ.data() + i5 * kMaxColours;
      int pattern = d[i2] << 1 | d[i4] << 3 | d[i6] << 4 | d[i8] << 6;
      c.w2 = pixel(i2), c.w4 = pixel(i4), c.w5 = pixel(i5), c.w6 = pixel(i6), c.w8 = pixel(i8);
      if constexpr (N < 4) {
        if (pattern == 0) {
          RunShortcut<N>((i2 != i5) | (i4 != i5) << 1 | (i6 != i5) << 2 | (i8 != i5) << 3, c);
          continue;
        }
      }
      const unsigned i1 = above[x - 1], i3 = above[x + 1], i7 = below[x - 1], i9 = below[x + 1];
      pattern |= d[i1] | d[i3] << 2 | d[i7] << 5 | d[i9] << 7;
      c.w1 = pixel(i1), c.w3 = pixel(i3), c.w7 = pixel(i7), c.w9 = pixel(i9);
      RunCase<N>(pattern, c);
    }
  }
}

// The numbered walk for frames of up to kMaxColours colours (every
// Spectrum frame), the plain walk for the rest.
template <int N>
void HqFrame(const HqLuts& luts, HqScratch& scratch, const uint16_t* src, uint16_t* dest, int width, int height,
             int destPitch) {
  if (NumberColours(luts, src, width, height, scratch)) HqNumberedWalk<N>(scratch, dest, width, height, destPitch);
  else HqFilter<N>(luts, src, dest, width, height, destPitch);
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

void HqMagnify(int factor, const HqLuts& luts, HqScratch& scratch, const uint16_t* src, uint16_t* dest, int width,
               int height, int destPitch) {
  if (factor == 2) HqFrame<2>(luts, scratch, src, dest, width, height, destPitch);
  else if (factor == 3) HqFrame<3>(luts, scratch, src, dest, width, height, destPitch);
  else HqFrame<4>(luts, scratch, src, dest, width, height, destPitch);
}

void Hq2x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqScratch scratch;
  HqMagnify(2, luts, scratch, src, dest, width, height, destPitch);
}
void Hq3x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqScratch scratch;
  HqMagnify(3, luts, scratch, src, dest, width, height, destPitch);
}
void Hq4x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch) {
  HqScratch scratch;
  HqMagnify(4, luts, scratch, src, dest, width, height, destPitch);
}

}  // namespace talvoc
