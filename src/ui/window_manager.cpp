#include "ui/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ui/x_connection.h"

namespace talvoc::ui {
namespace {

// The request for the frame's margins, made for a window of our own that is
// never mapped: a window manager estimates a frame for it as for any other
// window of the program, and sets the window's _NET_FRAME_EXTENTS.
struct FrameRequest {
  bool asked = false;
  xcb_window_t window = XCB_NONE;
  bool answered = false;
  std::optional<QMargins> margins;
};
FrameRequest g_frame;

// Whether the window manager running says it answers a request of a name.
bool Supported(xcb_connection_t* c, xcb_window_t root, const char* request) {
  const xcb_atom_t atom = AtomOf(c, request);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, AtomOf(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
  bool found = false;
  if (reply) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < n && !found; ++i) found = atoms[i] == atom;
  }
  std::free(reply);
  return found && atom != XCB_ATOM_NONE;
}

// The window's _NET_FRAME_EXTENTS, when set.
std::optional<QMargins> ExtentsOf(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, AtomOf(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
  std::optional<QMargins> margins;
  if (reply && xcb_get_property_value_length(reply) == 4 * static_cast<int>(sizeof(uint32_t))) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    margins = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
  }
  std::free(reply);
  return margins;
}

// The time of the latest X event that carries one, as Qt keeps it for its
// own requests.
class ServerTime : public QAbstractNativeEventFilter {
 public:
  xcb_timestamp_t latest = XCB_CURRENT_TIME;
  int inputExtension = -1;  // the input extension's opcode

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    switch (e->response_type & 0x7F) {
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
      case XCB_MOTION_NOTIFY:
      case XCB_ENTER_NOTIFY:
      case XCB_LEAVE_NOTIFY:
        latest = reinterpret_cast<const xcb_key_press_event_t*>(e)->time;
        break;
      case XCB_PROPERTY_NOTIFY: latest = reinterpret_cast<const xcb_property_notify_event_t*>(e)->time; break;
      case XCB_GE_GENERIC: {
        // The input extension's device events (Qt takes the mouse so) carry
        // the time after their type and device.
        uint32_t time = 0;
        std::memcpy(&time, reinterpret_cast<const uint8_t*>(e) + 12, sizeof time);
        const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
        if (g->extension == inputExtension && g->event_type >= 2 && g->event_type <= 6) latest = time;
        break;
      }
      default: break;
    }
    return false;
  }
};
ServerTime* g_time = nullptr;

}  // namespace

void FollowServerTime() {
  if (g_time || !XConnection()) return;
  g_time = new ServerTime;
  xcb_connection_t* c = XConnection();
  const char name[] = "XInputExtension";
  if (xcb_query_extension_reply_t* reply =
          xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr)) {
    if (reply->present) g_time->inputExtension = reply->major_opcode;
    std::free(reply);
  }
  QCoreApplication::instance()->installNativeEventFilter(g_time);
}

bool AskToActivate(QWidget* window) {
  xcb_connection_t* c = XConnection();
  const QWindow* handle = window->windowHandle();
  if (!c || !g_time || !handle || !handle->isExposed()) return false;
  const auto w = static_cast<xcb_window_t>(window->winId());
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = w;
  e.type = AtomOf(c, "_NET_ACTIVE_WINDOW");
  e.data.data32[0] = 1;  // from an application
  e.data.data32[1] = g_time->latest;
  const QWidget* active = QApplication::activeWindow();
  e.data.data32[2] = active && active->windowHandle() ? static_cast<uint32_t>(active->winId()) : XCB_NONE;
  xcb_send_event(c, 0, RootOf(c, w), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
  return true;
}

void AskFrameEstimate() {
  if (g_frame.asked) return;
  g_frame.asked = true;
  xcb_connection_t* c = XConnection();
  if (!c) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (!Supported(c, root, "_NET_REQUEST_FRAME_EXTENTS")) return;
  g_frame.window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, g_frame.window, root, -100, -100, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = g_frame.window;
  e.type = AtomOf(c, "_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

std::optional<QMargins> FrameEstimate() {
  if (g_frame.answered || g_frame.window == XCB_NONE) return g_frame.margins;
  g_frame.answered = true;
  xcb_connection_t* c = XConnection();
  if (!c) return std::nullopt;
  // Asked at the start, the answer is there by the time a window is placed;
  // a window manager held up by a busy machine is given a few seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(g_frame.margins = ExtentsOf(c, g_frame.window)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  xcb_destroy_window(c, g_frame.window);
  xcb_flush(c);
  g_frame.window = XCB_NONE;
  return g_frame.margins;
}

}  // namespace talvoc::ui
