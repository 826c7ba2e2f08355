#include "x_frames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace talvoc::test {

XFrames::XFrames() : d_(XOpenDisplay(nullptr)) {}

XFrames::~XFrames() {
  if (d_) XCloseDisplay(d_);
}

std::optional<XBox> XFrames::AreaOf(XWindow w) {
  XWindowAttributes a{};
  Window child = 0;
  int x = 0, y = 0;
  if (!d_ || !XGetWindowAttributes(d_, w, &a) ||
      !XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child))
    return std::nullopt;
  return XBox{x, y, a.width, a.height};
}

std::optional<XBox> XFrames::FrameOf(XWindow w) {
  const std::optional<XBox> area = AreaOf(w);
  if (!area) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<XBox> frame;
  // left, right, top, bottom
  if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 4) {
    const auto* m = reinterpret_cast<const long*>(data);
    frame = XBox{area->x - static_cast<int>(m[0]), area->y - static_cast<int>(m[2]),
                 area->width + static_cast<int>(m[0] + m[1]), area->height + static_cast<int>(m[2] + m[3])};
  }
  if (data) XFree(data);
  return frame;
}

}  // namespace talvoc::test
