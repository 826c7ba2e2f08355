// The PC's keyboard as the X server keeps it, read and set through XKB:
// the Caps Lock (one lock for the whole desktop) and whether Escape is down.
// Off X (another Qt platform) there is nothing to read: the readers say so.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;

namespace talvoc::ui {

// The X server's Caps Lock now (XKB's locked modifiers); none off X.
std::optional<bool> PcCapsLock();
// Locks or unlocks the X server's Caps Lock, as the key would; false off X.
bool SetPcCapsLock(bool on);
// Escape is down on the X server now; none off X.
std::optional<bool> PcEscapeDown();

// Hears from the X server what changes the keyboard's state while the
// program runs: the Caps Lock locked or unlocked (XKB's state notify, from
// the Caps Lock key in any program or a lock set by one), and the input
// focus arriving at one of the program's windows.
class PcKeyboardWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit PcKeyboardWatch(QObject* parent);
  ~PcKeyboardWatch() override;

  // The lock changed: called once the key events the X server sent before
  // the change have been handled, so that they keep the lock they came with.
  std::function<void(bool on)> CapsLockChanged;
  // The X server gave one of the program's windows the input focus: called
  // as its event arrives, before the key events that follow it.
  std::function<void()> FocusArrived;

  // Takes the Caps Lock as it was when the key of e went down (the lock in
  // the X event's own state) as the newest news of it: none off X, for the
  // Caps Lock key itself (its event has the lock as it was before the key),
  // and for a key older than the last change taken.
  std::optional<bool> TakeCapsLockOf(const QKeyEvent& e);

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  // The X server's time of the newest lock handled: older news is stale.
  bool Newer(uint32_t time);

  int xkbEventBase_ = -1;  // none: no XKB
  uint32_t lockTime_ = 0;
  bool timed_ = false;  // a lock has been handled
};

}  // namespace talvoc::ui
