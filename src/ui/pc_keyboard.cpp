#include "ui/pc_keyboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <cstdint>

#include <xcb/xcb.h>
// XKB's header names a member "explicit", a word of C++'s.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

// Xlib last: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace talvoc::ui {
namespace {

// Qt's own Xlib display (null off X).
Display* XDisplay() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

// The display, with XKB there.
Display* XkbDisplay() {
  Display* d = XDisplay();
  if (!d) return nullptr;
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  return XkbQueryExtension(d, &opcode, &event, &error, &major, &minor) ? d : nullptr;
}

}  // namespace

std::optional<bool> PcCapsLock() {
  Display* d = XkbDisplay();
  XkbStateRec state{};
  if (!d || XkbGetState(d, XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return (state.locked_mods & LockMask) != 0;
}

bool SetPcCapsLock(bool on) {
  Display* d = XkbDisplay();
  if (!d || !XkbLockModifiers(d, XkbUseCoreKbd, LockMask, on ? LockMask : 0)) return false;
  XFlush(d);
  return true;
}


std::optional<bool> PcEscapeDown() {
  Display* d = XDisplay();
  if (!d) return std::nullopt;
  const KeyCode code = XKeysymToKeycode(d, XK_Escape);
  char keys[32] = {};
  XQueryKeymap(d, keys);
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

PcKeyboardWatch::PcKeyboardWatch(QObject* parent) : QObject(parent) {
  Display* d = XDisplay();
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (d && XkbQueryExtension(d, &opcode, &xkbEventBase_, &error, &major, &minor)) {
    // Added to what Qt selects on the same connection, none taken away.
    XkbSelectEventDetails(d, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask);
    XFlush(d);
  } else {
    xkbEventBase_ = -1;
  }
  if (d) QCoreApplication::instance()->installNativeEventFilter(this);
}

PcKeyboardWatch::~PcKeyboardWatch() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool PcKeyboardWatch::Newer(uint32_t time) {
  // The server's clock wraps at 32 bits.
  if (timed_ && static_cast<int32_t>(time - lockTime_) < 0) return false;
  lockTime_ = time;
  timed_ = true;
  return true;
}

std::optional<bool> PcKeyboardWatch::TakeCapsLockOf(const QKeyEvent& e) {
  if (!XDisplay() || e.key() == Qt::Key_CapsLock || !Newer(static_cast<uint32_t>(e.timestamp())))
    return std::nullopt;
  return (e.nativeModifiers() & LockMask) != 0;
}

bool PcKeyboardWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const int kind = event->response_type & 0x7F;
  if (kind == XCB_FOCUS_IN) {
    if (FocusArrived) FocusArrived();
  } else if (xkbEventBase_ >= 0 && kind == xkbEventBase_) {
    // XKB's events share one event code, their own kind after it.
    const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
    if (state->xkbType == XCB_XKB_STATE_NOTIFY && (state->changed & XCB_XKB_STATE_PART_MODIFIER_LOCK)) {
      const bool on = (state->lockedMods & XCB_MOD_MASK_LOCK) != 0;
      const uint32_t time = state->time;
      // Qt hands this batch's key events on after the filters have seen the
      // whole batch: the change waits behind them, and whichever of them
      // came later on the server's clock wins.
      QMetaObject::invokeMethod(
          this,
          [this, on, time] {
            if (Newer(time) && CapsLockChanged) CapsLockChanged(on);
          },
          Qt::QueuedConnection);
    }
  }
  return false;
}

}  // namespace talvoc::ui
