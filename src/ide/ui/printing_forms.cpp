/*
 * Builds the printing windows by name and ties them to the running machine through callbacks. The
 * forms hold small functions that fetch a picture or silence the sound when called, so a print
 * shows the machine as it is then, not as it was when the window was made. The console takes
 * another path: its device asks for the window, and the request is queued to the main window's
 * event loop.
 */
#include "ide/ui/printing_forms.h"

#include <memory>

#include "files/ui/qt_file_ui.h"
#include "core/render.h"
#include "core/ui/console_form.h"
#include "core/ui/display_window.h"
#include "core/ui/printer_form.h"
#include "files/file_ui.h"
#include "ide/listing_editor.h"
#include "ide/listing_print_image.h"
#include "ide/print_listing.h"
#include "ide/ui/beep_window.h"
#include "ide/ui/help_window.h"
#include "ide/ui/print_form.h"
#include "ide/ui/print_render.h"
#include "ide/ui/talvo_output.h"

namespace talvoc::ui {

namespace {

// The callbacks keep a reference to the emulation that main hands out, so it must outlive the
// form.
TForm* MakePrinterForm(TTalvoOutput& main) {
  Emulation& emu = main.Emu();
  auto* form = new TPrinterForm(emu.Zx().Devices->Printer, emu.M(), emu.Zx().Screen.Palette, CurrentFileUi());
  form->SilenceSound = [&emu] { emu.Snd().SilenceSound(); };
  form->ShowPrintDialog = [] { ShowPrintDialog(ide::PrintSource::ZXPrinter); };
  form->ShowHelp = ShowHelpPage;
  return form;
}

TForm* MakePrintForm(TTalvoOutput& main) {
  Emulation& emu = main.Emu();
  auto* form = new TPrintForm(main.Options());
  form->PaperSource = [&emu] {
    return ToQImage(emu.Zx().Devices->Printer.GetPaperBitmap(emu.Zx().Screen.Palette));
  };
  // Listed anew at each call, because the break column changes how the lines are split.
  form->ListingSource = [&main, &emu](int breakColumn) {
    const Machine& m = emu.M();
    return ToQImage(ide::ListingPrintImage(ide::PrintListingLines(m, breakColumn), m, main.Options(),
                                           main.Editor().Font(), emu.Zx().Screen.Palette,
                                           ide::ProgramVariables(m)));
  };
  form->ScreenSource = [&emu](bool asIs) {
    // Falls through to a freshly drawn frame when there is no display window or it has no picture
    // yet.
    if (asIs)
      if (auto* display = TApplication::Instance().FindAs<TDisplayWindow>("DisplayWindow"))
        if (!display->Picture().isNull()) return display->Picture().copy();
    // The screen as the machine holds it now, with its border; the frames
    // the display window shows are drawn elsewhere, so draw one here.
    ScreenFrame frame;
    emu.Zx().Screen.CaptureFrame(emu.M(), frame);
    // Must come between capture and drawing, so that the frame is drawn with the mark off.
    frame.FastMark = false;
    platform::TFastDIB picture;
    DrawScreenFrame(frame, picture);
    return ToQImage(picture);
  };
  form->SilenceSound = [&emu] { emu.Snd().SilenceSound(); };
  form->ShowHelp = ShowHelpPage;
  return form;
}

}  // namespace

// The null for other names lets the caller tell that the window is not one of these.
TForm* CreatePrintingForm(std::string_view name, TTalvoOutput& main) {
  if (name == "PrinterForm") return MakePrinterForm(main);
  if (name == "PrintForm") return MakePrintForm(main);
  if (name == "ConsoleOutForm") return new TConsoleOutForm(main.Emu().Zx().Devices->Console);
  if (name == "BEEPWindow") return new TBEEPWindow;
  return nullptr;
}

void ShowConsoleWhenWanted(TTalvoOutput& main) {
  // Asked at every character: one showing is queued at a time.
  auto queued = std::make_shared<bool>(false);
  // The handler and the queued call share one flag through the shared_ptr, which also keeps it
  // alive after this function returns.
  main.Emu().Zx().Devices->Console.WindowWanted = [&main, queued] {
    if (*queued) return;
    *queued = true;
    // Queued, so the window is not shown from inside the device's own call. With main as context,
    // Qt drops the call if main is destroyed first.
    QMetaObject::invokeMethod(
        &main,
        [&main, queued] {
          *queued = false;
          if (main.ShuttingDown) return;
          if (TForm* console = TApplication::Instance().Find(QStringLiteral("ConsoleOutForm")); console && console->isHidden())
            ShowFormUnasked(console);
        },
        Qt::QueuedConnection);
  };
}

void ShowPrintDialog(ide::PrintSource source) {
  // Does nothing when no such form can be had.
  if (auto* form = TApplication::Instance().FindAs<TPrintForm>("PrintForm")) form->ShowFor(source);
}

}  // namespace talvoc::ui
