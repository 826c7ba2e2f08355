// The paint view without a window: the palette of view indices, the layout
// of the magnified image in a scrolled client area, and the render of the
// visible part into 8-bit indices (picture, tinted selection with its
// marching outline, pen outline, crosses and grid). The window only shows
// the bitmap through ViewPalette and feeds sizes and scroll positions.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/scr_paint.h"

namespace talvoc::graphics {

inline constexpr int kMinZoom = 1, kMaxZoom = 80;

// What the tools add on top of the picture.
struct ViewOverlay {
  int Tool = 0;
  bool CloneDragging = false;  // the clone brush is dragged: outline at CloneOrigin too
  Point CloneOrigin;
  bool CloneCross = false;  // cross at CloneSource
  Point CloneSource;
  bool TextCross = false;  // cross at TextPoint
  Point TextPoint;
};

class PaintView {
 public:
  explicit PaintView(ScrPaint& paint) : paint_(paint) {}

  // 0xAARRGGBB, alpha 255; highlight is the system's highlight colour.
  std::array<uint32_t, 256> ViewPalette{};
  void BuildViewPalettes(uint32_t highlight);
  // Outlines and crosses: dark colours turn white and light ones black.
  static uint8_t ContrastColour(uint8_t v) { return static_cast<uint8_t>(8 - (v & 8) + ((v & 4) ? 0 : 7)); }

  bool ShowAttributes = true, ShowPenShapes = true, ShowGrid = false;
  int FlashPhase = 0, MarqueePhase = 0, TickCount = 0;
  bool FirstTick = true;
  bool MouseInView = false;
  Point ViewPoint;  // snapped view position of the pointer

  // --- Layout (view pixels) --------------------------------------------------------
  int ClientWidth = 256, ClientHeight = 192;  // the scroll area's viewport
  int ScrollX = 0, ScrollY = 0;
  int ControlLeft = 0, ControlTop = 0, ControlWidth = 0, ControlHeight = 0;
  int ScrollMaxX() const { return std::max(0, ControlWidth - ClientWidth); }
  int ScrollMaxY() const { return std::max(0, ControlHeight - ClientHeight); }
  // The visible part: its bitmap (indices, rows from the top) at DIBLeft,
  // DIBTop of the magnified image.
  std::vector<uint8_t> Bitmap;
  int BitmapWidth = 0, BitmapHeight = 0;
  int DIBLeft = 0, DIBTop = 0;
  // The unzoomed picture in indices, rows from the top.
  std::vector<uint8_t> ViewDIB = std::vector<uint8_t>(kScrWidth * kScrHeight);
  uint8_t At(int bx, int by) const { return Bitmap[static_cast<size_t>(by * BitmapWidth + bx)]; }

  // Renders the current image into Bitmap (laying it out first when its zoom
  // changed or it asks for it).
  void Render(bool withAttributes, const ViewOverlay& overlay = {});
  // A new client size: the control is centred where smaller, the bitmap
  // fitted, and the next render lays out again.
  void Resize(int clientWidth, int clientHeight);
  // Zoom by one within 1..80; false at the limit (nothing changes).
  bool ZoomIn();
  bool ZoomOut();
  // A view point (relative to the client area) as a point of the magnified image.
  Point ToView(int clientX, int clientY) const {
    return {clientX - ControlLeft + ScrollX, clientY - ControlTop + ScrollY};
  }

 private:
  ScrPaint& paint_;
  int layoutZoom_ = 0;

  void Layout(int z);
  void DrawPenOutline(const TScrImage& im, const ViewOverlay& overlay, int x0, int y0, Point at, bool cell);
  void DrawCross(int x0, int y0, Point p);
};

}  // namespace talvoc::graphics
