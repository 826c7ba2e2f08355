// Whose each key typed in the program's windows is: the machine's, the
// listing's, or the window's own. One place decides it for every window, and
// keeps the keys that wait for a typed command's end.
//
// A key typed in any of the program's windows while the run reads the
// keyboard (a program runs, or a command waits for or reads a key) is the
// machine's at once, wherever the window manager has put the keyboard: the
// display window's, the listing's, or a key not typed into a field of a
// window of the program's state. A typed command that reads none leaves the
// keys typed while it runs to the listing: they wait, in the order typed,
// and go there as it ends, or to the machine the moment it comes to read a
// key. A key the machine had is its own to its release, wherever that
// comes, also once the machine has let it go (the keyboard leaving the
// program for another program's window or a box that blocks the program's
// windows, the run's end, a reset): the X server's repeats of the key still
// held type nothing anywhere.
#pragma once

#include <QKeyEvent>
#include <QPointer>

#include <memory>
#include <vector>

namespace talvoc::ui {

class TDisplayWindow;
class TTalvoOutput;

class TMachineKeys {
 public:
  explicit TMachineKeys(TTalvoOutput& main) : main_(main) {}

  void SetDisplay(TDisplayWindow* display);
  // A key pressed or let go, offered from the program's event filter before
  // widget gets it: true when it was taken (for the machine, to wait, or
  // handed to the listing).
  bool Offer(QWidget* widget, QKeyEvent* e);
  // The run has come to read the keyboard, or has stopped: the keys waiting
  // for it go on, in the order typed.
  void HandOn();
  // The keyboard left the program: every key the machine holds is let go.
  void LetGo();

 private:
  enum class Source { None, Display, Main, State };
  Source SourceOf(const QWidget* widget) const;
  bool Running() const;
  bool MachineReadsKeys() const;
  void ToMachine(QKeyEvent* e);
  // Typed where the main window types (the listing), as if typed there.
  void ToListing(QKeyEvent* e);

  TTalvoOutput& main_;
  QPointer<TDisplayWindow> display_;
  std::vector<std::unique_ptr<QKeyEvent>> waiting_;  // presses and releases, as typed
  bool replaying_ = false;                           // a key handed to the listing is on its way
};

}  // namespace talvoc::ui
