/*
 * Draws a graphic set into bitmaps and turns mouse positions back into graphics and animation
 * frames. The layout functions work out picture sizes from the space available, and the render
 * functions then paint into bitmaps handed to them. Drawing also leaves state for the mouse code:
 * RenderStrip stores the column count that StripIndexAt divides by, and FrameStrip::Render stores
 * the scroll thumb that MouseDown tests, so a picture must be rendered before its clicks are
 * interpreted. Deleting and dropping frames edits the set directly, keeps the empty last entry and
 * adjusts the scroll position, leaving the redraw to the caller.
 */
#include "graphics/udg_views.h"

#include <algorithm>
#include <cmath>

namespace talvoc::graphics {

using platform::TFastDIB;
namespace colour = udg_colour;

namespace {

// The editing image's and the actual-size preview's colour for a pixel code
// (1 the graphic's pixel, 2 the overlay's, 4 highlighted).
constexpr uint32_t kEditorColour[8] = {colour::White,       colour::DarkGrey, colour::DimWhite,    colour::Black,
                                       colour::BrightWhite, colour::Blue,     colour::BrightWhite, colour::Blue};
// Codes 2 and 3 have the same colours as 0 and 1, so overlay pixels do not show in the preview,
// while the editing image gives them shades of their own.
constexpr uint32_t kPreviewColour[8] = {colour::White,       colour::DarkGrey, colour::White,       colour::DarkGrey,
                                        colour::BrightWhite, colour::Blue,     colour::BrightWhite, colour::Blue};

// Blackens the outermost pixel on each side; the pictures inside therefore start at (1, 1). An
// empty bitmap has no last row or column to address.
void Frame(TFastDIB& bmp) {
  if (bmp.Empty()) return;
  bmp.HLine(0, bmp.Width() - 1, 0, colour::Black);
  bmp.HLine(0, bmp.Width() - 1, bmp.Height() - 1, colour::Black);
  bmp.VLine(0, 0, bmp.Height() - 1, colour::Black);
  bmp.VLine(bmp.Width() - 1, 0, bmp.Height() - 1, colour::Black);
}

// Averages each channel separately. The sums are formed as int, so two bytes such as 200 and 100
// give 150 instead of wrapping.
uint32_t Mid(const UdgColours& c) {
  using platform::BlueOf, platform::GreenOf, platform::RedOf;
  return platform::Rgb(static_cast<uint8_t>((RedOf(c.Shadow) + RedOf(c.Menu)) / 2),
                       static_cast<uint8_t>((GreenOf(c.Shadow) + GreenOf(c.Menu)) / 2),
                       static_cast<uint8_t>((BlueOf(c.Shadow) + BlueOf(c.Menu)) / 2));
}

}  // namespace

// Paints three pictures in one pass over the grid cells: the enlarged editing image, the
// actual-size preview and the overlay picture. With OverlayOnly set, the preview is not touched
// and keeps its last contents, and the set's own pixels are left out of the editing image.
void RenderEditor(const UdgSet& set, int cellWidth, int cellHeight, int dropGraphic, const UdgColours& colours,
                  TFastDIB& editor, TFastDIB& preview, TFastDIB& overlay) {
  editor.Fill(colours.Shadow);
  if (!set.OverlayOnly) preview.Fill(colours.Shadow);
  overlay.Fill(colours.Shadow);
  if (!set.OverlayOnly) Frame(preview);
  Frame(overlay);
  const int w = set.GraphicWidth, h = set.GraphicHeight;
  const int cw = std::max(1, cellWidth), ch = std::max(1, cellHeight);
  // Nothing to draw into (a set too large for any bitmap).
  const int64_t n = int64_t{set.GridWidth} * 8 * w, m = int64_t{set.GridHeight} * h;
  if (editor.Empty() && preview.Empty() && overlay.Empty()) return;
  if (n * m > int64_t{TFastDIB::kMaxPixels}) return;
  const int lastColumn = editor.Width() - 1;
  const int cells = static_cast<int>(set.GridCells.size());
  for (int k = 0; k < cells; ++k) {
    // Both are 0 for an empty cell or a number beyond the count; the null pointers below then read
    // as blank bytes, so such a cell still gets its grid lines.
    const int g = set.CellGraphic(k), o = set.OverlayGraphic(k);
    const uint8_t* gp = g ? set.GraphicData(g) : nullptr;
    const uint8_t* op = o ? set.GraphicData(o) : nullptr;
    const bool dropped = g && g == dropGraphic;
    const int c0 = (k % set.GridWidth) * 8 * w, r0 = (k / set.GridWidth) * h;
    for (int r = 0; r < h; ++r)
      for (int b = 0; b < w; ++b) {
        const uint8_t gb = gp ? gp[r * w + b] : 0, ob = op ? op[r * w + b] : 0;
        const bool cursorByte = g && g == set.CursorGraphic && r == set.CursorRow && b == set.CursorByte;
        for (int bit = 7; bit >= 0; --bit) {
          // Picture coordinates of the pixel, with bit 7 leftmost. For two-byte-wide graphics, the
          // second cell of a row has c0 = 16, so its byte 1, bit 5 lands at C = 16 + 8 + 2 = 26.
          const int C = c0 + 8 * b + (7 - bit), R = r0 + r;
          int v = 0;
          if (((gb >> bit) & 1) && !set.OverlayOnly) v |= 1;
          if ((ob >> bit) & 1) v |= 2;
          // The test is by graphic number and not by cell, so a graphic shown in several cells is
          // highlighted in all of them, just as an edit would change all of them.
          if (dropped || (cursorByte && bit == set.CursorBit)) v |= 4;
          const int x = cw * C, y = ch * R;
          editor.FillRect(x + 1, y + 1, x + cw, y + ch + 1, kEditorColour[v]);
          if (!set.OverlayOnly) preview.SetPixel(C + 1, R + 1, kPreviewColour[v]);
          overlay.SetPixel(C + 1, R + 1, (ob >> bit) & 1 ? colours.Shadow : colours.Menu);
          editor.HLine(x, x + cw - 1, y + ch, colour::Black);
          editor.VLine(x + cw, y + 1, y + ch, colour::Black);
          if (C == 0) editor.VLine(0, y + 1, y + ch, colour::Black);
          editor.HLine(x, x + cw - 1, y, colour::Black);
          // Red marks the border between graphics. It is drawn after the black lines so that it
          // stays on top, and is left out at the right edge of the image, where no neighbour
          // follows.
          if (b == w - 1 && bit == 0 && x + cw != lastColumn) editor.VLine(x + cw, y + 1, y + ch, colour::Red);
          // The cell above has already drawn this shared line in black, since cells are visited
          // row by row; the red therefore has to come from the lower cell.
          if (r == 0 && y != 0) editor.HLine(x, x + cw - 1, y, colour::Red);
        }
      }
  }
}

// Paints both ink and paper, so a graphic can be redrawn over its old picture without clearing
// first. The first row goes to y0 - 1, and rows outside the bitmap are skipped.
void DrawGraphicPixels(const UdgSet& set, TFastDIB& bmp, int x0, int y0, int g, bool selected) {
  if (g < 1 || g > set.GraphicCount) return;
  const uint32_t paper = selected ? colour::BrightWhite : colour::White;
  const int w = set.GraphicWidth;
  const uint8_t* p = set.GraphicData(g);
  for (int r = 0; r < set.GraphicHeight; ++r) {
    const int y = y0 - 1 + r;
    if (y < 0 || y >= bmp.Height()) continue;
    for (int x = 0; x < 8 * w; ++x)
      bmp.SetPixel(x0 + x, y, (p[r * w + x / 8] >> (7 - x % 8)) & 1 ? colour::Black : paper);
  }
}

// Neighbouring boxes share a border line: a box is 8w + 8 pixels wide but the step is 8w + 7. The
// set is not const because StripColumns is counted here, over the first row; with fewer graphics
// than fit in a row it equals their number.
void RenderStrip(UdgSet& set, const UdgColours& colours, TFastDIB& strip) {
  strip.Fill(colours.Face);
  set.StripColumns = 0;
  const int bw = 8 * set.GraphicWidth, h = set.GraphicHeight;
  int left = 0, top = 0;
  bool firstRow = true;
  for (int g = 1; g <= set.GraphicCount; ++g) {
    if (top > strip.Height()) break;
    strip.HLine(left, left + bw + 7, top, colour::Black);
    strip.VLine(left, top, top + h + 6, colour::Black);
    strip.VLine(left + bw + 7, top, top + h + 6, colour::Black);
    strip.HLine(left, left + bw + 7, top + h + 7, colour::Black);
    strip.FillRect(left + 1, top + 1, left + bw + 7, top + h + 7, colour::White);
    const bool selected = set.Selected(g);
    if (selected) strip.FillRect(left + 2, top + 2, left + bw + 6, top + h + 6, colour::BrightWhite);
    DrawGraphicPixels(set, strip, left + 4, top + 5, g, selected);
    left += bw + 7;
    if (firstRow) ++set.StripColumns;
    // Wraps when no further box fits. With 8 x 8 graphics and a 46-pixel strip, left is 45 after
    // three boxes and 47 > 45 starts a new row; after two, 32 does not.
    if (left + 2 > strip.Width() - 1) {
      left = 0;
      top += h + 7;
      firstRow = false;
    }
  }
}

void RenderStripCell(const UdgSet& set, TFastDIB& strip, int g, bool selected) {
  const int p = 8 * set.GraphicWidth + 7;
  // Gives the column count at which RenderStrip wraps, for a bitmap of whole columns plus the
  // closing line: (46 - 1) / 15 = 3.
  const int columns = std::max(1, (strip.Width() - 1) / p);
  const int left = (g - 1) % columns * p, top = (g - 1) / columns * (set.GraphicHeight + 7);
  DrawGraphicPixels(set, strip, left + 4, top + 5, g, selected);
}

// Returns a 0-based index, one less than the graphic number, or -1 outside the graphics. With 8 x
// 8 graphics in 3 columns, (32, 16) is column 2, row 1, index 5. The column check stops a click
// right of the last column from counting as the next row.
int StripIndexAt(const UdgSet& set, int x, int y) {
  if (x < 0 || y < 0) return -1;
  const int column = x / (8 * set.GraphicWidth + 7), row = y / (set.GraphicHeight + 7);
  const int64_t index = int64_t{row} * set.StripColumns + column;
  return column < set.StripColumns && index < set.GraphicCount ? static_cast<int>(index) : -1;
}

// --- The film strip ----------------------------------------------------------------------------

void FrameStrip::Render(const UdgSet& set, const UdgColours& colours, TFastDIB& bmp) {
  const int S = SlotWidth(set), Hs = StripHeight(set), Hp = PanelHeight(set), V = bmp.Width();
  const int64_t T = TotalWidth(set);
  // The scroll position is brought back into range on every drawing, because the strip may have
  // shrunk or the view grown since it was set.
  if (V > T)
    FrameScroll = 0;
  else if (V + FrameScroll > T)
    FrameScroll = static_cast<int>(T - V);
  if (FrameScroll < 0) FrameScroll = 0;
  const uint32_t mid = Mid(colours);
  bmp.Fill(colours.Menu);
  // The picture column by column; x is the strip's own column.
  for (int X = 0; X < V; ++X) {
    const int64_t x = int64_t{X} + FrameScroll;
    const bool slot = x < T;
    bmp.VLine(X, 0, Hs - 1, slot ? colour::White : colours.Menu);
    bmp.VLine(X, 0, 5, slot ? colour::Black : mid);
    bmp.VLine(X, Hs - 6, Hs - 1, slot ? colour::Black : mid);
    // The perforation repeats every 6 columns: four columns of hole, then two of film. It is
    // reckoned from the strip's own column, so the holes move with the scrolling.
    if (x >= 2 && (x - 2) % 6 < 4) {
      const uint32_t hole = slot ? colour::BrightWhite : colours.Menu;
      for (int y : {2, 3, Hs - 4, Hs - 3}) bmp.SetPixel(X, y, hole);
    }
    if (x >= 2 && (x % S == 0 || x % S == S - 1)) bmp.VLine(X, 5, Hs - 7, slot ? colour::Black : mid);
  }
  const int first = FrameScroll / S, last = static_cast<int>(std::min<int64_t>(set.Frames.size() - 1, (int64_t{FrameScroll} + V) / S));
  for (int i = std::max(0, first - 1); i <= last; ++i) {
    const int x0 = S * i - FrameScroll;
    // FrameDropTarget is 1-based with a sign: n replaces entry n, -n inserts before entry n, and 0
    // matches neither.
    bool replace = FrameDropTarget == i + 1;
    if (replace) bmp.FillRect(x0 + 1, 6, x0 + 8 * set.GraphicWidth + 7, set.GraphicHeight + 14, colour::BrightWhite);
    if (FrameDropTarget == -(i + 1)) {
      bmp.VLine(x0, 5, Hs - 7, colour::BrightBlue);
      if (i > 0) bmp.VLine(x0 - 1, 5, Hs - 7, colour::BrightBlue);
    }
    const int g = set.FrameGraphic(set.Frames[static_cast<size_t>(i)]);
    if (!g) continue;
    const uint8_t* p = set.GraphicData(g);
    const int w = set.GraphicWidth;
    for (int r = 0; r < set.GraphicHeight; ++r)
      for (int c = 0; c < 8 * w; ++c)
        if ((p[r * w + c / 8] >> (7 - c % 8)) & 1)
          bmp.SetPixel(x0 + 4 + c, 10 + r, replace ? colour::BrightBlue : colour::Black);
  }
  // The thumb is to the track as the view is to the strip. With V = 300, T = 900 and a scroll of
  // 150, it is 100 wide and starts at 50.
  const double ratio = T > 0 ? static_cast<double>(V) / static_cast<double>(T) : 1.0;
  ThumbWidth = static_cast<int>(std::min<double>(std::nearbyint(ratio * V), V));
  ThumbLeft = static_cast<int>(std::nearbyint(ratio * FrameScroll));
  bmp.FillRect(0, Hp - 9, V, Hp - 3, mid);
  if (V < T) bmp.FillRect(ThumbLeft, Hp - 9, std::min(ThumbLeft + ThumbWidth, V), Hp - 3, colour::Black);
}

// Scrolls by the least amount that shows the whole slot, and not at all when it is already
// visible. A slot wider than the view may be cut at one side.
void FrameStrip::ScrollIntoView(const UdgSet& set, int index, int viewWidth) {
  const int S = SlotWidth(set);
  const int64_t p = int64_t{index} * S;
  if (p < FrameScroll)
    FrameScroll = static_cast<int>(p);
  else if (p + S > int64_t{FrameScroll} + viewWidth)
    FrameScroll = static_cast<int>(p + S - viewWidth);
}

// The edges of a slot mean insertion and its middle replacement: in the second slot, the first 3
// columns give -2, the middle 2 and the right margin -3. The empty last slot gives its own number
// throughout, which Drop treats as an append.
int FrameStrip::DropTargetAt(const UdgSet& set, int x) const {
  const int sw = SlotWidth(set);
  const int p = x + FrameScroll;
  const int d = p / sw, within = p - d * sw;
  const int frames = static_cast<int>(set.Frames.size());
  if (d == frames - 1) return d + 1;
  if (within < 3) return -(d + 1);
  if (within > 8 * set.GraphicWidth + 5) return -(d + 2);
  return d + 1;
}

bool FrameStrip::MouseDown(const UdgSet& set, int x, int y, int viewWidth) {
  const int Hp = PanelHeight(set);
  const int64_t T = TotalWidth(set);
  bool redraw = false;
  if (y >= Hp - 9 && y <= Hp - 4) {
    if (x < ThumbLeft) {
      FrameScroll = std::max(0, FrameScroll - viewWidth);
      redraw = true;
    } else if (x > ThumbLeft + ThumbWidth) {
      // For a strip shorter than the view this can go negative; the next Render sets it back to 0.
      FrameScroll = static_cast<int>(std::min<int64_t>(int64_t{FrameScroll} + viewWidth, T - viewWidth));
      redraw = true;
    } else {
      ThumbDragging = true;
    }
  }
  // Kept for every press: MouseMove measures the drag from here, and MouseUp tells a click from a
  // drag by it.
  LastMouseX = x;
  LastMouseY = y;
  return redraw;
}

bool FrameStrip::MouseMove(const UdgSet& set, int x, int viewWidth) {
  if (!ThumbDragging || viewWidth < 1) return false;
  const int64_t T = TotalWidth(set);
  // One pixel of thumb travel stands for T / viewWidth pixels of film: with 900 and 300, moving 10
  // pixels scrolls by 30.
  const double moved = std::nearbyint(static_cast<double>(x - LastMouseX) * static_cast<double>(T) / viewWidth + FrameScroll);
  FrameScroll = static_cast<int>(std::clamp<double>(moved, 0, std::max<double>(0, static_cast<double>(T - viewWidth))));
  LastMouseX = x;
  return true;
}

// A click on a frame, released less than 4 pixels from the press in both directions, deletes that
// frame. Ending a thumb drag deletes nothing.
bool FrameStrip::MouseUp(UdgSet& set, int x, int y, int viewWidth) {
  if (ThumbDragging) {
    ThumbDragging = false;
    return false;
  }
  if (!(y > 0 && y < StripHeight(set) && std::abs(x - LastMouseX) < 4 && std::abs(y - LastMouseY) < 4)) return false;
  const int64_t i = (int64_t{x} + FrameScroll) / SlotWidth(set);
  // The last entry is the empty slot that must end the list, so it cannot be deleted.
  if (i < 0 || i >= static_cast<int64_t>(set.Frames.size()) - 1) return false;
  set.Frames.erase(set.Frames.begin() + i);
  ScrollIntoView(set, static_cast<int>(i), viewWidth);
  return true;
}

bool FrameStrip::Drop(UdgSet& set, int graphic, int viewWidth) {
  const int n = FrameDropTarget;
  if (n == 0 || graphic < 1 || graphic > 65535) return false;
  const UdgFrame entry{0, static_cast<uint16_t>(graphic)};
  const int count = static_cast<int>(set.Frames.size());
  if (n < 0) {
    // Targets past the end are clamped to the empty slot; inserting before it appends the frame
    // and keeps the slot last.
    const int p = std::min(-n, count);
    set.Frames.insert(set.Frames.begin() + (p - 1), entry);
    ScrollIntoView(set, p - 1, viewWidth);
  } else {
    const int p = std::min(n, count);
    set.Frames[static_cast<size_t>(p - 1)] = entry;
    // The empty slot was filled, so a new one is added to keep the list ending in an empty entry,
    // and it is scrolled into view ready for the next frame.
    if (p == count) {
      set.Frames.push_back({});
      ScrollIntoView(set, count, viewWidth);
    } else {
      ScrollIntoView(set, p - 1, viewWidth);
    }
  }
  return true;
}

// --- Layout -----------------------------------------------------------------------------------

namespace {

// The nearest integer to a x b / c.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  // The product is formed in floating point, so it cannot overflow 64 bits.
  return c == 0 ? 0 : static_cast<int64_t>(std::llround(static_cast<long double>(a) * b / c));
}

}  // namespace

// Fits the editing image beside the actual-size picture, which takes gw + 2 pixels with its frame.
// For one 8 x 8 graphic in a 400 x 300 panel, aw = 366 and ah = 284; height is the limit, so both
// become 284, are cut to 280 for whole cells of 35, and the image is 281 x 281 with the closing
// grid line.
EditorLayout LayoutEditor(const UdgSet& set, int panelWidth, int panelHeight) {
  const int64_t gw = int64_t{set.GridWidth} * 8 * set.GraphicWidth, gh = int64_t{set.GridHeight} * set.GraphicHeight;
  int64_t aw = panelWidth - 24 - (gw + 2), ah = panelHeight - 16;
  if (ah > 0 && static_cast<double>(aw) / ah > static_cast<double>(gw) / gh)
    aw = MulDiv(ah, gw, gh);
  else
    ah = MulDiv(aw, gh, gw);
  // At least one screen pixel per graphic pixel, however small the panel.
  aw = std::max<int64_t>(1, aw / gw) * gw;
  ah = std::max<int64_t>(1, ah / gh) * gh;
  EditorLayout l;
  // Sizes that do not fit an int return the layout with its initial values.
  if (aw + 1 > INT32_MAX || ah + 1 > INT32_MAX) return l;
  l.ImageWidth = static_cast<int>(aw + 1);
  l.ImageHeight = static_cast<int>(ah + 1);
  l.CellWidth = static_cast<int>(aw / gw);
  l.CellHeight = static_cast<int>(ah / gh);
  return l;
}

StripLayout LayoutStrip(const UdgSet& set, int clientWidth, int clientHeight, int scrollBarWidth) {
  const int cw = 8 * set.GraphicWidth + 7, ch = set.GraphicHeight + 7;
  StripLayout l;
  l.Columns = std::max(1, (clientWidth - 8) / cw);
  l.Rows = set.GraphicCount / l.Columns + 1;
  // The scroll bar takes width, so the columns are worked out again. That can only lower their
  // number and raise the rows, so the bar stays necessary.
  if (clientHeight < int64_t{l.Rows} * ch + 1) {
    l.ScrollBar = true;
    l.Columns = std::max(1, (clientWidth - 8 - scrollBarWidth) / cw);
    l.Rows = set.GraphicCount / l.Columns + 1;
  }
  l.BitmapWidth = l.Columns * cw + 1;
  l.BitmapHeight = static_cast<int>(std::min<int64_t>(int64_t{l.Rows} * ch + 1, INT32_MAX));
  return l;
}

}  // namespace talvoc::graphics
