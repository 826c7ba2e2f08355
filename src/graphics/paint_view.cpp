/*
 * Turns the current image into palette indices, magnified and cut to the part in view. Render
 * leads the work: it calls Layout when zoom or size has changed, colours the picture into ViewDIB,
 * stretches that into Bitmap, then alters Bitmap in place for the selection's outline, the pen,
 * the crosses and the grid. The ranges of the index link these steps: 0 to 15 are plain colours,
 * 16 to 31 the tinted selection, 32 to 63 the outline's stripes, and the grid adds 128.
 * BuildViewPalettes gives the ranges their colours, so both sides must change together.
 */
#include "graphics/paint_view.h"

#include <algorithm>
#include <cstring>

namespace talvoc::graphics {

namespace {

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 255; }

// f gets each channel as 0 to 255 and only the low 8 bits of its result are kept, so a formula has
// to divide back into range itself: (3 * 255 + 255) / 4 is 255.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t (*f)(uint32_t, uint32_t)) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) out |= (f(Channel(a, shift), Channel(b, shift)) & 255) << shift;
  return out;
}

// The marching outline's pattern: diagonal stripes four pixels wide.
bool MarqueeCell(int k, int m) { return (k + m) % 8 >= 4; }

}  // namespace

// The first four banks of 16 must be complete before the grid's bank at 128 is mixed from them.
// Entries 64 to 127 and 192 to 255 stay opaque black. The colours are copied from paint_.Palette,
// so a changed palette shows only after another call.
void PaintView::BuildViewPalettes(uint32_t highlight) {
  ViewPalette.fill(0xFF000000u);
  const uint32_t white = 0xFFFFFFFFu;
  for (int i = 0; i < 16; ++i) {
    const uint32_t p = paint_.Palette[static_cast<size_t>(i)] | 0xFF000000u;
    ViewPalette[static_cast<size_t>(i)] = p;
    const uint32_t tint = Mix(p, highlight, [](uint32_t a, uint32_t h) { return (3 * a + h) / 4; });
    ViewPalette[static_cast<size_t>(16 + i)] = tint;
    ViewPalette[static_cast<size_t>(32 + i)] = Mix(tint, 0, [](uint32_t a, uint32_t) { return a / 2; });
    ViewPalette[static_cast<size_t>(48 + i)] = Mix(p, white, [](uint32_t a, uint32_t w) { return (a + 3 * w) / 4; });
  }
  for (int e = 0; e < 64; ++e) {
    const uint32_t c = ViewPalette[static_cast<size_t>(e)];
    uint32_t g;
    // Banks start at multiples of 8, so e % 8 is the colour number without its bright bit in all
    // four. With a highlight channel of 200, a channel of 0 becomes 150 in colours 0 and 8, while
    // a channel of 192 in colour 7 becomes 194.
    if (e % 8 == 0)
      g = Mix(c, highlight, [](uint32_t a, uint32_t h) { return (a + 3 * h) / 4; });
    else if (e % 8 == 1)
      g = Mix(c, highlight, [](uint32_t a, uint32_t h) { return (a + (h + 255) / 2) / 2; });
    else
      g = Mix(c, highlight, [](uint32_t a, uint32_t h) { return (3 * a + h) / 4; });
    ViewPalette[static_cast<size_t>(128 + e)] = g;
  }
}

// The centre point must be worked out first, since it needs the offsets and scroll positions of
// the previous layout, which place overwrites. Clearing Relayout keeps the next Render from doing
// this again; Bitmap comes back zeroed.
void PaintView::Layout(int z) {
  TScrImage& im = paint_.CurrentImage();
  im.Relayout = 0;
  // The image point at the centre of the visible area, under the old zoom.
  const int oldZ = std::max(layoutZoom_, 1);
  const int centreX = (ClientWidth / 2 - ControlLeft + ScrollX) / oldZ;
  const int centreY = (ClientHeight / 2 - ControlTop + ScrollY) / oldZ;
  layoutZoom_ = z;
  ControlWidth = kScrWidth * z;
  ControlHeight = kScrHeight * z;
  // Two extra picture pixels are needed because the client's remainder and the scroll position's
  // offset within a pixel can each be up to z - 1, together more than one block. Both operands are
  // multiples of z, so the bitmap holds whole blocks.
  BitmapWidth = std::min(ControlWidth, (ClientWidth / z + 2) * z);
  BitmapHeight = std::min(ControlHeight, (ClientHeight / z + 2) * z);
  Bitmap.assign(static_cast<size_t>(BitmapWidth * BitmapHeight), 0);
  // In each direction: centred when smaller than the client area, else
  // scrolled so that the noted point is at the centre again.
  auto place = [z](int control, int client, int centre, int& offset, int& scroll) {
    offset = control < client ? client / 2 - control / 2 : 0;
    // At zoom 4, centre 100 in a client of 256 and a control of 1024 scrolls to 400 - 128 = 272.
    // The clamp's upper bound cannot be negative here, because control is at least client.
    scroll = control < client ? 0 : std::clamp(centre * z - client / 2, 0, control - client);
  };
  place(ControlWidth, ClientWidth, centreX, ControlLeft, ScrollX);
  place(ControlHeight, ClientHeight, centreY, ControlTop, ScrollY);
}

// The size is kept even when no image is open. Scroll positions are clamped against the control
// size of the last layout, which is 0 before the first one; the rest waits for Layout, requested
// through Relayout.
void PaintView::Resize(int clientWidth, int clientHeight) {
  ClientWidth = std::max(clientWidth, 1);
  ClientHeight = std::max(clientHeight, 1);
  if (paint_.CurrentTab < 0) return;
  TScrImage& im = paint_.CurrentImage();
  if (ControlWidth > 0) {
    ScrollX = std::clamp(ScrollX, 0, ScrollMaxX());
    ScrollY = std::clamp(ScrollY, 0, ScrollMaxY());
  }
  im.Relayout = 1;
}

// Only the image's own zoom changes here. Render sees that it differs from layoutZoom_ and lays
// out again, which also covers a switch to an image with another zoom.
bool PaintView::ZoomIn() {
  if (paint_.CurrentTab < 0) return false;
  TScrImage& im = paint_.CurrentImage();
  if (im.Zoom >= kMaxZoom) return false;
  ++im.Zoom;
  paint_.SetWindowCaption();
  return true;
}

bool PaintView::ZoomOut() {
  if (paint_.CurrentTab < 0) return false;
  TScrImage& im = paint_.CurrentImage();
  if (im.Zoom <= kMinZoom) return false;
  --im.Zoom;
  paint_.SetWindowCaption();
  return true;
}

// With no tab open Bitmap keeps its old content. The steps after the stretch read and rewrite the
// same indices, so their order matters.
void PaintView::Render(bool withAttributes, const ViewOverlay& overlay) {
  if (paint_.CurrentTab < 0) return;
  TScrImage& im = paint_.CurrentImage();
  const int z = std::clamp(im.Zoom, kMinZoom, kMaxZoom);
  if (z != layoutZoom_ || im.Relayout || Bitmap.empty()) Layout(z);

  // Rounded down to a whole picture pixel so that each block of the stretch starts complete:
  // scroll position 101 at zoom 3 gives 99, and x0 is 33.
  DIBLeft = ControlWidth >= ClientWidth ? z * (ScrollX / z) : 0;
  DIBTop = ControlHeight >= ClientHeight ? z * (ScrollY / z) : 0;
  const int x0 = DIBLeft / z, x1 = x0 + BitmapWidth / z;
  const int y0 = DIBTop / z, y1 = y0 + BitmapHeight / z;

  // The colours a drop of the selection would give.
  std::array<uint8_t, kScrColumns * kScrRows> attrs = im.Attrs;
  const bool sel = im.HasSelection && im.SelWidth > 0 && im.SelHeight > 0;
  if (sel)
    for (int sy = 0; sy < im.SelHeight; ++sy)
      for (int sx = 0; sx < im.SelWidth; ++sx) {
        const size_t i = im.SelIndex(sx, sy);
        const int x = im.SelX + sx, y = im.SelY + sy;
        if (im.SelMask[i] != 1 || !TScrImage::OnScreen(x, y)) continue;
        uint8_t& a = attrs[static_cast<size_t>((x / 8) * kScrRows + y / 8)];
        // attrs is a copy, so the image itself stays as it is until a real drop. A cell is
        // composed once per masked pixel in it, each time on top of the previous result.
        a = ScrPaint::ComposeAttr(a, im.SelAttrs[i], paint_.AttrMask);
      }

  // Found anew by each render, and only from the cells passed below; without attributes it stays
  // 0.
  im.HasFlash = 0;
  const bool selPixels = paint_.PaintMode == 1 || paint_.PaintMode == 2;
  const int tint = paint_.ShowMarquee ? 16 : 0;
  int bx0 = kScrWidth, by0 = kScrHeight, bx1 = -1, by1 = -1;
  const int rowFrom = std::max(0, y0 - 8), rowTo = std::min(kScrHeight - 1, y1);
  const int colFrom = std::max(0, x0 - 8), colTo = std::min(kScrWidth - 1, x1);
  for (int y = rowFrom; y <= rowTo; ++y) {
    uint8_t* row = &ViewDIB[static_cast<size_t>(y * kScrWidth)];
    int ink = 0, paper = 0;
    for (int x = colFrom; x <= colTo; ++x) {
      // The range can start inside a cell, so its first pixel has to load the cell's colours too.
      if (x == colFrom || x % 8 == 0) {
        if (withAttributes) {
          const uint8_t a = attrs[static_cast<size_t>((x / 8) * kScrRows + y / 8)];
          const int b = (a & 64) ? 8 : 0;
          if (a & 128) im.HasFlash = 1;
          // Bits 0 to 2 are ink, 3 to 5 paper, 6 bright and 7 flash. For 199 the ink is 7 + 8 = 15
          // and the paper 0 + 8 = 8; in the other flash phase they change places.
          ink = (a & 7) + b;
          paper = ((a >> 3) & 7) + b;
          if (FlashPhase && (a & 128)) std::swap(ink, paper);
        } else {
          ink = paint_.CurInk;
          paper = paint_.CurPaper;
        }
      }
      uint8_t value = im.Pixel(x, y);
      int add = 0;
      if (sel && im.SelInside(x, y)) {
        const size_t i = im.SelIndex(x - im.SelX, y - im.SelY);
        if (im.SelMask[i] == 1) {
          if (selPixels) value = im.SelPixels[i];
          add = tint;
          // The box grows from masked pixels, not from the selection's rectangle, and bx1 stays -1
          // when none was met, which skips the outline.
          bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
        }
      }
      row[x] = static_cast<uint8_t>((value ? ink : paper) + add);
    }
  }

  // The stretch: each picture pixel a z x z block.
  std::vector<uint8_t> line(static_cast<size_t>(BitmapWidth));
  for (int by = 0; by < BitmapHeight; by += z) {
    const int y = y0 + by / z;
    if (y < kScrHeight) {
      const uint8_t* src = &ViewDIB[static_cast<size_t>(y * kScrWidth)];
      for (int bx = 0; bx < BitmapWidth;) {
        const int x = x0 + bx / z;
        // Scrolled to the far end, the bitmap's spare blocks can lie past the picture; they get
        // index 0 instead of a read beyond the row.
        const uint8_t v = x < kScrWidth ? src[x] : 0;
        const int n = std::min(z, BitmapWidth - bx);
        std::memset(&line[static_cast<size_t>(bx)], v, static_cast<size_t>(n));
        bx += n;
      }
    } else {
      std::fill(line.begin(), line.end(), 0);
    }
    for (int k = 0; k < z && by + k < BitmapHeight; ++k)
      std::memcpy(&Bitmap[static_cast<size_t>((by + k) * BitmapWidth)], line.data(), line.size());
  }

  // The marching outline on the selection's boundary.
  if (sel && paint_.ShowMarquee && bx1 >= 0) {
    const int left = std::max(0, (bx0 - x0) * z - 1), right = std::min(BitmapWidth - 1, (bx1 - x0 + 1) * z);
    const int top = std::max(0, (by0 - y0) * z - 1), bottom = std::min(BitmapHeight - 1, (by1 - y0 + 1) * z);
    for (int by = top; by <= bottom; ++by)
      for (int bx = left; bx <= right; ++bx) {
        uint8_t& v = Bitmap[static_cast<size_t>(by * BitmapWidth + bx)];
        if (v < 16 || v > 31) continue;
        // A neighbour below 16 is unselected. Pixels already turned into stripes are 32 or more
        // and still count as selected, so working in place keeps the outline one pixel thick.
        // Neighbours off the bitmap make no edge, so a selection cut by the view is left open
        // there.
        const bool edge = (bx > 0 && At(bx - 1, by) < 16) || (bx + 1 < BitmapWidth && At(bx + 1, by) < 16) ||
                          (by > 0 && At(bx, by - 1) < 16) || (by + 1 < BitmapHeight && At(bx, by + 1) < 16);
        if (!edge) continue;
        const int r = BitmapHeight - 1 - by;
        // The low four bits keep the colour: 23, tinted colour 7, becomes 55 or 39. Raising
        // MarqueePhase by one moves the stripes one pixel to the left.
        v = static_cast<uint8_t>((v & 15) + (MarqueeCell((bx + MarqueePhase) % 8, r % 8) ? 48 : 32));
      }
  }

  // This has to follow the marching outline, since ContrastColour gives indices below 16, which
  // the edge test would take for unselected pixels. It has to precede the grid, whose added 128
  // ContrastColour would drop.
  if (ShowPenShapes && MouseInView) {
    const Point p{ViewPoint.X / z, ViewPoint.Y / z};
    const int t = overlay.Tool;
    if (t == 1 || t == 20) {
      DrawPenOutline(im, overlay, x0, y0, {p.X / 8 * 8, p.Y / 8 * 8}, true);
    } else if ((t >= 2 && t <= 5) || (t >= 9 && t <= 12) || t == 21) {
      Point at = p;
      if (paint_.CentreOnMouse) {
        if (paint_.PenWidth > 1) at.X -= paint_.PenWidth / 2;
        if (paint_.PenHeight > 1) at.Y -= paint_.PenHeight / 2;
      }
      DrawPenOutline(im, overlay, x0, y0, at, false);
      if (overlay.CloneDragging) DrawPenOutline(im, overlay, x0, y0, overlay.CloneOrigin, false);
    }
  }
  if (overlay.CloneCross) DrawCross(x0, y0, overlay.CloneSource);
  if (overlay.TextCross) DrawCross(x0, y0, overlay.TextPoint);

  if (ShowGrid) {
    const int gx = std::max(paint_.GridX, 1) * z, gy = std::max(paint_.GridY, 1) * z;
    auto mark = [this](int bx, int by) {
      uint8_t& v = Bitmap[static_cast<size_t>(by * BitmapWidth + bx)];
      // The test stops a crossing from being marked twice: 20 becomes 148, and a second 128 would
      // wrap it back to 20.
      if (v < 128) v = static_cast<uint8_t>(v + 128);
    };
    // Starts at the last grid line at or above the view. With GridY 8, y0 11 and zoom 3 that is
    // -9, which is skipped, and the next is 15, the top of picture row 16.
    for (int by = -(y0 % std::max(paint_.GridY, 1)) * z; by < BitmapHeight; by += gy)
      if (by >= 0)
        for (int bx = 0; bx < BitmapWidth; ++bx) mark(bx, by);
    for (int bx = -(x0 % std::max(paint_.GridX, 1)) * z; bx < BitmapWidth; bx += gx)
      if (bx >= 0)
        for (int by = 0; by < BitmapHeight; ++by) mark(bx, by);
  }
}

void PaintView::DrawPenOutline(const TScrImage& im, const ViewOverlay&, int x0, int y0, Point at, bool cell) {
  const int z = std::clamp(im.Zoom, kMinZoom, kMaxZoom);
  const int w = cell ? 8 : paint_.PenWidth, h = cell ? 8 : paint_.PenHeight;
  // Cells beyond the pen count as unset, so the pen's outer sides get edges like those of its
  // holes.
  auto set = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= h || j >= w) return false;
    return cell || paint_.PenShape[static_cast<size_t>(i * w + j)] != 0;
  };
  // Each outline pixel turns to its contrast colour once, also where edges meet.
  std::vector<size_t> marked;
  auto plot = [&](int bx, int by) {
    if (bx >= 0 && by >= 0 && bx < BitmapWidth && by < BitmapHeight)
      marked.push_back(static_cast<size_t>(by * BitmapWidth + bx));
  };
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      if (!set(i, j)) continue;
      const int bx = (at.X + j - x0) * z, by = (at.Y + i - y0) * z;
      if (bx + z <= 0 || by + z <= 0 || bx >= BitmapWidth || by >= BitmapHeight) continue;
      const bool top = !set(i - 1, j), bottom = !set(i + 1, j), left = !set(i, j - 1), right = !set(i, j + 1);
      if (top)
        for (int k = 0; k < z; ++k) plot(bx + k, by);
      if (bottom)
        for (int k = 0; k < z; ++k) plot(bx + k, by + z - 1);
      // The vertical edges leave out the corners the horizontal ones drew.
      const int from = top ? 1 : 0, to = bottom ? z - 2 : z - 1;
      if (left)
        for (int k = from; k <= to; ++k) plot(bx, by + k);
      if (right)
        for (int k = from; k <= to; ++k) plot(bx + z - 1, by + k);
    }
  // A pixel can be noted twice, for instance at zoom 1, where a cell's top and bottom edges
  // coincide. Contrasting it twice would hide it: 0 turns to 15 and back to 0.
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  for (size_t i : marked) Bitmap[i] = ContrastColour(Bitmap[i]);
}

// The arms reach 8 bitmap pixels from the middle of the picture pixel at any zoom. With zoom 4, x0
// 3 and p.X 10 the centre is 7 * 4 + 2 = 30, and the arm runs from 22 to 38.
void PaintView::DrawCross(int x0, int y0, Point p) {
  const int z = std::clamp(paint_.CurrentImage().Zoom, kMinZoom, kMaxZoom);
  const int cx = (p.X - x0) * z + z / 2, cy = (p.Y - y0) * z + z / 2;
  auto plot = [this](int bx, int by) {
    if (bx < 0 || by < 0 || bx >= BitmapWidth || by >= BitmapHeight) return;
    uint8_t& v = Bitmap[static_cast<size_t>(by * BitmapWidth + bx)];
    v = ContrastColour(v);
  };
  for (int k = -8; k <= 8; ++k) plot(cx + k, cy);
  // The centre was drawn by the horizontal arm; a second contrast could turn it back.
  for (int k = -8; k <= 8; ++k)
    if (k != 0) plot(cx, cy + k);
}

}  // namespace talvoc::graphics
