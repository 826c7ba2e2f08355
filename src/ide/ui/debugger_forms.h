// The BASIC debugger's windows joined to the main window: the listing's
// services, the question box, the GO SUB stack of the traps and the
// emulation pump. Each is made the first time it is asked for.
#pragma once

#include <string_view>

namespace talvoc::ui {

class TForm;
class TTalvoOutput;

// Makes the window of that name when it is one of the debugger's BASIC
// windows; null otherwise (or for the Evaluate window without a 48K ROM).
TForm* CreateDebuggerForm(std::string_view name, TTalvoOutput& main);

}  // namespace talvoc::ui
