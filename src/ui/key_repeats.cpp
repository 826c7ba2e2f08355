#include "ui/key_repeats.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <map>

namespace talvoc::ui {
namespace {

class ReleaseWatcher : public QObject {
 public:
  using QObject::QObject;
  // The time stamp of each key's last plain release, by its scan code.
  std::map<quint32, quint64> released;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(e);
      if (!key->isAutoRepeat()) released[key->nativeScanCode()] = key->timestamp();
    }
    return false;
  }
};

QPointer<ReleaseWatcher> g_watcher;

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
  return it != g_watcher->released.end() && it->second == e.timestamp();
}

}  // namespace talvoc::ui
