// The character and UDG editor's pictures, drawn from a UdgSet into 32-bit
// bitmaps: the magnified editing image with its grid lines, the actual-size
// and onion-skin previews, the strip of all graphics, the animation's film
// strip with its scroll track; and the layout sums of the window.
#pragma once

#include <cstdint>

#include "graphics/udg_set.h"
#include "platform/fast_dib.h"

namespace talvoc::graphics {

// The desktop's colours the views use beside the Spectrum's.
struct UdgColours {
  uint32_t Face = platform::Rgb(240, 240, 240);
  uint32_t Shadow = platform::Rgb(160, 160, 160);
  uint32_t Menu = platform::Rgb(240, 240, 240);
};

// The Spectrum colours of the views.
namespace udg_colour {
inline constexpr uint32_t Black = platform::Rgb(0, 0, 0);
inline constexpr uint32_t Blue = platform::Rgb(0, 0, 202);
inline constexpr uint32_t Red = platform::Rgb(202, 0, 0);
inline constexpr uint32_t White = platform::Rgb(197, 199, 197);
inline constexpr uint32_t BrightWhite = platform::Rgb(255, 255, 255);
inline constexpr uint32_t BrightBlue = platform::Rgb(0, 0, 255);
inline constexpr uint32_t DarkGrey = platform::Rgb(64, 64, 64);
inline constexpr uint32_t DimWhite = platform::Rgb(197 / 6 * 4, 199 / 6 * 4, 197 / 6 * 4);
}  // namespace udg_colour

// The drop target of a strip drag: the graphic whose cells are highlighted
// (0 none).
void RenderEditor(const UdgSet& set, int cellWidth, int cellHeight, int dropGraphic, const UdgColours& colours,
                  platform::TFastDIB& editor, platform::TFastDIB& preview, platform::TFastDIB& overlay);

// One graphic at actual size, pixel column x of row r at (x0 + x, y0 - 1 + r).
void DrawGraphicPixels(const UdgSet& set, platform::TFastDIB& bmp, int x0, int y0, int g, bool selected);
// The strip of all graphics; sets set.StripColumns.
void RenderStrip(UdgSet& set, const UdgColours& colours, platform::TFastDIB& strip);
void RenderStripCell(const UdgSet& set, platform::TFastDIB& strip, int g, bool selected);
// The strip cell under a point of the strip: a 0-based graphic index, or -1.
int StripIndexAt(const UdgSet& set, int x, int y);

// The animation's film strip and its scroll track.
struct FrameStrip {
  int FrameScroll = 0;
  int FrameDropTarget = 0;
  bool ThumbDragging = false;
  int ThumbWidth = 0, ThumbLeft = 0;
  int LastMouseX = 0, LastMouseY = 0;

  static int SlotWidth(const UdgSet& set) { return 8 * set.GraphicWidth + 8; }
  static int StripHeight(const UdgSet& set) { return set.GraphicHeight + 20; }
  static int PanelHeight(const UdgSet& set) { return set.GraphicHeight + 32; }
  static int64_t TotalWidth(const UdgSet& set) { return int64_t{SlotWidth(set)} * static_cast<int64_t>(set.Frames.size()); }

  // Draws the strip into bmp (the view: its width V, PanelHeight high).
  void Render(const UdgSet& set, const UdgColours& colours, platform::TFastDIB& bmp);
  // Brings slot index into view (clamped by the next Render).
  void ScrollIntoView(const UdgSet& set, int index, int viewWidth);
  // The drop target for the pointer at x of the view.
  int DropTargetAt(const UdgSet& set, int x) const;
  // Mouse on the view (viewWidth x PanelHeight): true when it must be redrawn.
  bool MouseDown(const UdgSet& set, int x, int y, int viewWidth);
  bool MouseMove(const UdgSet& set, int x, int viewWidth);
  // A release: a click on a frame deletes it.
  bool MouseUp(UdgSet& set, int x, int y, int viewWidth);
  // Drops graphic (1-based) at the present target; true when a frame changed.
  bool Drop(UdgSet& set, int graphic, int viewWidth);
};

// The editing image's magnification for a panel's client area: the image
// size (both at least one whole grid) and the cell sizes.
struct EditorLayout {
  int ImageWidth = 0, ImageHeight = 0;
  int CellWidth = 1, CellHeight = 1;
};
EditorLayout LayoutEditor(const UdgSet& set, int panelWidth, int panelHeight);

// The strip's columns and bitmap for the scroll box's client area; a second
// pass takes the scroll bar's width off when the rows do not fit.
struct StripLayout {
  int Columns = 1, Rows = 1;
  int BitmapWidth = 0, BitmapHeight = 0;
  bool ScrollBar = false;
};
StripLayout LayoutStrip(const UdgSet& set, int clientWidth, int clientHeight, int scrollBarWidth);

}  // namespace talvoc::graphics
