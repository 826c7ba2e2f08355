#include "graphics/paint_navigator.h"

#include <algorithm>

namespace talvoc::graphics {

void PaintNavigator::RefreshNavigator(const ScrPaint& paint) {
  if (paint.CurrentTab < 0) return;
  ScreenBytes bytes;
  paint.PackScreenBytes(paint.CurrentTab, bytes);
  for (int y = 0; y < kScrHeight; ++y)
    for (int x = 0; x < kScrWidth; ++x) {
      const size_t address = static_cast<size_t>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3));
      const bool ink = (bytes[address] >> (7 - (x & 7))) & 1;
      const uint8_t a = bytes[kBitmapBytes + static_cast<size_t>((y / 8) * kScrColumns + x / 8)];
      const int colour = (ink ? a & 7 : (a >> 3) & 7) + ((a & 64) ? 8 : 0);
      NavImage[static_cast<size_t>(y * kScrWidth + x)] = paint.Palette[static_cast<size_t>(colour)] & 0xFFFFFFu;
    }
  Show(zoom_, Visible.Left * zoom_, Visible.Top * zoom_, ViewWidth * zoom_, ViewHeight * zoom_);
}

void PaintNavigator::Show(int zoom, int dibLeft, int dibTop, int width, int height) {
  zoom_ = std::max(zoom, 1);
  Shown = NavImage;
  NavRect r;
  if (zoom_ >= 2) {
    r.Left = std::min(dibLeft / zoom_, kScrWidth - 1);
    r.Top = std::min(dibTop / zoom_, kScrHeight - 1);
    r.Right = std::min(r.Left + width / zoom_, kScrWidth - 1);
    r.Bottom = std::min(r.Top + height / zoom_, kScrHeight - 1);
  }
  Visible = r;
  if (r.Left > 0 || r.Top > 0 || r.Right < kScrWidth - 1 || r.Bottom < kScrHeight - 1) {
    auto invert = [this](int x, int y) {
      uint32_t& p = Shown[static_cast<size_t>(y * kScrWidth + x)];
      p = (~p) & 0xFFFFFFu;
    };
    for (int x = r.Left; x <= r.Right; ++x) {
      invert(x, r.Top);
      if (r.Bottom != r.Top) invert(x, r.Bottom);
    }
    for (int y = r.Top + 1; y < r.Bottom; ++y) {
      invert(r.Left, y);
      if (r.Right != r.Left) invert(r.Right, y);
    }
  }
  ViewWidth = r.Right - r.Left + 1;
  ViewHeight = r.Bottom - r.Top + 1;
  ViewHalfWidth = ViewWidth / 2;
  ViewHalfHeight = ViewHeight / 2;
}

std::optional<Point> PaintNavigator::MouseMove(int x, int y, int zoom) const {
  if (!NavDragging || (ViewWidth >= kScrWidth && ViewHeight >= kScrHeight)) return std::nullopt;
  const int nx = std::clamp(x - ViewHalfWidth, 0, kScrWidth - ViewWidth);
  const int ny = std::clamp(y - ViewHalfHeight, 0, kScrHeight - ViewHeight);
  return Point{nx * zoom, ny * zoom};
}

bool PaintNavigator::Leave(bool pointerOffThumbnail) {
  if (NavDragging) return false;
  NavigatorArmed = pointerOffThumbnail;
  return true;
}

}  // namespace talvoc::graphics
