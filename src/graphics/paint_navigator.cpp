#include "graphics/paint_navigator.h"

#include <algorithm>
#include <chrono>

#include "graphics/image_import.h"

namespace talvoc::graphics {

namespace {

// One pixel's colour as the navigator and the clipboard show it.
uint32_t CellColour(const ScrPaint& paint, uint8_t attr, bool ink) {
  const int colour = (ink ? attr & 7 : (attr >> 3) & 7) + ((attr & 64) ? 8 : 0);
  return paint.Palette[static_cast<size_t>(colour)];
}

void RenderImage(const ScrPaint& paint, const TScrImage& image, platform::TFastDIB& target) {
  for (int y = 0; y < kScrHeight; ++y) {
    uint32_t* line = target.ScanLine32(y);
    for (int x = 0; x < kScrWidth; ++x) line[x] = CellColour(paint, image.CellAttr(x, y), image.Pixel(x, y) != 0);
  }
}

}  // namespace

void MergeSelectionInto(const TScrImage& image, bool mergePixels, uint8_t attrMask, TScrImage& copy) {
  if (!image.HasSelection || image.SelWidth <= 0 || image.SelHeight <= 0) return;
  const size_t cells = static_cast<size_t>(image.SelWidth) * static_cast<size_t>(image.SelHeight);
  if (image.SelMask.size() < cells || image.SelPixels.size() < cells || image.SelAttrs.size() < cells) return;
  // Several selection pixels share a character cell: each part taken from
  // the selection comes from the last of them in column order (largest x,
  // then largest y), so each cell is composed once from that one.
  std::array<int, kScrColumns * kScrRows> last;
  std::array<int, kScrColumns * kScrRows> lastX;
  last.fill(-1);
  lastX.fill(-1);
  const int y0 = std::max(0, -image.SelY), y1 = std::min(image.SelHeight, kScrHeight - image.SelY);
  const int x0 = std::max(0, -image.SelX), x1 = std::min(image.SelWidth, kScrWidth - image.SelX);
  for (int sy = y0; sy < y1; ++sy) {
    const int y = image.SelY + sy;
    for (int sx = x0; sx < x1; ++sx) {
      const int x = image.SelX + sx;
      const size_t i = image.SelIndex(sx, sy);
      if (image.SelMask[i] != 1) continue;
      if (mergePixels) copy.Pixel(x, y) = image.SelPixels[i];
      const size_t c = static_cast<size_t>((x / 8) * kScrRows + y / 8);
      if (x >= lastX[c]) {
        lastX[c] = x;
        last[c] = static_cast<int>(i);
      }
    }
  }
  for (size_t c = 0; c < last.size(); ++c)
    if (last[c] >= 0)
      copy.Attrs[c] = ScrPaint::ComposeAttr(copy.Attrs[c], image.SelAttrs[static_cast<size_t>(last[c])], attrMask);
}

void PaintNavigator::RefreshNavigator(const ScrPaint& paint) {
  if (paint.CurrentTab < 0) return;
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  auto copy = std::make_unique<TScrImage>();
  copy->Pixels = image.Pixels;
  copy->Attrs = image.Attrs;
  MergeSelectionInto(image, paint.PaintMode == 1 || paint.PaintMode == 2, paint.AttrMask, *copy);
  RenderImage(paint, *copy, full_);
  for (int y = 0; y < kScrHeight; ++y) {
    const uint32_t* line = full_.ScanLine32(y);
    std::transform(line, line + kScrWidth, NavImage.begin() + y * kScrWidth, [](uint32_t c) { return c & 0xFFFFFFu; });
  }
  if (!Thumbnail.Empty())
    ResampleBilinear(full_, {0, 0, kScrWidth, kScrHeight}, Thumbnail, Thumbnail.Width(), Thumbnail.Height());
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

// --- The bitmap clipboard's pictures -------------------------------------------------------

platform::TFastDIB ImageToDIB(const ScrPaint& paint) {
  platform::TFastDIB dib(kScrWidth, kScrHeight, 32);
  if (paint.CurrentTab < 0) return dib;
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  auto copy = std::make_unique<TScrImage>();
  copy->Pixels = image.Pixels;
  copy->Attrs = image.Attrs;
  MergeSelectionInto(image, true, 15, *copy);
  RenderImage(paint, *copy, dib);
  return dib;
}

platform::TFastDIB SelectionToDIB(const ScrPaint& paint) {
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  const int w = std::max(image.SelWidth, 0), h = std::max(image.SelHeight, 0);
  platform::TFastDIB dib(w, h, 32);
  const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (dib.Empty() || image.SelMask.size() < cells || image.SelPixels.size() < cells || image.SelAttrs.size() < cells)
    return dib;
  dib.Fill(0xFF000000u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = image.SelIndex(x, y);
      if (image.SelMask[i] == 1) dib.SetPixel(x, y, CellColour(paint, image.SelAttrs[i], image.SelPixels[i] != 0));
    }
  return dib;
}

std::optional<platform::TFastDIB> CopyBitmapPicture(const ScrPaint& paint) {
  if (paint.CurrentTab < 0) return std::nullopt;
  const TScrImage& image = *paint.Images[static_cast<size_t>(paint.CurrentTab)];
  if (!image.HasSelection) return ImageToDIB(paint);
  if (image.SelWidth <= 0 || image.SelHeight <= 0) return std::nullopt;
  platform::TFastDIB dib = SelectionToDIB(paint);
  if (dib.Empty()) return std::nullopt;
  return dib;
}

// --- The wheel ----------------------------------------------------------------------------

bool WheelZoomGate::Notch(bool up) {
  const int32_t now = TickCount ? TickCount()
                                : static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           std::chrono::steady_clock::now().time_since_epoch())
                                                           .count());
  const bool zoom = static_cast<int64_t>(now) - LastWheelTime > (up ? 30 : 50);
  LastWheelTime = now;
  return zoom;
}

}  // namespace talvoc::graphics
