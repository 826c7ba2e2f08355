// The navigator without its window: the whole current image in Spectrum
// colours, the outline of the part the paint view shows, and the scroll
// positions a drag in it asks for. Beside it, the pictures of the bitmap
// clipboard and the mouse wheel's zoom gate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graphics/scr_paint.h"
#include "platform/fast_dib.h"

namespace talvoc::graphics {

struct NavRect {
  int Left = 0, Top = 0, Right = kScrWidth - 1, Bottom = kScrHeight - 1;
  bool operator==(const NavRect&) const = default;
};

class PaintNavigator {
 public:
  // 0x00RRGGBB, 256 x 192, rows from the top.
  std::vector<uint32_t> NavImage = std::vector<uint32_t>(kScrWidth * kScrHeight);
  // NavImage with the visible part outlined (inverted), as shown.
  std::vector<uint32_t> Shown = NavImage;
  bool NavDragging = false;
  int ViewHalfWidth = 0, ViewHalfHeight = 0, ViewWidth = kScrWidth, ViewHeight = kScrHeight;
  NavRect Visible;
  // The thumbnail's reopen flag.
  bool NavigatorArmed = true;
  // NavImage shrunk to the thumbnail's size (32 bits, rows from the top).
  platform::TFastDIB Thumbnail{64, 48, 32};

  // The current image with its selection merged in as painting would merge
  // it (its pixels only when the paint mode sets pixels, the attribute parts
  // of the mask), each pixel the INK or PAPER of its cell (plus 8 when
  // BRIGHT, FLASH unshown); then the thumbnail, by bilinear shrinking.
  void RefreshNavigator(const ScrPaint& paint);
  // The visible part for a zoom and the view's bitmap at (dibLeft, dibTop)
  // of size width x height, outlined in Shown.
  void Show(int zoom, int dibLeft, int dibTop, int width, int height);
  // A drag at image point (x, y): the view's new scroll positions, or none
  // when the whole image is visible or no button is held.
  std::optional<Point> MouseMove(int x, int y, int zoom) const;
  // The pointer left the pop-up (or the button was released over it): false
  // while dragging; else the reopen flag follows whether the pointer is off
  // the thumbnail, and the pop-up closes (true).
  bool Leave(bool pointerOffThumbnail);

 private:
  int zoom_ = 1;
  platform::TFastDIB full_{kScrWidth, kScrHeight, 32};
};

// Merges image's floating selection into copy's pixels and attributes (copy
// starts as the image's own): cells whose mask is 1 and that fall inside the
// image, column by column; pixels only with mergePixels, and of each
// attribute the parts of attrMask from the last such cell of its character
// cell. The image itself is not changed.
void MergeSelectionInto(const TScrImage& image, bool mergePixels, uint8_t attrMask, TScrImage& copy);
// The same merge, pixels and all, into the image's display file bytes.
void MergeSelectionIntoBytes(const TScrImage& image, uint8_t attrMask, ScreenBytes& bytes);

// The whole image with its selection merged in (its pixels and whole
// attributes), 256 x 192 at 32 bits, rows from the top.
platform::TFastDIB ImageToDIB(const ScrPaint& paint);
// The floating selection alone, SelWidth x SelHeight at 32 bits; cells
// outside its mask stay black.
platform::TFastDIB SelectionToDIB(const ScrPaint& paint);
// What Copy bitmap puts on the clipboard: the selection when the current
// image has one, else the whole image; nothing for a selection without cells.
std::optional<platform::TFastDIB> CopyBitmapPicture(const ScrPaint& paint);

// The mouse wheel's zoom: a notch zooms only when it comes more than 30 ms
// (in, wheel up) or 50 ms (out, wheel down) after the last notch of either
// direction, so a fast spin zooms once. Every notch restarts the wait.
struct WheelZoomGate {
  int32_t LastWheelTime = 0;
  // The tick count in milliseconds; the steady clock unless set.
  std::function<int32_t()> TickCount;
  // True when this notch is to zoom.
  bool Notch(bool up);
};

}  // namespace talvoc::graphics
