// Which key presses are repeats of a key held down. Under X, Qt marks a
// repeat (which the X server sends as a release and a press with one time
// stamp) only when the press is already at hand as the release is handled;
// otherwise both come as a plain release and a plain press. A press that
// comes with, or a few milliseconds after, the time stamp of one of the same
// key's last releases is taken for a repeat too.
#pragma once

class QKeyEvent;

namespace talvoc::ui {

// Starts watching the releases of the keys, application-wide (once; every
// window's constructor calls it, so it watches before any key comes).
void WatchKeyReleases();

// The press repeats a key held down: marked so by Qt, or it came at most a
// few milliseconds after one of that key's last releases.
bool IsKeyRepeat(const QKeyEvent& e);

}  // namespace talvoc::ui
