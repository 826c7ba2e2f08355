// Polygons on a pixel raster: the interior by the even-odd rule sampled at
// pixel centres (a vertex (x, y) is the centre of pixel (x, y); the right and
// bottom edges are left out), and the outline as Bresenham segments closing
// the polygon.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

// width x height cells, row-major: 1 where the polygon covers the pixel.
std::vector<uint8_t> PolygonInterior(const std::vector<Point>& points, int width, int height);
std::vector<uint8_t> PolygonOutline(const std::vector<Point>& points, int width, int height);

// Calls plot for every point of the Bresenham line, both ends included.
template <typename Plot>
void BresenhamPoints(int x0, int y0, int x1, int y1, Plot plot) {
  const int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
  const int dy = y1 > y0 ? y0 - y1 : y1 - y0, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}  // namespace talvoc::graphics
