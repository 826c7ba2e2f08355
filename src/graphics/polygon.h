// Polygons on a pixel raster: the interior by the even-odd rule sampled at
// pixel centres (a vertex (x, y) is the centre of pixel (x, y); the right and
// bottom edges are left out), and the outline as Bresenham segments closing
// the polygon.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

// width x height cells, row-major: 1 where the polygon covers the pixel.
std::vector<uint8_t> PolygonInterior(const std::vector<Point>& points, int width, int height);
std::vector<uint8_t> PolygonOutline(const std::vector<Point>& points, int width, int height);

// The bounding box of the cells that are set; nullopt when none is.
std::optional<ShapeRect> CoveredBounds(const std::vector<uint8_t>& cells, int width, int height);

}  // namespace talvoc::graphics
