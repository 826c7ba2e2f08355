// The program's entry: one copy per user (a second copy hands its file to
// the first and ends), the windows, the message loop, the end.
#pragma once

namespace talvoc::ui {

// Fonts the windows ask for by name, mapped to ones with the same metrics.
void InstallFontSubstitutes();

int RunTalvoC(int argc, char** argv);

}  // namespace talvoc::ui
