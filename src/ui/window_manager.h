// The keyboard for a window on X, asked as the user's own latest input asks
// it: through the window manager when one that takes such requests runs, by
// the X server's focus itself when none does (none at all, one that answers
// no EWMH request, one that has died).
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace talvoc::ui {

// Gives the window the keyboard, asked once. A window manager that takes
// requests is asked with the time of the user's latest input, so that an
// input the user makes after it wins and a window the user picked since
// keeps the keyboard; never a focus set behind its back, which its own
// choice as another window goes would undo. Without such a window manager
// the window gets the X server's focus. Off X, or before the window is on
// the screen, Qt asks.
void Activate(QWidget* window);

// Another program has the keyboard: the X server's input focus is in a
// window of another client's, not the program's own, nor the window
// manager's, nor the screen's (as when the user leaves every window).
// Off X, never.
bool KeyboardInAnotherProgram();

// A box of the program's (a modal window: its own, a message box, a file
// dialog) shown while another program has the keyboard comes up without
// taking it, as the desktop's rule has it (a user time of 0, no request for
// the keyboard), and blocks the program's other windows as it would: when
// the user comes back to the program, the box has the keyboard. Watched
// application-wide (once; every window's constructor calls it).
void ShowBoxesBehindWithoutKeyboard();

// The window manager that runs now, as it names itself (EWMH's name of
// the window it names on the root, a live one's); empty for one that gives
// no name (one without EWMH, such as twm); none when no window manager runs
// (no one takes the requests made of the root window's children), and off X.
std::optional<std::string> RunningWindowManager();

// A window whose place and size the window manager reports (X's
// ConfigureNotify), each report taken once the window manager has done all
// it did with it, what it said of the window's state before or after it
// among that: some say a window is maximised before they size it, others
// after, and between the two a loaded machine may give the program its
// turn. The window manager does what it is asked in turn, so a request made
// of it once the report is in is answered once it is done with the report.
class ReportedWindow {
 public:
  virtual ~ReportedWindow() = default;
  // The window manager has done all it did with the reports since the last
  // call; the window's place is as they left it. What the window manager
  // says of the window now (its state, its frame) is asked here.
  virtual void ReportsSettled() = 0;
  // The window manager changed the window (its place, its state, its
  // frame) before what ReportsSettled asked was answered, which may tell of
  // that change: the calls since the last Taken may have taken a state or
  // a frame the reports were not made in. The reports are settled again
  // once the window manager is done.
  virtual void SettledTooSoon() = 0;
  // What the calls since the last Taken asked was answered before the
  // window manager changed the window again.
  virtual void Taken() = 0;
};

// Follows the window's reports on X for as long as it lives; false
// elsewhere, where nothing is followed.
bool FollowReports(QWidget* window, ReportedWindow* reported);

}  // namespace talvoc::ui
