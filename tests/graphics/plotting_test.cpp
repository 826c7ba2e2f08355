// The pen primitive, lines, curves, shapes, polygons and the flood fill.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <set>

#include "graphics/polygon.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;
using test::Points;
using test::Rect;

Points InkPixels(const TScrImage& image) {
  Points p;
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y)
      if (image.Pixel(x, y)) p.insert({x, y});
  return p;
}

void SetPen(ScrPaint& paint, int w, int h) {
  paint.PenWidth = w, paint.PenHeight = h;
  paint.PenShape.assign(static_cast<size_t>(w * h), 1);
}

// A selection of w x h at (x, y), every cell selected, pixels 0, attributes a.
void FloatSelection(TScrImage& image, int x, int y, int w, int h, uint8_t a = 56) {
  image.HasSelection = 1;
  image.SelX = x, image.SelY = y, image.SelWidth = w, image.SelHeight = h;
  image.SelMask.assign(static_cast<size_t>(w * h), 1);
  image.SelPixels.assign(static_cast<size_t>(w * h), 0);
  image.SelAttrs.assign(static_cast<size_t>(w * h), a);
}

TEST(PenLines, PixelListsInEveryOctantAndOfNoLength) {
  struct Case {
    int x0, y0, x1, y1;
    Points expected;
  };
  // Worked by hand from the line rule (error 2dy - dx, or 2dx - dy when steep).
  const Case cases[] = {
      {10, 10, 14, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
      {14, 12, 10, 10, {{14, 12}, {13, 11}, {12, 11}, {11, 10}, {10, 10}}},
      {10, 10, 12, 14, {{10, 10}, {11, 11}, {11, 12}, {12, 13}, {12, 14}}},
      {12, 14, 10, 10, {{12, 14}, {11, 13}, {11, 12}, {10, 11}, {10, 10}}},
      {10, 10, 6, 12, {{10, 10}, {9, 11}, {8, 11}, {7, 12}, {6, 12}}},
      {10, 10, 12, 6, {{10, 10}, {11, 9}, {11, 8}, {12, 7}, {12, 6}}},
      {10, 10, 13, 10, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {10, 10, 10, 7, {{10, 10}, {10, 9}, {10, 8}, {10, 7}}},
      {10, 10, 13, 13, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
      {7, 7, 7, 7, {{7, 7}}},      // no length: one stamp, and the loop ends
      {-2, 0, 1, 0, {{0, 0}, {1, 0}}},  // points off the screen are skipped
  };
  for (const Case& c : cases) {
    PaintBench b;
    b.paint.DrawPenLine(c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_EQ(InkPixels(b.image()), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST(PenLines, CurveBentAtItsStartIsTheStraightLine) {
  PaintBench b;
  b.paint.CurveStart = {10, 50};
  b.paint.CurveEnd = {60, 50};
  b.paint.DrawCurve(10, 50, 1);
  EXPECT_EQ(InkPixels(b.image()), Rect(10, 50, 60, 50));

  PaintBench d;
  d.paint.CurveStart = {0, 0};
  d.paint.CurveEnd = {100, 50};
  d.paint.DrawCurve(0, 0, 1);
  const Points p = InkPixels(d.image());
  EXPECT_TRUE(p.count({0, 0}) && p.count({100, 50}));
  for (auto [x, y] : p) EXPECT_LE(std::abs(2 * y - x), 2) << x << "," << y;
  std::set<int> columns;
  for (auto [x, y] : p) columns.insert(x);
  EXPECT_EQ(columns.size(), 101u);  // no gaps
}

TEST(Shapes, GridSnappedRectangleAndCircleCoverWholeCells) {
  PaintBench b;
  b.paint.SnapToGrid = true;
  b.paint.DrawRectangle(8, 8, 16, 16, 1, true);
  EXPECT_EQ(InkPixels(b.image()), Rect(8, 8, 15, 15));

  PaintBench c;
  c.paint.SnapToGrid = true;
  const int r = static_cast<int>(std::nearbyint(std::sqrt(8.0 * 8.0)));
  c.paint.DrawEllipse(16, 16, 16 + r, 16 + r, 1, true);
  const Points p = InkPixels(c.image());
  int left = 999, right = -1, top = 999, bottom = -1;
  for (auto [x, y] : p) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_EQ(left, 8);
  EXPECT_EQ(right, 23);
  EXPECT_EQ(top, 8);
  EXPECT_EQ(bottom, 23);
}

TEST(Shapes, EllipseFillRowsAndTheFlatEllipse) {
  auto rows = [](const Points& p) {
    std::set<int> r;
    for (auto [x, y] : p) r.insert(y);
    return r;
  };
  PaintBench b;
  b.paint.DrawOutline = false;
  b.paint.DrawEllipse(50, 50, 52, 54, 1, true);  // rx 2, ry 4
  EXPECT_EQ(rows(InkPixels(b.image())), (std::set<int>{47, 48, 49, 50, 51, 52, 53}));
  EXPECT_EQ(InkPixels(b.image()).count({52, 50}), 1u);
  b.paint.DrawOutline = true;
  b.paint.DrawEllipse(50, 50, 52, 54, 1, false);  // the outline reaches cy +- 4
  EXPECT_EQ(rows(InkPixels(b.image())), (std::set<int>{46, 47, 48, 49, 50, 51, 52, 53, 54}));

  // ry = 0: the whole row, in the outline pass and in the fill pass alike.
  for (bool filled : {false, true}) {
    PaintBench f;
    f.paint.DrawOutline = !filled;
    f.paint.DrawEllipse(100, 60, 95, 60, 1, filled);
    EXPECT_EQ(InkPixels(f.image()), Rect(95, 60, 105, 60)) << filled;
  }
}

TEST(PlotWithPen, ReferencePointOffTheScreenPaintsNothing) {
  PaintBench b;
  SetPen(b.paint, 5, 5);
  for (auto [x, y] : {std::pair{-1, 10}, {10, -1}, {256, 10}, {10, 192}}) b.paint.PlotWithPen(x, y, kPlotPen, 1);
  EXPECT_TRUE(InkPixels(b.image()).empty());
  EXPECT_EQ(b.image().Modified, 0);
  b.paint.PlotWithPen(0, 0, kPlotPen, 1);  // centred: only the on-screen part
  EXPECT_EQ(InkPixels(b.image()), Rect(0, 0, 2, 2));
  EXPECT_EQ(b.image().Modified, 1);
}

TEST(PlotWithPen, DensityTakesTheInjectedSource) {
  struct Case {
    int density;
    size_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{100, 64}, Case{50, 32}}) {
    PaintBench b;
    SetPen(b.paint, 8, 8);
    int call = 0;
    b.paint.Random = [&] { return (call++ % 2) ? 99 : 0; };  // alternately below and above 50
    b.paint.Density = c.density;
    b.paint.PlotWithPen(20, 20, kPlotPen, 1);
    EXPECT_EQ(InkPixels(b.image()).size(), c.expected) << c.density;
  }
  PaintBench s;  // a seeded generator: about half
  SetPen(s.paint, 16, 16);
  std::mt19937 rng(5);
  s.paint.Random = [&] { return static_cast<int>(rng() % 100); };
  s.paint.Density = 50;
  s.paint.PlotWithPen(100, 100, kPlotPen, 1);
  EXPECT_NEAR(static_cast<double>(InkPixels(s.image()).size()), 128.0, 30.0);
  // In a selection density does not apply.
  PaintBench f;
  FloatSelection(f.image(), 0, 0, 64, 64);
  SetPen(f.paint, 8, 8);
  f.paint.Density = 0;
  f.paint.PlotWithPen(20, 20, kPlotPen, 1);
  EXPECT_EQ(std::count(f.image().SelPixels.begin(), f.image().SelPixels.end(), 1), 64);
}

TEST(PlotWithPen, PaintModesAndAttributeMask) {
  struct Case {
    int mode;
    uint8_t mask;
    bool pixel;
    uint8_t attr;
  };
  // Current colours: INK 2, PAPER 5, BRIGHT; the cell starts as 0x38 | 0x80 (FLASH).
  const Case cases[] = {
      {0, 15, false, 0x6A},
      {1, 15, true, 0xB8},
      {2, 15, true, 0x6A},
      {2, 2, true, 0xA8},  // PAPER only: INK, BRIGHT and FLASH kept
  };
  for (const Case& c : cases) {
    PaintBench b;
    b.image().Attrs[0] = 0xB8;
    b.paint.CurInk = 2, b.paint.CurPaper = 5, b.paint.CurBright = 1, b.paint.CurFlash = 0;
    b.paint.PaintMode = c.mode;
    b.paint.AttrMask = c.mask;
    b.paint.PlotWithPen(3, 3, kPlotPixel, 1);
    EXPECT_EQ(b.image().Pixel(3, 3), c.pixel ? 1 : 0) << c.mode << " " << int(c.mask);
    EXPECT_EQ(b.image().Attrs[0], c.attr) << c.mode << " " << int(c.mask);
    EXPECT_EQ(b.image().Attrs[1], kBlankAttr);
  }
}

TEST(PlotWithPen, RightButtonFillsWithPatternAndGradient) {
  // Hand-made gradient mask over a 4 x 2 shape at (8, 8): the point (x, y)
  // reads column x - 8 and map row 1 - (y - 8) (row 0 is the bottom row).
  auto withGradient = [](ScrPaint& paint) {
    paint.GradientFill = true;
    paint.ShapeBounds = {8, 8, 4, 2};
    paint.GradientRaster.Raster = CellRaster{4, 2, {1, 0, 0, 1, 0, 1, 1, 0}};
    paint.GradientRaster.Style = paint.GradientStyle;
  };
  for (bool selection : {false, true}) {
    for (int ink : {1, 0}) {
      PaintBench b;
      TScrImage& im = b.image();
      auto pixel = [&](int x, int y) {
        return selection ? im.SelPixels[im.SelIndex(x - im.SelX, y - im.SelY)] : im.Pixel(x, y);
      };
      auto setAll = [&](uint8_t v) {
        if (selection)
          std::fill(im.SelPixels.begin(), im.SelPixels.end(), v);
        else
          im.Pixels.fill(v);
      };
      if (selection) FloatSelection(im, 4, 4, 16, 16);
      setAll(ink ? 0 : 1);
      // Pattern: a checker of 2 x 1 cells.
      b.paint.FillPattern = CellRaster{2, 1, {1, 0}};
      b.paint.DrawOutline = false;
      b.paint.DrawRectangle(8, 8, 11, 9, ink, true);
      for (int y = 8; y <= 9; ++y)
        for (int x = 8; x <= 11; ++x) {
          const int expected = ink ? (selection ? (x - 4) % 2 == 0 : x % 2 == 0) : 0;
          EXPECT_EQ(pixel(x, y), expected) << "pattern " << selection << ink << " " << x << "," << y;
        }
      setAll(ink ? 0 : 1);
      withGradient(b.paint);
      for (int y = 8; y <= 9; ++y)
        for (int x = 8; x <= 11; ++x) b.paint.PlotWithPen(x, y, kPlotFill, ink);
      for (int y = 8; y <= 9; ++y)
        for (int x = 8; x <= 11; ++x) {
          const int g = b.paint.GradientRaster.Raster.At(x - 8, 1 - (y - 8));
          EXPECT_EQ(pixel(x, y), ink ? g : 1 - g) << "gradient " << selection << ink << " " << x << "," << y;
        }
      if (selection) {
        EXPECT_TRUE(InkPixels(im).empty());  // the image itself is untouched
      }
    }
  }
}

// A selection moved partly off the screen: its off-screen pixels get their
// attributes as the rest, cell by cell (floor division: x = -1..-8 is one cell).
TEST(PlotWithPen, SelectionOffTheScreenGetsAttributesByCell) {
  PaintBench b;
  TScrImage& im = b.image();
  FloatSelection(im, -12, -4, 24, 12, 0x38);
  b.paint.CurInk = 2;
  b.paint.AttrMask = 1;
  SetPen(b.paint, 1, 1);
  b.paint.PlotWithPen(-3, 2, kPlotPen, 1);
  auto attrAt = [&](int x, int y) { return im.SelAttrs[im.SelIndex(x - im.SelX, y - im.SelY)]; };
  EXPECT_EQ(im.SelPixels[im.SelIndex(-3 + 12, 2 + 4)], 1);
  // Cell (-1, 0) covers x -8..-1 and y 0..7: painted from the point right and down.
  for (int x = -3; x <= -1; ++x)
    for (int y = 2; y <= 7; ++y) EXPECT_EQ(attrAt(x, y), 0x3A) << x << "," << y;
  EXPECT_EQ(attrAt(0, 2), 0x38);   // the next cell on the right
  EXPECT_EQ(attrAt(-3, -1), 0x38);  // the cell above
  EXPECT_EQ(attrAt(-9, 2), 0x38);   // the cell on the left
  EXPECT_TRUE(InkPixels(im).empty());
  EXPECT_EQ(im.Attrs[0], kBlankAttr);
}

// --- Flood fill -----------------------------------------------------------------------

// The 4-connected region of equal values by a plain breadth-first search.
std::set<std::pair<int, int>> BfsRegion(const std::function<int(int, int)>& value, int x0, int y0, int w, int h,
                                        int sx, int sy) {
  std::set<std::pair<int, int>> seen{{sx, sy}};
  std::deque<std::pair<int, int>> queue{{sx, sy}};
  const int v = value(sx, sy);
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < x0 || ny < y0 || nx >= x0 + w || ny >= y0 + h || seen.count({nx, ny}) || value(nx, ny) != v) continue;
      seen.insert({nx, ny});
      queue.push_back({nx, ny});
    }
  }
  return seen;
}

TEST(FloodFill, MatchesAnIndependentSearchOnRandomRasters) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    PaintBench b;
    for (uint8_t& p : b.image().Pixels) p = rng() % 100 < 45;
    const TScrImage before = b.image();
    const int x = static_cast<int>(rng() % 256), y = static_cast<int>(rng() % 192);
    const int seed = before.Pixel(x, y), ink = 1 - seed;
    auto region = BfsRegion([&](int px, int py) { return before.Pixel(px, py); }, 0, 0, 256, 192, x, y);
    b.paint.FloodFill(x, y, ink);
    for (int px = 0; px < 256; ++px)
      for (int py = 0; py < 192; ++py)
        ASSERT_EQ(b.image().Pixel(px, py), region.count({px, py}) ? ink : before.Pixel(px, py)) << px << "," << py;
  }
}

// Inside a selection, also one grown past the screen (as Expand makes it):
// the search space is the selection rectangle, whatever its size.
TEST(FloodFill, InsideSelectionsOfAnySize) {
  std::mt19937 rng(12);
  struct Box {
    int x, y, w, h;
  };
  for (const Box& box : {Box{10, 20, 40, 30}, Box{-1, -1, 258, 194}, Box{-30, 100, 300, 150}}) {
    PaintBench b;
    TScrImage& im = b.image();
    FloatSelection(im, box.x, box.y, box.w, box.h);
    for (uint8_t& p : im.SelPixels) p = rng() % 100 < 40;
    const std::vector<uint8_t> before = im.SelPixels;
    auto value = [&](int px, int py) { return before[static_cast<size_t>(px - box.x + (py - box.y) * box.w)]; };
    // A seed on the screen with the region reaching off it.
    const int sx = std::max(box.x, 0) + 3, sy = std::max(box.y, 0) + 3;
    auto region = BfsRegion(value, box.x, box.y, box.w, box.h, sx, sy);
    const int ink = 1 - value(sx, sy);
    b.paint.FloodFill(sx, sy, ink);
    for (int py = box.y; py < box.y + box.h; ++py)
      for (int px = box.x; px < box.x + box.w; ++px) {
        const int expected = region.count({px, py}) && TScrImage::OnScreen(px, py) ? ink : value(px, py);
        ASSERT_EQ(im.SelPixels[static_cast<size_t>(px - box.x + (py - box.y) * box.w)], expected)
            << box.w << "x" << box.h << " at " << px << "," << py;
      }
    EXPECT_TRUE(InkPixels(im).empty());
  }
}

TEST(FloodFill, WholeScreenAndOffScreenSeeds) {
  PaintBench b;
  b.paint.FloodFill(128, 96, 1);
  EXPECT_EQ(InkPixels(b.image()).size(), 49152u);
  PaintBench edge;
  for (auto [x, y] : {std::pair{256, 10}, {10, 192}, {-1, 0}}) edge.paint.FloodFill(x, y, 1);
  EXPECT_TRUE(InkPixels(edge.image()).empty());
  EXPECT_EQ(edge.image().Modified, 0);
  // In a selection the seed must lie in its rectangle.
  FloatSelection(edge.image(), 0, 0, 10, 10);
  edge.paint.FloodFill(10, 5, 1);
  EXPECT_EQ(std::count(edge.image().SelPixels.begin(), edge.image().SelPixels.end(), 1), 0);
  // An outline one pixel wide: a fill seeded on it changes only the outline.
  PaintBench ring;
  for (auto [x, y] : Rect(10, 10, 20, 20))
    if (x == 10 || x == 20 || y == 10 || y == 20) ring.image().Pixel(x, y) = 1;
  ring.paint.CurPaper = 2;
  ring.paint.FloodFill(10, 15, 0);
  EXPECT_TRUE(InkPixels(ring.image()).empty());
}

// --- Polygons -------------------------------------------------------------------------

// The convex hull of integer points (monotone chain, collinear points left out).
std::vector<Point> ConvexHull(std::vector<Point> p) {
  std::sort(p.begin(), p.end(), [](Point a, Point b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return p;
  auto cross = [](Point o, Point a, Point b) {
    return static_cast<long>(a.X - o.X) * (b.Y - o.Y) - static_cast<long>(a.Y - o.Y) * (b.X - o.X);
  };
  std::vector<Point> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  hull.resize(k - 1);
  return hull;
}

TEST(Polygons, ConvexInteriorsExteriorsAndConnectedOutlines) {
  std::mt19937 rng(23);
  for (int round = 0; round < 40; ++round) {
    // A convex polygon: points on an ellipse in angle order.
    const int cx = 60 + static_cast<int>(rng() % 130), cy = 50 + static_cast<int>(rng() % 90);
    const double rx = 10 + rng() % 50, ry = 10 + rng() % 40;
    const int n = 3 + static_cast<int>(rng() % 8);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back((rng() % 3600) / 3600.0 * 2 * 3.14159265358979);
    std::sort(angles.begin(), angles.end());
    std::vector<Point> rounded;
    for (double a : angles) rounded.push_back({cx + static_cast<int>(std::lround(rx * std::cos(a))), cy + static_cast<int>(std::lround(ry * std::sin(a)))});
    const std::vector<Point> points = ConvexHull(rounded);
    if (points.size() < 3) continue;
    const auto inside = PolygonInterior(points, 256, 192);
    // Signed distance of pixel centre (x, y) from each edge (positive inside).
    auto margin = [&](int x, int y) {
      double m = 1e9;
      for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        const double ex = b.X - a.X, ey = b.Y - a.Y, len = std::hypot(ex, ey);
        if (len == 0) continue;
        m = std::min(m, ((x - a.X) * ey - (y - a.Y) * ex) / len * -1);
      }
      return m;
    };
    // Orientation: angles grow clockwise on screen; flip if needed.
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const Point a = points[i], b = points[(i + 1) % points.size()];
      area += a.X * b.Y - b.X * a.Y;
    }
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) {
        const double m = area >= 0 ? margin(x, y) : -margin(x, y);
        if (std::abs(area) < 1) continue;
        const bool covered = inside[static_cast<size_t>(y * 256 + x)];
        if (m > 1.0) {
          ASSERT_TRUE(covered) << round << ": " << x << "," << y;
        }
        if (m < -1.0) {
          ASSERT_FALSE(covered) << round << ": " << x << "," << y;
        }
      }
    // The outline: every vertex on it, and one 8-connected piece.
    const auto outline = PolygonOutline(points, 256, 192);
    Points set;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        if (outline[static_cast<size_t>(y * 256 + x)]) set.insert({x, y});
    for (const Point& p : points) ASSERT_TRUE(set.count({p.X, p.Y}));
    Points seen{*set.begin()};
    std::deque<std::pair<int, int>> queue{*set.begin()};
    while (!queue.empty()) {
      auto [x, y] = queue.front();
      queue.pop_front();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (set.count({x + dx, y + dy}) && seen.insert({x + dx, y + dy}).second) queue.push_back({x + dx, y + dy});
    }
    EXPECT_EQ(seen.size(), set.size()) << round;
  }
}

TEST(Polygons, DrawPolygonFillsAndOutlinesThroughThePen) {
  PaintBench b;
  b.paint.PolyPoints = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  b.paint.DrawOutline = false;
  b.paint.DrawPolygon(1, true);
  EXPECT_EQ(InkPixels(b.image()), Rect(10, 10, 19, 19));  // right and bottom edges left out
  b.paint.DrawOutline = true;
  b.paint.DrawPolygon(1, false);
  EXPECT_EQ(InkPixels(b.image()), Rect(10, 10, 20, 20));
}

}  // namespace
}  // namespace talvoc::graphics

namespace talvoc::graphics {
namespace {

TEST(PaintState, ComposeAttrAndPaintModeFollowTheMask) {
  struct Case {
    uint8_t mask, expected;
  };
  for (const Case& c : {Case{0, 0x00}, Case{1, 0x07}, Case{2, 0x38}, Case{4, 0x40}, Case{8, 0x80}, Case{15, 0xFF}})
    EXPECT_EQ(ScrPaint::ComposeAttr(0x00, 0xFF, c.mask), c.expected) << int(c.mask);
  test::PaintBench b;
  struct ModeCase {
    uint8_t mask;
    int before, after;
  };
  for (const ModeCase& c : {ModeCase{0, 2, 1}, ModeCase{0, 0, 1}, ModeCase{3, 1, 2}, ModeCase{3, 0, 0}, ModeCase{8, 2, 2}}) {
    b.paint.AttrMask = c.mask;
    b.paint.PaintMode = c.before;
    b.paint.UpdatePaintMode();
    EXPECT_EQ(b.paint.PaintMode, c.after) << int(c.mask) << " " << c.before;
  }
}

}  // namespace
}  // namespace talvoc::graphics
