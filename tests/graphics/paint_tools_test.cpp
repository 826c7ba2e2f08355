// The paint tools fed plain mouse events: snapping, what each tool draws and
// records for undo, the status texts, curves, moving a selection, the colour
// picker, and images kept apart when the current one changes mid-gesture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "graphics/paint_tools.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

struct ToolBench : PaintBench {
  PaintView view{paint};
  PaintTools tools{paint, view};
  void Choose(int tag) { tools.SelectTool(tag); }
  void Drag(int x0, int y0, int x1, int y1, int button = 0) {
    tools.MouseDown(button, false, false, x0, y0);
    tools.MouseMove(false, false, x1, y1);
    tools.MouseUp(x1, y1);
  }
  std::string LastUndo() const { return services.undoNames.empty() ? "" : services.undoNames.back(); }
};

TEST(PaintTools, SnappingAtZoomTwoOnAGridOfEight) {
  ToolBench b;
  b.image().Zoom = 2;
  b.paint.SnapToGrid = true;
  const std::pair<int, int> cases[] = {{23, 16}, {25, 32}, {24, 32}, {8, 0}};
  for (auto [in, out] : cases) {
    EXPECT_EQ(b.tools.Snap(in, in).X, out) << in;
    b.Choose(1);
    b.tools.MouseDown(0, false, false, in, 0);
    EXPECT_EQ(b.tools.DownPoint.X, out / 2) << in;
    b.tools.MouseUp(in, 0);
  }
  b.paint.SnapToGrid = false;
  EXPECT_EQ(b.tools.Snap(23, 5), (Point{23, 5}));
}

TEST(PaintTools, EachToolsDragRecordsItsUndoNameAndStatus) {
  struct Case {
    int tag;
    int tool;
    const char* undo;  // the last name recorded; "" none
    const char* name;
    const char* info;  // panel 1 while the drag is at (30, 20)
    Point inked;       // a pixel the drag inks (-1: none)
  };
  const Case cases[] = {
      {19, 1, "Attribute painting", " Attribute Paint", " 3, 2  [56] (I: 0 P: 7 B: 0 F: 0)", {-1, -1}},
      {1, 2, "Freehand drawing", " Freehand", " 30, 20", {30, 20}},
      {2, 3, "Freehand (Connected)", " Freehand line", " 30, 20", {20, 15}},
      {6, 4, "Line drawing", " Line", " 10, 10 -> 30, 20", {20, 15}},
      {7, 5, "", " Curve", " 10, 10 -> 30, 20", {20, 15}},
      {17, 7, "Flood Fill", " Flood Fill", " 30, 20", {200, 150}},
      {8, 9, "Rectangle", " Rectangle", " 10, 10 -> 30, 20  (20x10)", {20, 15}},
      {10, 10, "Circle", " Circle", " 10, 10 Radius 22", {10, 10}},
      {9, 11, "Ellipse", " Ellipse", " 10, 10 Radii 20x10", {10, 10}},
      {12, 13, "Rectangular Selection", " Select Rectangle", " 10, 10 -> 30, 20  (20x10)", {-1, -1}},
      {14, 15, "Magic Wand", " Magic Wand", " 30, 20", {-1, -1}},
      {18, 20, "", " Colour Picker", " 30, 20  [56] (I: 0 P: 7 B: 0 F: 0)", {-1, -1}},
      {5, 21, "Clone Brush", " Clone Brush", " 20, 10 -> 30, 20", {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolBench b;
    b.Choose(c.tag);
    EXPECT_EQ(b.tools.Tool(), c.tool);
    b.tools.MouseDown(0, false, false, 10, 10);
    // The status is set before the move acts, as the pointer arrives.
    b.tools.MouseMove(false, false, 30, 20);
    b.tools.MouseMove(false, false, 30, 20);
    EXPECT_EQ(b.tools.StatusTool, c.name);
    EXPECT_EQ(b.tools.StatusInfo, c.info);
    b.tools.MouseUp(30, 20);
    EXPECT_EQ(b.LastUndo(), c.undo);
    if (c.inked.X >= 0) {
      EXPECT_EQ(b.image().Pixel(c.inked.X, c.inked.Y), 1);
    }
    EXPECT_FALSE(b.tools.MouseIsDown);
  }
}

TEST(PaintTools, StatusTextsOffTheScreenAndWithoutTheMouse) {
  ToolBench b;
  b.Choose(1);
  b.tools.MouseMove(false, false, 300, 5);
  EXPECT_EQ(b.tools.StatusInfo, " --, --");
  EXPECT_EQ(b.tools.StatusAttr, 0);
  b.image().Attrs[1] = 0xC5;  // cell (0, 1)
  b.tools.MouseMove(false, false, 3, 9);
  EXPECT_EQ(b.tools.StatusAttr, 0xC5);
  b.Choose(18);
  b.tools.MouseMove(false, false, 3, 9);
  EXPECT_EQ(b.tools.StatusInfo, " 3, 9  [197] (I: 5 P: 0 B: 1 F: 1)");
  b.Choose(20);
  b.tools.MouseMove(false, false, 3, 9);
  EXPECT_EQ(b.tools.StatusInfo, " 3, 9  (LMB - Pan, RMB - Scroll)");
}

TEST(PaintTools, CurvesRecordOnlyTheBend) {
  ToolBench b;
  b.Choose(7);
  b.Drag(10, 100, 100, 100);
  EXPECT_TRUE(b.services.undoNames.empty());
  EXPECT_EQ(b.tools.Tool(), 6);
  EXPECT_EQ(b.paint.CurveStart, (Point{10, 100}));
  EXPECT_EQ(b.paint.CurveEnd, (Point{100, 100}));
  EXPECT_EQ(b.image().Pixel(55, 100), 1);
  b.tools.MouseMove(false, false, 60, 60);
  EXPECT_EQ(b.tools.StatusInfo, " 10, 100 -> 100, 100  [60, 60]");
  b.Drag(55, 40, 55, 40);
  ASSERT_EQ(b.services.undoNames, std::vector<std::string>{"Curves"});
  EXPECT_EQ(b.tools.Tool(), 5);
  // The bend redraws from the picture before the first stroke.
  EXPECT_EQ(b.image().Pixel(55, 100), 0);
  int top = 192;
  for (int y = 0; y < 192; ++y)
    if (b.image().Pixel(55, y)) top = std::min(top, y);
  EXPECT_LT(top, 100);
}

TEST(PaintTools, MovingASelectionReturnsToTheSelectionTool) {
  ToolBench b;
  b.image().Pixel(12, 12) = 1;
  b.Choose(12);
  b.Drag(10, 10, 20, 20);
  ASSERT_TRUE(b.image().HasSelection);
  b.services.undoNames.clear();
  b.tools.MouseDown(0, false, false, 15, 15);
  EXPECT_EQ(b.tools.Tool(), 16);
  b.tools.MouseMove(false, false, 25, 18);
  EXPECT_EQ(b.tools.StatusInfo, " 25, 18  (10x10)");
  b.tools.MouseUp(25, 18);
  EXPECT_EQ(b.services.undoNames, std::vector<std::string>{"Move Selection"});
  EXPECT_EQ(b.tools.Tool(), 13);
  EXPECT_EQ(b.image().SelX, 20);
  EXPECT_EQ(b.image().SelY, 13);
  // A right click drops the selection.
  b.tools.MouseDown(1, false, false, 100, 100);
  b.tools.MouseUp(100, 100);
  EXPECT_FALSE(b.image().HasSelection);
  EXPECT_EQ(b.image().Pixel(22, 15), 1);
  // The release records again; the real undo list only keeps changes.
  EXPECT_EQ(b.services.undoNames,
            (std::vector<std::string>{"Move Selection", "Null Selection", "Rectangular Selection"}));
}

TEST(PaintTools, ColourPickerReadsTheSelectionTheHoleAndNothingOffTheScreen) {
  ToolBench b;
  TScrImage& im = b.image();
  b.Choose(12);
  b.Drag(0, 0, 4, 4);
  im.Attrs[0] = 0x3A;  // cell (0, 0): INK 2 PAPER 7
  std::fill(im.SelAttrs.begin(), im.SelAttrs.end(), 0xE1);  // FLASH BRIGHT PAPER 4 INK 1
  im.SelMask[im.SelIndex(1, 1)] = 0;                        // a hole at (1, 1)
  b.Choose(18);
  b.Drag(2, 2, 2, 2);
  EXPECT_EQ(std::tuple(b.paint.CurInk, b.paint.CurPaper, b.paint.CurBright, b.paint.CurFlash), std::tuple(1, 4, 1, 1));
  b.Drag(1, 1, 1, 1);
  EXPECT_EQ(std::tuple(b.paint.CurInk, b.paint.CurPaper, b.paint.CurBright, b.paint.CurFlash), std::tuple(2, 7, 0, 0));

  // Snapped to x 256 or y 192, or dragged off the view: nothing is picked.
  b.paint.SnapToGrid = true;
  b.tools.MouseDown(0, false, false, 253, 20);
  b.tools.MouseMove(false, false, 40, 189);
  b.tools.MouseMove(false, false, -30, 500);
  b.tools.MouseUp(-30, 500);
  EXPECT_EQ(std::tuple(b.paint.CurInk, b.paint.CurPaper, b.paint.CurBright, b.paint.CurFlash), std::tuple(2, 7, 0, 0));
}

TEST(PaintTools, PolygonClosesOnASecondClickAtTheLastVertex) {
  ToolBench b;
  b.Choose(11);
  b.paint.Filled = false;
  for (Point p : {Point{10, 10}, Point{60, 10}, Point{60, 60}, Point{60, 60}}) {
    b.tools.MouseDown(0, false, false, p.X, p.Y);
    b.tools.MouseUp(p.X, p.Y);
  }
  EXPECT_TRUE(b.paint.PolyPoints.empty());
  EXPECT_EQ(b.LastUndo(), "Polygon");
  EXPECT_EQ(b.image().Pixel(35, 35), 1);  // the closing side
}

// The box of the inked pixels: left, top, right, bottom.
std::array<int, 4> InkedBox(const TScrImage& im) {
  std::array<int, 4> box{kScrWidth, kScrHeight, -1, -1};
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y)
      if (im.Pixel(x, y)) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  return box;
}

// Circles and ellipses dragged from their centre: the drawn curve spans the
// radii of the drag (the status bar's), and every inked pixel lies on it.
TEST(PaintTools, CirclesAndEllipsesHaveTheRadiiOfTheDrag) {
  struct Case {
    int tag;
    Point centre, to;
    bool snap;
    std::array<int, 4> box;
  };
  const Case cases[] = {
      {10, {128, 96}, {148, 96}, false, {108, 76, 148, 116}},  // radius 20
      {10, {40, 150}, {37, 146}, false, {35, 145, 45, 155}},   // radius 5 dragged up and left
      {10, {200, 30}, {200, 55}, false, {175, 5, 225, 55}},    // radius 25 dragged down
      {10, {16, 16}, {24, 16}, true, {8, 8, 23, 23}},          // on a grid of 8: 16 pixels, whole cells
      {9, {128, 96}, {148, 106}, false, {108, 86, 148, 106}},  // radii 20 x 10
      {9, {60, 100}, {30, 70}, false, {30, 70, 90, 130}},      // 30 x 30 dragged up and left
      {9, {180, 40}, {183, 72}, false, {177, 8, 183, 72}},     // 3 x 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " from " << c.centre.X << "," << c.centre.Y);
    ToolBench b;
    b.paint.Filled = false;
    b.paint.SnapToGrid = c.snap;
    b.Choose(c.tag);
    b.tools.MouseDown(0, false, false, c.centre.X, c.centre.Y);
    b.tools.MouseMove(false, false, c.to.X, c.to.Y);
    const int rx = std::abs(c.to.X - c.centre.X), ry = std::abs(c.to.Y - c.centre.Y);
    if (c.tag == 10 && !c.snap) {
      EXPECT_EQ(b.tools.StatusInfo, " " + std::to_string(c.centre.X) + ", " + std::to_string(c.centre.Y) + " Radius " +
                                        std::to_string((c.box[2] - c.box[0]) / 2));
    }
    b.tools.MouseUp(c.to.X, c.to.Y);
    EXPECT_EQ(InkedBox(b.image()), c.box);
    if (c.snap) continue;
    const double ax = (c.box[2] - c.box[0]) / 2.0, ay = (c.box[3] - c.box[1]) / 2.0;
    ASSERT_TRUE(c.tag == 10 || (ax == rx && ay == ry));
    // The ends of both axes are inked, the centre is not, and no pixel lies
    // more than a pixel off the curve.
    for (Point e : {Point{c.centre.X - static_cast<int>(ax), c.centre.Y}, Point{c.centre.X + static_cast<int>(ax), c.centre.Y},
                    Point{c.centre.X, c.centre.Y - static_cast<int>(ay)}, Point{c.centre.X, c.centre.Y + static_cast<int>(ay)}})
      EXPECT_EQ(b.image().Pixel(e.X, e.Y), 1) << e.X << "," << e.Y;
    EXPECT_EQ(b.image().Pixel(c.centre.X, c.centre.Y), 0);
    for (int x = c.box[0]; x <= c.box[2]; ++x)
      for (int y = c.box[1]; y <= c.box[3]; ++y) {
        if (!b.image().Pixel(x, y)) continue;
        // The distance from the curve, to first order: |F| / |grad F| with
        // F = (dx / ax)^2 + (dy / ay)^2 - 1.
        const double dx = x - c.centre.X, dy = y - c.centre.Y;
        const double f = dx * dx / (ax * ax) + dy * dy / (ay * ay) - 1;
        const double gradient = 2 * std::hypot(dx / (ax * ax), dy / (ay * ay));
        ASSERT_LE(std::abs(f) / gradient, 1.0) << x << "," << y;
      }
  }
}

// The closing click finishes the polygon: a move with the button still down
// and the repeat timer of a thinned pen leave it in the picture.
TEST(PaintTools, AClosedPolygonStaysThroughAMoveAndATimerTick) {
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "timer tick" : "move");
    ToolBench b;
    b.view.FirstTick = false;
    b.Choose(11);
    for (Point p : {Point{10, 10}, Point{60, 10}, Point{60, 60}}) {
      b.tools.MouseDown(0, false, false, p.X, p.Y);
      b.tools.MouseUp(p.X, p.Y);
    }
    b.paint.Density = tick ? 50 : 100;
    b.tools.MouseDown(0, false, false, 60, 60);  // the closing click
    ASSERT_TRUE(b.paint.PolyPoints.empty());
    const auto closed = b.image().Pixels;
    ASSERT_EQ(b.image().Pixel(40, 30), 1);  // inside
    if (tick)
      b.tools.TimerTick();
    else
      b.tools.MouseMove(false, false, 61, 60);
    EXPECT_EQ(b.image().Pixels, closed);
    b.tools.MouseUp(61, 60);
    EXPECT_EQ(b.image().Pixels, closed);
    EXPECT_EQ(b.LastUndo(), "Polygon");
  }
}

// Tab changes, New and Close in the middle of a curve, a polygon or the
// text tool leave every image as it was.
TEST(PaintTools, ChangingImagesMidGestureLeavesBothIntact) {
  ToolBench b;
  b.paint.NewScrImage();  // tab 1
  b.paint.CurrentImage().Pixel(5, 5) = 1;
  b.paint.CurrentImage().FileName = "two.scr";
  b.tools.ChangeTab(0);
  b.image().FileName = "one.scr";

  b.Choose(7);
  b.Drag(10, 100, 100, 100);  // the first stroke in tab 0
  ASSERT_EQ(b.tools.Tool(), 6);
  const TScrImage tab0 = b.image();
  b.tools.ChangeTab(1);
  EXPECT_EQ(b.tools.Tool(), 5);
  b.Drag(30, 30, 30, 30);  // a new first stroke in tab 1
  const TScrImage& one = *b.paint.Images[0];
  const TScrImage& two = *b.paint.Images[1];
  EXPECT_EQ(one.Pixels, tab0.Pixels);
  EXPECT_EQ(one.FileName, "one.scr");
  EXPECT_EQ(two.FileName, "two.scr");
  EXPECT_EQ(two.Pixel(5, 5), 1);
  EXPECT_EQ(two.Pixel(55, 100), 0);

  b.Choose(11);
  b.tools.MouseDown(0, false, false, 10, 10);
  b.tools.MouseUp(10, 10);
  b.tools.MouseDown(0, false, false, 50, 50);
  b.tools.MouseUp(50, 50);
  b.tools.NewImage();
  EXPECT_TRUE(b.paint.PolyPoints.empty());
  b.tools.MouseDown(0, false, false, 70, 70);  // a new polygon in the new image
  EXPECT_EQ(b.image().FileName, "");
  EXPECT_EQ(b.image().Pixel(30, 30), 0);
  EXPECT_EQ(b.paint.Images[1]->FileName, "two.scr");

  int closed = 0;
  b.tools.CloseText = [&] { ++closed; };
  EXPECT_TRUE(b.tools.CloseImage());
  EXPECT_EQ(closed, 1);
}

TEST(PaintTools, TimerFlipsFlashEveryFourthTick) {
  ToolBench b;
  b.view.FirstTick = false;
  b.image().HasFlash = 1;
  int flips = 0, renders = 0;
  for (int i = 0; i < 8; ++i) {
    const PaintTools::Tick t = b.tools.TimerTick();
    flips += t.FlashFlipped;
    renders += t.Rendered;
  }
  EXPECT_EQ(flips, 2);
  EXPECT_EQ(renders, 2);
  EXPECT_EQ(b.view.MarqueePhase, 0);
}

TEST(PaintTools, UndoNamesAreRecordedOnlyForChanges) {
  ToolBench b;
  RecordUndoName(b.paint, "Nothing", true);
  EXPECT_TRUE(b.image().UndoList.empty());
  b.image().Pixel(1, 1) = 1;
  b.image().RedoList = {"x\xFF"};
  RecordUndoName(b.paint, "Freehand drawing", true);
  ASSERT_EQ(b.image().UndoList.size(), 1u);
  EXPECT_EQ(UndoRecordName(b.image().UndoList[0]), "Freehand drawing");
  EXPECT_TRUE(b.image().RedoList.empty());
  EXPECT_EQ(b.services.navigatorRefreshes, 2);  // NewScrImage's and this one
}

}  // namespace
}  // namespace talvoc::graphics
