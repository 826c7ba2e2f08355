// The printing windows joined to the live machine and to each other: the
// ZX Printer window, the print dialog, the console window and the BEEP
// composer, each made the first time it is asked for.
#pragma once

#include <string_view>

#include "ide/print_layout.h"

namespace talvoc::ui {

class TForm;
class TTalvoOutput;

// Makes the window of that name when it is one of the printing windows;
// null otherwise.
TForm* CreatePrintingForm(std::string_view name, TTalvoOutput& main);

// Lets the console device ask for its window when a program writes to it:
// the window is made the first time and shown once the frame has ended.
void ShowConsoleWhenWanted(TTalvoOutput& main);

// Shows the print dialog for a source (centred, modal).
void ShowPrintDialog(ide::PrintSource source);

}  // namespace talvoc::ui
