#include "ui/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "ui/x_connection.h"

namespace talvoc::ui {
namespace {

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

}  // namespace talvoc::ui
