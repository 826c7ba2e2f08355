#include "ui/key_repeats.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace talvoc::ui {
namespace {

class ReleaseWatcher : public QObject {
 public:
  using QObject::QObject;
  // The time stamps of each key's last plain releases, by its scan code.
  // More than the last one: a press can come after another release of its
  // key was handled (a program sending the key while the server repeats it),
  // and a fresh press never has the time stamp of a release before it.
  static constexpr size_t kKept = 8;
  struct Releases {
    std::array<quint64, kKept> stamps{};
    size_t next = 0;
  };
  std::map<quint32, Releases> released;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(e);
      if (!key->isAutoRepeat() && key->timestamp() != 0) {
        Releases& r = released[key->nativeScanCode()];
        r.stamps[r.next] = key->timestamp();
        r.next = (r.next + 1) % kKept;
      }
    }
    return false;
  }
};

QPointer<ReleaseWatcher> g_watcher;

// The X server reads its clock for each event of a repeat, the release and
// then the press: when it ticks in between, or the server is held up there on
// a loaded machine, the press comes a few milliseconds after its release. No
// finger presses a key again that soon after letting it go.
constexpr uint32_t kRepeatGapMs = 20;

}  // namespace

void WatchKeyReleases() {
  if (g_watcher || !qApp) return;
  g_watcher = new ReleaseWatcher(qApp);
  qApp->installEventFilter(g_watcher);
}

bool IsKeyRepeat(const QKeyEvent& e) {
  if (e.isAutoRepeat()) return true;
  // Keys made up by a program (scan code 0) come without time stamps.
  if (!g_watcher || e.nativeScanCode() == 0 || e.timestamp() == 0) return false;
  const auto it = g_watcher->released.find(e.nativeScanCode());
  if (it == g_watcher->released.end()) return false;
  // X time stamps are milliseconds that wrap at 32 bits.
  const auto press = static_cast<uint32_t>(e.timestamp());
  return std::any_of(it->second.stamps.begin(), it->second.stamps.end(), [press](quint64 release) {
    return release != 0 && press - static_cast<uint32_t>(release) <= kRepeatGapMs;
  });
}

}  // namespace talvoc::ui
