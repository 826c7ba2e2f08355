// Requests to the window manager on X: the keyboard for a window, asked as
// the user's own latest input asks it.
#pragma once

class QWidget;

namespace talvoc::ui {

// Follows the time of the X server's events as the program gets them (the
// user's keys and clicks among them), from now on (on X, once).
void FollowServerTime();

// Asks the window manager to give a window on the screen the keyboard, as
// the user's latest input does (the request carries its time, so that an
// input the user makes after it wins): through the window manager, never a
// focus set behind its back, which the window manager's own choice as
// another window goes would undo. False when it cannot be asked so (not on
// X, or the window is not on the screen): the caller asks Qt.
bool AskToActivate(QWidget* window);

}  // namespace talvoc::ui
