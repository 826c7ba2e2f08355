#include "magnify/magnify.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace talvoc {

namespace {

// Marks the buffers in use for one present; two presents on the same
// buffers at once would corrupt each other's state.
class BusyGuard {
 public:
  explicit BusyGuard(MagnifyBuffers& b) : b_(b) {
    [[maybe_unused]] const bool wasBusy = b_.Busy.exchange(true);
    assert(!wasBusy && "two presents overlap on one set of magnifier buffers");
  }
  ~BusyGuard() { b_.Busy.store(false); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  MagnifyBuffers& b_;
};

// --- 2xSaI and Super Eagle ------------------------------------------------------------------

struct SaIMath {
  const SaIMasks& m;
  uint16_t Half(uint16_t p, uint16_t q) const {
    return static_cast<uint16_t>(((p & m.Colour) >> 1) + ((q & m.Colour) >> 1) + (p & q & m.LowBits));
  }
  uint16_t Quarter(uint16_t p, uint16_t q, uint16_t r, uint16_t s) const {
    const unsigned high = ((p & m.Quarter) >> 2) + ((q & m.Quarter) >> 2) + ((r & m.Quarter) >> 2) +
                          ((s & m.Quarter) >> 2);
    const unsigned low =
        (((p & m.QuarterLow) + (q & m.QuarterLow) + (r & m.QuarterLow) + (s & m.QuarterLow)) >> 2) & m.QuarterLow;
    return static_cast<uint16_t>(high + low);
  }
};

// The 4 x 4 neighbourhood of A (see the rules below), read from a run of
// pixels with rows pitch apart.
struct SaINeighbourhood {
  uint16_t I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
  SaINeighbourhood(const uint16_t* s, int pitch)
      : I(s[-pitch - 1]), E(s[-pitch]), F(s[-pitch + 1]), J(s[-pitch + 2]),
        G(s[-1]), A(s[0]), B(s[1]), K(s[2]),
        H(s[pitch - 1]), C(s[pitch]), D(s[pitch + 1]), L(s[pitch + 2]),
        M(s[2 * pitch - 1]), N(s[2 * pitch]), O(s[2 * pitch + 1]), P(s[2 * pitch + 2]) {}

  // The vote between A and B over the pairs around the block: positive
  // favours A, negative B.
  int Vote() const {
    int r = 0;
    const auto pair = [&](uint16_t x, uint16_t y) {
      r += !(x == A && y == A);
      r -= !(x == B && y == B);
    };
    pair(E, G);
    pair(F, K);
    pair(H, N);
    pair(L, O);
    return r;
  }
};

struct Block {
  uint16_t TL, TR, BL, BR;
};

Block TwoXSaIBlock(const SaINeighbourhood& n, const SaIMath& math) {
  const auto [I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P] = n;
  Block out;
  out.TL = A;
  if ((A == D && A == E && B == L && B != C) || (A == C && A == F && B == J && B != E))
    out.TR = A;
  else if ((B == C && B == F && A == H && A != D) || (B == D && B == E && A == I && A != F))
    out.TR = B;
  else
    out.TR = math.Half(A, B);
  if ((A == D && A == G && C == O && C != B) || (A == H && A == B && C == M && C != G))
    out.BL = A;
  else if ((C == B && C == H && A == F && A != D) || (C == D && C == G && A == I && A != H))
    out.BL = C;
  else
    out.BL = math.Half(A, C);
  if (A == D && (B != C || A == B)) {
    out.BR = A;
  } else if (B == C && A != D) {
    out.BR = B;
  } else if (A == D && B == C) {
    const int r = n.Vote();
    out.BR = r > 0 ? A : r < 0 ? B : math.Quarter(A, B, C, D);
  } else {
    out.BR = math.Quarter(A, B, C, D);
  }
  return out;
}

Block SuperEagleBlock(const SaINeighbourhood& n, const SaIMath& math) {
  const auto [I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P] = n;
  const bool plainMain = A == D && B != C;
  const bool plainAnti = B == C && A != D;
  const int vote = (A == D && B == C && A != B) ? n.Vote() : 0;
  const bool main = plainMain || vote > 0;
  const bool anti = plainAnti || vote < 0;
  const uint16_t i1 = math.Half(A, B), i2 = math.Half(C, D);
  if (main) {
    if (plainMain && ((A == L && A == G) || (A == O && A == E))) return {A, math.Half(i1, A), math.Half(i2, D), D};
    return {A, i1, i2, D};
  }
  if (anti) {
    if (plainAnti && ((B == H && B == K) || (B == N && B == F))) return {math.Half(i1, B), B, C, math.Half(i2, C)};
    return {i1, B, C, i2};
  }
  if (A == C || B == D) return {A, B, C, D};
  return {math.Half(i1, A), math.Half(i1, B), math.Half(i2, C), math.Half(i2, D)};
}

template <Block (*Rules)(const SaINeighbourhood&, const SaIMath&)>
void SaILine(const uint16_t* src, uint16_t* delta, int pitch, int width, uint16_t* dest, int destPitch,
             const SaIMasks& masks) {
  const SaIMath math{masks};
  for (int x0 = 0; x0 < width; x0 += 4, src += 4, delta += 4, dest += 8) {
    // The group's window: rows -1 to +2, columns -1 to +5.
    bool same = true;
    for (int r = -1; r <= 2 && same; ++r)
      same = std::memcmp(src + r * pitch - 1, delta + r * pitch - 1, 7 * sizeof(uint16_t)) == 0;
    std::memcpy(delta - pitch - 1, src - pitch - 1, 4 * sizeof(uint16_t));
    if (same) continue;
    for (int i = 0; i < 4; ++i) {
      const Block b = Rules(SaINeighbourhood(src + i, pitch), math);
      dest[2 * i] = b.TL;
      dest[2 * i + 1] = b.TR;
      dest[destPitch + 2 * i] = b.BL;
      dest[destPitch + 2 * i + 1] = b.BR;
    }
  }
}

// Work16 and SaIPrevFrame: the picture with the rows above and below it.
constexpr int kWorkRows = kMagnifyPadAbove + kMagnifyH + kMagnifyPadRows;

// Picture row y of Work16 or SaIPrevFrame (y from -kMagnifyPadAbove).
uint16_t* PictureRow(TSurface16& s, int y) { return s.Row(kMagnifyPadAbove + y); }

// Output16 holds the previous output of this filter and SaIPrevFrame the
// picture it came from; otherwise both start again from zero.
void PrepareSaI(MagnifyBuffers& b, MagnifyFilter filter) {
  if (b.Filter != filter || b.Output16.Width != 2 * kMagnifyW || b.Output16.Height != 2 * kMagnifyH ||
      b.Output16.Rgb565 || b.SaIPrevFrame.Width != kMagnifyW || b.SaIPrevFrame.Height != kWorkRows) {
    b.Output16.SetSize(2 * kMagnifyW, 2 * kMagnifyH, false);
    b.SaIPrevFrame.SetSize(kMagnifyW, kWorkRows, false);
    b.Filter = filter;
  }
}

void PrepareWork16(MagnifyBuffers& b, bool rgb565) {
  if (b.Work16.Width != kMagnifyW || b.Work16.Height != kWorkRows || b.Work16.Rgb565 != rgb565)
    b.Work16.SetSize(kMagnifyW, kWorkRows, rgb565);
}

using LineRoutine = void (*)(const uint16_t*, uint16_t*, int, int, uint16_t*, int, const SaIMasks&);

void RenderSaI(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette15, uint16_t border,
               MagnifyBuffers& b, MagnifyFilter filter, LineRoutine line) {
  BusyGuard busy(b);
  PrepareWork16(b, false);
  PrepareSaI(b, filter);
  Frame8To16(picture, PictureRow(b.Work16, 0), kMagnifyW * 2, palette15);
  for (int r = -kMagnifyPadAbove; r < 0; ++r)
    std::memcpy(PictureRow(b.Work16, r), PictureRow(b.Work16, 0), kMagnifyW * sizeof(uint16_t));
  for (int r = kMagnifyH; r < kMagnifyH + kMagnifyPadRows; ++r)
    std::memcpy(PictureRow(b.Work16, r), PictureRow(b.Work16, kMagnifyH - 1), kMagnifyW * sizeof(uint16_t));
  // Each row from its first pixel, the picture read as one run of pixels
  // (the pixel left of a row's first is the last of the row above). Super
  // Eagle's blocks lie a pixel right and down, so its last row would fall
  // below the output: the border is painted there instead.
  const bool eagle = filter == MagnifyFilter::SuperEagle;
  const int rows = eagle ? kMagnifyH - 1 : kMagnifyH;
  for (int y = 0; y < rows; ++y) {
    uint16_t* dest = eagle ? b.Output16.Row(2 * y + 1) + 1 : b.Output16.Row(2 * y);
    line(PictureRow(b.Work16, y), PictureRow(b.SaIPrevFrame, y), kMagnifyW, kMagnifyW, dest, 2 * kMagnifyW, b.Masks);
  }
  // The row routine stores the copy up to the row above its own, that
  // row's last pixel with the next row; the rows from there on are stored
  // here, so that the next frame compares the groups that read them
  // against what they really held.
  const int stored = rows - 2;
  std::memcpy(PictureRow(b.SaIPrevFrame, stored), PictureRow(b.Work16, stored),
              static_cast<size_t>(kMagnifyH - stored + kMagnifyPadRows) * kMagnifyW * sizeof(uint16_t));
  // Super Eagle: the output pixels no block reaches, in the border colour.
  if (eagle) {
    for (int y : {0, 2 * kMagnifyH - 1}) {
      uint16_t* row = b.Output16.Row(y);
      std::fill(row, row + b.Output16.Width, border);
    }
    b.Output16.Row(1)[0] = border;
  }
}

void RenderHq(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16, int factor,
              MagnifyBuffers& b) {
  BusyGuard busy(b);
  if (b.Output16.Width != factor * kMagnifyW || b.Output16.Height != factor * kMagnifyH || !b.Output16.Rgb565) {
    b.Work16.SetSize(kMagnifyW, kWorkRows, true);
    b.Output16.SetSize(factor * kMagnifyW, factor * kMagnifyH, true);
  }
  PrepareWork16(b, true);
  if (b.SaIPrevFrame.Width > 1) b.SaIPrevFrame.SetSize(1, 1, false);
  b.Filter = MagnifyFilter::Hq;
  if (b.Luts.LUT16to32.empty()) InitHqLUTs(b.Luts);
  Frame8To16(picture, PictureRow(b.Work16, 0), kMagnifyW * 2, palette16);
  HqMagnify(factor, b.Luts, b.HqWork, PictureRow(b.Work16, 0), b.Output16.Pixels.data(), kMagnifyW, kMagnifyH,
            b.Output16.Width);
}

}  // namespace

int Init2xSaI(SaIMasks& masks, int depth) {
  if (depth == 555) {
    masks = {0x7BDE, 0x0421, 0x739C, 0x0C63};
    return 0;
  }
  if (depth == 565) {
    masks = {0xF7DE, 0x0821, 0xE79C, 0x1863};
    return 0;
  }
  return 1;
}

void Frame8To16(const platform::TFastDIB& picture, uint16_t* dest, int destPitch,
                const std::array<uint16_t, 256>& colours) {
  const int rows = std::min(picture.Height(), kMagnifyH), cols = std::min(picture.Width(), kMagnifyW);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = picture.ScanLine(y);
    uint16_t* out = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dest) + static_cast<size_t>(y) * destPitch);
    for (int x = 0; x < cols; ++x) out[x] = colours[in[x]];
  }
}

void TwoXSaILine(const uint16_t* src, uint16_t* delta, int srcPitch, int width, uint16_t* dest, int destPitch,
                 const SaIMasks& masks) {
  SaILine<TwoXSaIBlock>(src, delta, srcPitch, width, dest, destPitch, masks);
}

void SuperEagleLine(const uint16_t* src, uint16_t* delta, int srcPitch, int width, uint16_t* dest, int destPitch,
                    const SaIMasks& masks) {
  SaILine<SuperEagleBlock>(src, delta, srcPitch, width, dest, destPitch, masks);
}

void RenderSuper2xSaI(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, uint16_t border,
                      MagnifyBuffers& b) {
  RenderSaI(p, pal, border, b, MagnifyFilter::Super2xSaI, TwoXSaILine);
}
void RenderSuperEagle(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, uint16_t border,
                      MagnifyBuffers& b) {
  RenderSaI(p, pal, border, b, MagnifyFilter::SuperEagle, SuperEagleLine);
}

void RenderHq2x(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, MagnifyBuffers& b) {
  RenderHq(p, pal, 2, b);
}
void RenderHq3x(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, MagnifyBuffers& b) {
  RenderHq(p, pal, 3, b);
}
void RenderHq4x(const platform::TFastDIB& p, const std::array<uint16_t, 256>& pal, MagnifyBuffers& b) {
  RenderHq(p, pal, 4, b);
}

}  // namespace talvoc
