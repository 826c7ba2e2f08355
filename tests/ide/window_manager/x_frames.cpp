/*
 * Gives tests two separate X connections: one to look at windows from outside, one to act as a
 * window manager. XFrames asks the server afresh at each call and, without a display, answers with
 * empty values. Sizes are heard only if HearSizes(w) came before the changes that SizesHeard(w)
 * collects. TestWindowManager claims the root window's redirection and, if it gets it, starts a
 * thread that serves requests. Changes the test wants from it pass through Do() to that thread,
 * which runs them on its own connection.
 */
#include "x_frames.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>


namespace talvoc::test {

XFrames::XFrames() : d_(XOpenDisplay(nullptr)) {}

XFrames::~XFrames() {
  if (d_) XCloseDisplay(d_);
}

std::optional<XBox> XFrames::AreaOf(XWindow w) {
  XWindowAttributes a{};
  Window child = 0;
  int x = 0, y = 0;
  // The x and y in the attributes are relative to the parent, which may be a frame, so the
  // window's corner 0,0 is translated to root coordinates instead.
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
    // Xlib hands over format 32 items as longs, even where a long has 64 bits.
    const auto* m = reinterpret_cast<const long*>(data);
    // An area of 400x300 at 105,130 with margins 5, 5, 30, 5 gives a frame of 410x335 at 100,100.
    frame = XBox{area->x - static_cast<int>(m[0]), area->y - static_cast<int>(m[2]),
                 area->width + static_cast<int>(m[0] + m[1]), area->height + static_cast<int>(m[2] + m[3])};
  }
  // Xlib may have allocated data even when the format or count did not fit, so it is freed outside
  // the check.
  if (data) XFree(data);
  return frame;
}

std::optional<XBox> XFrames::OuterWindowOf(XWindow w) {
  if (!d_) return std::nullopt;
  // Up to the window that is a child of the root window.
  Window top = w;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d_, top, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (!parent || parent == root) break;
    top = parent;
  }
  XWindowAttributes a{};
  // If the climb never left w, it sits directly on the root window and has no frame to measure.
  if (top == w || !XGetWindowAttributes(d_, top, &a)) return std::nullopt;
  // The window's place is its border's outer corner.
  return XBox{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

XBox XFrames::Screen() {
  if (!d_) return {};
  return XBox{0, 0, DisplayWidth(d_, DefaultScreen(d_)), DisplayHeight(d_, DefaultScreen(d_))};
}

XBox XFrames::WorkArea() {
  XBox area = Screen();
  if (!d_) return area;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The property holds four values for each desktop; reading four takes those of the first. If
  // they are not there, area stays the whole screen.
  if (XGetWindowProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_WORKAREA", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    area = XBox{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  }
  if (data) XFree(data);
  return area;
}

void XFrames::AskToMoveResize(XWindow w, int x, int y, int width, int height) {
  if (!d_) return;
  XMoveResizeWindow(d_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The server has taken the request once this returns, but a window manager that redirects it may
  // still have to act on it.
  XSync(d_, False);
}

void XFrames::HearSizes(XWindow w) {
  if (!d_) return;
  XSelectInput(d_, w, StructureNotifyMask);
  XSync(d_, False);
}

std::vector<XBox> XFrames::SizesHeard(XWindow w) {
  std::vector<XBox> sizes;
  if (!d_) return sizes;
  // The round trip brings in the events the server has already sent. Only a repeat of the size
  // just before is dropped: 100x80, 100x80, 200x80, 100x80 gives three entries.
  XSync(d_, False);
  XEvent e;
  while (XCheckTypedWindowEvent(d_, w, ConfigureNotify, &e))
    if (sizes.empty() || sizes.back().width != e.xconfigure.width || sizes.back().height != e.xconfigure.height)
      sizes.push_back(XBox{0, 0, e.xconfigure.width, e.xconfigure.height});
  return sizes;
}

bool XFrames::ManagerAnnounced() {
  if (!d_) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Only the property is read; the window it names is not looked up, so what LeaveStaleSupport()
  // leaves counts too.
  const bool there = XGetWindowProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False),
                                        0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return there;
}

bool XFrames::Reparented(XWindow w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!d_ || !XQueryTree(d_, w, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return parent && parent != root;
}

bool XFrames::RootHasChildren() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!d_ || !XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return count > 0;
}

std::vector<XFrames::XWindow> XFrames::TopLevels() {
  std::vector<XWindow> found;
  // Copies the children into a vector, so that Xlib's list can be freed before the caller goes on
  // to the next level.
  const auto childrenOf = [&](Window w) {
    std::vector<XWindow> list;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (d_ && XQueryTree(d_, w, &root, &parent, &children, &count) && children) list.assign(children, children + count);
    if (children) XFree(children);
    return list;
  };
  if (!d_) return found;
  for (const XWindow top : childrenOf(DefaultRootWindow(d_))) {
    found.push_back(top);
    for (const XWindow inner : childrenOf(top)) found.push_back(inner);
  }
  return found;
}

void XFrames::LeaveStaleSupport(std::initializer_list<const char*> requests) {
  if (!d_) return;
  std::vector<Atom> atoms;
  for (const char* name : requests) atoms.push_back(XInternAtom(d_, name, False));
  XChangeProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  // Its check window, named on the root, is gone with it.
  const Window check = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
  XChangeProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
  // The property keeps the bare window id, so it outlives the window it names.
  XDestroyWindow(d_, check);
  XSync(d_, False);
}

namespace {
// Another client holds the root window's redirection: a window manager runs.
bool g_redirectRefused = false;
// Stands in for Xlib's default handler, which would end the program on an error.
int NoteRefusal(::Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) g_redirectRefused = true;
  return 0;
}
}  // namespace

TestWindowManager::TestWindowManager() : d_(XOpenDisplay(nullptr)) {
  if (!d_) return;
  g_redirectRefused = false;
  XErrorHandler before = XSetErrorHandler(NoteRefusal);
  // The server lets one client at a time select SubstructureRedirectMask on a window and answers
  // others with BadAccess. That error comes asynchronously, so the sync must come before the old
  // handler is put back.
  XSelectInput(d_, DefaultRootWindow(d_), SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(d_, False);
  XSetErrorHandler(before);
  running_ = !g_redirectRefused;
  if (running_) thread_ = std::thread([this] { Serve(); });
}

TestWindowManager::~TestWindowManager() {
  // The thread uses d_ until it ends, so it is joined before the connection is closed.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (d_) XCloseDisplay(d_);
}

void TestWindowManager::Do(std::function<void(::Display*)> act) {
  if (!running_) return;
  std::unique_lock lock(mutex_);
  acts_.push_back(std::move(act));
  // Waiting releases mutex_, which Serve() needs to run the act. Acts run with mutex_ locked, so
  // an act must not call Do() itself.
  done_.wait(lock, [&] { return acts_.empty(); });
}

void TestWindowManager::MoveResize(XWindow w, int x, int y, int width, int height) {
  Do([=](::Display* d) {
    XMoveResizeWindow(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(d, False);
  });
}

void TestWindowManager::SetStates(XWindow w, std::initializer_list<const char*> states) {
  std::vector<const char*> names(states);
  Do([w, names](::Display* d) {
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(XInternAtom(d, name, False));
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XSync(d, False);
  });
}

void TestWindowManager::Serve() {
  while (!stop_) {
    {
      // Acts are run before held_ is looked at, which is why they work while the manager is held.
      std::lock_guard lock(mutex_);
      for (auto& act : acts_) act(d_);
      if (!acts_.empty()) {
        acts_.clear();
        done_.notify_all();
      }
    }
    if (!held_) {
      // XNextEvent blocks on an empty queue, which would keep acts and stop_ waiting, so XPending
      // is asked first.
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == MapRequest) {
          XMapWindow(d_, e.xmaprequest.window);
        } else if (e.type == ConfigureRequest) {
          const XConfigureRequestEvent& r = e.xconfigurerequest;
          // All fields are copied, but value_mask makes the server use only those the program set.
          XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(d_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
      }
      XFlush(d_);
    }
    // Wakes for what the X server sends, or to look at the test's acts.
    pollfd fd{ConnectionNumber(d_), POLLIN, 0};
    // Neither Do() nor stop_ writes to the connection, so the 10 ms limit is what gets them
    // noticed when the server is quiet.
    poll(&fd, 1, 10);
  }
}

}  // namespace talvoc::test
