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
      const int from = std::max(0, static_cast<int>(std::ceil(crossings[i])));
      const int to = std::min(width, static_cast<int>(std::ceil(crossings[i + 1])));
      for (int x = from; x < to; ++x) cells[static_cast<size_t>(y * width + x)] = 1;
    }
  }
  return cells;
}

std::vector<uint8_t> PolygonOutline(const std::vector<Point>& points, int width, int height) {
  std::vector<uint8_t> cells(static_cast<size_t>(std::max(width, 0) * std::max(height, 0)), 0);
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const Point a = points[i], b = points[(i + 1) % n];
    BresenhamPoints(a.X, a.Y, b.X, b.Y, [&](int x, int y) {
      if (x >= 0 && y >= 0 && x < width && y < height) cells[static_cast<size_t>(y * width + x)] = 1;
    });
  }
  return cells;
}

}  // namespace talvoc::graphics
