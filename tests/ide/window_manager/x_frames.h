// Where the window manager has put the program's windows, read from the X
// server: a window's frame on the screen (the window with the frame's
// margins, _NET_FRAME_EXTENTS) and where its own area lies.
//
// Xlib's own headers stay in x_frames.cpp (their macros clash with Qt's names).
#pragma once

#include <optional>

struct _XDisplay;

namespace talvoc::test {

struct XBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool Overlaps(const XBox& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};

class XFrames {
 public:
  using XWindow = unsigned long;

  XFrames();
  ~XFrames();
  XFrames(const XFrames&) = delete;
  XFrames& operator=(const XFrames&) = delete;

  // The window's own area on the screen (null when it is not there).
  std::optional<XBox> AreaOf(XWindow w);
  // Its frame on the screen: the area with the margins the window manager
  // says its frame adds (null when the window manager has not said yet).
  std::optional<XBox> FrameOf(XWindow w);

 private:
  _XDisplay* d_ = nullptr;
};

}  // namespace talvoc::test
