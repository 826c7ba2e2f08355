// Where a pixel of the paint program's current image shows in its view's
// viewport: the middle of the pixel at the image's zoom, the view's scroll
// taken off. Tests point the mouse there.
#pragma once

#include <QPoint>

#include "graphics/ui/scr_paint_form.h"

namespace talvoc::test {

inline QPoint PaintViewPoint(ui::TScrPaintForm& paint, int x, int y) {
  const graphics::PaintView& v = paint.View();
  const int z = paint.Paint().CurrentImage().Zoom;
  return {v.ControlLeft + x * z + z / 2 - v.ScrollX, v.ControlTop + y * z + z / 2 - v.ScrollY};
}

}  // namespace talvoc::test
