// Floating selections: made, combined, dropped, grown, shrunk, cut and pasted.
#include <gtest/gtest.h>

#include <set>

#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;
using test::Points;
using test::Rect;
using Cmd = ScrPaint::SelectionCommand;

// The image points whose selection cell has mask 1.
Points Selected(const TScrImage& im) {
  Points p;
  if (!im.HasSelection) return p;
  for (int sx = 0; sx < im.SelWidth; ++sx)
    for (int sy = 0; sy < im.SelHeight; ++sy)
      if (im.SelMask[im.SelIndex(sx, sy)] == 1) p.insert({im.SelX + sx, im.SelY + sy});
  return p;
}

void FillInk(TScrImage& im) { im.Pixels.fill(1); }

// What the selection tools do with Shift and Ctrl: keep the previous
// selection in CombineCopy, drop it, then select with the combine mode.
void CombinedRectangle(ScrPaint& paint, int x0, int y0, int x1, int y1, int mode) {
  CopyScrImage(paint.CurrentImage(), paint.CombineCopy);
  paint.DropSelection();
  paint.SelectRectangle(x0, y0, x1, y1, mode);
}

TEST(Selections, RectangleLiftsPixelsAndLeavesTheCurrentColours) {
  PaintBench b;
  TScrImage& im = b.image();
  FillInk(im);
  im.Attrs[0] = 0x0A;
  b.paint.CurPaper = 3;
  b.paint.AttrMask = 2;
  b.paint.SelectRectangle(6, 4, 2, 1, 0);  // corners in any order
  EXPECT_EQ(im.SelX, 2);
  EXPECT_EQ(im.SelY, 1);
  EXPECT_EQ(im.SelWidth, 4);
  EXPECT_EQ(im.SelHeight, 3);
  EXPECT_EQ(Selected(im), Rect(2, 1, 5, 3));
  EXPECT_TRUE(std::all_of(im.SelPixels.begin(), im.SelPixels.end(), [](uint8_t v) { return v == 1; }));
  EXPECT_TRUE(std::all_of(im.SelAttrs.begin(), im.SelAttrs.end(), [](uint8_t v) { return v == 0x0A; }));
  EXPECT_EQ(im.Pixel(3, 2), 0);  // the hole
  EXPECT_EQ(im.Pixel(6, 2), 1);
  EXPECT_EQ(im.Attrs[0], 0x1A);  // PAPER 3 under the mask, INK kept

  // Dropping puts it back as it was (the cell keeps PAPER 1 from the selection).
  b.paint.DropSelection();
  EXPECT_EQ(im.HasSelection, 0);
  EXPECT_TRUE(im.SelMask.empty());
  EXPECT_TRUE(std::all_of(im.Pixels.begin(), im.Pixels.end(), [](uint8_t v) { return v == 1; }));
  EXPECT_EQ(im.Attrs[0], 0x0A);
}

TEST(Selections, RectanglesOnTheScreenEdgeAreClampedToOneCell) {
  for (auto [x0, y0, x1, y1] : {std::tuple{256, 10, 256, 40}, {10, 192, 50, 192}, {300, 300, 400, 500}}) {
    PaintBench b;
    FillInk(b.image());
    b.paint.SelectRectangle(x0, y0, x1, y1, 0);
    TScrImage& im = b.image();
    EXPECT_EQ(im.HasSelection, 1);
    EXPECT_EQ(im.SelWidth * im.SelHeight >= 1, true);
    EXPECT_LE(im.SelX, 256);
    EXPECT_LE(im.SelY, 192);
    EXPECT_TRUE(Selected(im).empty());  // nothing off the screen is lifted
    b.paint.DropSelection();
    EXPECT_TRUE(std::all_of(im.Pixels.begin(), im.Pixels.end(), [](uint8_t v) { return v == 1; }));
  }
  PaintBench all;
  all.paint.RunSelectionCommand(Cmd::SelectAll);
  EXPECT_EQ(Selected(all.image()).size(), 49152u);
  EXPECT_EQ(all.services.undoNames, (std::vector<std::string>{"Select All"}));
}

TEST(Selections, DroppingAMovedSelectionMergesItsOnScreenPart) {
  PaintBench b;
  TScrImage& im = b.image();
  for (int x = 0; x < 8; ++x) im.Pixel(x, 0) = 1;
  im.Attrs[0] = 0x11;
  b.paint.SelectRectangle(0, 0, 8, 1, 0);
  im.SelX = 252;  // moved half off the screen
  b.paint.DropSelection();
  std::set<int> inked;
  for (int x = 0; x < 256; ++x)
    if (im.Pixel(x, 0)) inked.insert(x);
  EXPECT_EQ(inked, (std::set<int>{252, 253, 254, 255}));
  EXPECT_EQ(im.Attrs[31 * 24], 0x11);
}

// With PaintMode 0 (attributes only) selecting and dropping keeps the picture.
TEST(Selections, AttributesOnlyModeKeepsThePixels) {
  PaintBench b;
  TScrImage& im = b.image();
  for (int x = 0; x < 64; x += 3) im.Pixel(x, 5) = 1;
  const auto pixels = im.Pixels;
  b.paint.PaintMode = 0;
  b.paint.SelectRectangle(0, 0, 64, 16, 0);
  EXPECT_EQ(im.Pixels, pixels);
  b.paint.RunSelectionCommand(Cmd::SelectNone);
  EXPECT_EQ(im.Pixels, pixels);
  // And a selection whose pixels differ merges its attributes only.
  b.paint.SelectRectangle(0, 0, 8, 8, 0);
  std::fill(im.SelPixels.begin(), im.SelPixels.end(), 1);
  std::fill(im.SelAttrs.begin(), im.SelAttrs.end(), 0x21);
  b.paint.DropSelection();
  EXPECT_EQ(im.Pixels, pixels);
  EXPECT_EQ(im.Attrs[0], 0x21);
}

TEST(Selections, CombiningAddsTogglesAndSubtracts) {
  struct Case {
    int mode;
    Points expected;
  };
  Points add = Rect(10, 10, 19, 19), toggle, subtract = Rect(10, 10, 19, 19);
  for (auto p : Rect(15, 15, 24, 24)) add.insert(p);
  for (auto p : add)
    if (!(p.first >= 15 && p.second >= 15 && p.first <= 19 && p.second <= 19)) toggle.insert(p);
  for (auto p : Rect(15, 15, 24, 24)) subtract.erase(p);
  for (const Case& c : {Case{1, add}, Case{2, toggle}, Case{3, subtract}}) {
    PaintBench b;
    TScrImage& im = b.image();
    FillInk(im);
    b.paint.SelectRectangle(10, 10, 20, 20, 0);
    CombinedRectangle(b.paint, 15, 15, 25, 25, c.mode);
    EXPECT_EQ(Selected(im), c.expected) << c.mode;
    // Selected cells float (their pixels in the selection, the image under
    // them clear); everything else is back in the image.
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 40; ++y) {
        const bool sel = c.expected.count({x, y}) > 0;
        EXPECT_EQ(im.Pixel(x, y), sel ? 0 : 1) << c.mode << " " << x << "," << y;
        if (sel) {
          EXPECT_EQ(im.SelPixels[im.SelIndex(x - im.SelX, y - im.SelY)], 1);
        }
      }
    b.paint.DropSelection();
    EXPECT_TRUE(std::all_of(im.Pixels.begin(), im.Pixels.end(), [](uint8_t v) { return v == 1; })) << c.mode;
  }
}

// After Cut the arrays stay with HasSelection clear: a Shift selection then
// takes no part of the cut content.
TEST(Selections, CutContentDoesNotComeBackInACombination) {
  PaintBench b;
  TScrImage& im = b.image();
  FillInk(im);
  b.paint.SelectRectangle(0, 0, 10, 10, 0);
  b.paint.RunSelectionCommand(Cmd::Cut);
  EXPECT_EQ(im.HasSelection, 0);
  EXPECT_TRUE(b.paint.ClipHasData);
  EXPECT_EQ(b.services.undoNames, (std::vector<std::string>{"Cut selection"}));
  CombinedRectangle(b.paint, 50, 50, 60, 60, 1);
  EXPECT_EQ(Selected(im), Rect(50, 50, 59, 59));
  b.paint.DropSelection();
  for (auto [x, y] : Rect(0, 0, 9, 9)) EXPECT_EQ(im.Pixel(x, y), 0);  // the cut hole stays
}

TEST(Selections, ExpandShrinkAndTransparent) {
  PaintBench b;
  TScrImage& im = b.image();
  b.paint.SelectRectangle(5, 5, 6, 6, 0);  // 1 x 1
  b.paint.RunSelectionCommand(Cmd::Shrink);
  EXPECT_EQ(im.SelWidth, 1);
  EXPECT_EQ(im.SelHeight, 1);
  EXPECT_TRUE(Selected(im).empty());

  PaintBench e;
  e.paint.SelectRectangle(0, 0, 3, 2, 0);  // touching the corner
  e.paint.RunSelectionCommand(Cmd::Expand);
  TScrImage& ei = e.image();
  EXPECT_EQ(ei.SelX, -1);
  EXPECT_EQ(ei.SelY, -1);
  EXPECT_EQ(ei.SelWidth, 5);
  EXPECT_EQ(ei.SelHeight, 4);
  EXPECT_EQ(Selected(ei), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}}));
  e.paint.RunSelectionCommand(Cmd::Shrink);
  EXPECT_EQ(Selected(ei), (Points{{1, 1}, {2, 1}}));
  EXPECT_EQ(e.services.undoNames, (std::vector<std::string>{"Expand Selection", "Shrink Selection"}));
  EXPECT_EQ(e.services.renders, 1);  // the timer redraws these

  PaintBench t;
  t.paint.SelectRectangle(0, 0, 8, 8, 0);  // all paper
  t.paint.RunSelectionCommand(Cmd::Transparent);
  EXPECT_EQ(t.image().HasSelection, 1);
  EXPECT_TRUE(Selected(t.image()).empty());
}

TEST(Selections, ClipboardCopyPasteAndClear) {
  PaintBench b;
  TScrImage& im = b.image();
  for (int x = 0; x < 4; ++x) im.Pixel(x, 0) = x % 2;
  b.paint.SelectRectangle(0, 0, 4, 1, 0);
  b.paint.RunSelectionCommand(Cmd::Copy);
  EXPECT_TRUE(b.services.undoNames.empty());
  b.paint.LastPoint = {100, 50};  // the pointer's last place over the view
  b.paint.RunSelectionCommand(Cmd::Paste);
  EXPECT_EQ(im.SelX, 100);
  EXPECT_EQ(im.SelY, 50);
  EXPECT_EQ(Selected(im), Rect(100, 50, 103, 50));
  EXPECT_EQ(im.Pixel(101, 50), 0);  // floating: the image under it untouched
  EXPECT_EQ(im.Pixel(1, 0), 1);     // the first selection was dropped back
  b.paint.RunSelectionCommand(Cmd::PasteTransparent);
  EXPECT_EQ(Selected(im), (Points{{101, 50}, {103, 50}}));
  b.paint.RunSelectionCommand(Cmd::Clear);
  EXPECT_EQ(im.HasSelection, 0);
  EXPECT_EQ(im.SelWidth, 0);
  EXPECT_EQ(b.services.undoNames,
            (std::vector<std::string>{"Paste Selection", "Paste Transparent", "Clear Selection"}));
}

TEST(Selections, FreehandMagicWandAndDefine) {
  PaintBench b;
  TScrImage& im = b.image();
  FillInk(im);
  b.paint.PolyPoints = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  b.paint.SelectFreehand(0);
  EXPECT_EQ(Selected(im), Rect(10, 10, 19, 19));
  EXPECT_EQ(im.Pixel(15, 15), 0);
  b.paint.DropSelection();

  PaintBench w;
  TScrImage& wi = w.image();
  for (auto [x, y] : Rect(30, 30, 33, 31)) wi.Pixel(x, y) = 1;
  wi.Attrs[3 * 24 + 3] = 0x0C;
  w.paint.SelectMagicWand(31, 30, 0);
  EXPECT_EQ(Selected(wi), Rect(30, 30, 33, 31));
  EXPECT_EQ(wi.Pixel(31, 30), 1);  // the wand copies
  EXPECT_EQ(wi.SelAttrs[0], 0x0C);
  w.paint.DropSelection();
  w.paint.SelectMagicWand(256, 30, 0);  // off the screen: no selection
  EXPECT_EQ(wi.HasSelection, 0);

  PaintBench d;
  d.paint.SelectRectangle(0, 0, 4, 4, 0);
  d.paint.DefineSelection(10, 10, 5, 5, 1);
  Points both = Rect(0, 0, 3, 3);
  for (auto p : Rect(10, 10, 14, 14)) both.insert(p);
  EXPECT_EQ(Selected(d.image()), both);
  EXPECT_EQ(d.services.undoNames, (std::vector<std::string>{"Set Selection"}));
}

}  // namespace
}  // namespace talvoc::graphics
