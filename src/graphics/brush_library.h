// The brush library: the captioned sections of candidate brushes that the
// brush selector shows (the built-in pens and fill styles, the machine's
// UDGs, ROM font and custom characters, the block graphics, the UDG editor's
// graphics, the floating selection and the pen history), laid out into one
// picture W pixels wide with a record of where each item lies.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graphics/scr_paint.h"
#include "platform/fast_dib.h"

namespace talvoc::graphics {

class UdgSet;

// One item of the library: its cell in the picture and its shape string.
struct LibraryItem {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::string Shape;
};

// The desktop's colours the library is drawn in (0xAARRGGBB).
struct LibraryColours {
  uint32_t Window = 0xFFFFFFFF, Shadow = 0xFFA0A0A0, Text = 0xFF000000;
  uint32_t Highlight = 0xFF3070C0, HighlightText = 0xFFFFFFFF;
};

// Where the sections come from. Every source may be missing; its section is
// then left out.
struct LibrarySources {
  std::span<const uint8_t> Memory;              // the 64 KB address space
  const UdgSet* Editor = nullptr;               // the UDG editor's graphics
  const TScrImage* Image = nullptr;             // the paint program's current image
  std::vector<std::string>* History = nullptr;  // the pen history; empty pens leave it
  std::span<const uint8_t> CaptionFont;         // characters 32-127, 8 bytes each
};

inline constexpr int kLibrarySections = 9;
inline constexpr int kMinCell = 16;
// The section captions in layout order.
extern const std::array<const char*, kLibrarySections> kLibraryCaptions;

// The items of section 1..9 before layout (empty items included).
std::vector<std::string> GatherLibrarySection(int section, const LibrarySources& sources,
                                              const std::vector<std::string>& pens,
                                              const std::vector<std::string>& fills);

// The 16 block graphics (characters 128-143), 8 bytes each: bit 0 of the
// code sets the top-right quarter, 1 the top-left, 2 the bottom-right and 3
// the bottom-left.
std::array<uint8_t, 128> BlockGraphics();

// Draws a srcWidth x srcHeight picture, read pixel by pixel, into target at
// (x, y) resampled bilinearly to width x height (copied when the sizes
// agree). Only the pixels sampled are read, so a huge source costs nothing
// to hold. Pixels outside target are skipped.
void ResampleInto(platform::TFastDIB& target, int x, int y, int width, int height, int64_t srcWidth,
                  int64_t srcHeight, const std::function<uint32_t(int64_t, int64_t)>& pixel);

// The pen preview of the brush selector: box cleared to palette[7] and
// framed, the pen's cells textured by fill drawn upright and centred in a
// square of side max(w, h) + 4, shrunk into the box less 3 pixels when that
// square does not fit the box less 10.
void DrawPenPreview(platform::TFastDIB& box, const CellRaster& pen, const CellRaster& fill,
                    const std::array<uint32_t, 16>& palette);

class BrushLibrary {
 public:
  std::vector<LibraryItem> Items;
  platform::TFastDIB Image;  // 32 bits, LibraryWidth wide
  int LibraryWidth = 0;
  LibraryColours Colours;

  // Gathers and lays out every section afresh for a library width W.
  void Build(const LibrarySources& sources, const std::vector<std::string>& pens,
             const std::vector<std::string>& fills, int width, const LibraryColours& colours);
  // Lays one section out below y0: drops its empty items from items, makes
  // section W wide (1 x 1 when no item is left) and appends the records.
  // Returns the section's height (0 when empty).
  int AddLibrarySection(platform::TFastDIB& section, std::vector<std::string>& items, const char* caption, int y0,
                        int width, std::span<const uint8_t> captionFont);
  // An item's cell: the shape centred in at least minCell x minCell,
  // shrunk to maxWidth wide when wider.
  platform::TFastDIB RenderLibraryItem(const std::string& shape, int minCell, int maxWidth, bool highlighted) const;
  // The first item whose cell holds (px, py), or -1.
  int ItemAt(int px, int py) const;
  // Draws item index plain or highlighted at its place in target.
  void DrawItem(platform::TFastDIB& target, int index, bool highlighted) const;
  // The first item whose shape equals shape, or -1.
  int Find(const std::string& shape) const;
};

}  // namespace talvoc::graphics
