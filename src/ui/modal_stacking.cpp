#include "ui/modal_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "ui/x_connection.h"

namespace talvoc::ui {
namespace {

// Follows the windows as they show, come on the screen and hide.
class ModalStacking : public QObject {
 public:
  ModalStacking(QObject* parent, xcb_connection_t* c)
      : QObject(parent),
        c_(c),
        state_(AtomOf(c, "_NET_WM_STATE")),
        above_(AtomOf(c, "_NET_WM_STATE_ABOVE")),
        staysOnTop_(AtomOf(c, "_NET_WM_STATE_STAYS_ON_TOP")) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::Show && type != QEvent::Expose && type != QEvent::Hide) return false;
    auto* window = qobject_cast<QWindow*>(o);
    if (!window) return false;
    if (type == QEvent::Show && IsModal(window)) {
      std::erase(modals_, window);
      modals_.push_back(window);
      StepDown();
    } else if (type == QEvent::Expose && window->isExposed()) {
      // On the screen: a modal window comes above, a window on top shown
      // meanwhile steps down. A box shown while another program had the
      // keyboard is made modal only once it is on show.
      if (IsModal(window) && !Contains(modals_, window)) modals_.push_back(window);
      if (!modals_.empty()) StepDown();
    } else if (type == QEvent::Hide) {
      Hidden(window);
    }
    return false;
  }

 private:
  static bool IsModal(const QWindow* w) { return w->modality() != Qt::NonModal; }
  // A window that stays on top of the others (not a menu nor a tool tip,
  // which come and go above everything).
  static bool StaysOnTop(const QWindow* w) {
    return !IsModal(w) && (w->flags() & Qt::WindowStaysOnTopHint) && w->type() != Qt::Popup && w->type() != Qt::ToolTip;
  }
  static bool Contains(const std::vector<QPointer<QWindow>>& list, const QWindow* w) {
    return std::find(list.begin(), list.end(), w) != list.end();
  }

  // Asks the window manager to put a window on the screen above the others
  // or to take it down to their level (_NET_WM_STATE, with the states Qt
  // asks for a window that stays on top). Qt's own flags stay as they are:
  // changed, Qt would make the window anew at its next showing.
  void AskAbove(QWindow* w, bool above) {
    const auto window = static_cast<xcb_window_t>(w->winId());
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = state_;
    e.data.data32[0] = above ? 1 : 0;  // add, remove
    e.data.data32[1] = above_;
    e.data.data32[2] = staysOnTop_;
    e.data.data32[3] = 1;  // from an application
    xcb_send_event(c_, 0, RootOf(c_, window), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
  }

  // The windows on top that are on the screen step down; the modal windows
  // on the screen come above, when any stepped down.
  void StepDown() {
    Prune();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (!w->isExposed() || !StaysOnTop(w) || Contains(down_, w)) continue;
      AskAbove(w, false);
      down_.push_back(w);
    }
    if (down_.empty()) return;
    for (const QPointer<QWindow>& modal : modals_) {
      if (!modal->isExposed() || (modal->flags() & Qt::WindowStaysOnTopHint) || Contains(lifted_, modal)) continue;
      AskAbove(modal, true);
      lifted_.push_back(modal);
    }
  }

  void Hidden(QWindow* window) {
    // Off the screen, a window goes back to what Qt asks for it when it
    // shows again.
    std::erase(lifted_, window);
    std::erase(down_, window);
    if (!Contains(modals_, window)) return;
    std::erase(modals_, window);
    Prune();
    if (!modals_.empty() || restoreQueued_) return;
    // Once the program is back in its loop: a modal window that follows at
    // once (a question, then the file dialog it leads to) finds the windows
    // on top still down, rather than back on top for a moment.
    restoreQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { Restore(); }, Qt::QueuedConnection);
  }

  // No modal window on show: the windows that stepped down are on top again.
  void Restore() {
    restoreQueued_ = false;
    Prune();
    if (!modals_.empty()) return;
    for (const QPointer<QWindow>& w : down_)
      if (w->isVisible()) AskAbove(w, true);
    down_.clear();
  }

  // Forgets windows gone.
  void Prune() {
    const auto gone = [](const QPointer<QWindow>& w) { return !w; };
    std::erase_if(modals_, gone);
    std::erase_if(lifted_, gone);
    std::erase_if(down_, gone);
  }

  xcb_connection_t* c_;
  const xcb_atom_t state_, above_, staysOnTop_;
  std::vector<QPointer<QWindow>> modals_;  // modal windows on show
  std::vector<QPointer<QWindow>> lifted_;  // modal windows put above
  std::vector<QPointer<QWindow>> down_;    // windows on top stepped down
  bool restoreQueued_ = false;
};

QPointer<ModalStacking> g_stacking;

}  // namespace

void KeepModalWindowsAbove() {
  if (g_stacking || !qApp) return;
  xcb_connection_t* c = XConnection();
  if (!c) return;  // another platform: its own rules
  g_stacking = new ModalStacking(qApp, c);
  qApp->installEventFilter(g_stacking);
}

}  // namespace talvoc::ui
