/*
 * Builds the brush library: one tall picture of pen shapes, fills, characters and graphics, with a
 * list of where each shape lies in it. Build takes the sections in order: GatherLibrarySection
 * collects shape strings, then AddLibrarySection drops the blank ones, lays the rest out in rows
 * and records them in Items. The drawn sections are then stacked into Image. ItemAt, Find and
 * DrawItem rely on the state the last Build left, so an index holds only until the next one.
 * DrawPenPreview stands apart and shares only ResampleInto.
 */
#include "graphics/brush_library.h"

#include <algorithm>
#include <cmath>

#include "core/luts.h"
#include "graphics/brush_shapes.h"
#include "graphics/udg_set.h"

namespace talvoc::graphics {

namespace {

constexpr int kUdgVariable = 23675, kCharsVariable = 23606;
// The range spans 768 bytes, which is 96 characters of 8 bytes; the end is exclusive.
constexpr int kRomFont = 15616, kRomFontEnd = 16384;
constexpr int64_t kMemoryTop = 65536;
// A shape string's head holds width - 1 and height - 1 in 16 bits.
constexpr int64_t kLargestShapeSide = 65536;

// To the nearest integer, halves to even, in extended precision.
int64_t RoundEven(long double v) { return static_cast<int64_t>(std::nearbyintl(v)); }

// Characters of 8 x 8 from bytes, 8 a character, bit 7 the leftmost cell.
void AddCharacters(std::vector<std::string>& out, std::span<const uint8_t> bytes) {
  // Up to 7 bytes left over at the end make no character.
  for (size_t c = 0; c + 8 <= bytes.size(); c += 8) {
    std::array<uint8_t, 64> cells{};
    for (size_t row = 0; row < 8; ++row)
      for (size_t bit = 0; bit < 8; ++bit) cells[row * 8 + bit] = (bytes[c + row] >> (7 - bit)) & 1;
    out.push_back(MakeShapeString(8, 8, cells));
  }
}

// The bytes of memory from start for up to count whole characters below the
// top of memory.
std::span<const uint8_t> WholeCharacters(std::span<const uint8_t> memory, int64_t start, int64_t count) {
  const int64_t top = std::min<int64_t>(kMemoryTop, static_cast<int64_t>(memory.size()));
  if (start < 0 || start >= top) return {};
  // The division drops a character that would cross the top: from 65530 only 6 bytes remain, so n
  // is 0.
  const int64_t n = std::min(count, (top - start) / 8);
  return memory.subspan(static_cast<size_t>(start), static_cast<size_t>(n * 8));
}

// Reads a word stored low byte first, or gives 0 when the memory ends before it. With empty
// memory, WholeCharacters then returns nothing whatever the start.
int MemoryWord(std::span<const uint8_t> memory, int address) {
  if (memory.size() < static_cast<size_t>(address) + 2) return 0;
  return memory[static_cast<size_t>(address)] | (memory[static_cast<size_t>(address) + 1] << 8);
}

// Spectrum text in 8 x 8 glyphs, slanted (the lower four rows one pixel to
// the left), ink only; y is the row below the glyphs' top row.
void DrawSlantedText(platform::TFastDIB& dib, int x, int y, const char* text, std::span<const uint8_t> font,
                     uint32_t ink) {
  // Characters 32 to 127 need 96 x 8 = 768 bytes; with a shorter font no text is drawn.
  if (font.size() < 768) return;
  for (int i = 0; text[i]; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    // A skipped character still takes its 8 pixels, because the position comes from i.
    if (c < 32 || c > 127) continue;
    for (int r = 0; r < 8; ++r) {
      // Glyphs start at character 32, so "A" (65) begins at byte 33 x 8 = 264.
      const uint8_t bits = font[static_cast<size_t>((c - 32) * 8 + r)];
      const int shift = r >= 4 ? 1 : 0;
      for (int b = 0; b < 8; ++b)
        if (bits & (0x80 >> b)) dib.SetPixel(x + 8 * i + b - shift, y - 1 + r, ink);
    }
  }
}

// Copies the pixels as they are, with no blending, and clips them to the target, so x and y may be
// negative. Both pictures are read as 32-bit rows.
void DrawBitmap(platform::TFastDIB& target, const platform::TFastDIB& source, int x, int y) {
  for (int row = 0; row < source.Height(); ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= target.Height()) continue;
    const uint32_t* from = source.ScanLine32(row);
    uint32_t* to = target.ScanLine32(ty);
    for (int col = 0; col < source.Width(); ++col)
      if (x + col >= 0 && x + col < target.Width()) to[x + col] = from[col];
  }
}

}  // namespace

// Build takes entry n - 1 as the caption of section n, so this order must match the cases of
// GatherLibrarySection.
const std::array<const char*, kLibrarySections> kLibraryCaptions = {
    "Default pen shapes", "Default fill styles", "UDGs",          "Default font",     "Block Graphics",
    "Custom CHARs",       "Graphic Editor data", "Current selection", "Pen shape history"};

std::array<uint8_t, 128> BlockGraphics() {
  std::array<uint8_t, 128> bytes{};
  for (int code = 0; code < 16; ++code)
    for (int row = 0; row < 8; ++row) {
      // Each bit of the code inks one quarter: 1 top right, 2 top left, 4 bottom right, 8 bottom
      // left. Code 6 gives 0xF0 in rows 0 to 3 and 0x0F in rows 4 to 7.
      const int right = row < 4 ? code & 1 : code & 4, left = row < 4 ? code & 2 : code & 8;
      bytes[static_cast<size_t>(code * 8 + row)] = static_cast<uint8_t>((left ? 0xF0 : 0) | (right ? 0x0F : 0));
    }
  return bytes;
}

// Sections count from 1; a number without a case, or a source that is absent, gives an empty list.
// The lists are copies, so dropping blank items later leaves pens and fills as they were.
std::vector<std::string> GatherLibrarySection(int section, const LibrarySources& sources,
                                              const std::vector<std::string>& pens,
                                              const std::vector<std::string>& fills) {
  std::vector<std::string> items;
  const std::span<const uint8_t> memory = sources.Memory;
  switch (section) {
    case 1: return pens;
    case 2: return fills;
    case 3:
      // kMemoryTop as the count sets no real limit: the characters run from the address in the
      // variable to the top of memory.
      AddCharacters(items, WholeCharacters(memory, MemoryWord(memory, kUdgVariable), kMemoryTop));
      break;
    case 4: AddCharacters(items, WholeCharacters(memory, kRomFont, (kRomFontEnd - kRomFont) / 8)); break;
    case 5: {
      const std::array<uint8_t, 128> blocks = BlockGraphics();
      AddCharacters(items, blocks);
      break;
    }
    case 6: {
      // The variable points 256 bytes (32 characters of 8) below the first glyph. A value of 15360
      // therefore gives 15616, the ROM font, which section 4 already shows.
      const int64_t start = MemoryWord(memory, kCharsVariable) + 256;
      if (!memory.empty() && start != kRomFont) AddCharacters(items, WholeCharacters(memory, start, 96));
      break;
    }
    case 7: {
      const UdgSet* set = sources.Editor;
      if (!set || set->GraphicWidth < 1 || set->GraphicHeight < 1) break;
      // GraphicWidth counts bytes of 8 cells: width 2 and height 16 make 16 x 16 cells held in 32
      // bytes.
      const int64_t w = int64_t{set->GraphicWidth} * 8, h = set->GraphicHeight;
      // A graphic wider or taller than a shape string's head can say would
      // have its size wrap: such graphics are left out.
      if (w > kLargestShapeSide || h > kLargestShapeSide) break;
      const size_t rowBytes = static_cast<size_t>(set->GraphicWidth);
      const size_t size = rowBytes * static_cast<size_t>(h);
      // One buffer serves all the graphics, since each pass writes every cell again.
      std::vector<uint8_t> cells(static_cast<size_t>(w * h));
      for (int g = 0; g < set->GraphicCount; ++g) {
        const size_t base = static_cast<size_t>(g) * size;
        // The first graphic whose bytes are not all there ends the list.
        if (base + size > set->GraphicBytes.size()) break;
        for (size_t i = 0; i < size; ++i) {
          const uint8_t byte = set->GraphicBytes[base + i];
          for (size_t bit = 0; bit < 8; ++bit) cells[i * 8 + bit] = (byte >> (7 - bit)) & 1;
        }
        items.push_back(MakeShapeString(static_cast<int>(w), static_cast<int>(h), cells));
      }
      break;
    }
    case 8: {
      const TScrImage* im = sources.Image;
      if (!im || !im->HasSelection || im->SelWidth < 1 || im->SelHeight < 1) break;
      const size_t n = static_cast<size_t>(im->SelWidth) * static_cast<size_t>(im->SelHeight);
      // Both arrays are checked against the selection's size before the loop indexes them.
      if (im->SelMask.size() < n || im->SelPixels.size() < n) break;
      std::vector<uint8_t> cells(n);
      // A pixel counts only where the mask is exactly 1, and any colour index but 0 then sets the
      // cell.
      for (size_t i = 0; i < n; ++i) cells[i] = im->SelMask[i] == 1 ? (im->SelPixels[i] ? 1 : 0) : 0;
      items.push_back(MakeShapeString(im->SelWidth, im->SelHeight, cells));
      break;
    }
    case 9:
      if (sources.History) items = *sources.History;
      break;
    default: break;
  }
  return items;
}

// Scales a source that exists only as a function of x and y, blending the four nearest pixels. The
// function is asked only for coordinates inside the source, and at most four times per target
// pixel, so the work follows the target's size and not the source's. An empty size on either side
// draws nothing.
void ResampleInto(platform::TFastDIB& target, int x, int y, int width, int height, int64_t srcWidth,
                  int64_t srcHeight, const std::function<uint32_t(int64_t, int64_t)>& pixel) {
  if (width < 1 || height < 1 || srcWidth < 1 || srcHeight < 1) return;
  // Equal sizes are copied exactly, with no blending and no change to the alpha byte.
  if (width == srcWidth && height == srcHeight) {
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) target.SetPixel(x + col, y + row, pixel(col, row));
    return;
  }
  // Sample centres: target pixel c covers source (c + 1/2) * src / dst - 1/2,
  // with the fraction in 1/65536.
  struct Sample {
    int64_t I0, I1;
    uint32_t Frac;
  };
  auto samples = [](int dst, int64_t src) {
    std::vector<Sample> out(static_cast<size_t>(dst));
    for (int c = 0; c < dst; ++c) {
      // Shrinking 4 to 2 puts c = 0 at 0.5 and c = 1 at 2.5, an even blend of pixels 0 and 1, then
      // of 2 and 3.
      long double s = (c + 0.5L) * static_cast<long double>(src) / dst - 0.5L;
      // Enlarging 2 to 4 would start at -0.25 and end at 1.25; the clamp holds these at 0 and 1,
      // so the edge pixels repeat.
      s = std::clamp<long double>(s, 0, static_cast<long double>(src - 1));
      const int64_t i0 = static_cast<int64_t>(s);
      out[static_cast<size_t>(c)] = {i0, std::min(i0 + 1, src - 1),
                                     static_cast<uint32_t>((s - static_cast<long double>(i0)) * 65536)};
    }
    return out;
  };
  // The weights add up to 65536 and 32768 rounds to nearest. The largest sum, 255 x 65536 + 32768,
  // fits in 32 bits and still shifts down to 255.
  auto mix = [](uint32_t a, uint32_t b, uint32_t fb) {
    const uint32_t fa = 65536 - fb;
    auto channel = [&](int shift) {
      return ((((a >> shift) & 0xFF) * fa + ((b >> shift) & 0xFF) * fb + 32768) >> 16) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
  };
  const std::vector<Sample> columns = samples(width, srcWidth), rows = samples(height, srcHeight);
  for (int row = 0; row < height; ++row) {
    const Sample& r = rows[static_cast<size_t>(row)];
    for (int col = 0; col < width; ++col) {
      const Sample& c = columns[static_cast<size_t>(col)];
      const uint32_t top = mix(pixel(c.I0, r.I0), pixel(c.I1, r.I0), c.Frac);
      const uint32_t bottom = mix(pixel(c.I0, r.I1), pixel(c.I1, r.I1), c.Frac);
      target.SetPixel(x + col, y + row, mix(top, bottom, r.Frac));
    }
  }
}

// Draws the frame first, so an empty pen, or one with fewer cells than its size needs, still
// leaves an empty framed box.
void DrawPenPreview(platform::TFastDIB& box, const CellRaster& pen, const CellRaster& fill,
                    const std::array<uint32_t, 16>& palette) {
  if (box.Empty()) return;
  const int bw = box.Width(), bh = box.Height();
  box.Fill(palette[7]);
  box.HLine(0, bw - 1, 0, palette[0]);
  box.HLine(0, bw - 1, bh - 1, palette[0]);
  box.VLine(0, 0, bh - 1, palette[0]);
  box.VLine(bw - 1, 0, bh - 1, palette[0]);
  const int64_t w = pen.Width, h = pen.Height;
  if (w < 1 || h < 1 || pen.Cells.size() < static_cast<size_t>(w * h)) return;
  const bool textured = fill.Width > 0 && fill.Height > 0 && !fill.Cells.empty();
  auto inked = [&](int64_t x, int64_t y) {
    if (!pen.Cells[static_cast<size_t>(y * w + x)]) return false;
    // The fill is tiled from the pen's own top left corner: with a fill 8 wide, pen column 9 takes
    // fill column 1.
    return !textured || fill.At(static_cast<int>(x % fill.Width), static_cast<int>(y % fill.Height)) != 0;
  };
  // The square of side S with the shape upright and centred in it, read
  // pixel by pixel so that a large pen is never drawn at full size.
  const int64_t s = std::max(w, h) + 4;
  // An 8 x 8 pen gives s = 12, ox = 1 and oy = 2, so it covers columns 1 to 8 and rows 2 to 9 of
  // the square.
  const int64_t ox = s / 2 - w / 2 - 1, oy = (s + 1) / 2 - (h + 1) / 2;
  auto square = [&](int64_t x, int64_t y) {
    const int64_t cx = x - ox, cy = y - oy;
    return cx >= 0 && cy >= 0 && cx < w && cy < h && inked(cx, cy) ? palette[0] : palette[15];
  };
  int64_t tw = s, th = s;
  // In a 40 x 40 box, a side up to 30 is drawn pixel for pixel; a larger one is resampled to 37 x
  // 37, within the frame. A box under 4 pixels wide or high leaves no size to draw, and
  // ResampleInto returns at once.
  if (s > bw - 10 || s > bh - 10) {
    tw = bw - 3;
    th = bh - 3;
  }
  ResampleInto(box, static_cast<int>(bw / 2 - tw / 2), static_cast<int>(bh / 2 - th / 2), static_cast<int>(tw),
               static_cast<int>(th), s, s, square);
}

// --- The library ----------------------------------------------------------------------

platform::TFastDIB BrushLibrary::RenderLibraryItem(const std::string& shape, int minCell, int maxWidth,
                                                   bool highlighted) const {
  const LibraryColours& c = Colours;
  uint32_t back = c.Highlight, ink = c.HighlightText;
  if (!highlighted) {
    auto mix = [](uint8_t window, uint8_t shadow) {
      // Three parts window to one part shadow: 255 and 128 give 223.25, stored as 223.
      return static_cast<uint8_t>(RoundEven(window * 3.0L / 4 + shadow * 1.0L / 4));
    };
    back = platform::Rgb(mix(platform::RedOf(c.Window), platform::RedOf(c.Shadow)),
                         mix(platform::GreenOf(c.Window), platform::GreenOf(c.Shadow)),
                         mix(platform::BlueOf(c.Window), platform::BlueOf(c.Shadow)));
    ink = c.Text;
  }
  const int64_t w = ShapeWidth(shape), h = ShapeHeight(shape);
  const std::span<const uint8_t> cells = ShapeCells(shape);
  // A small shape sits in the middle of a cell at least minCell on each side: 8 wide in a cell of
  // 16 starts at column 4.
  const int64_t cellW = std::max<int64_t>(w, minCell), cellH = std::max<int64_t>(h, minCell);
  const int64_t ox = (cellW - w) / 2, oy = (cellH - h) / 2;
  auto cell = [&](int64_t x, int64_t y) {
    const int64_t sx = x - ox, sy = y - oy;
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return back;
    const size_t i = static_cast<size_t>(sy * w + sx);
    // Cells missing from a short shape string show as background.
    return i < cells.size() && cells[i] ? ink : back;
  };
  platform::TFastDIB out;
  // Only the width is limited; a tall shape keeps its full height.
  if (cellW <= maxWidth) {
    out.SetSize(static_cast<int>(cellW), static_cast<int>(cellH), 32);
    ResampleInto(out, 0, 0, out.Width(), out.Height(), cellW, cellH, cell);
    return out;
  }
  // Shrunk straight from the shape into the cell: the full-size cell is
  // never made, however large the shape.
  const int m = std::max(maxWidth, 1);
  // The height shrinks in proportion but never to 0: a 400 x 100 cell at width 200 becomes 50
  // high.
  const int64_t nh = std::max<int64_t>(1, RoundEven(static_cast<long double>(cellH) * m / cellW));
  // The cell keeps its minimum height with the shrunk shape centred in it: with minCell 16, a
  // height of 10 starts at row 3.
  out.SetSize(m, static_cast<int>(std::max<int64_t>(minCell, nh)), 32);
  out.Fill(back);
  ResampleInto(out, 0, static_cast<int>((out.Height() - nh) / 2), m, static_cast<int>(nh), cellW, cellH, cell);
  return out;
}

// Draws one section and returns its height, or 0 when no item has a set cell. The items are
// filtered in place, which Build uses to clean the history. y0 is the section's top in the whole
// library and affects only the positions added to Items.
int BrushLibrary::AddLibrarySection(platform::TFastDIB& section, std::vector<std::string>& items, const char* caption,
                                    int y0, int width, std::span<const uint8_t> captionFont) {
  std::erase_if(items, [](const std::string& s) { return !ShapeHasSetCell(s); });
  if (items.empty()) {
    section.SetSize(1, 1, 32);
    return 0;
  }
  // The height estimate.
  long double x = 8, y = 16, row = 1;
  // This pass only adds up rough sizes, an 8-wide shape counting as 16 + 5 = 21. It breaks rows by
  // a slightly different rule from the placement, which is why the height is raised again there.
  for (const std::string& item : items) {
    long double cw = std::max(ShapeWidth(item) - 1, 16) + 5, ch = std::max(ShapeHeight(item) - 1, 16) + 5;
    if (cw > width - 8) {
      const long double s = (width - 8) / cw;
      cw = width - 8;
      ch = static_cast<long double>(std::max<int64_t>(RoundEven(ch * s), 16) + 5);
    }
    row = std::max(row, ch);
    if (x + cw < width - 8) {
      x += cw;
    } else {
      x = 8;
      y += row;
      row = 1;
    }
  }
  int64_t height = static_cast<int64_t>(y + row);
  // Placement; the section reaches at least the bottom of its lowest cell.
  struct Placed {
    int X, Y;
    platform::TFastDIB Cell;
  };
  std::vector<Placed> placed;
  placed.reserve(items.size());
  int px = 4, py = 16, prow = 1;
  for (const std::string& item : items) {
    platform::TFastDIB cell = RenderLibraryItem(item, kMinCell, width - 8, false);
    // Cells stand 4 pixels apart. In a width of 200, cells 16 wide start at 4, 24 and so on up to
    // 164; the next, at 184, would need 208 and opens a new row.
    if (px + cell.Width() + 8 > width) {
      px = 4;
      py += prow + 4;
      prow = 1;
    }
    // Items holds library coordinates, while Placed holds the section's own; they differ by y0.
    Items.push_back({px, y0 + py, cell.Width(), cell.Height(), item});
    height = std::max<int64_t>(height, py + cell.Height());
    // The width is read before the cell is moved into placed.
    const int w = cell.Width();
    prow = std::max(prow, cell.Height());
    placed.push_back({px, py, std::move(cell)});
    px += w + 4;
  }
  section.SetSize(width, static_cast<int>(height), 32);
  section.Fill(Colours.Window);
  const TBgr blue = SpectrumPalette16[1];
  // The caption covers rows 3 to 10, clear of the first cells at row 16.
  DrawSlantedText(section, 4, 4, caption, captionFont, platform::Rgb(blue.Red, blue.Green, blue.Blue));
  for (const Placed& p : placed) DrawBitmap(section, p.Cell, p.X, p.Y);
  return static_cast<int>(height);
}

void BrushLibrary::Build(const LibrarySources& sources, const std::vector<std::string>& pens,
                         const std::vector<std::string>& fills, int width, const LibraryColours& colours) {
  Colours = colours;
  // At least 24 leaves 16 pixels for a cell once the 8 of margin are taken off.
  LibraryWidth = std::max(width, 24);
  Items.clear();
  std::vector<platform::TFastDIB> sections;
  int total = 0;
  for (int n = 1; n <= kLibrarySections; ++n) {
    std::vector<std::string> items = GatherLibrarySection(n, sources, pens, fills);
    platform::TFastDIB section;
    // total is the height of the sections kept so far, and so the top of this one.
    const int h = AddLibrarySection(section, items, kLibraryCaptions[static_cast<size_t>(n - 1)], total,
                                    LibraryWidth, sources.CaptionFont);
    // The history loses its empty entries.
    if (n == 9 && sources.History) *sources.History = items;
    // Skipped sections add no height, so the stacking below reaches the same tops that were passed
    // as y0.
    if (h == 0) continue;
    total += h;
    sections.push_back(std::move(section));
  }
  // With no items at all, the picture is still one row high.
  Image.SetSize(LibraryWidth, std::max(total, 1), 32);
  Image.Fill(Colours.Window);
  int y = 0;
  for (const platform::TFastDIB& s : sections) {
    DrawBitmap(Image, s, 0, y);
    y += s.Height();
  }
}

// Right and bottom edges are exclusive, and a point in a gap or on a caption gives -1.
int BrushLibrary::ItemAt(int px, int py) const {
  for (size_t i = 0; i < Items.size(); ++i) {
    const LibraryItem& r = Items[i];
    if (px >= r.X && px < r.X + r.Width && py >= r.Y && py < r.Y + r.Height) return static_cast<int>(i);
  }
  return -1;
}

void BrushLibrary::DrawItem(platform::TFastDIB& target, int index, bool highlighted) const {
  if (index < 0 || index >= static_cast<int>(Items.size())) return;
  const LibraryItem& r = Items[static_cast<size_t>(index)];
  // The same minimum cell and width limit as in AddLibrarySection give a cell of the same size,
  // which covers the old one completely. The target must use the library's coordinates.
  DrawBitmap(target, RenderLibraryItem(r.Shape, kMinCell, LibraryWidth - 8, highlighted), r.X, r.Y);
}

// Compares whole shape strings, so a shape present in several sections gives its first place.
int BrushLibrary::Find(const std::string& shape) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Shape == shape) return static_cast<int>(i);
  return -1;
}

}  // namespace talvoc::graphics
