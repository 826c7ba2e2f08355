#include "ui/window_manager.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>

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

// The window an EWMH window manager names on the root
// (_NET_SUPPORTING_WM_CHECK), when it is there and names itself, as only a
// live one's does (a window manager that died leaves the root's properties
// behind); none otherwise.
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

}  // namespace

void Activate(QWidget* window) {
  xcb_connection_t* c = XConnection();
  const QWindow* handle = window->windowHandle();
  if (!c || !handle || !handle->isExposed()) {
    window->activateWindow();
    return;
  }
  const auto w = static_cast<xcb_window_t>(window->winId());
  const xcb_window_t root = RootOf(c, w);
  const xcb_timestamp_t time = LatestEventTime();
  if (!WindowManagerActivates(c, root)) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, time);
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

}  // namespace talvoc::ui
