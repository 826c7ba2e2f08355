// The program's windows: the main window and the display window are made at
// start, the other 54 the first time they are asked for (TApplication::Find;
// those open at the last exit at the main window's first showing). The
// windows that show an engine model subscribe to it when they are made.
#pragma once

#include <span>

namespace talvoc {
struct Settings;
class ProgramLog;
}

namespace talvoc::ui {

class QtFileUi;
class TTalvoOutput;
class TDisplayWindow;

std::span<const char* const> StartFormNames();
std::span<const char* const> LaterFormNames();

struct StartForms {
  TTalvoOutput* Main = nullptr;
  TDisplayWindow* Display = nullptr;
};

// The main and display windows, and the makers of the other seven first
// windows; the main window's first showing registers the later ones
// (CreateLaterForms). The windows log to log, which must outlive them.
StartForms CreateStartForms(Settings& settings, QtFileUi& ui, ProgramLog& log);
// Registers the makers of the 47 later windows, which work with main.
void CreateLaterForms(TTalvoOutput& main);
// Every window, last made first (at exit).
void DestroyForms();

}  // namespace talvoc::ui
