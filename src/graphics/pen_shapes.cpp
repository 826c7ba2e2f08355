// Pens built from a style, a size and a rotation; the pen and fill previews;
// what the brush selector hands over.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/brush_library.h"
#include "graphics/brush_shapes.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

// A view without a copy, valid only while s lives and is unchanged.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A w x h mask of ones, with the rows or columns of the round pen's smaller
// sizes trimmed (the larger ones are drawn as ellipses).
std::vector<uint8_t> SmallRoundMask(int w, int h) {
  std::vector<uint8_t> m(static_cast<size_t>(w * h), 1);
  auto set = [&](int x, int y, uint8_t v) { m[static_cast<size_t>(y * w + x)] = v; };
  // Clears the cells of column x (or row y) outside [from, to].
  auto trimColumn = [&](int x, int from, int to) {
    for (int y = 0; y < h; ++y)
      if (y < from || y > to) set(x, y, 0);
  };
  auto trimRow = [&](int y, int from, int to) {
    for (int x = 0; x < w; ++x)
      if (x < from || x > to) set(x, y, 0);
  };
  if (h <= 2 || w <= 2) return m;
  if (w == 3) {
    // The outer columns keep their middle part: height 7 leaves rows 2 to 4, and height 3 leaves
    // row 1 alone, which makes a plus sign.
    trimColumn(0, h / 3, h - h / 3 - 1);
    trimColumn(2, h / 3, h - h / 3 - 1);
  } else if (w == 4) {
    if (h == 3) {
      trimRow(0, 1, 2);
      trimRow(2, 1, 2);
    } else {
      trimColumn(0, h / 4, h - h / 4 - 1);
      trimColumn(3, h / 4, h - h / 4 - 1);
    }
  } else if (h == 3) {
    trimRow(0, w / 3, w - w / 3 - 1);
    trimRow(2, w / 3, w - w / 3 - 1);
  } else if (h == 4) {
    trimRow(0, w / 4, w - w / 4 - 1);
    trimRow(3, w / 4, w - w / 4 - 1);
  }
  return m;
}

}  // namespace

// The first four bytes are width - 1 and height - 1, low byte first, so 7, 0, 7, 0 starts an 8 x 8
// raster. Fewer than four bytes return the raster without cells, which callers test for; missing
// cells stay 0 and surplus bytes are ignored.
CellRaster RasterFromEntry(std::span<const uint8_t> bytes) {
  CellRaster r;
  if (bytes.size() < 4) return r;
  r.Width = (bytes[0] | (bytes[1] << 8)) + 1;
  r.Height = (bytes[2] | (bytes[3] << 8)) + 1;
  r.Cells.assign(static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height), 0);
  const size_t n = std::min(r.Cells.size(), bytes.size() - 4);
  std::copy(bytes.begin() + 4, bytes.begin() + 4 + static_cast<ptrdiff_t>(n), r.Cells.begin());
  return r;
}

// Walks one quadrant around the centre, from the top to the side; the caller mirrors the points.
// The starting point (0, ry) is not visited. dx and dy hold 2 * b * x and 2 * a * y: while dx is
// smaller the curve is flat and x moves at each step, afterwards y does. Radii 2 and 2 visit (1,
// 2), (2, 1) and (2, 0).
void MidpointEllipse(int rx, int ry, const std::function<void(int x, int y)>& visit) {
  const int64_t a = int64_t{rx} * rx, b = int64_t{ry} * ry;
  int x = 0, y = ry;
  int64_t p = b + a / 4 - ry * a, dy = 2 * a * ry, dx = 0;
  while (dx < dy) {
    const bool step = p >= 0;
    ++x;
    if (step) --y;
    visit(x, y);
    p += 3 * b + dx;
    if (step) {
      p += 2 * a - dy;
      dy -= 2 * a;
    }
    dx += 2 * b;
  }
  // The decision value is set up again for the steep part, from the ellipse equation at (x + 0.5,
  // y - 1), because the question is now whether x moves along with y. For radii 2 and 2 it is 25 +
  // 0 - 16 = 9, so x stays.
  p = static_cast<int64_t>(std::nearbyint((x + 0.5) * (x + 0.5) * static_cast<double>(b) +
                                          static_cast<double>(a) * (y - 1) * (y - 1) - static_cast<double>(a * b)));
  while (y > 0) {
    const bool step = p <= 0;
    --y;
    if (step) ++x;
    visit(x, y);
    p += 3 * a - dy;
    if (step) {
      p += dx + 2 * b;
      dx += 2 * b;
    }
    dy -= 2 * a;
  }
}

// Goes over the target and looks up where each cell came from, so the turned shape gets no gaps.
// source must hold size * size cells; it is copied before target is written. At 90 degrees the
// cell below the centre takes the one to its right, a clockwise turn when y grows downwards.
void RotateShapeRaster(const std::vector<uint8_t>& source, std::vector<uint8_t>& target, int size,
                       bool supersample, double angle, int cx, int cy) {
  std::vector<uint8_t> work;
  int n = size;
  if (supersample) {
    n = size * 2;
    work.assign(static_cast<size_t>(n * n), 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) work[static_cast<size_t>(y * n + x)] = source[static_cast<size_t>((y / 2) * size + x / 2)];
    cx *= 2;
    cy *= 2;
  } else {
    work = source;
  }
  std::vector<uint8_t> turned(static_cast<size_t>(n * n), 0);
  const double t = -angle * std::numbers::pi / 180.0, c = std::cos(t), s = std::sin(t);
  // Coordinates are 16.16 fixed point, 65536 being one cell, so a row needs only two additions per
  // cell.
  const int32_t stepX = static_cast<int32_t>(std::nearbyint(c * 65536)), stepY = static_cast<int32_t>(std::nearbyint(s * 65536));
  for (int y = 0; y < n; ++y) {
    // The source position of x = 0 in this row; the steps below carry it along the row.
    int32_t sx = static_cast<int32_t>(std::nearbyint((cx - c * cx - s * (y - cy)) * 65536));
    int32_t sy = static_cast<int32_t>(std::nearbyint((cy - s * cx + c * (y - cy)) * 65536));
    for (int x = 0; x < n; ++x) {
      // An unsigned shift: negative coordinates fall outside.
      const uint32_t ux = static_cast<uint32_t>(sx) >> 16, uy = static_cast<uint32_t>(sy) >> 16;
      if (ux < static_cast<uint32_t>(n) && uy < static_cast<uint32_t>(n) && work[uy * static_cast<uint32_t>(n) + ux])
        turned[static_cast<size_t>(y * n + x)] = 1;
      sx += stepX;
      sy += stepY;
    }
  }
  target.assign(static_cast<size_t>(size * size), 0);
  if (!supersample) {
    target = turned;
    return;
  }
  // One set cell of the four is enough to set the target cell, which keeps thin parts from
  // vanishing.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (turned[static_cast<size_t>(y * n + x)]) target[static_cast<size_t>((y / 2) * size + x / 2)] = 1;
}

// width and height come in as the wanted size and go out as that of BuiltShape, which is cropped
// to its set cells. Style 2 takes both from graphic and ignores rotation; without a usable entry
// it gives a single cell.
void ScrPaint::BuildPenShape(int style, int& width, std::span<const uint8_t> graphic, int rotation, int& height) {
  if (style == 2) {
    CellRaster r = RasterFromEntry(graphic);
    if (r.Cells.empty()) r = CellRaster{1, 1, {1}};
    width = r.Width;
    height = r.Height;
    BuiltShape = std::move(r.Cells);
    return;
  }
  const int w = std::max(width, 1), h = std::max(height, 1);
  // The square's side is twice the longer side, more than the shape's diagonal, so turning it
  // about the middle cuts nothing off. A 10 x 4 pen gets 20 x 20 cells with the centre at 10.
  const int b = std::max(2 * w, 2 * h), c = b / 2;
  std::vector<uint8_t> raster(static_cast<size_t>(b * b), 0);
  auto set = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < b && y < b) raster[static_cast<size_t>(y * b + x)] = 1;
  };
  if (style == 0 && w >= 5 && h >= 5) {
    // Each point fills two mirrored rows between its mirrored ends. A 5 x 5 pen has radii 2: the
    // outer rows get three cells and the three middle rows five.
    MidpointEllipse(w / 2, h / 2, [&](int x, int y) {
      for (int i = c - x; i <= c + x; ++i) {
        set(i, c + y);
        set(i, c - y);
      }
    });
  } else {
    const std::vector<uint8_t> mask = style == 0 ? SmallRoundMask(w, h) : std::vector<uint8_t>(static_cast<size_t>(w * h), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (mask[static_cast<size_t>(y * w + x)]) set(c - w / 2 + x, c - h / 2 + y);
  }
  std::vector<uint8_t> result;
  if (rotation != 0)
    RotateShapeRaster(raster, result, b, true, rotation, b / 2, b / 2);
  else
    result = raster;
  int left = b, top = b, right = -1, bottom = -1;
  for (int y = 0; y < b; ++y)
    for (int x = 0; x < b; ++x)
      if (result[static_cast<size_t>(y * b + x)]) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {  // nothing set: a single cell
    BuiltShape = {1};
    width = height = 1;
    return;
  }
  width = right - left + 1;
  height = bottom - top + 1;
  BuiltShape.assign(static_cast<size_t>(width * height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      BuiltShape[static_cast<size_t>(y * width + x)] = result[static_cast<size_t>((top + y) * b + left + x)];
}

// Kind 1 shows the fill, as a gradient or a pattern; other kinds show the pen.
void ScrPaint::DrawShapePreview(platform::TFastDIB& bitmap, int kind) {
  if (bitmap.Empty()) return;
  bitmap.Fill(Palette[7]);
  const int cw = bitmap.Width(), ch = bitmap.Height();
  if (kind == 1 && GradientFill) {
    const int gw = cw - 6, gh = ch - 6;
    if (gw <= 0 || gh <= 0) return;
    std::vector<uint8_t> levels(static_cast<size_t>(gw * gh), 0);
    services_->BuildGradient(levels, gw, gh, GradientStyle, false);
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x) {
        const uint8_t v = levels[static_cast<size_t>(y * gw + x)];
        bitmap.SetPixel(3 + x, 3 + (gh - 1 - y), platform::Rgb(v, v, v));  // row 0 is the bottom
      }
    return;
  }
  CellRaster cells;
  if (kind == 1) {
    cells = FillPattern;
  } else {
    // Works on a copy, so PenShape is not altered by the pattern.
    cells = CellRaster{PenWidth, PenHeight, PenShape};
    for (int y = 0; y < PenHeight; ++y)
      for (int x = 0; x < PenWidth; ++x) {
        uint8_t& cell = cells.Cells[static_cast<size_t>(y * PenWidth + x)];
        // The pattern repeats from the pen's top left corner, which needs a PenPattern of at least
        // one cell each way.
        if (cell) cell = PenPattern.At(x % PenPattern.Width, y % PenPattern.Height);
      }
  }
  // The square of side max(w, h) + 4 with the cells centred, read pixel by
  // pixel: a large pen is shrunk straight into the preview.
  const int64_t side = int64_t{std::max(cells.Width, cells.Height)} + 4;
  // Cells of 5 x 3 give side 9 with offsets 2 and 3; whatever lies outside them is drawn like an
  // unset cell.
  const int64_t ox = (side - cells.Width) / 2, oy = (side - cells.Height) / 2;
  auto square = [&](int64_t x, int64_t y) {
    const int64_t cx = x - ox, cy = y - oy;
    return cx >= 0 && cy >= 0 && cx < cells.Width && cy < cells.Height && cells.At(static_cast<int>(cx), static_cast<int>(cy))
               ? Palette[0]
               : Palette[15];
  };
  int64_t dw = side, dh = side;
  // In a 50 x 50 preview a side of 12 is shown cell for pixel at offset 19, while a side of 45
  // exceeds 40 and is resampled to 47 x 47 at offset 1.
  if (side > cw - 10 || side > ch - 10) {
    dw = cw - 3;
    dh = ch - 3;
  }
  ResampleInto(bitmap, static_cast<int>((cw - dw) / 2), static_cast<int>((ch - dh) / 2), static_cast<int>(dw),
               static_cast<int>(dh), side, side, square);
}

// The selector's choice carries only the pen's size; its cells are read from BuiltShape, which
// therefore has to match that size when the selector returns.
void ScrPaint::FastIMG2Click() {
  if (CurrentTool == 18 || CurrentTool == 19) return;
  std::optional<BrushChoice> choice = services_->ShowBrushSelector(*this, true);
  if (!choice) return;
  CentreOnMouse = choice->CentreOnMouse;
  const size_t cells = static_cast<size_t>(choice->Width) * static_cast<size_t>(choice->Height);
  // A refused shape leaves the pen, its pattern and the history alone, but CentreOnMouse has been
  // taken over by then.
  if (choice->Width < 1 || choice->Height < 1 || BuiltShape.size() < cells) return;
  PenWidth = choice->Width;
  PenHeight = choice->Height;
  PenShape.assign(BuiltShape.begin(), BuiltShape.begin() + static_cast<ptrdiff_t>(cells));
  CellRaster pattern = RasterFromEntry(AsBytes(choice->PenPatternEntry));
  // An entry too short to decode keeps the previous pattern.
  if (!pattern.Cells.empty()) PenPattern = std::move(pattern);
  const std::string entry = MakeShapeString(PenWidth, PenHeight, PenShape);
  // The history compares whole encoded shapes, so choosing a known pen again neither adds nor
  // moves an entry.
  if (std::find(PenHistory.begin(), PenHistory.end(), entry) == PenHistory.end()) PenHistory.push_back(entry);
}

// A gradient leaves FillPattern as it was. Any other choice ends the gradient, even when its entry
// cannot be decoded and the earlier pattern stays in use.
void ScrPaint::FastIMG5Click() {
  if (CurrentTool == 18 || CurrentTool == 19) return;
  std::optional<BrushChoice> choice = services_->ShowBrushSelector(*this, false);
  if (!choice) return;
  if (choice->FillKind == 1) {
    GradientStyle = choice->GradientStyle;
    GradientFill = true;
  } else {
    CellRaster pattern = RasterFromEntry(AsBytes(choice->FillPatternEntry));
    if (!pattern.Cells.empty()) FillPattern = std::move(pattern);
    GradientFill = false;
  }
}

}  // namespace talvoc::graphics
