#include "ide/ui/machine_keys.h"

#include <QApplication>

#include "core/ui/display_window.h"
#include "ide/emulation.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/talvo_output.h"

namespace talvoc::ui {

void TMachineKeys::SetDisplay(TDisplayWindow* display) {
  display_ = display;
  if (display) display->KeysRouted = true;
}

bool TMachineKeys::Running() const { return main_.Emu().M().CPU.Running != 0; }

bool TMachineKeys::MachineReadsKeys() const {
  // The machine starting up is nobody's but its own: the listing takes no key.
  const Machine& m = main_.Emu().M();
  return Running() && (main_.Emu().Zx().Traps.Run.ReadsKeys || m.EmuState == esStarting);
}

TMachineKeys::Source TMachineKeys::SourceOf(const QWidget* widget) const {
  const QWidget* window = widget->window();
  // The window itself has the display window's keys; its menu bar, when it
  // has the keyboard, keeps the keys it uses and hands the others up to it.
  if (window == display_) return widget == display_ ? Source::Display : Source::None;
  if (window == &main_) return widget == main_.Listing() || widget == &main_ ? Source::Main : Source::None;
  // The windows of the program's state: a key not typed into a field.
  if (main_.HasRunKeys(window) && !widget->testAttribute(Qt::WA_InputMethodEnabled) &&
      !widget->property("TakesTyping").toBool())
    return Source::State;
  return Source::None;
}

bool TMachineKeys::Offer(QWidget* widget, QKeyEvent* e) {
  if (!display_ || replaying_) return false;
  const bool release = e->type() == QEvent::KeyRelease;
  const bool boxed = QApplication::activePopupWidget() || QApplication::activeModalWidget();
  // A key the machine had is its own to its release, wherever that comes
  // (another of the program's windows, a menu, a box), past the run's end
  // too: its repeats type nothing elsewhere. Those of a key it let go, and
  // those that come while a menu or a box has the keyboard, press nothing.
  switch (display_->ClaimKey(*e)) {
    case KeyClaim::Held:
      if (release || !boxed)
        ToMachine(e);
      else
        e->accept();
      return true;
    case KeyClaim::Dropped: ToMachine(e); return true;
    case KeyClaim::None: break;
  }
  const Source from = SourceOf(widget);
  if (from == Source::None || boxed) return false;
  // Escape in the listing or a window of the program's state is the IDE's
  // BREAK; in the display window it is the machine's key as well.
  if (e->key() == Qt::Key_Escape && from != Source::Display) return false;
  if (MachineReadsKeys() || (from == Source::Display && Running() && e->key() == Qt::Key_Escape)) {
    HandOn();
    ToMachine(e);
    return true;
  }
  if (from == Source::State) return false;
  if (Running() || !waiting_.empty()) {
    waiting_.emplace_back(static_cast<QKeyEvent*>(e->clone()));
    HandOn();
    return true;
  }
  // The machine is stopped: a key typed in the display window is typed
  // where the main window types.
  if (from == Source::Display) {
    ToListing(e);
    return true;
  }
  return false;
}

void TMachineKeys::HandOn() {
  if (waiting_.empty() || (Running() && !MachineReadsKeys())) return;  // the command runs on, reading no key
  // Taken out first: a key handed on that starts another run (Enter on a
  // command) leaves the keys after it waiting for that run.
  std::vector<std::unique_ptr<QKeyEvent>> keys;
  keys.swap(waiting_);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!Running()) {
      ToListing(keys[i].get());
    } else if (MachineReadsKeys()) {
      ToMachine(keys[i].get());
    } else {
      waiting_.insert(waiting_.begin(), std::make_move_iterator(keys.begin() + static_cast<std::ptrdiff_t>(i)),
                      std::make_move_iterator(keys.end()));
      break;
    }
  }
}

void TMachineKeys::LetGo() {
  if (display_) display_->LetGoKeys();
}

void TMachineKeys::ToMachine(QKeyEvent* e) {
  display_->MachineKey(e);
  e->accept();
}

void TMachineKeys::ToListing(QKeyEvent* e) {
  replaying_ = true;
  QCoreApplication::sendEvent(main_.TypingWidget(), e);
  replaying_ = false;
  e->accept();
}

}  // namespace talvoc::ui
