// The frame the window manager puts round a window, known before the window
// is mapped: on X a window is placed and sized once, before it is mapped,
// and the window manager frames it there; nothing is set right afterwards.
#pragma once

#include <QMargins>

#include <optional>

namespace talvoc::ui {

// Asks the window manager now for the margins of the frame it puts round a
// window (on X, once; its answer comes while the program starts up).
void AskFrameEstimate();

// The margins the window manager said it puts round a window it has not
// mapped yet (its answer waited for a moment, the first time); none without
// a window manager that answers.
std::optional<QMargins> FrameEstimate();

}  // namespace talvoc::ui
