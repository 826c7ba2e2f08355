// ActivateSteadily: a window's request for the focus, followed on X until
// the window manager has answered it.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ui/form.h"
#include "ui/x_connection.h"

namespace talvoc::ui {
namespace {

// A window manager handles what it is asked in the order asked. A probe is
// a request it must answer after all that came before it: a configure
// request for a window of our own that is never shown, which it passes on
// to the X server (as every window manager does for a window it does not
// manage); the X server then tells us of the new size. Without a window
// manager the X server answers at once.
class WindowManagerProbe {
 public:
  WindowManagerProbe(xcb_connection_t* c, xcb_window_t root) : c_(c), window_(xcb_generate_id(c)) {
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(c_, 0, window_, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &events);
  }
  ~WindowManagerProbe() {
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
  }
  WindowManagerProbe(const WindowManagerProbe&) = delete;
  WindowManagerProbe& operator=(const WindowManagerProbe&) = delete;

  void Send() {
    // A size other than the last, so that the X server has a change to tell.
    width_ = width_ == 1 ? 2 : 1;
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH, &width_);
    xcb_flush(c_);
  }
  bool IsAnswer(const xcb_generic_event_t* e) const {
    if ((e->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY) return false;
    return reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == window_;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
  uint32_t width_ = 1;
};

// The window asks for the focus, and checks with the window manager until
// it has answered (ActivateSteadily).
class SteadyActivation : public QObject, public QAbstractNativeEventFilter {
 public:
  static constexpr const char* kName = "SteadyActivation";

  SteadyActivation(QWidget* window, xcb_connection_t* c)
      : QObject(window), window_(window), c_(c), probe_(c, RootOf(c, static_cast<xcb_window_t>(window->winId()))) {
    setObjectName(kName);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~SteadyActivation() override {
    Stop();
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  void Start(std::function<void()> focus) {
    focus_ = std::move(focus);
    asks_ = checks_ = 0;
    // The windows on show now, one of which a window manager that falls
    // behind may still hand the focus to; a window shown since takes it
    // rightly.
    shown_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window_ && w->isVisible() && w->internalWinId()) shown_.push_back(w->internalWinId());
    if (!active_) qApp->installEventFilter(this);
    active_ = true;
    Ask();
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !probe_.IsAnswer(static_cast<xcb_generic_event_t*>(message))) return false;
    // Decided once Qt has handled what came before the answer.
    QMetaObject::invokeMethod(this, [this] { Answered(); }, Qt::QueuedConnection);
    return true;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (!e->spontaneous()) return false;  // the program's own
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::Wheel: Stop(); break;  // the user's own doing from now on
      default: break;
    }
    return false;
  }

 private:
  // Asks at most this often, and checks at most this often in all: a
  // window manager that keeps handing the focus elsewhere has answered.
  static constexpr int kMostAsks = 4, kMostChecks = 12;

  enum class FocusIn { Window, ShownBefore, Elsewhere };

  void Ask() {
    ++asks_;
    answered_ = false;
    window_->activateWindow();
    if (focus_) focus_();
    Check();
  }

  // Sends a probe, after all that was asked of the window manager so far.
  // One probe is out at a time: one out already went before the last
  // request, and its answer only leads to a new one.
  void Check() {
    if (probeOut_) {
      probeStale_ = true;
      return;
    }
    if (++checks_ > kMostChecks) return Stop();
    probe_.Send();
    probeOut_ = true;
    probeStale_ = false;
  }

  // The window manager has handled all that came before the probe.
  void Answered() {
    probeOut_ = false;
    if (!active_) return;
    if (!window_->isVisible()) return Stop();
    if (probeStale_) return Check();
    switch (Focus()) {
      // Active as asked: the request is answered. What the window manager
      // did in turn, or had still to do from before (handing the focus on
      // as a box went), it has done once a probe sent now is answered too.
      case FocusIn::Window:
        if (answered_) return Stop();
        answered_ = true;
        return Check();
      // Handed to a window that had it before, by a window manager that
      // acted on the box's going after the request: asked again.
      case FocusIn::ShownBefore: return asks_ < kMostAsks ? Ask() : Stop();
      // A window shown since, another program, or a request refused.
      case FocusIn::Elsewhere: return Stop();
    }
  }

  void Stop() {
    if (active_) qApp->removeEventFilter(this);
    active_ = false;
  }

  // Which top-level window the X server's input focus is in.
  FocusIn Focus() {
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    xcb_window_t w = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    // From the focus up through its parents to the top-level window (our
    // windows take the focus themselves; a frame's is the manager's).
    for (int depth = 0; depth < 16 && w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth) {
      if (w == window_->internalWinId()) return FocusIn::Window;
      if (std::find(shown_.begin(), shown_.end(), w) != shown_.end()) return FocusIn::ShownBefore;
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (!tree) break;
      const xcb_window_t parent = tree->parent, root = tree->root;
      std::free(tree);
      if (parent == root) break;
      w = parent;
    }
    return FocusIn::Elsewhere;
  }

  QWidget* window_;
  xcb_connection_t* c_;
  WindowManagerProbe probe_;
  std::function<void()> focus_;
  std::vector<WId> shown_;
  bool active_ = false;
  bool probeOut_ = false, probeStale_ = false;
  bool answered_ = false;  // the window was active at the last probe's answer
  int asks_ = 0, checks_ = 0;
};

}  // namespace

void ActivateSteadily(QWidget* window, std::function<void()> focus) {
  xcb_connection_t* c = XConnection();
  if (!c) {
    window->activateWindow();
    if (focus) focus();
    return;
  }
  // One for each window (a plain QObject: found by its name).
  auto* steady = static_cast<SteadyActivation*>(
      window->findChild<QObject*>(QLatin1String(SteadyActivation::kName), Qt::FindDirectChildrenOnly));
  if (!steady) steady = new SteadyActivation(window, c);
  steady->Start(std::move(focus));
}

}  // namespace talvoc::ui
