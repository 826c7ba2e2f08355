// The image operations and the pan, rotate and skew transforms: on the whole
// image and on a selection, selections without cells, drag offsets far
// beyond the image with wrap, the drag tools' undo steps, and optimising for
// tape checked against the picture the emulated display shows.
#include <gtest/gtest.h>

#include <numeric>

#include "core/booted_spectrum.h"
#include "core/luts.h"
#include "graphics/paint_transform.h"
#include "undo_fixture.h"

namespace talvoc::graphics {
namespace {

using test::FillPattern;
using test::State;
using test::UndoBench;
using Bytes = std::vector<uint8_t>;

int SetPixels(const TScrImage& im) { return std::accumulate(im.Pixels.begin(), im.Pixels.end(), 0); }

// An image with an odd-shaped selection (a triangle) of w x h at (sx, sy).
void Triangle(TScrImage& im, int sx, int sy, int w, int h) {
  im.HasSelection = 1;
  im.SelX = sx, im.SelY = sy, im.SelWidth = w, im.SelHeight = h;
  const size_t n = static_cast<size_t>(w * h);
  im.SelMask.assign(n, 0), im.SelPixels.assign(n, 0), im.SelAttrs.assign(n, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = im.SelIndex(x, y);
      im.SelMask[i] = x * h <= y * w ? 1 : 0;
      im.SelPixels[i] = (x + 2 * y) % 3 == 0;
      im.SelAttrs[i] = static_cast<uint8_t>(0xC0 + (x % 8) * 8 + (x + 1 + y) % 8);  // INK is never PAPER
    }
}

TEST(ImageOperations, WholeImageMovesAndChangesAsEachCommandSays) {
  TScrImage im;
  ClearScrImage(im);
  FillPattern(im);
  const TScrImage old = im;
  FlipImage(im);
  EXPECT_EQ(im.Pixel(3, 190), old.Pixel(3, 1));
  EXPECT_EQ(im.Attrs[5 * 24 + 23], old.Attrs[5 * 24 + 0]);
  FlipImage(im);
  EXPECT_EQ(State(im), State(old));
  MirrorImage(im);
  EXPECT_EQ(im.Pixel(250, 7), old.Pixel(5, 7));
  EXPECT_EQ(im.Attrs[31 * 24 + 4], old.Attrs[0 * 24 + 4]);
  MirrorImage(im);
  EXPECT_EQ(State(im), State(old));

  InvertImagePixels(im);
  EXPECT_EQ(SetPixels(im), 49152 - SetPixels(old));
  im.Attrs[0] = 0xD1;  // FLASH, BRIGHT, PAPER 2, INK 1
  SwapInkPaper(im);
  EXPECT_EQ(im.Attrs[0], 0xCA);
  ClearAttrBit(im, 64);
  EXPECT_EQ(im.Attrs[0], 0x8A);
  ClearAttrBit(im, 128);
  EXPECT_EQ(im.Attrs[0], 0x0A);
  EXPECT_TRUE(std::none_of(im.Attrs.begin(), im.Attrs.end(), [](uint8_t a) { return a & 0xC0; }));
}

TEST(ImageOperations, WithASelectionOnlyItsMaskedCellsChange) {
  TScrImage im;
  ClearScrImage(im);
  FillPattern(im);
  Triangle(im, 20, 30, 6, 4);
  const TScrImage old = im;
  using Op = std::pair<const char*, void (*)(TScrImage&)>;
  const Op ops[] = {{"invert", InvertImagePixels}, {"swap", SwapInkPaper},
                    {"bright", [](TScrImage& i) { ClearAttrBit(i, 64); }},
                    {"flash", [](TScrImage& i) { ClearAttrBit(i, 128); }}};
  for (const auto& [name, op] : ops) {
    im = old;
    op(im);
    EXPECT_EQ(im.Pixels, old.Pixels) << name;
    EXPECT_EQ(im.Attrs, old.Attrs) << name;
    for (size_t i = 0; i < im.SelMask.size(); ++i) {
      const bool same = im.SelPixels[i] == old.SelPixels[i] && im.SelAttrs[i] == old.SelAttrs[i];
      EXPECT_EQ(same, old.SelMask[i] == 0) << name << " cell " << i;
    }
  }
  // Flip and mirror turn the mask over with the contents; the place stays.
  im = old;
  FlipImage(im);
  EXPECT_EQ(im.SelMask[im.SelIndex(0, 3)], old.SelMask[old.SelIndex(0, 0)]);
  EXPECT_EQ(old.SelMask[old.SelIndex(4, 0)], 0);
  EXPECT_EQ(im.SelMask[im.SelIndex(4, 0)], 1);
  EXPECT_EQ(im.SelAttrs[im.SelIndex(2, 1)], old.SelAttrs[old.SelIndex(2, 2)]);
  EXPECT_EQ(im.Pixels, old.Pixels);
  EXPECT_EQ(std::pair(im.SelX, im.SelY), std::pair(20, 30));
  MirrorImage(im);
  EXPECT_EQ(im.SelMask[im.SelIndex(0, 0)], old.SelMask[old.SelIndex(5, 3)]);
  MirrorImage(im);
  FlipImage(im);
  EXPECT_EQ(State(im), State(old));
}

// Optimising: a cell of 33 set pixels turns into its inverse, 32 stay.
TEST(ImageOperations, OptimiseForTapeInvertsCellsOfMoreThanHalfSetPixels) {
  TScrImage im;
  ClearScrImage(im);
  auto fill = [&](int c, int r, int count) {
    for (int k = 0; k < count; ++k) im.Pixel(8 * c + k % 8, 8 * r + k / 8) = 1;
  };
  fill(0, 0, 33);
  im.Attrs[0] = 64 + 8 * 6 + 1;  // BRIGHT, PAPER 6, INK 1
  fill(1, 0, 32);
  im.Attrs[24] = 64 + 8 * 6 + 1;
  fill(2, 5, 64);
  im.Attrs[2 * 24 + 5] = 0x80 + 8 * 3 + 3;  // FLASH with INK = PAPER
  Triangle(im, 0, 0, 5, 5);
  const TScrImage old = im;
  OptimiseForTape(im);
  auto count = [&](int c, int r) {
    int n = 0;
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) n += im.Pixel(8 * c + x, 8 * r + y);
    return n;
  };
  EXPECT_EQ(count(0, 0), 31);
  EXPECT_EQ(im.Attrs[0], 64 + 8 * 1 + 6);
  EXPECT_EQ(im.Pixel(0, 0), 0);
  EXPECT_EQ(im.Pixel(1, 4), 1);
  EXPECT_EQ(count(1, 0), 32);
  EXPECT_EQ(im.Attrs[24], old.Attrs[24]);
  EXPECT_EQ(count(2, 5), 0);
  EXPECT_EQ(im.Attrs[2 * 24 + 5], 0x80 + 8 * 3 + 3);
  EXPECT_EQ(im.SelMask, old.SelMask);
  EXPECT_EQ(im.SelPixels, old.SelPixels);
}

// The emulated display shows the optimised screen exactly as the original
// in both FLASH phases, and no cell keeps more than 32 set pixels.
TEST(ImageOperations, OptimisedScreensLookTheSameOnTheEmulatedDisplay) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  TScrImage im;
  ClearScrImage(im);
  FillPattern(im);
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < 64; ++y) im.Pixel(x, y) = (x + y) % 7 != 0;  // dense cells in the top third
  const ScreenBytes before = ScreenBytesOf(im);
  OptimiseForTape(im);
  const ScreenBytes after = ScreenBytesOf(im);
  ASSERT_NE(before, after);
  auto shown = [&](const ScreenBytes& screen, int phase) {
    Machine& m = zx->M();
    std::copy(screen.begin(), screen.end(), m.Memory.begin() + 16384);
    m.CPU.FlashPhase = static_cast<uint8_t>(phase);
    zx->RenderScreen(m);
    const platform::TFastDIB& dib = zx->Zx().Screen.DisplayDIB;
    Bytes picture;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) picture.push_back(static_cast<uint8_t>(dib.Pixel(32 + x, 24 + y)));
    return picture;
  };
  for (int phase : {0, 1}) EXPECT_EQ(shown(after, phase), shown(before, phase)) << "phase " << phase;
  EXPECT_NE(shown(before, 0), shown(before, 1));  // the picture has FLASH cells
  for (int r = 0; r < kScrRows; ++r)
    for (int c = 0; c < kScrColumns; ++c) {
      int bits = 0;
      for (int k = 0; k < 8; ++k) bits += BitCounts[after[LineOffsets[static_cast<size_t>(8 * r)] + static_cast<size_t>(c + 256 * k)]];
      EXPECT_LE(bits, 32) << c << ", " << r;
    }
}

TEST(ImageOperations, CommandsMarkTheImageAndRecordTheirNames) {
  const std::pair<int, const char*> commands[] = {{20, "Optimise for tape"}, {23, "Flip Image"}, {24, "Mirror Image"},
                                                  {26, "Invert pixels"},     {27, "Invert INK/PAPER"},
                                                  {28, "Remove BRIGHT"},     {29, "Remove FLASH"}};
  for (const auto& [tag, name] : commands) {
    UndoBench b;
    FillPattern(b.image());
    b.image().Pixels.fill(1);
    PushUndo(b.paint, "Setup", true);
    b.image().Modified = 0;
    ASSERT_TRUE(RunImageCommand(b.paint, tag));
    EXPECT_EQ(b.image().Modified, 1) << name;
    EXPECT_EQ(b.services.undoNames.back(), name);
    EXPECT_EQ(UndoRecordName(b.image().UndoList.back()), name);
  }
  UndoBench b;
  EXPECT_FALSE(RunImageCommand(b.paint, 25));
  ASSERT_TRUE(RunImageCommand(b.paint, 28));  // nothing BRIGHT: modified, no record
  EXPECT_EQ(b.image().Modified, 1);
  EXPECT_TRUE(b.image().UndoList.empty());
}

// --- Pan, rotate and skew ---------------------------------------------------------------

TEST(DragTransforms, PanningTheWholeImageLosesOrWrapsWhatLeaves) {
  TScrImage base;
  ClearScrImage(base);
  FillPattern(base);
  struct Case {
    int dx, dy;
    bool wrap;
    int column0From;  // the column that comes to column 0 (-1: empty)
    int rowShift;     // the rows' shift (applied with wrap)
  };
  const Case cases[] = {
      {3, 0, false, -1, 0},     {3, 0, true, 253, 0},       {-3, 0, false, 3, 0},    {0, 5, true, 0, 5},
      {256 * 5 + 3, 0, true, 253, 0}, {-1000, 0, true, 232, 0}, {0, -192 * 7 - 2, true, 0, -2},
      {100000, 9, false, -1, 9}, {INT32_MAX / 2, -INT32_MAX / 2, true, 256 - (INT32_MAX / 2) % 256, -((INT32_MAX / 2) % 192)},
  };
  for (const Case& c : cases) {
    TScrImage im = base;
    PanImage(im, c.dx, c.dy, false, c.wrap, 56, 15);
    for (int y = 0; y < kScrHeight; ++y) {
      int from = y - c.rowShift;
      if (c.wrap) from = ((from % 192) + 192) % 192;
      const uint8_t expected = c.column0From < 0 || from < 0 || from >= 192 ? 0 : base.Pixel(c.column0From, from);
      ASSERT_EQ(im.Pixel(0, y), expected) << c.dx << ", " << c.dy << " row " << y;
    }
    EXPECT_EQ(im.Attrs, base.Attrs);
  }
  // Left button: columns 0..2 empty and 253..255 dropped.
  TScrImage im = base;
  PanImage(im, 3, 0, false, false, 56, 15);
  EXPECT_EQ(im.Pixel(3, 10), base.Pixel(0, 10));
  EXPECT_EQ(im.Pixel(255, 10), base.Pixel(252, 10));
}

TEST(DragTransforms, PanningWithAttributesMovesWholeCells) {
  TScrImage base;
  ClearScrImage(base);
  FillPattern(base);
  for (auto [dx, cells] : {std::pair{12, 1}, {-12, -1}, {7, 0}, {-7, 0}, {16, 2}}) {
    TScrImage im = base;
    PanImage(im, dx, 0, true, false, 56, 15);
    const int c = 10;
    EXPECT_EQ(im.Attrs[(c + cells) * 24 + 4], base.Attrs[c * 24 + 4]) << dx;
    if (cells > 0) {
      EXPECT_EQ(im.Attrs[0 * 24 + 4], 0) << dx;  // nothing moved in
    }
  }
  // With wrap a huge offset is still a whole number of cells around.
  TScrImage im = base;
  PanImage(im, 8 * 32 * 1000 + 8, -8 * 24 * 1000 - 8, true, true, 56, 15);
  EXPECT_EQ(im.Attrs[1 * 24 + 0], base.Attrs[0 * 24 + 1]);
  EXPECT_EQ(im.Attrs[0 * 24 + 23], base.Attrs[31 * 24 + 0]);
}

TEST(DragTransforms, PanningASelectionScrollsInsideItsShape) {
  TScrImage im;
  ClearScrImage(im);
  Triangle(im, 40, 50, 8, 6);
  const TScrImage old = im;
  PanImage(im, 2, 1, true, false, 2 + 8 * 5, 1 + 2);  // current INK 2 PAPER 5 under an INK+PAPER mask
  EXPECT_EQ(im.SelMask, old.SelMask);
  EXPECT_EQ(std::tuple(im.SelX, im.SelY, im.SelWidth, im.SelHeight), std::tuple(40, 50, 8, 6));
  EXPECT_EQ(im.SelPixels[im.SelIndex(5, 4)], old.SelPixels[old.SelIndex(3, 3)]);
  EXPECT_EQ(im.SelAttrs[im.SelIndex(5, 4)], old.SelAttrs[old.SelIndex(3, 3)]);
  // Vacated cells: pixel 0, the current colours over the cell's own BRIGHT and FLASH.
  EXPECT_EQ(im.SelPixels[im.SelIndex(0, 0)], 0);
  EXPECT_EQ(im.SelAttrs[im.SelIndex(0, 0)], (old.SelAttrs[old.SelIndex(0, 0)] & 0xC0) | 0x2A);
  // With wrap, offsets of any size come round.
  TScrImage a = old, b = old;
  PanImage(a, 8 * 1000 + 3, -6 * 777 - 1, true, true, 0, 15);
  PanImage(b, 3, -1, true, true, 0, 15);
  EXPECT_EQ(State(a), State(b));
}

TEST(DragTransforms, SelectionsWithoutCellsAreLeftAlone) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
    TScrImage im;
    ClearScrImage(im);
    im.HasSelection = 1;
    im.SelX = 3, im.SelY = 4, im.SelWidth = w, im.SelHeight = h;
    const auto old = State(im);
    PanImage(im, 5, 5, true, true, 0, 15);
    RotateImage(im, 90, 0, 0, true, 0);
    SkewImage(im, 0, 0, 10, 10, true, true, 0);
    FlipImage(im);
    MirrorImage(im);
    InvertImagePixels(im);
    EXPECT_EQ(State(im), old) << w << " x " << h;
  }
  // A selection whose mask is all clear neither turns nor shears.
  TScrImage im;
  ClearScrImage(im);
  Triangle(im, 10, 10, 4, 4);
  std::fill(im.SelMask.begin(), im.SelMask.end(), 0);
  const auto old = State(im);
  RotateImage(im, 45, 0, 0, false, 0);
  SkewImage(im, 0, 0, 7, 3, false, false, 0);
  EXPECT_EQ(State(im), old);
}

TEST(DragTransforms, RotatingTheWholeImage) {
  TScrImage base;
  ClearScrImage(base);
  FillPattern(base);
  TScrImage im = base;
  RotateImage(im, 0, 100, 80, true, 0);
  EXPECT_EQ(State(im), State(base));
  RotateImage(im, 360, 100, 80, true, 0);
  EXPECT_EQ(State(im), State(base));
  // A positive angle turns anticlockwise on the screen: below the centre goes right.
  im = base;
  RotateImage(im, 90, 128, 96, true, 0x47);
  EXPECT_EQ(im.Pixel(129, 96), base.Pixel(128, 97));
  EXPECT_EQ(im.Pixel(128, 95), base.Pixel(129, 96));  // right of the centre goes up
  // The corners take the current attribute where nothing turns into them.
  EXPECT_EQ(im.Attrs[0], 0x47);
  EXPECT_EQ(im.Attrs[17 * 24 + 12], base.Attrs[16 * 24 + 13]);  // each cell from its top left pixel
  im = base;
  RotateImage(im, 90, 128, 96, false, 0x47);
  EXPECT_EQ(im.Attrs, base.Attrs);
  EXPECT_EQ(im.Pixel(0, 0), 0);
}

TEST(DragTransforms, RotatingASelectionKeepsItsCentre) {
  TScrImage im;
  ClearScrImage(im);
  im.HasSelection = 1;
  im.SelX = 50, im.SelY = 60, im.SelWidth = 10, im.SelHeight = 4;
  im.SelMask.assign(40, 1), im.SelPixels.assign(40, 0), im.SelAttrs.assign(40, 9);
  im.SelPixels[im.SelIndex(9, 0)] = 1;  // the top right corner
  RotateImage(im, 90, 0, 0, false, 0);
  EXPECT_EQ(std::pair(im.SelWidth, im.SelHeight), std::pair(4, 10));
  EXPECT_TRUE(std::all_of(im.SelMask.begin(), im.SelMask.end(), [](uint8_t m) { return m == 1; }));
  EXPECT_TRUE(std::all_of(im.SelAttrs.begin(), im.SelAttrs.end(), [](uint8_t a) { return a == 9; }));
  // Anticlockwise: the top right corner goes to the top left.
  EXPECT_EQ(im.SelPixels[im.SelIndex(0, 0)], 1);
  EXPECT_EQ(std::accumulate(im.SelPixels.begin(), im.SelPixels.end(), 0), 1);
  const double cx = im.SelX + im.SelWidth / 2.0, cy = im.SelY + im.SelHeight / 2.0;
  EXPECT_NEAR(cx, 55.0, 1.0);
  EXPECT_NEAR(cy, 62.0, 1.0);
}

TEST(DragTransforms, SkewingTheWholeImage) {
  TScrImage base;
  ClearScrImage(base);
  FillPattern(base);
  TScrImage im = base;
  SkewImage(im, 30, 40, 0, 0, false, true, 0);
  EXPECT_EQ(State(im), State(base));
  // Rows 192 rows below the origin shift dx sideways; the origin row stays.
  TScrImage line;
  ClearScrImage(line);
  for (int y = 0; y < kScrHeight; ++y) line.Pixel(250, y) = 1;
  im = line;
  SkewImage(im, 0, 0, 12, 0, false, false, 0);
  EXPECT_EQ(im.Pixel(250, 0), 1);
  EXPECT_EQ(im.Pixel(250 + 3, 48), 1);  // 12 / 192 x 48
  EXPECT_EQ(im.Pixel(5, 191), 0);
  im = line;
  SkewImage(im, 0, 0, 12, 0, true, false, 0);  // with wrap it comes in on the left
  EXPECT_EQ(im.Pixel((250 + 12) % 256, 191), 1);
  // Offsets far past the image wrap as a true modulo: shifting every row
  // and column by whole turns around the image leaves it as it was.
  for (int turns : {1, 7, -3, 1000}) {
    im = base;
    SkewImage(im, 0, 0, 256 * 192 * turns, 256 * 192 * turns, true, true, 0);
    EXPECT_EQ(State(im), State(base)) << turns;
  }
  // Without wrap such offsets leave only the origin's own pixel and cell.
  TScrImage column;
  ClearScrImage(column);
  for (int y = 0; y < kScrHeight; ++y) column.Pixel(0, y) = 1;
  im = column;
  SkewImage(im, 0, 0, 1 << 20, -(1 << 20), false, true, 0x47);
  EXPECT_EQ(SetPixels(im), 1);
  EXPECT_EQ(im.Pixel(0, 0), 1);
  EXPECT_EQ(im.Attrs[0], kBlankAttr);
  EXPECT_EQ(im.Attrs[1], 0x47);
}

TEST(DragTransforms, SkewingASelectionWidensItAndMovesItsEdge) {
  TScrImage im;
  ClearScrImage(im);
  im.HasSelection = 1;
  im.SelX = 50, im.SelY = 60, im.SelWidth = 10, im.SelHeight = 10;
  im.SelMask.assign(100, 1), im.SelPixels.assign(100, 1), im.SelAttrs.assign(100, 5);
  SkewImage(im, 0, 0, 10, 0, false, false, 0);
  EXPECT_GT(im.SelWidth, 10);
  EXPECT_EQ(im.SelHeight, 10);
  EXPECT_EQ(im.SelX, 45);
  EXPECT_EQ(std::count(im.SelMask.begin(), im.SelMask.end(), 1), 100);
  // Huge offsets make a long thin shape, not a huge empty one.
  TScrImage big;
  ClearScrImage(big);
  Triangle(big, 0, 0, 20, 20);
  const auto cells = std::count(big.SelMask.begin(), big.SelMask.end(), 1);
  SkewImage(big, 0, 0, 5000, -3000, false, false, 0);
  EXPECT_EQ(std::count(big.SelMask.begin(), big.SelMask.end(), 1), cells);
  EXPECT_EQ(big.SelX, -2500);
  EXPECT_EQ(big.SelY, -1500);
  EXPECT_LE(big.SelMask.size(), size_t{5020} * 3020);
}

TEST(DragTransforms, ADragIsOneUndoStepFromThePress) {
  struct Case {
    int tag;  // the drop-down item
    const char* name;
  };
  const Case cases[] = {{20, "Pan"}, {21, "Colour Pan"}, {22, "Rotate"}, {23, "Colour Rotation"}, {24, "Skew"}, {25, "Colour Skew"}};
  for (const Case& c : cases) {
    UndoBench b;
    FillPattern(b.image());
    PushUndo(b.paint, "Load Screen", true);
    const auto pressed = State(b.image());
    b.tools.SelectTool(c.tag);
    b.tools.MouseDown(0, false, false, 100, 100);
    b.tools.MouseMove(false, false, 140, 60);
    b.tools.MouseMove(false, false, 117, 131);
    EXPECT_NE(State(b.image()), pressed) << c.name;
    // Back at the press point the image is exactly as it was.
    b.tools.MouseMove(false, false, 100, 100);
    EXPECT_EQ(State(b.image()), pressed) << c.name;
    b.tools.MouseMove(false, false, 90, 150);
    b.tools.MouseUp(90, 150);
    ASSERT_EQ(b.image().UndoList.size(), 2u) << c.name;
    EXPECT_EQ(UndoRecordName(b.image().UndoList.back()), c.name);
    ASSERT_TRUE(UndoStep(b.paint));
    EXPECT_EQ(State(b.image()), pressed) << c.name;
    // A press and release without a move records nothing.
    b.tools.MouseDown(0, false, false, 100, 100);
    b.tools.MouseUp(100, 100);
    EXPECT_EQ(b.image().UndoList.size(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace talvoc::graphics
