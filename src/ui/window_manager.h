// The keyboard for a window on X, asked as the user's own latest input asks
// it: through the window manager when one that takes such requests runs, by
// the X server's focus itself when none does (none at all, one that answers
// no EWMH request, one that has died).
#pragma once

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

}  // namespace talvoc::ui
