// The frame the window manager puts round a window, known before the window
// is mapped: on X a window is placed and sized once, before it is mapped,
// and the window manager frames it there; nothing is set right afterwards.
#pragma once

#include <QMargins>

class QWidget;

#include <optional>

namespace talvoc::ui {

// Asks the window manager now for the margins of the frame it puts round a
// window (on X, once; its answer comes while the program starts up).
void AskFrameEstimate();

// The margins the window manager said it puts round a window it has not
// mapped yet (its answer waited for a moment, the first time); none without
// a window manager that answers.
std::optional<QMargins> FrameEstimate();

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
