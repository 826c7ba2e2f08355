// Where a modal window stands among the program's windows. While one is on
// show, the windows that stay on top of the others (Evaluate Expression,
// the ViveviDAZ I/O window) step down to the others' level and the modal
// window takes their place above: a window the user must answer is never
// covered by the program's own windows, whichever of them the user or the
// window manager raises meanwhile. Once the last modal window has gone they
// stay on top again. Any modal window: the program's own (TForm::ShowModal),
// message boxes and file dialogs. On X, where the window manager stacks the
// windows as their states ask (elsewhere the platform's own rules stand).
#pragma once

namespace talvoc::ui {

// Starts keeping modal windows above, application-wide (once; every window's
// constructor calls it, so it is on before any window shows).
void KeepModalWindowsAbove();

}  // namespace talvoc::ui
