// The program's windows in the order they are made: nine before the main
// window is first shown, the other 46 by that first showing. A window that
// cannot be made (stand_in.h) is a stand-in. The windows that show an engine
// model subscribe to it when they are made.
#pragma once

#include <span>

namespace talvoc {
struct Settings;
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

// The nine first windows, the main window first; the main window's first
// showing makes the others (CreateLaterForms).
StartForms CreateStartForms(Settings& settings, QtFileUi& ui);
// main: the main window the error windows work with (null: stand-ins only).
void CreateLaterForms(TTalvoOutput* main = nullptr);
// Every window, last made first (at exit).
void DestroyForms();

}  // namespace talvoc::ui
