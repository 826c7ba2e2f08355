// Where the window manager has put the program's windows, read from the X
// server: a window's frame on the screen (the window with the frame's
// margins, _NET_FRAME_EXTENTS) and where its own area lies.
//
// Xlib's own headers stay in x_frames.cpp (their macros clash with Qt's names).
#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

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
  // The frame a window manager that says nothing of its frames (no
  // _NET_FRAME_EXTENTS) has put round the window: its window on the root
  // window, with its border (null before the window is framed).
  std::optional<XBox> OuterWindowOf(XWindow w);
  // A window manager has put a frame round the window (it is no longer a
  // child of the root window).
  bool Reparented(XWindow w);
  // The screen's size, at 0,0.
  XBox Screen();
  // The part of the screen the window manager leaves to windows, out of its
  // panels (_NET_WORKAREA; the screen without one).
  XBox WorkArea();
  // Asks the window manager to move and size the window: its frame's corner
  // to x, y (north-west gravity) and its own area to width x height.
  void AskToMoveResize(XWindow w, int x, int y, int width, int height);
  // The sizes the window manager gives the window's own area from
  // HearSizes(w) on, in order, each once (those of the last call not again).
  void HearSizes(XWindow w);
  std::vector<XBox> SizesHeard(XWindow w);
  // A window manager that follows EWMH has said it manages the screen
  // (_NET_SUPPORTING_WM_CHECK on the root window).
  bool ManagerAnnounced();
  // The root window has children: a window manager without a word of
  // EWMH has made its own windows.
  bool RootHasChildren();
  // The windows on the root window and in their frames (the top-level
  // windows, without a window manager's list of them).
  std::vector<XWindow> TopLevels();
  // Leaves on the root window what an EWMH window manager that has gone
  // leaves there: _NET_SUPPORTED naming the requests it answered, and
  // _NET_SUPPORTING_WM_CHECK naming its check window, which is gone.
  void LeaveStaleSupport(std::initializer_list<const char*> requests);

 private:
  _XDisplay* d_ = nullptr;
};

}  // namespace talvoc::test
