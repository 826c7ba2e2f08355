// The keyboard for a window on X, asked as the user's own latest input asks
// it: through the window manager when one that takes such requests runs, by
// the X server's focus itself when none does (none at all, one that answers
// no EWMH request, one that has died).
#pragma once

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

// The window manager that runs now, as it names itself (EWMH's name of
// the window it names on the root, a live one's); empty for one that gives
// no name (one without EWMH, such as twm); none when no window manager runs
// (no one takes the requests made of the root window's children), and off X.
std::optional<std::string> RunningWindowManager();

}  // namespace talvoc::ui
