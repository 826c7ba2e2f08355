#include "ui/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <QtGui/private/qguiapplication_p.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "ui/x_connection.h"

namespace talvoc::ui {
namespace {

// The window property's first 32-bit value, or none.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t value = XCB_NONE;
  if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return value;
}

// The window a live EWMH window manager names on the root
// (_NET_SUPPORTING_WM_CHECK): there and naming itself, as only a live one's
// does (a window manager that died leaves the root's properties behind).
// None without one.
xcb_window_t LiveManagerWindow(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t check = AtomOf(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t manager = WindowProperty(c, root, check);
  return manager != XCB_NONE && WindowProperty(c, manager, check) == manager ? manager : XCB_NONE;
}

// A window manager runs that takes _NET_ACTIVE_WINDOW: a live one, and the
// root lists the request as supported.
bool WindowManagerActivates(xcb_connection_t* c, xcb_window_t root) {
  if (LiveManagerWindow(c, root) == XCB_NONE) return false;
  const xcb_atom_t active = AtomOf(c, "_NET_ACTIVE_WINDOW");
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, AtomOf(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
  bool supported = false;
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count && !supported; ++i) supported = atoms[i] == active;
  }
  std::free(reply);
  return supported;
}

// The X server's time of the latest event Qt has had (the user's keys and
// clicks among them), as Qt's own requests carry it.
xcb_timestamp_t LatestEventTime() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!native || !screen) return XCB_CURRENT_TIME;
  return static_cast<xcb_timestamp_t>(reinterpret_cast<quintptr>(native->nativeResourceForScreen("apptime", screen)));
}

// Activate, with the time of the input that asks; without a window manager
// that takes requests, the X server's focus set at focusTime.
void ActivateAt(QWidget* window, xcb_timestamp_t time, xcb_timestamp_t focusTime) {
  xcb_connection_t* c = XConnection();
  const QWindow* handle = window->windowHandle();
  if (!c || !handle || !handle->isExposed()) {
    window->activateWindow();
    return;
  }
  const auto w = static_cast<xcb_window_t>(window->winId());
  const xcb_window_t root = RootOf(c, w);
  if (!WindowManagerActivates(c, root)) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, focusTime);
    xcb_flush(c);
    return;
  }
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = w;
  e.type = AtomOf(c, "_NET_ACTIVE_WINDOW");
  e.data.data32[0] = 1;  // from an application
  e.data.data32[1] = time;
  const QWidget* active = QApplication::activeWindow();
  e.data.data32[2] = active && active->windowHandle() ? static_cast<uint32_t>(active->winId()) : XCB_NONE;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

}  // namespace

void Activate(QWidget* window) {
  const xcb_timestamp_t time = LatestEventTime();
  ActivateAt(window, time, time);
}

bool KeyboardInAnotherProgram() {
  xcb_connection_t* c = XConnection();
  if (!c) return false;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const xcb_window_t focus = reply ? reply->focus : static_cast<xcb_window_t>(XCB_NONE);
  std::free(reply);
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
  // Each client's windows carry its own resource base.
  const xcb_setup_t* setup = xcb_get_setup(c);
  const auto client = [setup](xcb_window_t w) { return w & ~setup->resource_id_mask; };
  if (client(focus) == setup->resource_id_base) return false;
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
    const xcb_window_t root = it.data->root;
    if (focus == root) return false;
    const xcb_window_t manager = LiveManagerWindow(c, root);
    if (manager != XCB_NONE && client(manager) == client(focus)) return false;
  }
  return true;
}

namespace {

// The modal windows shown while another program has the keyboard. Qt asks
// the keyboard for every modal window it maps: such a box is mapped as a
// window that neither asks for it nor takes it (a user time of 0, and, for
// a window manager that gives every new window the keyboard, the ICCCM's
// hint that it takes no input), and made modal once it is on show. The
// user coming back to the program (the keyboard given to one of its
// windows, a click on one) gives the box the keyboard.
class BoxesBehind : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit BoxesBehind(QObject* parent) : QObject(parent) {
    // Qt takes the mouse through the X input extension where it can.
    xcb_connection_t* c = XConnection();
    const char name[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
    if (reply && reply->present) inputExtension_ = reply->major_opcode;
    std::free(reply);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (behind_.empty() || type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    if (kind == XCB_FOCUS_IN) {
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(e);
      if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->mode == XCB_NOTIFY_MODE_GRAB ||
          focus->mode == XCB_NOTIFY_MODE_UNGRAB)
        return false;
      // The keyboard came to a window the box blocks: the box has it
      // instead, asked now (the focus is the program's already, so the
      // server's present time takes it from no one).
      QPointer<QWidget> box = behind_.back().box;
      const bool toBox = box && box->internalWinId() == focus->event;
      TakeBack();
      if (!box || toBox) return false;
      ActivateAt(box, LatestEventTime(), XCB_CURRENT_TIME);
      return true;
    }
    xcb_timestamp_t time = 0;
    if (kind == XCB_BUTTON_PRESS) {
      time = reinterpret_cast<const xcb_button_press_event_t*>(e)->time;
    } else if (kind == XCB_GE_GENERIC && inputExtension_ >= 0) {
      const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
      // XI_ButtonPress; its time follows the device.
      if (g->extension != inputExtension_ || g->event_type != 4) return false;
      std::memcpy(&time, reinterpret_cast<const uint8_t*>(e) + 12, sizeof time);
    } else {
      return false;
    }
    // A click on one of the program's windows: the box has the keyboard, as
    // the click asks.
    QPointer<QWidget> box = behind_.back().box;
    TakeBack();
    if (box) ActivateAt(box, time, time);
    return false;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::Hide) return false;
    auto* box = qobject_cast<QWidget*>(o);
    if (!box || !box->isWindow()) return false;
    QWindow* handle = box->windowHandle();
    if (!handle) return false;
    const auto it = std::find_if(behind_.begin(), behind_.end(), [box](const Behind& b) { return b.box == box; });
    if (type == QEvent::Show) {
      // Before the window is mapped.
      if (box->windowModality() == Qt::NonModal || it != behind_.end() || !KeyboardInAnotherProgram()) return false;
      behind_.push_back({box, false});
      handle->setProperty("_q_showWithoutActivating", true);
      handle->setModality(Qt::NonModal);
      handle->setFlags(handle->flags() | Qt::WindowDoesNotAcceptFocus);
    } else if (it == behind_.end()) {
      return false;
    } else if (type == QEvent::ShowToParent && !it->modal) {
      // On show: modal as it asked, blocking the program's other windows.
      it->modal = true;
      handle->setModality(box->windowModality());
      QGuiApplicationPrivate::showModalWindow(handle);
    } else if (type == QEvent::Hide) {
      Restore(box);
      behind_.erase(it);
    }
    return false;
  }

 private:
  struct Behind {
    QPointer<QWidget> box;
    bool modal = false;  // made modal on show
  };

  // The boxes take the keyboard as any window does from now on.
  void TakeBack() {
    std::vector<Behind> boxes;
    boxes.swap(behind_);
    for (const Behind& b : boxes)
      if (b.box) Restore(b.box);
  }
  static void Restore(QWidget* box) {
    QWindow* handle = box->windowHandle();
    if (!handle) return;
    handle->setProperty("_q_showWithoutActivating", box->testAttribute(Qt::WA_ShowWithoutActivating));
    handle->setFlags(handle->flags() & ~Qt::WindowDoesNotAcceptFocus);
  }

  std::vector<Behind> behind_;
  int inputExtension_ = -1;
};

QPointer<BoxesBehind> g_boxesBehind;

}  // namespace

void ShowBoxesBehindWithoutKeyboard() {
  if (g_boxesBehind || !qApp || !XConnection()) return;
  g_boxesBehind = new BoxesBehind(qApp);
  qApp->installEventFilter(g_boxesBehind);
  QCoreApplication::instance()->installNativeEventFilter(g_boxesBehind);
}

std::optional<std::string> RunningWindowManager() {
  xcb_connection_t* c = XConnection();
  if (!c) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (const xcb_window_t manager = LiveManagerWindow(c, root); manager != XCB_NONE) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, manager, AtomOf(c, "_NET_WM_NAME"), AtomOf(c, "UTF8_STRING"), 0, 64), nullptr);
    std::string name;
    if (reply && reply->format == 8)
      name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    // One line of text.
    std::erase_if(name, [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
    return name;
  }
  // A window manager without EWMH: it takes what is asked of the root's
  // children (the root's events as all programs have asked them).
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
  const bool managed = attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
  std::free(attributes);
  if (managed) return std::string();
  return std::nullopt;
}

namespace {

// The reports of the windows followed, each settled by a request the window
// manager answers in turn: a tiny window of the program's own, never shown,
// resized. Every window manager does what is asked of a window it does not
// manage as it is asked (and without one, the X server does it at once), so
// the report of the new size comes once all that came before is done.
//
// What a window's ReportsSettled asks the X server is answered as the
// server has it then, which may be after the window manager went on to
// change the window again. The events the server sends carry the number of
// the program's last request it had done: one that tells of such a change
// and carries a number below that of a request made once the asking was
// done (the mark) came before the answers (SettledTooSoon, and the window's
// reports are settled again). Once an event carries the mark's number or
// more, nothing can come that came before the answers (Taken).
class SettledReports : public QAbstractNativeEventFilter {
 public:
  static SettledReports& Instance() {
    static auto* reports = [] {
      auto* r = new SettledReports;
      QCoreApplication::instance()->installNativeEventFilter(r);
      return r;
    }();
    return *reports;
  }

  void Follow(QWidget* window, ReportedWindow* reported) {
    followed_.push_back({window, reported, false, std::nullopt});
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    if (kind == 0) return false;  // an error, not an event
    // What the server had done of the program's requests when it sent this.
    for (Followed& f : followed_)
      if (f.mark && !Before(e->sequence, *f.mark)) Take(f);
    if (kind == XCB_CONFIGURE_NOTIFY) {
      const auto* report = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      if (report->event != report->window) return false;
      if (probe_ != XCB_NONE && report->window == probe_) {
        asked_ = false;
        Settle();
        return true;
      }
      if (Followed* f = Find(report->window)) {
        TooSoon(*f, e->sequence);
        f->reportedSince = true;
        if (!asked_) Ask();
      }
    } else if (kind == XCB_PROPERTY_NOTIFY) {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(e);
      if (Followed* f = Find(change->window); f && f->mark && Telling(change->atom) && TooSoon(*f, e->sequence)) {
        f->reportedSince = true;
        if (!asked_) Ask();
      }
    }
    return false;
  }

 private:
  struct Followed {
    QPointer<QWidget> window;
    ReportedWindow* reported;
    bool reportedSince;
    // The mark of what its last settling asked, until it is taken.
    std::optional<uint16_t> mark;
  };

  // Sequence numbers wrap at 16 bits in events; those compared are close.
  static bool Before(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)) < 0; }

  Followed* Find(xcb_window_t w) {
    for (Followed& f : followed_)
      if (f.window && f.window->internalWinId() == w) return &f;
    return nullptr;
  }

  // A property the window manager tells the window's state or frame with.
  bool Telling(xcb_atom_t atom) {
    xcb_connection_t* c = XConnection();
    if (!c) return false;
    if (telling_.empty())
      for (const char* name : {"_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_STATE"}) telling_.push_back(AtomOf(c, name));
    return std::find(telling_.begin(), telling_.end(), atom) != telling_.end();
  }

  // The window changed before the answers to its last settling. True when
  // it did.
  bool TooSoon(Followed& f, uint16_t sequence) {
    if (!f.mark || !Before(sequence, *f.mark)) return false;
    f.mark.reset();
    if (f.window) f.reported->SettledTooSoon();
    return true;
  }

  void Take(Followed& f) {
    f.mark.reset();
    if (f.window) f.reported->Taken();
  }

  void Ask() {
    xcb_connection_t* c = XConnection();
    if (!c) return;
    if (probe_ == XCB_NONE) {
      probe_ = xcb_generate_id(c);
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_create_window(c, XCB_COPY_FROM_PARENT, probe_, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }
    probeWidth_ = probeWidth_ == 1 ? 2 : 1;
    xcb_configure_window(c, probe_, XCB_CONFIG_WINDOW_WIDTH, &probeWidth_);
    xcb_flush(c);
    asked_ = true;
  }

  void Settle() {
    std::erase_if(followed_, [](const Followed& f) { return f.window.isNull(); });
    std::vector<Followed*> settled;
    for (Followed& f : followed_) {
      if (!f.reportedSince) continue;
      f.reportedSince = false;
      f.reported->ReportsSettled();
      settled.push_back(&f);
    }
    if (settled.empty()) return;
    // The mark: a request made once all that was asked is answered.
    xcb_connection_t* c = XConnection();
    const xcb_get_input_focus_cookie_t mark = xcb_get_input_focus(c);
    xcb_discard_reply(c, mark.sequence);
    xcb_flush(c);
    for (Followed* f : settled) f->mark = static_cast<uint16_t>(mark.sequence);
  }

  std::vector<Followed> followed_;
  std::vector<xcb_atom_t> telling_;
  xcb_window_t probe_ = XCB_NONE;
  uint32_t probeWidth_ = 1;
  bool asked_ = false;  // a request is out whose answer settles the reports in
};

}  // namespace

bool FollowReports(QWidget* window, ReportedWindow* reported) {
  if (!XConnection()) return false;
  SettledReports::Instance().Follow(window, reported);
  return true;
}

}  // namespace talvoc::ui
