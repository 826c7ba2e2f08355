// The navigator without its window: the whole current image in Spectrum
// colours, the outline of the part the paint view shows, and the scroll
// positions a drag in it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/scr_paint.h"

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

  // The current image with its selection merged in, each pixel the INK or
  // PAPER of its cell (plus 8 when BRIGHT).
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
};

}  // namespace talvoc::graphics
