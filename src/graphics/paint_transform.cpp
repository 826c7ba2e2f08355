/*
 * Changes a paint image in place, either by a menu command or as one step of a mouse drag. With a
 * floating selection the selection arrays are worked on, except by the tape optimiser; otherwise
 * the whole-image arrays are. RunImageCommand picks an operation by tag, then marks, redraws and
 * records it, while DragTransform turns pointer positions into shifts or an angle and records
 * nothing. Moved content is built in a separate array and stored at the end, because the source
 * must stay readable until the last entry is placed. Image arrays run column by column, selection
 * arrays row by row.
 */
#include "graphics/paint_transform.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "core/luts.h"
#include "graphics/scr_paint.h"

namespace talvoc::graphics {

namespace {

using Bytes = std::vector<uint8_t>;
using PixelArray = decltype(TScrImage::Pixels);
using AttrArray = decltype(TScrImage::Attrs);

// A true modulo: offsets of a captured drag can be many times the size.
int64_t Wrap(int64_t v, int64_t n) {
  // C++ gives the remainder the sign of v, so a shift of -3 over 192 rows leaves -3 here and
  // becomes 189 below. n must be above zero.
  const int64_t m = v % n;
  return m < 0 ? m + n : m;
}

// Brings (x, y) into w x h: with wrap around the edges, else false when it
// lies outside.
bool Place(int64_t& x, int64_t& y, int64_t w, int64_t h, bool wrap) {
  // Without wrap the coordinates stay as they came, even when the answer is false, so callers must
  // test the result before using them as an index.
  if (wrap) {
    x = Wrap(x, w), y = Wrap(y, h);
    return true;
  }
  return x >= 0 && y >= 0 && x < w && y < h;
}

// Attributes follow the pixels in running down each column first. The screen bytes used by
// OptimiseForTape order them by row instead, so the two indexes must not be mixed.
size_t CellIndex(int c, int r) { return static_cast<size_t>(c * kScrRows + r); }

// The selection's cell count when its arrays hold it; 0 for a selection
// without cells (or arrays shorter than its size), which is left alone.
size_t SelectionCells(const TScrImage& im) {
  if (im.SelWidth <= 0 || im.SelHeight <= 0) return 0;
  // Widened before multiplying, so the product is not formed in int. The arrays may be longer than
  // this count, which is why callers loop to n and not to the array's size.
  const size_t n = static_cast<size_t>(im.SelWidth) * static_cast<size_t>(im.SelHeight);
  if (im.SelMask.size() < n || im.SelPixels.size() < n || im.SelAttrs.size() < n) return 0;
  return n;
}

// Each selection array rebuilt with its entry (x, y) taken from from(x, y).
template <typename From>
void RearrangeSelection(TScrImage& im, From from) {
  const size_t n = SelectionCells(im);
  if (n == 0) return;
  const int w = im.SelWidth, h = im.SelHeight;
  for (Bytes* a : {&im.SelMask, &im.SelPixels, &im.SelAttrs}) {
    // Starting from a full copy keeps any entries beyond w * h, and leaves the old array unchanged
    // as the source while out is filled.
    Bytes out(a->begin(), a->end());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out[static_cast<size_t>(x + y * w)] = (*a)[from(x, y)];
    *a = std::move(out);
  }
}

// Applies change to the attributes in scope: the masked selection entries,
// or all of the image's.
template <typename Change>
void ChangeAttrs(TScrImage& im, Change change) {
  // The mask decides which entries change: cells inside the rectangle but outside the selected
  // shape keep their attribute.
  if (im.HasSelection) {
    const size_t n = SelectionCells(im);
    for (size_t i = 0; i < n; ++i)
      if (im.SelMask[i] == 1) im.SelAttrs[i] = change(im.SelAttrs[i]);
  } else {
    for (uint8_t& a : im.Attrs) a = change(a);
  }
}

// The nearest-neighbour rotation of a w x h raster about (cx, cy) in 16.16
// fixed point: Source gives the source pixel of destination (x, y), false
// when it lies outside (the destination then keeps its value).
class Rotation {
 public:
  Rotation(int angle, int64_t cx, int64_t cy, int64_t w, int64_t h) : cx_(cx), cy_(cy), w_(w), h_(h) {
    // Sine and cosine are rounded to whole 1/65536 steps, which makes quarter turns exact: 90
    // degrees gives s_ = 65536 and c_ = 0.
    const long double t = static_cast<long double>(angle) * std::numbers::pi_v<long double> / 180.0L;
    s_ = static_cast<int64_t>(std::nearbyintl(std::sin(t) * 65536.0L));
    c_ = static_cast<int64_t>(std::nearbyintl(std::cos(t) * 65536.0L));
  }
  bool Source(int64_t x, int64_t y, int64_t& sx, int64_t& sy) const {
    // The mapping runs backwards, from destination to source, so each destination gets at most one
    // value and no holes appear. At 45 degrees both factors are 46341: a point 10 to the right of
    // the centre gives 463410 / 65536 = 7.07 on both axes and reads the source 7 right and 7 down.
    const int64_t u = 65536 * cx_ + c_ * (x - cx_) - s_ * (y - cy_);
    const int64_t v = 65536 * cy_ + s_ * (x - cx_) + c_ * (y - cy_);
    // The limits are tested in fixed point, so the shifts below only see values that are not
    // negative and simply drop the fraction.
    if (u < 0 || v < 0 || u >= 65536 * w_ || v >= 65536 * h_) return false;
    sx = u >> 16;
    sy = v >> 16;
    return true;
  }

 private:
  int64_t cx_, cy_, w_, h_, s_ = 0, c_ = 65536;
};

// The selection arrays cropped to the box of their set mask entries, as the
// skew and rotation leave them.
struct SelectionBox {
  // The reversed limits mark an empty box. The first Add replaces all four, and Width and Height
  // mean something only after that.
  int64_t MinX = INT64_MAX, MinY = INT64_MAX, MaxX = INT64_MIN, MaxY = INT64_MIN;
  void Add(int64_t x, int64_t y) {
    MinX = std::min(MinX, x), MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y), MaxY = std::max(MaxY, y);
  }
  bool Empty() const { return MaxX < MinX; }
  int Width() const { return static_cast<int>(MaxX - MinX + 1); }
  int Height() const { return static_cast<int>(MaxY - MinY + 1); }
};

// One pass of the selection skew: shifting rows by trunc(dx / h * y) + |dx|
// (dy = 0), or columns by trunc(dy / w * x) + |dy| (dx = 0). Each source cell
// lands on exactly one new cell, so the pass is made forwards; the result is
// the box of the set mask entries.
void SkewSelectionPass(TScrImage& im, int dx, int dy) {
  // Callers must have checked the selection with SelectionCells first: both sizes are divisors
  // here, and every array must hold w * h entries.
  const int w = im.SelWidth, h = im.SelHeight;
  const long double stepX = static_cast<long double>(dx) / h, stepY = static_cast<long double>(dy) / w;
  std::vector<int64_t> rowShift(static_cast<size_t>(h)), colShift(static_cast<size_t>(w));
  // Adding |dx| keeps each shift from going below zero, and cropping to the box removes that
  // constant again. With h = 4 and dx = -2 the rows shift by 2, 2, 1 and 1.
  for (int y = 0; y < h; ++y) rowShift[static_cast<size_t>(y)] = static_cast<int64_t>(std::truncl(stepX * y)) + std::abs(dx);
  for (int x = 0; x < w; ++x) colShift[static_cast<size_t>(x)] = static_cast<int64_t>(std::truncl(stepY * x)) + std::abs(dy);
  auto target = [&](int x, int y, int64_t& tx, int64_t& ty) {
    tx = x + rowShift[static_cast<size_t>(y)];
    ty = y + colShift[static_cast<size_t>(x)];
  };
  // The new size is unknown until each masked cell has been moved once, so this first round only
  // measures and the second one copies.
  SelectionBox box;
  int64_t tx, ty;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (im.SelMask[static_cast<size_t>(x + y * w)] == 1) {
        target(x, y, tx, ty);
        box.Add(tx, ty);
      }
  if (box.Empty()) return;
  const int nw = box.Width(), nh = box.Height();
  const size_t n = static_cast<size_t>(nw) * static_cast<size_t>(nh);
  Bytes mask(n, 0), pixels(n, 0), attrs(n, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      target(x, y, tx, ty);
      // Unmasked cells do not widen the box, so they can land outside it and are dropped. Those
      // inside travel with their pixel, attribute and unset mask.
      if (tx < box.MinX || tx > box.MaxX || ty < box.MinY || ty > box.MaxY) continue;
      const size_t from = static_cast<size_t>(x + y * w);
      const size_t to = static_cast<size_t>((tx - box.MinX) + (ty - box.MinY) * nw);
      mask[to] = im.SelMask[from];
      pixels[to] = im.SelPixels[from];
      attrs[to] = im.SelAttrs[from];
    }
  im.SelMask = std::move(mask);
  im.SelPixels = std::move(pixels);
  im.SelAttrs = std::move(attrs);
  im.SelWidth = nw;
  im.SelHeight = nh;
}

// Looks at the first n entries only, since anything after them is not part of the selection. The
// caller passes the count from SelectionCells, which the array is known to hold.
bool HasSetMask(const TScrImage& im, size_t n) {
  return std::any_of(im.SelMask.begin(), im.SelMask.begin() + static_cast<std::ptrdiff_t>(n), [](uint8_t m) { return m == 1; });
}

void RotateSelection(TScrImage& im, int angle) {
  if (SelectionCells(im) == 0) return;
  const int64_t w = im.SelWidth, h = im.SelHeight;
  // The diagonal of the selection is at most about 1.42 times its longer side, so a square of
  // twice that side holds it at any angle without cutting a corner. A 10 x 4 selection gets side
  // 20 and lies at (5, 8).
  const int64_t side = 2 * std::max(w, h);
  const int64_t ox = (side - w) / 2, oy = (side - h) / 2;
  const Rotation rot(angle, side / 2, side / 2, side, side);
  // The work bitmaps are the selection placed at (ox, oy) in zeros: read
  // straight from the arrays.
  auto source = [&](int64_t x, int64_t y, size_t& i) {
    int64_t sx, sy;
    if (!rot.Source(x, y, sx, sy)) return false;
    sx -= ox, sy -= oy;
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return false;
    i = static_cast<size_t>(sx + sy * w);
    return true;
  };
  SelectionBox box;
  size_t i;
  // As in the skew, one round finds the box of what is selected after turning and another fills
  // arrays of that size. Both call source with the same coordinates, so they agree on every cell.
  for (int64_t y = 0; y < side; ++y)
    for (int64_t x = 0; x < side; ++x)
      if (source(x, y, i) && im.SelMask[i] == 1) box.Add(x, y);
  if (box.Empty()) return;
  const int nw = box.Width(), nh = box.Height();
  const size_t n = static_cast<size_t>(nw) * static_cast<size_t>(nh);
  // Entries outside the new mask keep what resizing the arrays leaves in
  // them; nothing reads them.
  Bytes mask(n, 0), pixels(im.SelPixels), attrs(im.SelAttrs);
  pixels.resize(n);
  attrs.resize(n);
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      if (!source(box.MinX + x, box.MinY + y, i) || im.SelMask[i] != 1) continue;
      const size_t to = static_cast<size_t>(x + y * nw);
      mask[to] = 1;
      pixels[to] = im.SelPixels[i];
      attrs[to] = im.SelAttrs[i];
    }
  im.SelMask = std::move(mask);
  im.SelPixels = std::move(pixels);
  im.SelAttrs = std::move(attrs);
  // Half of the growth goes to each side, which keeps the centre in place apart from rounding. A
  // full 10 x 4 selection turned by 90 degrees becomes 4 x 10, so SelX rises by 3 and SelY falls
  // by 3.
  im.SelX -= (nw - im.SelWidth) / 2;
  im.SelY -= (nh - im.SelHeight) / 2;
  im.SelWidth = nw;
  im.SelHeight = nh;
}

}  // namespace

void FlipImage(TScrImage& im) {
  if (im.HasSelection) {
    const int h = im.SelHeight, w = im.SelWidth;
    // The function names the source of each entry. A flip is its own inverse, so the same formula
    // would serve as the destination.
    RearrangeSelection(im, [w, h](int x, int y) { return static_cast<size_t>(x + (h - 1 - y) * w); });
    return;
  }
  PixelArray pixels;
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y) pixels[static_cast<size_t>(x * kScrHeight + kScrHeight - 1 - y)] = im.Pixel(x, y);
  AttrArray attrs;
  for (int c = 0; c < kScrColumns; ++c)
    for (int r = 0; r < kScrRows; ++r) attrs[CellIndex(c, kScrRows - 1 - r)] = im.Attrs[CellIndex(c, r)];
  im.Pixels = pixels;
  im.Attrs = attrs;
}

void MirrorImage(TScrImage& im) {
  if (im.HasSelection) {
    const int w = im.SelWidth;
    RearrangeSelection(im, [w](int x, int y) { return static_cast<size_t>((w - 1 - x) + y * w); });
    return;
  }
  PixelArray pixels;
  // One column is one unbroken run of kScrHeight bytes, so mirroring only reorders whole columns
  // and leaves the rows alone.
  for (int x = 0; x < kScrWidth; ++x)
    std::copy_n(im.Pixels.begin() + x * kScrHeight, kScrHeight, pixels.begin() + (kScrWidth - 1 - x) * kScrHeight);
  AttrArray attrs;
  for (int c = 0; c < kScrColumns; ++c)
    std::copy_n(im.Attrs.begin() + c * kScrRows, kScrRows, attrs.begin() + (kScrColumns - 1 - c) * kScrRows);
  im.Pixels = pixels;
  im.Attrs = attrs;
}

// Works because a pixel is 0 or 1: 1 - p swaps the two, and any other value would not come out as
// a pixel.
void InvertImagePixels(TScrImage& im) {
  if (im.HasSelection) {
    const size_t n = SelectionCells(im);
    for (size_t i = 0; i < n; ++i)
      if (im.SelMask[i] == 1) im.SelPixels[i] = static_cast<uint8_t>(1 - im.SelPixels[i]);
    return;
  }
  for (uint8_t& p : im.Pixels) p = static_cast<uint8_t>(1 - p);
}

void SwapInkPaper(TScrImage& im) { ChangeAttrs(im, SwappedInkPaper); }

void ClearAttrBit(TScrImage& im, uint8_t bit) {
  ChangeAttrs(im, [bit](uint8_t a) { return static_cast<uint8_t>(a & ~bit); });
}

void OptimiseForTape(TScrImage& im) {
  // The work is done on screen bytes, where one byte holds eight pixels of a cell and a table
  // lookup counts them. LoadScreenBytes puts the result back into the image.
  ScreenBytes screen = ScreenBytesOf(im);
  for (int r = 0; r < kScrRows; ++r)
    for (int c = 0; c < kScrColumns; ++c) {
      int set = 0, inverted = 0;
      for (int k = 0; k < 8; ++k) {
        // The eight pixel lines of a character cell lie 256 bytes apart in the screen layout, so k
        // steps through the cell from the offset of its first line.
        const uint8_t b = screen[LineOffsets[static_cast<size_t>(8 * r)] + static_cast<size_t>(c + 256 * k)];
        set += BitCounts[b];
        inverted += BitCounts[b ^ 0xFF];
      }
      // A tie is left alone: 32 set pixels against 32 gains nothing. With 40 set against 24 the
      // cell is inverted and ends with 24 set.
      if (inverted >= set) continue;
      for (int k = 0; k < 8; ++k) screen[LineOffsets[static_cast<size_t>(8 * r)] + static_cast<size_t>(c + 256 * k)] ^= 0xFF;
      uint8_t& attr = screen[kBitmapBytes + static_cast<size_t>(32 * r + c)];
      attr = SwappedInkPaper(attr);
    }
  LoadScreenBytes(screen, im);
}

bool RunImageCommand(ScrPaint& paint, int tag) {
  const char* name = nullptr;
  // Names are chosen before the tab is looked at, so an unknown tag gives false in every state. A
  // new tag needs a case in the second switch as well, or it would be marked as modified without
  // any change.
  switch (tag) {
    case 20: name = "Optimise for tape"; break;
    case 23: name = "Flip Image"; break;
    case 24: name = "Mirror Image"; break;
    case 26: name = "Invert pixels"; break;
    case 27: name = "Invert INK/PAPER"; break;
    case 28: name = "Remove BRIGHT"; break;
    case 29: name = "Remove FLASH"; break;
    default: return false;
  }
  // Without an image the command still counts as handled, so the caller does not go on looking for
  // another meaning of the tag.
  if (paint.CurrentTab < 0) return true;
  TScrImage& im = paint.CurrentImage();
  switch (tag) {
    case 20: OptimiseForTape(*paint.Images[static_cast<size_t>(paint.CurrentTab)]); break;
    case 23: FlipImage(im); break;
    case 24: MirrorImage(im); break;
    case 26: InvertImagePixels(im); break;
    case 27: SwapInkPaper(im); break;
    case 28: ClearAttrBit(im, 64); break;
    case 29: ClearAttrBit(im, 128); break;
  }
  im.Modified = 1;
  paint.Services().Render(paint);
  // Recorded after the change, because an undo record is the difference between the earlier
  // snapshot and the image as it now is.
  paint.Services().PushUndo(paint, name, true);
  return true;
}

// --- Drag transforms -------------------------------------------------------------------

void PanImage(TScrImage& im, int dx, int dy, bool withAttrs, bool wrap, uint8_t currentAttr, uint8_t attrMask) {
  if (im.HasSelection) {
    const size_t n = SelectionCells(im);
    if (n == 0) return;
    const int w = im.SelWidth, h = im.SelHeight;
    Bytes pixels(n, 0), attrs(n);
    // Every entry starts with the value for a vacated cell, and the loop below overwrites those
    // that something moves into. The mask is not touched, so the shape stays where it is.
    for (size_t i = 0; i < n; ++i) attrs[i] = ScrPaint::ComposeAttr(im.SelAttrs[i], currentAttr, attrMask);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int64_t tx = int64_t{x} + dx, ty = int64_t{y} + dy;
        if (!Place(tx, ty, w, h, wrap)) continue;
        const size_t from = static_cast<size_t>(x + y * w), to = static_cast<size_t>(tx + ty * w);
        pixels[to] = im.SelPixels[from];
        if (withAttrs) attrs[to] = im.SelAttrs[from];
      }
    std::copy(pixels.begin(), pixels.end(), im.SelPixels.begin());
    if (withAttrs) std::copy(attrs.begin(), attrs.end(), im.SelAttrs.begin());
    return;
  }
  if (withAttrs) {
    AttrArray attrs{};
    // The division drops the fraction towards zero: 15 pixels move the attributes by one cell, 7
    // or -7 by none and -9 by -1. Pixels and attributes can therefore drift up to seven pixels
    // apart.
    const int dc = dx / 8, dr = dy / 8;
    for (int c = 0; c < kScrColumns; ++c)
      for (int r = 0; r < kScrRows; ++r) {
        int64_t tc = int64_t{c} + dc, tr = int64_t{r} + dr;
        if (!Place(tc, tr, kScrColumns, kScrRows, wrap)) continue;
        attrs[CellIndex(static_cast<int>(tc), static_cast<int>(tr))] = im.Attrs[CellIndex(c, r)];
      }
    im.Attrs = attrs;
  }
  // Pixels are stored column by column: each column moves as one run.
  PixelArray pixels{};
  for (int x = 0; x < kScrWidth; ++x) {
    int64_t tx = int64_t{x} + dx;
    if (wrap)
      tx = Wrap(tx, kScrWidth);
    else if (tx < 0 || tx >= kScrWidth)
      continue;
    const uint8_t* from = im.Pixels.data() + x * kScrHeight;
    uint8_t* to = pixels.data() + tx * kScrHeight;
    if (wrap) {
      // With 192 rows, dy = -10 gives a shift of 182: the top 10 pixels go to row 182 and the
      // other 182 move up to row 0.
      const int shift = static_cast<int>(Wrap(dy, kScrHeight));
      std::copy_n(from, kScrHeight - shift, to + shift);
      std::copy_n(from + kScrHeight - shift, shift, to);
    } else if (dy > -kScrHeight && dy < kScrHeight) {
      // The surrounding test keeps both run lengths above zero. At a shift of a full height or
      // more nothing is copied and the column stays cleared.
      if (dy >= 0)
        std::copy_n(from, kScrHeight - dy, to + dy);
      else
        std::copy_n(from - dy, kScrHeight + dy, to);
    }
  }
  im.Pixels = pixels;
}

void RotateImage(TScrImage& im, int angle, int cx, int cy, bool withAttrs, uint8_t currentAttr) {
  if (im.HasSelection) {
    RotateSelection(im, angle);
    return;
  }
  const Rotation rot(angle, cx, cy, kScrWidth, kScrHeight);
  PixelArray pixels{};
  int64_t sx, sy;
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y)
      if (rot.Source(x, y, sx, sy)) pixels[static_cast<size_t>(x * kScrHeight + y)] = im.Pixel(static_cast<int>(sx), static_cast<int>(sy));
  if (withAttrs) {
    // Each cell takes what turns onto its top left pixel.
    AttrArray attrs;
    for (int c = 0; c < kScrColumns; ++c)
      for (int r = 0; r < kScrRows; ++r)
        attrs[CellIndex(c, r)] = rot.Source(8 * c, 8 * r, sx, sy) ? im.CellAttr(static_cast<int>(sx), static_cast<int>(sy)) : currentAttr;
    im.Attrs = attrs;
  }
  im.Pixels = pixels;
}

void SkewImage(TScrImage& im, int originX, int originY, int dx, int dy, bool wrap, bool withAttrs, uint8_t currentAttr) {
  if (im.HasSelection) {
    const size_t n = SelectionCells(im);
    if (n == 0 || !HasSetMask(im, n)) return;
    // The passes run one after the other, so the second works on the size the first has left. The
    // check for a set mask entry above makes sure that each pass has something to measure.
    SkewSelectionPass(im, dx, 0);
    SkewSelectionPass(im, 0, dy);
    // Moves the corner back by half the skew, rounded towards zero, so that the growth spreads to
    // both sides: dx = 5 or -5 moves it 2 to the left.
    im.SelX -= std::abs(dx / 2);
    im.SelY -= std::abs(dy / 2);
    return;
  }
  // The shifts depend on the row (sideways) and the column (up or down) only.
  std::array<int64_t, kScrHeight> rowShift;
  std::array<int64_t, kScrWidth> colShift;
  const long double stepX = static_cast<long double>(dx) / 192.0L, stepY = static_cast<long double>(dy) / 256.0L;
  // Shifts are measured from the origin, whose own row stays put. With dx = 96 the step is 0.5, so
  // a row 10 below the origin moves 5 pixels right and one 10 above moves 5 left.
  for (int y = 0; y < kScrHeight; ++y) rowShift[static_cast<size_t>(y)] = static_cast<int64_t>(std::nearbyintl(stepX * (y - originY)));
  for (int x = 0; x < kScrWidth; ++x) colShift[static_cast<size_t>(x)] = static_cast<int64_t>(std::nearbyintl(stepY * (x - originX)));
  PixelArray pixels{};
  AttrArray attrs;
  attrs.fill(currentAttr);
  for (int x = 0; x < kScrWidth; ++x)
    for (int y = 0; y < kScrHeight; ++y) {
      int64_t nx = x + rowShift[static_cast<size_t>(y)], ny = y + colShift[static_cast<size_t>(x)];
      if (!Place(nx, ny, kScrWidth, kScrHeight, wrap)) continue;
      pixels[static_cast<size_t>(nx * kScrHeight + ny)] = im.Pixel(x, y);
      // Many pixels can land in one cell, and the last one visited decides its attribute. Cells
      // that none reaches keep currentAttr from the fill.
      if (withAttrs) attrs[CellIndex(static_cast<int>(nx / 8), static_cast<int>(ny / 8))] = im.CellAttr(x, y);
    }
  // Pin holes: a pixel set with its four neighbours sets the four neighbours
  // of where it went.
  for (int x = 1; x < kScrWidth - 1; ++x)
    for (int y = 1; y < kScrHeight - 1; ++y) {
      // Both shifts come from the original position, so neighbours can be pulled apart and leave
      // gaps. Only pixels inside solid areas are used, which leaves thin lines as they are. The
      // test reads the old picture, so im.Pixels must not be replaced before this loop ends.
      if (!im.Pixel(x, y) || !im.Pixel(x - 1, y) || !im.Pixel(x + 1, y) || !im.Pixel(x, y - 1) || !im.Pixel(x, y + 1))
        continue;
      const int64_t nx = x + rowShift[static_cast<size_t>(y)], ny = y + colShift[static_cast<size_t>(x)];
      if (nx < 0 || ny < 0 || nx >= kScrWidth || ny >= kScrHeight) continue;
      const int64_t around[4][2] = {{nx - 1, ny}, {nx + 1, ny}, {nx, ny - 1}, {nx, ny + 1}};
      for (const auto& p : around)
        if (p[0] >= 0 && p[1] >= 0 && p[0] < kScrWidth && p[1] < kScrHeight) pixels[static_cast<size_t>(p[0] * kScrHeight + p[1])] = 1;
    }
  im.Pixels = pixels;
  if (withAttrs) im.Attrs = attrs;
}

void DragTransform(ScrPaint& paint, int tool, Point down, int downViewX, Point now, int viewX, bool rightButton) {
  if (paint.CurrentTab < 0) return;
  TScrImage& im = paint.CurrentImage();
  // Packs the colours into one attribute byte: INK 2, PAPER 5, BRIGHT 1 and FLASH 0 give 2 + 40 +
  // 64 = 106.
  const uint8_t attr = static_cast<uint8_t>(paint.CurInk + 8 * paint.CurPaper + 64 * paint.CurBright + 128 * paint.CurFlash);
  // The distance is the total since the press, not since the last mouse event. Applied to an image
  // that already holds an earlier step, the shifts would add up.
  const int dx = now.X - down.X, dy = now.Y - down.Y;
  switch (tool) {
    case 22: case 23: PanImage(im, dx, dy, tool == 23, rightButton, attr, paint.AttrMask); break;
    // One view pixel is one degree, whatever the zoom, and dragging to the left is positive: from
    // 300 to 210 turns by 90. The odd codes of each pair take the attributes along.
    case 24: case 25: RotateImage(im, downViewX - viewX, down.X, down.Y, tool == 25, attr); break;
    case 26: case 27: SkewImage(im, down.X, down.Y, dx, dy, rightButton, tool == 27, attr); break;
    default: break;
  }
}

}  // namespace talvoc::graphics
