// Where the window manager has put the program's windows, read from the X
// server: a window's frame on the screen (the window with the frame's
// margins, _NET_FRAME_EXTENTS) and where its own area lies.
//
// Xlib's own headers stay in x_frames.cpp (their macros clash with Qt's names).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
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

// A window manager of the test's own, for an X server that has none, on a
// thread of its own: it maps the windows programs ask to map and moves and
// sizes them as asked, in turn, without frames. The test may hold it still
// (what is asked of it meanwhile waits, as it does for a busy window
// manager) and have it do to a window what window managers do, also while
// it is held: size it, say in the window's state what it did.
class TestWindowManager {
 public:
  using XWindow = unsigned long;

  TestWindowManager();
  ~TestWindowManager();
  TestWindowManager(const TestWindowManager&) = delete;
  TestWindowManager& operator=(const TestWindowManager&) = delete;

  // It manages the screen (false: another window manager does).
  bool Running() const { return running_; }
  // Held, it handles nothing asked of it until it is let go.
  void Hold(bool held) { held_ = held; }
  // Moves and sizes the window, as a window manager maximising it does.
  void MoveResize(XWindow w, int x, int y, int width, int height);
  // Sets the window's _NET_WM_STATE to the states named.
  void SetStates(XWindow w, std::initializer_list<const char*> states);

 private:
  // Runs act on the manager's own connection, in turn with what it
  // handles; returns once it has run.
  void Do(std::function<void(_XDisplay*)> act);
  void Serve();

  _XDisplay* d_ = nullptr;
  bool running_ = false;
  std::atomic<bool> held_{false}, stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::function<void(_XDisplay*)>> acts_;
  std::thread thread_;
};

}  // namespace talvoc::test
