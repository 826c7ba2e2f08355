// The printing windows joined to the running program: the ZX Printer window
// from its menu item prints the ROM's COPY, the print dialog's screen is the
// machine's screen with its border, and the Tools menu opens the console.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>

#include "core/ui/console_form.h"
#include "core/ui/printer_form.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/print_form.h"

namespace talvoc::test {
namespace {

using PrintingWindows = Desktop;

TEST_F(PrintingWindows, PrinterScreenAndConsoleOfTheRunningMachine) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ui::TApplication& app = ui::TApplication::Instance();

  // "ZX Printer Output" attaches the printer; the ROM's COPY fills the paper.
  ZXPrinter& printer = Main().Emu().Zx().Devices->Printer;
  printer.ResetPaper(false);
  Main().MenuItemClick(85, nullptr);
  auto* printerForm = app.MadeAs<ui::TPrinterForm>("PrinterForm");
  ASSERT_TRUE(printerForm);
  EXPECT_TRUE(printerForm->isVisible());
  EXPECT_TRUE(printer.Attached);
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM, not shown in the window
  const int returns = Main().EditorReturns;
  ASSERT_TRUE(EnterCommand("PLOT 0,175: DRAW 255,-175: COPY"));
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 20000));
  EXPECT_GE(printer.Rows(), 177u);
  EXPECT_GT(std::count(printer.Paper.begin(), printer.Paper.end(), 1), 250);
  printerForm->hide();

  // The print dialog's screen: the machine's pixels, attributes and border,
  // drawn now (not a frame the display window had).
  M().CPU.BorderFill = 2;
  std::fill(M().Memory.begin() + 0x4000, M().Memory.begin() + 0x5800, 0);
  std::fill(M().Memory.begin() + 0x5800, M().Memory.begin() + 0x5B00, 0x31);  // ink 1 on paper 6
  M().Memory[0x4000] = 0xFF;
  auto* print = app.FindAs<ui::TPrintForm>("PrintForm");
  ASSERT_TRUE(print);
  print->SetSource(ide::PrintSource::Screen);
  const QImage screen = print->SourceImage();
  ASSERT_EQ(screen.size(), QSize(320, 240));
  const auto& palette = Main().Emu().Zx().Screen.Palette;
  const auto colour = [&](int c) { return palette[c] | 0xFF000000u; };
  EXPECT_EQ(screen.pixel(0, 0), colour(2));
  EXPECT_EQ(screen.pixel(32, 24), colour(1));
  EXPECT_EQ(screen.pixel(40, 24), colour(6));
  EXPECT_EQ(screen.pixel(32, 25), colour(6));

  // Tools > "ViveviDaz Interface...": the console, its caption telling
  // whether the ports answer.
  Main().Item("vivevidaz1")->trigger();
  auto* console = app.MadeAs<ui::TConsoleOutForm>("ConsoleOutForm");
  ASSERT_TRUE(console);
  EXPECT_TRUE(console->isVisible());
  EXPECT_EQ(console->windowTitle(), "ViveviDAZ i/o window - Active");
  Main().Options().Opt_ConsoleAddon = false;
  Main().Item("vivevidaz1")->trigger();
  EXPECT_EQ(console->windowTitle(), "ViveviDAZ i/o window - INACTIVE");
  EXPECT_EQ(console->InputBox()->text(), "[Interface Disabled]");
}

}  // namespace
}  // namespace talvoc::test
