// Painting: the pen, fill and pixel primitive with its attribute rules, and
// the lines, curves, shapes and flood fill built on it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/polygon.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero:
// FloorDiv(-1, 8) is -((1 + 7) / 8) = -1, so the pixels left of 0 get a cell of their own.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Stays within 0 to b - 1 for a negative a too: FloorMod(-1, 8) is -1 + 8 = 7.
int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

}  // namespace

uint8_t ScrPaint::GradientAt(int x, int y) {
  GradientMask& g = GradientRaster;
  // Rebuilt whenever anything it is made from changed, also the selector's
  // rotation and repeats for a shape of the same size.
  if (g.Style != GradientStyle || g.Raster.Width != ShapeBounds.Width || g.Raster.Height != ShapeBounds.Height ||
      g.Settings != services_->CurrentGradientSettings())
    BuildPenGradient();
  // The map's rows run from the bottom: row 0 is the shape's bottom row.
  const int gx = x - ShapeBounds.X, gy = (g.Raster.Height - 1) - (y - ShapeBounds.Y);
  // A point outside the shape counts as unset, which a fill with ink 0 turns into a set pixel.
  if (gx < 0 || gy < 0 || gx >= g.Raster.Width || gy >= g.Raster.Height) return 0;
  return g.Raster.At(gx, gy) ? 1 : 0;
}

void ScrPaint::BuildPenGradient() {
  const int w = std::max(ShapeBounds.Width, 0), h = std::max(ShapeBounds.Height, 0);
  std::vector<uint8_t> levels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  services_->BuildGradient(levels, w, h, GradientStyle, true);
  // Only the full level 255 becomes a set pixel; 254 already counts as clear.
  for (uint8_t& v : levels) v = v == 255 ? 1 : 0;
  GradientRaster.Raster = CellRaster{w, h, std::move(levels)};
  GradientRaster.Style = GradientStyle;
  // Style, size and settings are the key GradientAt compares, so they are stored together with the
  // raster they describe.
  GradientRaster.Settings = services_->CurrentGradientSettings();
}

// PaintMode 0 writes attributes only, 1 pixels only and 2 both. Without a selection the point
// itself must be on the screen, and the pen's other pixels are clipped one by one; with one,
// painting goes to the selection's own tables and the screen stays untouched.
void ScrPaint::PlotWithPen(int x, int y, int mode, int ink) {
  if (CurrentTab < 0) return;
  TScrImage& im = CurrentImage();
  const bool pixels = PaintMode == 1 || PaintMode == 2, attrs = PaintMode == 0 || PaintMode == 2;
  int ox = x, oy = y;
  if (mode == kPlotPen && CentreOnMouse) {
    // A pen 4 wide at x = 10 covers 8 to 11, one 5 wide covers 8 to 12.
    if (PenWidth > 1) ox -= PenWidth / 2;
    if (PenHeight > 1) oy -= PenHeight / 2;
  }

  if (!im.HasSelection) {
    if (!TScrImage::OnScreen(x, y)) return;
    auto paint = [&](int px, int py, uint8_t value) {
      im.Modified = 1;
      if (pixels) im.Pixel(px, py) = value;
      // Composes from the cell's current attribute, so a stamp with several pixels in one cell
      // composes it again for each.
      if (attrs) im.CellAttr(px, py) = ComposeCurrentAttr(im.CellAttr(px, py));
    };
    if (mode == kPlotPen) {
      for (int i = 0; i < PenHeight; ++i)
        for (int j = 0; j < PenWidth; ++j) {
          const int px = ox + j, py = oy + i;
          if (!PenShape[static_cast<size_t>(i * PenWidth + j)] || !TScrImage::OnScreen(px, py)) continue;
          // Density is a percentage drawn for each pen pixel: at 30 the draws 0 to 29 paint, at 0
          // or less nothing does, and from 100 up no number is drawn. Random, when set, replaces
          // the built-in generator.
          if (Density < 100 && (Density <= 0 || (Random ? Random() : static_cast<int>(random_() % 100)) >= Density)) continue;
          // The pattern is anchored to the screen's origin, not to the pen, so overlapping stamps
          // of one stroke continue the same pattern. Ink 0 clears whatever the pattern holds.
          paint(px, py, ink ? PenPattern.At(px % PenPattern.Width, py % PenPattern.Height) : 0);
        }
    } else if (mode == kPlotFill) {
      uint8_t value = 0;
      if (GradientFill)
        value = ink ? GradientAt(x, y) : 1 - GradientAt(x, y);
      else if (ink)
        value = FillPattern.At(x % FillPattern.Width, y % FillPattern.Height);
      paint(x, y, value);
    } else {
      paint(x, y, static_cast<uint8_t>(ink ? 1 : 0));
    }
    return;
  }

  // Into the floating selection. Its cells may lie off the screen, so the
  // cell tables cover the selection's own cells, found by floor division.
  if (!im.SelInside(x, y) || im.SelMask[im.SelIndex(x - im.SelX, y - im.SelY)] != 1) return;
  const int cellX0 = FloorDiv(im.SelX, 8), cellY0 = FloorDiv(im.SelY, 8);
  // Counts both end cells: a selection at -3 that is 10 wide ends at 6, touches cells -1 and 0,
  // and gets 2 columns.
  const int cols = FloorDiv(im.SelX + im.SelWidth - 1, 8) - cellX0 + 1;
  const int rows = FloorDiv(im.SelY + im.SelHeight - 1, 8) - cellY0 + 1;
  std::vector<uint8_t> cellAttr(static_cast<size_t>(cols * rows)), touched(static_cast<size_t>(cols * rows), 0);
  auto cellOf = [&](int px, int py) {
    return static_cast<size_t>((FloorDiv(px, 8) - cellX0) * rows + FloorDiv(py, 8) - cellY0);
  };
  // Pixels are written at once, attributes only parked in the cell table. SelAttrs therefore keeps
  // its old values until the last loop, and within a cell the last pixel handled decides.
  auto handle = [&](int px, int py, uint8_t value) {
    const size_t i = im.SelIndex(px - im.SelX, py - im.SelY);
    im.Modified = 1;
    if (pixels) im.SelPixels[i] = value;
    if (attrs) {
      cellAttr[cellOf(px, py)] = ComposeCurrentAttr(im.SelAttrs[i]);
      touched[cellOf(px, py)] = 1;
    }
  };
  int sx0 = x, sx1 = x, sy0 = y, sy1 = y;
  if (mode == kPlotPen) {
    sx0 = ox, sx1 = ox + PenWidth, sy0 = oy, sy1 = oy + PenHeight;
    for (int i = 0; i < PenHeight; ++i)
      for (int j = 0; j < PenWidth; ++j) {
        const int px = ox + j, py = oy + i;
        if (!PenShape[static_cast<size_t>(i * PenWidth + j)] || !im.SelInside(px, py)) continue;
        // The pen may touch pixels at negative coordinates, where a plain remainder would give a
        // negative pattern index.
        handle(px, py,
               ink ? PenPattern.At(FloorMod(px, PenPattern.Width), FloorMod(py, PenPattern.Height)) : 0);
      }
  } else if (!TScrImage::OnScreen(x, y)) {
    // Only the pen reaches the selection's off-screen part; a fill or single pixel there is
    // dropped.
    return;
  } else if (mode == kPlotFill) {
    // Here the pattern starts at the selection's corner instead of the screen's. The point lies
    // inside the selection, so the plain remainder cannot be negative.
    uint8_t value = 0;
    if (GradientFill)
      value = ink ? GradientAt(x, y) : 1 - GradientAt(x, y);
    else if (ink)
      value = FillPattern.At((x - im.SelX) % FillPattern.Width, (y - im.SelY) % FillPattern.Height);
    handle(x, y, value);
  } else {
    handle(x, y, static_cast<uint8_t>(ink ? 1 : 0));
  }
  if (!attrs) return;
  // The 7 extra pixels reach the right and bottom edges of any cell painted in. For a single pixel
  // at 13 the loop runs to 20, and touched keeps 16 to 20, in the next cell, unchanged.
  const int fromX = std::max(sx0, im.SelX), toX = std::min(sx1 + 7, im.SelX + im.SelWidth - 1);
  const int fromY = std::max(sy0, im.SelY), toY = std::min(sy1 + 7, im.SelY + im.SelHeight - 1);
  for (int px = fromX; px <= toX; ++px)
    for (int py = fromY; py <= toY; ++py) {
      const size_t i = im.SelIndex(px - im.SelX, py - im.SelY);
      if (im.SelMask[i] == 1 && touched[cellOf(px, py)]) im.SelAttrs[i] = cellAttr[cellOf(px, py)];
    }
}

// Bresenham's line, stepping along the longer axis and stamping the pen at both ends; an exact
// diagonal takes the vertical loop. From (0, 0) to (4, 2) it stamps (0, 0), (1, 1), (2, 1), (3, 2)
// and (4, 2).
void ScrPaint::DrawPenLine(int x0, int y0, int x1, int y1, int ink) {
  auto stamp = [&](int x, int y) {
    // Points off the screen are skipped even with a selection, although PlotWithPen would accept
    // the pen there.
    if (TScrImage::OnScreen(x, y)) PlotWithPen(x, y, kPlotPen, ink);
  };
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  int x = x0, y = y0;
  stamp(x, y);
  // Each loop tests before it steps, so a line of no length stamps once.
  if (2 * dy < 2 * dx) {
    int e = 2 * dy - dx;
    while (x != x1) {
      x += sx;
      if (e >= 0) {
        y += sy;
        e += 2 * dy - 2 * dx;
      } else {
        e += 2 * dy;
      }
      stamp(x, y);
    }
  } else {
    int e = 2 * dx - dy;
    while (y != y1) {
      if (e >= 0) {
        x += sx;
        e += 2 * dx - 2 * dy;
      } else {
        e += 2 * dx;
      }
      y += sy;
      stamp(x, y);
    }
  }
}

// A cubic Bézier curve whose two control points are both (bx, by), drawn as short lines between 50
// samples. From (0, 0) to (100, 0) with the control at (50, 80), t = 0.5 gives (50, 60).
void ScrPaint::DrawCurve(int bx, int by, int ink) {
  const long double sx = CurveStart.X, sy = CurveStart.Y;
  const long double ex = CurveEnd.X, ey = CurveEnd.Y;
  long double t = 0;
  int px = CurveStart.X, py = CurveStart.Y;
  for (int i = 0; i < 50; ++i) {
    const long double x = sx + 3 * (bx - sx) * t - 3 * (bx - sx) * t * t + (ex - sx) * t * t * t;
    const long double y = sy + 3 * (by - sy) * t - 3 * (by - sy) * t * t + (ey - sy) * t * t * t;
    const int nx = static_cast<int>(std::nearbyintl(x)), ny = static_cast<int>(std::nearbyintl(y));
    DrawPenLine(px, py, nx, ny, ink);
    px = nx;
    py = ny;
    // 49 steps take t from 0 to 1, so the last sample rounds to the curve's end.
    t += 1.0L / 49;
  }
}

void ScrPaint::DrawRectangle(int x0, int y0, int x1, int y1, int ink, bool filled) {
  int left = std::min(x0, x1), right = std::max(x0, x1);
  int top = std::min(y0, y1), bottom = std::max(y0, y1);
  if (SnapToGrid) {
    // With snapping, corners at 8 and 16 give pixels 8 to 15, exactly one cell of an 8-pixel grid.
    if (GridY >= 3 && bottom - top > 1) --bottom;
    if (GridX >= 3 && right - left > 1) --right;
  }
  if (filled) {
    // Must be set before the first fill point, since GradientAt places and sizes the gradient by
    // it.
    if (GradientFill) ShapeBounds = {left, top, right - left + 1, bottom - top + 1};
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) PlotWithPen(x, y, kPlotFill, ink);
  }
  // The outline comes after the fill, so the pen lies on top. The corners are stamped by both
  // loops.
  if (DrawOutline) {
    for (int x = left; x <= right; ++x) {
      PlotWithPen(x, top, kPlotPen, ink);
      PlotWithPen(x, bottom, kPlotPen, ink);
    }
    for (int y = top; y <= bottom; ++y) {
      PlotWithPen(left, y, kPlotPen, ink);
      PlotWithPen(right, y, kPlotPen, ink);
    }
  }
}

// (cx, cy) is the centre, and x1 and y1 set the radii by their distance from it. With snapping a
// radius loses one pixel and the left or top half moves out by one: centre 16 and edge 24 give 8
// to 23, an even 16 pixels.
void ScrPaint::DrawEllipse(int cx, int cy, int x1, int y1, int ink, bool filled) {
  int rx = std::abs(x1 - cx), ry = std::abs(y1 - cy), ex = 0, ey = 0;
  if (SnapToGrid) {
    if (GridX >= 3 && rx > 1) --rx, ex = 1;
    if (GridY >= 3 && ry > 1) --ry, ey = 1;
  }
  auto span = [&](int x, int row, int mode) {
    for (int px = cx - x - ex; px <= cx + x; ++px) PlotWithPen(px, row, mode, ink);
  };
  if (filled) {
    if (GradientFill) ShapeBounds = {cx - rx - ex, cy - ry - ey, 2 * rx + 1 + 2 * ex, 2 * ry + 1 + 2 * ey};
    if (ry == 0) {
      span(rx, cy, kPlotFill);  // a flat ellipse is its one row
    } else {
      // Each offset pair is mirrored into a row below and a row above the centre.
      MidpointEllipse(rx, ry, [&](int x, int y) {
        span(x, cy + y, kPlotFill);
        span(x, cy - y - ey, kPlotFill);
      });
    }
  }
  if (DrawOutline) {
    if (ry == 0) {
      span(rx, cy, kPlotPen);
      return;
    }
    // With ex = 1 the top and bottom points are pairs of neighbouring pixels, hence two stamps
    // each.
    PlotWithPen(cx, cy + ry, kPlotPen, ink);
    PlotWithPen(cx - ex, cy + ry, kPlotPen, ink);
    PlotWithPen(cx, cy - ry - ey, kPlotPen, ink);
    PlotWithPen(cx - ex, cy - ry - ey, kPlotPen, ink);
    MidpointEllipse(rx, ry, [&](int x, int y) {
      PlotWithPen(cx + x, cy + y, kPlotPen, ink);
      PlotWithPen(cx - x - ex, cy + y, kPlotPen, ink);
      PlotWithPen(cx + x, cy - y - ey, kPlotPen, ink);
      PlotWithPen(cx - x - ex, cy - y - ey, kPlotPen, ink);
    });
  }
}

void ScrPaint::DrawPolygon(int ink, bool filled) {
  if (filled) {
    // The mask covers the screen row by row, so a polygon's off-screen part is not painted, even
    // into a selection that reaches there.
    const std::vector<uint8_t> covered = PolygonInterior(PolyPoints, kScrWidth, kScrHeight);
    if (GradientFill)
      if (auto box = CoveredBounds(covered, kScrWidth, kScrHeight)) ShapeBounds = *box;
    for (int y = 0; y < kScrHeight; ++y)
      for (int x = 0; x < kScrWidth; ++x)
        if (covered[static_cast<size_t>(y * kScrWidth + x)]) PlotWithPen(x, y, kPlotFill, ink);
  }
  if (DrawOutline) {
    const std::vector<uint8_t> outline = PolygonOutline(PolyPoints, kScrWidth, kScrHeight);
    for (int y = 0; y < kScrHeight; ++y)
      for (int x = 0; x < kScrWidth; ++x)
        if (outline[static_cast<size_t>(y * kScrWidth + x)]) PlotWithPen(x, y, kPlotPen, ink);
  }
}

void ScrPaint::FloodFill(int x, int y, int ink) { FillRegion(x, y, ink, CurrentTool == kToolMagicWand); }

// Finds the pixels connected to the seed through their four sides, then fills them or, for the
// wand, makes them the new selection.
void ScrPaint::FillRegion(int x, int y, int ink, bool wand) {
  if (CurrentTab < 0) return;
  TScrImage& im = CurrentImage();
  // The search space: the screen, or the selection rectangle (which may
  // reach past the screen after Expand). An off-screen seed does nothing.
  const bool sel = im.HasSelection != 0;
  if (sel ? !im.SelInside(x, y) : !TScrImage::OnScreen(x, y)) return;
  const int left = sel ? im.SelX : 0, top = sel ? im.SelY : 0;
  const int w = sel ? im.SelWidth : kScrWidth, h = sel ? im.SelHeight : kScrHeight;
  // Reads the whole selection rectangle without its mask, so a region may pass through unmasked
  // pixels; PlotWithPen then leaves those unpainted.
  auto value = [&](int px, int py) {
    return sel ? im.SelPixels[im.SelIndex(px - left, py - top)] : im.Pixel(px, py);
  };
  const uint8_t seed = value(x, y);

  // The grid has a wall border and is stored column by column, as the
  // pixels are; 64 marks a wall, 128 a visited cell with the direction it was
  // entered by in bits 4-6 (4: the start) and the next direction to try in
  // bits 0-2. The walk needs no stack: a cell whose directions are used up
  // steps back the way it was entered.
  constexpr uint8_t kWall = 64, kVisited = 128;
  const int gw = w + 2, gh = h + 2;
  // The border makes every step from an edge pixel land on a wall, so the walk needs no bounds
  // checks.
  std::vector<uint8_t> grid(static_cast<size_t>(gw) * static_cast<size_t>(gh), kWall);
  auto cell = [&](int gx, int gy) -> uint8_t& { return grid[static_cast<size_t>(gx) * gh + gy]; };
  for (int gx = 1; gx <= w; ++gx)
    for (int gy = 1; gy <= h; ++gy)
      if (value(left + gx - 1, top + gy - 1) == seed) cell(gx, gy) = 0;
  const std::ptrdiff_t step[4] = {gh, -gh, -1, 1};  // right, left, up, down
  // For a search space 3 wide and 2 high gh is 4, and the top left pixel is index 1 * 4 + 1 = 5.
  std::ptrdiff_t cur = static_cast<std::ptrdiff_t>(x - left + 1) * gh + (y - top + 1);
  // The start's 4 << 4 is the wall's bit, but a wall never has the visited bit, so testing for
  // kVisited tells them apart.
  grid[static_cast<size_t>(cur)] = kVisited | (4 << 4);
  for (;;) {
    uint8_t& c = grid[static_cast<size_t>(cur)];
    int next = c & 7;
    while (next < 4 && grid[static_cast<size_t>(cur + step[next])] != 0) ++next;
    if (next < 4) {
      // Saves the direction to go on with when the walk comes back; after the last one this is 4,
      // which ends the search loop.
      c = static_cast<uint8_t>((c & ~7) | (next + 1));
      const std::ptrdiff_t n = cur + step[next];
      grid[static_cast<size_t>(n)] = static_cast<uint8_t>(kVisited | (next << 4));
      cur = n;
      continue;
    }
    const int entered = (c >> 4) & 7;
    if (entered == 4) break;
    cur -= step[entered];
  }

  // Starts inside out; the seed is always visited, so the box ends up at least one pixel in size.
  int bl = gw, bt = gh, br = -1, bb = -1;
  for (int gx = 1; gx <= w; ++gx)
    for (int gy = 1; gy <= h; ++gy)
      if (cell(gx, gy) & kVisited) {
        bl = std::min(bl, gx), br = std::max(br, gx);
        bt = std::min(bt, gy), bb = std::max(bb, gy);
      }
  const ShapeRect box{left + bl - 1, top + bt - 1, br - bl + 1, bb - bt + 1};
  auto inRegion = [&](int px, int py) { return (cell(px - left + 1, py - top + 1) & kVisited) != 0; };
  if (GradientFill) ShapeBounds = box;
  // The region is complete before anything is painted, so new pixels cannot change what belongs to
  // it.
  if (!wand) {
    // Each fill point stands alone, so they go column by column (the
    // pixels' own order).
    for (int px = box.X; px < box.X + box.Width; ++px)
      for (int py = box.Y; py < box.Y + box.Height; ++py)
        if (inRegion(px, py)) PlotWithPen(px, py, kPlotFill, ink);
    return;
  }
  const size_t cells = static_cast<size_t>(box.Width) * static_cast<size_t>(box.Height);
  std::vector<uint8_t> mask(cells, 0), pixels(cells, 0);
  for (int sy = 0; sy < box.Height; ++sy)
    for (int sx = 0; sx < box.Width; ++sx)
      if (inRegion(box.X + sx, box.Y + sy)) {
        const size_t i = static_cast<size_t>(sx + sy * box.Width);
        mask[i] = 1;
        // value() may be reading the old selection, so all pixels are copied before its position,
        // size and tables are replaced below.
        pixels[i] = value(box.X + sx, box.Y + sy);
      }
  im.SelX = box.X, im.SelY = box.Y, im.SelWidth = box.Width, im.SelHeight = box.Height;
  im.SelMask = std::move(mask);
  im.SelPixels = std::move(pixels);
  im.SelAttrs.assign(cells, 0);
  im.HasSelection = 1;
}

}  // namespace talvoc::graphics
