// The display magnifiers as the display's presenter calls them: the
// 320 x 240 palette picture is converted into 16-bit pixels (Work16) and
// magnified by a whole factor into Output16. Super 2xSaI and Super Eagle
// (factor 2, RGB555) recompute only the groups of pixels whose
// neighbourhood changed since the previous frame; hq2x, hq3x and hq4x
// (RGB565) recompute everything.
//
// All state lives in one MagnifyBuffers, owned by one presenter; a present
// must never overlap another on the same buffers (asserted).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc {

// A 16-bit picture, top row first: 5-6-5 or 5-5-5 pixels.
struct TSurface16 {
  int Width = 0, Height = 0;
  bool Rgb565 = true;
  std::vector<uint16_t> Pixels;
  void SetSize(int width, int height, bool rgb565) {
    Width = width;
    Height = height;
    Rgb565 = rgb565;
    Pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  uint16_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * Width; }
  const uint16_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * Width; }
};

// The picture's size, and the rows above and below it that the 2xSaI row
// routine reads (copies of the first and of the last row): Work16 and
// SaIPrevFrame hold the picture from row kMagnifyPadAbove on.
inline constexpr int kMagnifyW = 320, kMagnifyH = 240, kMagnifyPadAbove = 2, kMagnifyPadRows = 3;

// The four masks of the 2xSaI averages, for RGB555 or RGB565.
struct SaIMasks {
  uint16_t Colour = 0xF7DE;     // every channel without its lowest bit
  uint16_t LowBits = 0x0821;    // the lowest bit of every channel
  uint16_t Quarter = 0xE79C;    // every channel without its two lowest bits
  uint16_t QuarterLow = 0x1863; // the two lowest bits of every channel
};

// 555 or 565 sets the masks and gives 0; any other depth changes nothing
// and gives 1.
int Init2xSaI(SaIMasks& masks, int depth);

// The colour tables of the hq filters, indexed by an RGB565 value.
struct HqLuts {
  std::vector<uint32_t> LUT16to32;  // red x 8 in bits 23-16, green x 4 in 15-8, blue x 8 in 7-0
  std::vector<uint32_t> RGBtoYUV;   // Y in bits 23-16, U in 15-8, V in 7-0
};
void InitHqLUTs(HqLuts& luts);

// Whether two RGB565 colours differ for the hq filters: |Y| > 48, |U| > 7
// or |V| > 6 apart (equal values never differ).
bool ColoursDiffer(const HqLuts& luts, uint16_t p, uint16_t q);

// The hq filters' working memory, kept from frame to frame so that a frame
// neither allocates nor touches fresh pages: the frame's colours numbered
// in order of first appearance (at most 256), and the difference test of
// every pair of them.
struct HqScratch {
  std::vector<uint16_t> IdOf;    // per RGB565 value: 1 + its number, 0 when not in the frame
  std::vector<uint8_t> Ids;      // the frame's numbers, with a border of one pixel
  std::vector<uint8_t> Differ;   // Differ[a * 256 + b]: 1 when colours a and b differ
  std::array<uint16_t, 256> Colours{};
  int Count = 0;                 // how many colours Colours and Differ hold
};

// Which filter's output Output16 holds.
enum class MagnifyFilter { None, Super2xSaI, SuperEagle, Hq };

struct MagnifyBuffers {
  // The hq filters' tables (512 KB) are made with their first frame.
  MagnifyBuffers() { Init2xSaI(Masks, 555); }
  MagnifyBuffers(const MagnifyBuffers&) = delete;
  MagnifyBuffers& operator=(const MagnifyBuffers&) = delete;

  TSurface16 Work16;        // 320 x 245: the converted picture and the rows above and below it
  TSurface16 SaIPrevFrame;  // the 2xSaI filters' copy of the previous Work16 (1 x 1 otherwise)
  TSurface16 Output16;      // the filters' output
  MagnifyFilter Filter = MagnifyFilter::None;
  SaIMasks Masks;
  HqLuts Luts;
  HqScratch HqWork;
  std::atomic<bool> Busy{false};
};

// Converts the 320 x 240 8-bit picture into 16-bit pixels through colours;
// dest rows are destPitch bytes apart.
void Frame8To16(const platform::TFastDIB& picture, uint16_t* dest, int destPitch,
                const std::array<uint16_t, 256>& colours);

// Magnifies one source row by the 2xSaI or Super Eagle rules, four pixels
// at a time; a group whose 4 x 7 source window equals the copy at delta is
// skipped (its output keeps what it held). src and delta address one run
// of pixels (a column past a row's end is the next row's start); width is
// rounded up to a multiple of four; pitches are in pixels.
void TwoXSaILine(const uint16_t* src, uint16_t* delta, int srcPitch, int width, uint16_t* dest,
                 int destPitch, const SaIMasks& masks);
void SuperEagleLine(const uint16_t* src, uint16_t* delta, int srcPitch, int width, uint16_t* dest,
                    int destPitch, const SaIMasks& masks);

// The hq filters over a top-down RGB565 picture of width x height (at
// least 4 x 2); dest receives N times the size, rows destPitch pixels apart.
void Hq2x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch);
void Hq3x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch);
void Hq4x(const HqLuts& luts, const uint16_t* src, uint16_t* dest, int width, int height, int destPitch);
// The same for factor 2 to 4, with the working memory in scratch.
void HqMagnify(int factor, const HqLuts& luts, HqScratch& scratch, const uint16_t* src, uint16_t* dest, int width,
               int height, int destPitch);

// One N x N block of the hq filters (factor 2 to 4) for a neighbourhood w[1]
// to w[9] (w[5] the centre): the case body of pattern, or (factor 2 or 3)
// the shortcut for an exact-difference mask. out's rows are pitch apart.
void HqCaseBlock(const HqLuts& luts, int factor, int pattern, const std::array<uint16_t, 10>& w, uint16_t* out,
                 int pitch);
void HqShortcutBlock(const HqLuts& luts, int factor, int mask, const std::array<uint16_t, 10>& w, uint16_t* out,
                     int pitch);

// Each fills Output16 from the 8-bit 320 x 240 picture, looking its pixels
// up in the 5-6-5 (hq) or 5-5-5 (2xSaI family) colour table. Every filter
// puts the picture where a plain enlargement puts it: the 2xSaI block of
// picture pixel (x, y) is output pixels (2x, 2y) to (2x + 1, 2y + 1). A
// Super Eagle block shows the pixel and its neighbours right, below and
// diagonally (where nothing smooths them), so it lies one output pixel
// further right and down: (2x + 1, 2y + 1) to (2x + 2, 2y + 2). Super
// Eagle paints the output pixels no block reaches (the top and bottom rows
// and the first pixel of row 1) in the border colour (RGB555).
void RenderHq2x(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16,
                MagnifyBuffers& b);
void RenderHq3x(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16,
                MagnifyBuffers& b);
void RenderHq4x(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette16,
                MagnifyBuffers& b);
void RenderSuper2xSaI(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette15,
                      uint16_t border, MagnifyBuffers& b);
void RenderSuperEagle(const platform::TFastDIB& picture, const std::array<uint16_t, 256>& palette15,
                      uint16_t border, MagnifyBuffers& b);

}  // namespace talvoc
