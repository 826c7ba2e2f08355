// The printing windows joined to the live machine and to each other: the
// ZX Printer window, the print dialog, the console window and the BEEP
// composer, made at start-up with the other windows.
#pragma once

#include <string_view>

#include "ide/print_layout.h"

namespace talvoc::ui {

class TForm;
class TTalvoOutput;

// Makes the window of that name when it is one of the printing windows;
// null otherwise.
TForm* CreatePrintingForm(std::string_view name, TTalvoOutput& main);

// Shows the print dialog for a source (centred, modal).
void ShowPrintDialog(ide::PrintSource source);

}  // namespace talvoc::ui
