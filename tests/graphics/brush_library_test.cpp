// Brush shape strings, the built-in pens and fills, and the brush library:
// its sections against the real ROM, layout, hit tests and item rendering.
#include <gtest/gtest.h>

#include <set>

#include "core/booted_spectrum.h"
#include "graphics/brush_library.h"
#include "graphics/brush_shapes.h"
#include "graphics/udg_set.h"

namespace talvoc::graphics {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

int SetCells(const std::string& shape) {
  const auto cells = ShapeCells(shape);
  return static_cast<int>(std::count(cells.begin(), cells.end(), 1));
}

bool Cell(const std::string& shape, int x, int y) { return ShapeCells(shape)[static_cast<size_t>(y * ShapeWidth(shape) + x)] != 0; }

TEST(BrushShapes, ConversionsOfTheCompactForms) {
  const std::vector<std::string> pens = DefaultPens();
  const std::vector<std::string> fills = DefaultFills();
  ASSERT_EQ(pens.size(), 13u);
  ASSERT_EQ(fills.size(), 71u);
  EXPECT_EQ(pens[0], Str({0, 0, 0, 0, 1}));
  struct Case {
    int entry, w, h, set;
  };
  for (const Case& c : {Case{1, 3, 3, 5}, {2, 4, 4, 12}, {3, 6, 6, 32}, {4, 8, 8, 52}, {5, 3, 3, 9},
                        {8, 8, 8, 64}, {9, 4, 4, 4}, {10, 5, 4, 8}, {12, 5, 4, 8}}) {
    const std::string& p = pens[static_cast<size_t>(c.entry)];
    EXPECT_EQ(ShapeWidth(p), c.w) << c.entry;
    EXPECT_EQ(ShapeHeight(p), c.h) << c.entry;
    EXPECT_EQ(p.size(), 4u + static_cast<size_t>(c.w * c.h)) << c.entry;
    EXPECT_EQ(SetCells(p), c.set) << c.entry;
  }
  EXPECT_TRUE(Cell(pens[9], 3, 0) && Cell(pens[9], 0, 3));  // rising to the right
  EXPECT_TRUE(Cell(pens[11], 0, 0) && Cell(pens[11], 3, 3));

  // A fill keeps its first cell from the head and its others from the tail.
  EXPECT_EQ(fills[16], Str({15, 0, 15, 0}) + std::string(256, '\1'));
  EXPECT_EQ(fills[0], Str({15, 0, 15, 0}) + std::string(256, '\0'));
  EXPECT_TRUE(Cell(fills[1], 0, 0));
  EXPECT_FALSE(Cell(fills[1], 1, 0));
  EXPECT_EQ(ConvertFillStyle({Str({15, 15, 1}), std::string(255, '\0')}), Str({15, 0, 15, 0, 1}) + std::string(255, '\0'));
  // Only the two heads occur.
  for (const CompactFill& f : DefaultFillStyles()) {
    EXPECT_EQ(f.Head.substr(0, 2), Str({15, 15}));
    EXPECT_EQ(f.Tail.size(), 255u);
  }
}

TEST(BrushShapes, OrderedDitherLevelsAndFormulaEntries) {
  const std::vector<std::string> fills = DefaultFills();
  for (int k = 0; k <= 16; ++k) EXPECT_EQ(SetCells(fills[static_cast<size_t>(k)]), 16 * k) << k;
  const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Cell(fills[5], x, y), bayer[y % 4][x % 4] < 5);

  const std::pair<int, std::function<bool(int, int)>> formulas[] = {
      {17, [](int x, int y) { return (x + y) % 8 == 7; }},
      {18, [](int x, int y) { return ((x - y) % 8 + 8) % 8 == 0; }},
      {19, [](int x, int) { return x % 8 == 4; }},
      {20, [](int, int y) { return y % 8 == 3; }},
      {21, [](int x, int) { return x % 4 == 0; }},
      {22, [](int, int y) { return y % 4 == 3; }},
      {24, [](int x, int y) { return x % 4 == 0 || y % 4 == 3; }},
      {27, [](int x, int y) { return (x / 4 + y / 4) % 2 == 0; }},
      {46, [](int, int y) { return y % 2 == 0; }},
      {47, [](int x, int) { return x % 2 == 0; }},
      {53, [](int x, int y) { return (x / 2 + y) % 2 == 0; }},
  };
  for (const auto& [entry, set] : formulas)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(Cell(fills[static_cast<size_t>(entry)], x, y), set(x, y)) << entry;

  // Our own designs: all different, none empty or solid.
  std::set<std::string> seen(fills.begin(), fills.end());
  EXPECT_EQ(seen.size(), fills.size());
  for (size_t e = 17; e < fills.size(); ++e) {
    EXPECT_GT(SetCells(fills[e]), 0) << e;
    EXPECT_LT(SetCells(fills[e]), 256) << e;
  }
  // Shapes with the same cells and another head are other brushes.
  EXPECT_NE(MakeShapeString(8, 8, Bytes(64, 1)), MakeShapeString(16, 4, Bytes(64, 1)));
}

// The library's inputs: a blank memory or the booted ROM's, and a font.
struct LibraryBench {
  std::array<uint8_t, 65536> memory{};
  std::array<uint8_t, 768> font{};
  UdgSet editor;
  TScrImage image;
  std::vector<std::string> history;
  BrushLibrary library;
  std::vector<std::string> pens = DefaultPens(), fills = DefaultFills();

  LibraryBench() {
    // CHARS at its standard 15360; the UDGs at 65368 blank.
    memory[23606] = 15360 & 0xFF;
    memory[23607] = 15360 >> 8;
    memory[23675] = 65368 & 0xFF;
    memory[23676] = 65368 >> 8;
    font.fill(0xFF);
  }
  LibrarySources Sources() { return {memory, &editor, &image, &history, font}; }
  // The items per caption.
  std::map<std::string, int> Counts(int width = 260) {
    library.Build(Sources(), pens, fills, width, {});
    std::map<std::string, int> counts;
    for (int n = 1; n <= kLibrarySections; ++n) {
      std::vector<std::string> items = GatherLibrarySection(n, Sources(), pens, fills);
      std::erase_if(items, [](const std::string& s) { return !ShapeHasSetCell(s); });
      if (!items.empty()) counts[kLibraryCaptions[static_cast<size_t>(n - 1)]] = static_cast<int>(items.size());
    }
    return counts;
  }
};

TEST(BrushLibrary, SectionsFromTheRealRom) {
  auto zx = testing_rom::Boot();
  if (!zx) {
    if (std::getenv("CI")) FAIL() << "ROM images not found";
    GTEST_SKIP() << "ROM images not found";
  }
  LibraryBench b;
  std::copy(zx->M().Memory.begin(), zx->M().Memory.end(), b.memory.begin());
  b.editor.GraphicCount = 0;
  b.editor.GraphicBytes.clear();
  const std::map<std::string, int> counts = b.Counts();
  const std::map<std::string, int> expected = {{"Default pen shapes", 13}, {"Default fill styles", 70},
                                               {"UDGs", 21},          {"Default font", 95},
                                               {"Block Graphics", 15}};
  EXPECT_EQ(counts, expected);
  // The UDGs after boot are the ROM's letters A to U.
  const std::vector<std::string> udgs = GatherLibrarySection(3, b.Sources(), b.pens, b.fills);
  const std::vector<std::string> font = GatherLibrarySection(4, b.Sources(), b.pens, b.fills);
  ASSERT_EQ(udgs.size(), 21u);
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(udgs[i], font['A' - 32 + i]) << i;
  // Every item record holds its item, the items in section order.
  EXPECT_EQ(b.library.Items.size(), 13u + 70 + 21 + 95 + 15);
  EXPECT_EQ(b.library.Items[0].Shape, b.pens[0]);
}

TEST(BrushLibrary, MemorySectionsStopAtTheTopOfMemory) {
  struct Case {
    int udg, chars;
    int udgs, custom;  // items gathered (blank ones included)
  };
  for (const Case& c : {Case{65368, 15360, 21, 0}, {65528, 15360, 1, 0}, {65529, 15360, 0, 0}, {65535, 15360, 0, 0},
                        {65368, 30000, 21, 96}, {65368, 65000, 21, 35}, {65368, 65535, 21, 0}}) {
    LibraryBench b;
    b.memory[23675] = c.udg & 0xFF;
    b.memory[23676] = c.udg >> 8;
    b.memory[23606] = c.chars & 0xFF;
    b.memory[23607] = c.chars >> 8;
    EXPECT_EQ(GatherLibrarySection(3, b.Sources(), b.pens, b.fills).size(), static_cast<size_t>(c.udgs)) << c.udg;
    EXPECT_EQ(GatherLibrarySection(6, b.Sources(), b.pens, b.fills).size(), static_cast<size_t>(c.custom)) << c.chars;
  }
}

TEST(BrushLibrary, EditorGraphicsSelectionAndHistory) {
  LibraryBench b;
  b.editor.GraphicCount = 2;
  b.editor.GraphicWidth = 2;
  b.editor.GraphicHeight = 3;
  b.editor.GraphicBytes = {0x80, 0x01, 0, 0, 0, 0, /* second: blank */ 0, 0, 0, 0, 0, 0};
  const std::vector<std::string> graphics = GatherLibrarySection(7, b.Sources(), b.pens, b.fills);
  ASSERT_EQ(graphics.size(), 2u);
  EXPECT_EQ(ShapeWidth(graphics[0]), 16);
  EXPECT_EQ(ShapeHeight(graphics[0]), 3);
  EXPECT_TRUE(Cell(graphics[0], 0, 0) && Cell(graphics[0], 15, 0));
  EXPECT_EQ(SetCells(graphics[0]), 2);

  // A graphic wider than 65536 pixels cannot be a shape string: left out.
  for (const auto& [width, height, kept] : {std::tuple{8192, 1, 1}, {8193, 1, 0}, {9999, 1, 0}, {1, 65536, 1}, {1, 65537, 0}}) {
    b.editor.GraphicCount = 1;
    b.editor.GraphicWidth = width;
    b.editor.GraphicHeight = height;
    b.editor.GraphicBytes.assign(static_cast<size_t>(width) * height, 0xFF);
    EXPECT_EQ(GatherLibrarySection(7, b.Sources(), b.pens, b.fills).size(), static_cast<size_t>(kept)) << width;
  }

  // The selection: cells outside the mask are clear.
  b.image.HasSelection = 1;
  b.image.SelWidth = 2;
  b.image.SelHeight = 1;
  b.image.SelMask = {1, 0};
  b.image.SelPixels = {1, 1};
  EXPECT_EQ(GatherLibrarySection(8, b.Sources(), b.pens, b.fills), std::vector<std::string>{Str({1, 0, 0, 0, 1, 0})});
  b.image.HasSelection = 0;
  EXPECT_TRUE(GatherLibrarySection(8, b.Sources(), b.pens, b.fills).empty());

  // An empty pen leaves the history at the next build.
  b.history = {Str({0, 0, 0, 0, 1}), Str({1, 0, 0, 0, 0, 0}), Str({0, 0, 1, 0, 1, 1})};
  b.editor.GraphicBytes.assign(b.editor.GraphicBytes.size(), 0);
  b.library.Build(b.Sources(), b.pens, b.fills, 260, {});
  EXPECT_EQ(b.history, (std::vector<std::string>{Str({0, 0, 0, 0, 1}), Str({0, 0, 1, 0, 1, 1})}));
  EXPECT_EQ(b.library.Items.back().Shape, b.history.back());
}

TEST(BrushLibrary, PlacementCentringAndHitTests) {
  LibraryBench b;
  const int w = 260;
  b.library.Build(b.Sources(), b.pens, b.fills, w, {});
  const std::vector<LibraryItem>& items = b.library.Items;
  // The first section starts at the top: its caption above, its first item at (4, 16).
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].X, 4);
  EXPECT_EQ(items[0].Y, 16);
  EXPECT_EQ(items[0].Width, 16);
  EXPECT_EQ(items[1].X, 24);  // 4 pixels between cells
  // A 1 x 1 pen shows one pixel in the middle of its cell, in the text colour.
  const LibraryColours colours;
  int inked = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (b.library.Image.Pixel(4 + x, 16 + y) == colours.Text) {
        ++inked;
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 7);
      }
  EXPECT_EQ(inked, 1);
  // Rows wrap before the right edge and never overlap.
  for (const LibraryItem& r : items) {
    EXPECT_GE(r.X, 4);
    EXPECT_LE(r.X + r.Width + 4, w);
    EXPECT_LE(r.X, w - 24);
  }
  // Hits where items lie; none in a gap, a caption or past the last item.
  struct Hit {
    int x, y, index;
  };
  for (const Hit& h : {Hit{4, 16, 0}, {19, 31, 0}, {20, 20, -1}, {24, 16, 1}, {10, 5, -1}, {4, 15, -1},
                       {w - 2, 20, -1}}) {
    EXPECT_EQ(b.library.ItemAt(h.x, h.y), h.index) << h.x << "," << h.y;
  }
  const LibraryItem& fill = items[13];  // the first fill, in the second section
  EXPECT_GT(fill.Y, items[12].Y + items[12].Height);
  EXPECT_EQ(b.library.ItemAt(fill.X, fill.Y), 13);
  EXPECT_EQ(b.library.ItemAt(fill.X, fill.Y - 8), -1);  // its section's caption
  // A highlighted redraw covers exactly the recorded cell.
  platform::TFastDIB picture = b.library.Image;
  b.library.DrawItem(picture, 0, true);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const bool inCell = x >= 4 && x < 20 && y >= 16 && y < 32;
      if (!inCell) {
        ASSERT_EQ(picture.Pixel(x, y), b.library.Image.Pixel(x, y)) << x << "," << y;
      }
    }
  EXPECT_EQ(picture.Pixel(4, 16), colours.Highlight);
}

TEST(BrushLibrary, SectionsKeepTheirLastRowWhole) {
  // Items of 20 to 200 pixels, wrapping onto several rows.
  for (int width : {120, 200, 260}) {
    LibraryBench b;
    std::vector<std::string> items;
    for (int s : {20, 200, 45, 90, 33, 150, 20, 120, 70, 199, 64})
      items.push_back(MakeShapeString(s, s, Bytes(static_cast<size_t>(s * s), 1)));
    platform::TFastDIB section;
    const int height = b.library.AddLibrarySection(section, items, "Test", 0, width, b.font);
    ASSERT_EQ(section.Height(), height);
    for (const LibraryItem& r : b.library.Items) EXPECT_LE(r.Y + r.Height, height) << width;
  }
}

TEST(BrushLibrary, LargeShapesAreShrunkIntoTheirCell) {
  LibraryBench b;
  const LibraryColours colours;
  // 256 x 192 all set: one cell W - 8 wide, its height scaled, centred.
  const std::string big = MakeShapeString(256, 192, Bytes(256 * 192, 1));
  platform::TFastDIB cell = b.library.RenderLibraryItem(big, kMinCell, 252, false);
  EXPECT_EQ(cell.Width(), 252);
  EXPECT_EQ(cell.Height(), 189);  // round(192 * 252 / 256)
  // A thin wide graphic: a cell of the maximum width and the minimum height,
  // the shape a band centred in it.
  const std::string wide = MakeShapeString(65536, 2, Bytes(65536 * 2, 1));
  cell = b.library.RenderLibraryItem(wide, kMinCell, 252, false);
  EXPECT_EQ(cell.Width(), 252);
  EXPECT_EQ(cell.Height(), 16);
  EXPECT_EQ(cell.Pixel(100, 7), colours.Text);
  EXPECT_NE(cell.Pixel(100, 0), colours.Text);
  // A shape whose full-size cell would pass the largest bitmap there is
  // (65536 x 1025 pixels) is still shown: it is shrunk straight into its cell.
  const std::string huge = MakeShapeString(65536, 1025, Bytes(size_t{65536} * 1025, 1));
  cell = b.library.RenderLibraryItem(huge, kMinCell, 252, false);
  EXPECT_EQ(cell.Width(), 252);
  EXPECT_EQ(cell.Height(), 16);
  EXPECT_EQ(cell.Pixel(100, 8), colours.Text);
  // An 8 x 8 character sits in the middle of a 16 x 16 cell.
  cell = b.library.RenderLibraryItem(MakeShapeString(8, 8, Bytes(64, 1)), kMinCell, 252, true);
  EXPECT_EQ(cell.Width(), 16);
  EXPECT_EQ(cell.Pixel(4, 4), colours.HighlightText);
  EXPECT_EQ(cell.Pixel(3, 4), colours.Highlight);
  EXPECT_EQ(cell.Pixel(11, 11), colours.HighlightText);
  EXPECT_EQ(cell.Pixel(12, 11), colours.Highlight);
}

TEST(BrushLibrary, PenPreviewScalesOnlyLargePens) {
  std::array<uint32_t, 16> palette{};
  for (size_t i = 0; i < 16; ++i) palette[i] = platform::Rgb(static_cast<uint8_t>(i * 10), 0, 0);
  palette[0] = platform::Rgb(0, 0, 0);
  const CellRaster solidFill{8, 8, Bytes(64, 1)};
  auto inkBox = [&](const platform::TFastDIB& box) {
    int left = 99, right = -1, top = 99, bottom = -1, n = 0;
    for (int y = 1; y < box.Height() - 1; ++y)
      for (int x = 1; x < box.Width() - 1; ++x)
        if (box.Pixel(x, y) == palette[0]) {
          ++n;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return std::tuple{n, left, top, right - left + 1, bottom - top + 1};
  };
  platform::TFastDIB box(42, 42, 32);
  // 8 x 8 in a square of 12 drawn at 15: cells from 16 to 23.
  DrawPenPreview(box, {8, 8, Bytes(64, 1)}, solidFill, palette);
  EXPECT_EQ(inkBox(box), (std::tuple{64, 16, 17, 8, 8}));
  EXPECT_EQ(box.Pixel(0, 0), palette[0]);  // the frame
  EXPECT_EQ(box.Pixel(1, 1), palette[7]);
  // A fill with clear cells leaves those pen cells out.
  DrawPenPreview(box, {8, 8, Bytes(64, 1)}, {1, 2, {1, 0}}, palette);
  EXPECT_EQ(std::get<0>(inkBox(box)), 32);
  // Over 28 pixels: the square shrunk to 39 x 39, centred at (1, 1).
  DrawPenPreview(box, {29, 29, Bytes(29 * 29, 1)}, solidFill, palette);
  const auto [n, left, top, w, h] = inkBox(box);
  EXPECT_GT(w, 29);
  EXPECT_LE(left + w, 1 + 39);
  EXPECT_GE(left, 1);
  // A pen whose full-size square would pass the largest bitmap there is
  // (8204 x 8204 pixels) still shows: it is shrunk straight into the box.
  DrawPenPreview(box, {8200, 8200, Bytes(size_t{8200} * 8200, 1)}, solidFill, palette);
  EXPECT_EQ(box.Pixel(21, 21), palette[0]);
}

}  // namespace
}  // namespace talvoc::graphics
