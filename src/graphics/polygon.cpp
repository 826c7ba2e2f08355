/*
 * Turns a list of vertices into masks of one byte per cell, and measures such masks. The interior
 * is found row by row, from the places where edges cross the row; the outline is drawn into an
 * 8-bit bitmap and copied out. The bounds scan takes a mask with the width and height it was made
 * for, since the vector carries no size of its own.
 */
#include "graphics/polygon.h"

#include <algorithm>
#include <cmath>

namespace talvoc::graphics {

std::vector<uint8_t> PolygonInterior(const std::vector<Point>& points, int width, int height) {
  std::vector<uint8_t> cells(static_cast<size_t>(std::max(width, 0) * std::max(height, 0)), 0);
  const size_t n = points.size();
  if (n < 3) return cells;
  std::vector<double> crossings;
  for (int y = 0; y < height; ++y) {
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      const Point a = points[i], b = points[(i + 1) % n];
      // Half-open in y: an edge counts at rows from its upper end to just
      // above its lower end, so shared vertices count once.
      if ((a.Y <= y && y < b.Y) || (b.Y <= y && y < a.Y))
        crossings.push_back(a.X + static_cast<double>(y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Rounding both ends up keeps the left crossing and drops the right one: crossings 2.0 and
      // 5.0 set x = 2, 3, 4. Polygons sharing an edge therefore never both claim a pixel on it.
      const int from = std::max(0, static_cast<int>(std::ceil(crossings[i])));
      const int to = std::min(width, static_cast<int>(std::ceil(crossings[i + 1])));
      for (int x = from; x < to; ++x) cells[static_cast<size_t>(y * width + x)] = 1;
    }
  }
  return cells;
}

std::vector<uint8_t> PolygonOutline(const std::vector<Point>& points, int width, int height) {
  platform::TFastDIB raster(std::max(width, 0), std::max(height, 0), 8);
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    // The modulo joins the last vertex to the first, so callers need not repeat the starting
    // point.
    const Point a = points[i], b = points[(i + 1) % n];
    raster.Line(a.X, a.Y, b.X, b.Y, 1);
  }
  std::vector<uint8_t> cells(static_cast<size_t>(raster.Width()) * static_cast<size_t>(raster.Height()));
  for (int y = 0; y < raster.Height(); ++y)
    std::copy(raster.ScanLine(y), raster.ScanLine(y) + raster.Width(), cells.begin() + static_cast<ptrdiff_t>(y) * raster.Width());
  return cells;
}

std::optional<ShapeRect> CoveredBounds(const std::vector<uint8_t>& cells, int width, int height) {
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (cells[static_cast<size_t>(y * width + x)]) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // right stays -1 until a set cell is met, so this one test covers all four bounds.
  if (right < 0) return std::nullopt;
  return ShapeRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace talvoc::graphics
