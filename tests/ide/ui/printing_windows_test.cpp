// The printing windows joined to the running program: the ZX Printer window
// from its menu item prints the ROM's COPY, the print dialog's screen is the
// machine's screen with its border, and the Tools menu opens the console.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "core/ui/console_form.h"
#include "core/ui/printer_form.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/print_form.h"

namespace talvoc::test {
namespace {

using PrintingWindows = Desktop;

// Whether picture is a band of source: as wide, and its rows some run of
// the source's rows, pixel for pixel.
bool IsBandOf(const QImage& picture, const QImage& source) {
  const QImage band = picture.convertToFormat(QImage::Format_RGB32);
  const QImage whole = source.convertToFormat(QImage::Format_RGB32);
  if (band.width() != whole.width() || band.height() > whole.height()) return false;
  const auto rowsEqual = [&](int bandRow, int sourceRow) {
    for (int x = 0; x < band.width(); ++x)
      if ((band.pixel(x, bandRow) ^ whole.pixel(x, sourceRow)) & 0xFFFFFF) return false;
    return true;
  };
  for (int top = 0; top + band.height() <= whole.height(); ++top) {
    int y = 0;
    while (y < band.height() && rowsEqual(y, top + y)) ++y;
    if (y == band.height()) return true;
  }
  return false;
}

// Answers the print dialog as the user does to print to a file: "Print to
// File (PDF)", the file's name, Print. False when no print dialog showed.
bool PrintToPdfFile(QPushButton* print, const std::filesystem::path& pdf) {
  bool answered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (answered || !dialog || !dialog->isVisible()) return;
    answered = true;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!printers || !fileName || !buttons) return dialog->reject();
    printers->setCurrentIndex(printers->findText(QStringLiteral("Print to File (PDF)")));
    fileName->setText(QString::fromStdString(pdf.string()));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  poll.start(20);
  QTest::mouseClick(print, Qt::LeftButton);
  return answered;
}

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

// File > Print from a fresh start, and each source chosen in its list as
// the user chooses it: "Scaling (%)" shows the largest scaling at which the
// source fits the printable width (the screen also fits the height, with a
// whole multiple of 100 % when the height is what limits it). The empty
// program is fitted as lines of the break column would be.
TEST_F(PrintingWindows, ScalingIsTheLargestThatFitsForEachSource) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  const auto print = [] { return ui::TApplication::Instance().MadeAs<ui::TPrintForm>("PrintForm"); };
  const struct {
    int key;  // the key pressed in the source list first (0: as the dialog opened)
    const char* source;
    int width, height;  // the source's size in pixels that must fit (height 0: any)
  } steps[] = {
      {0, "Current Program", 32 * 8, 0},
      {Qt::Key_Down, "Screen", 320, 240},
      {Qt::Key_Up, "Current Program", 32 * 8, 0},
      {Qt::Key_Up, "ZX Printer", 256, 0},
  };
  bool checked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    ui::TPrintForm* form = print();
    if (checked || !form || !form->isVisible()) return;
    checked = true;
    auto* source = form->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* scaling = form->findChild<QSpinBox*>(QStringLiteral("MaskEdit1"));
    for (const auto& step : steps) {
      SCOPED_TRACE(step.source);
      if (step.key) {
        source->setFocus();
        QTest::keyClick(source, static_cast<Qt::Key>(step.key));
      }
      EXPECT_EQ(source->currentText().toStdString(), step.source);
      const ide::PrintPage page = form->Page();
      const int margin = static_cast<int>(std::nearbyint(page.DpiY / 25.4)) * 20;
      const auto fits = [&](int s) {
        return std::nearbyint(step.width * s / 100.0) <= page.Width - 2 * margin &&
               step.height * s / 100.0 <= page.Height - 2 * margin;
      };
      const int shown = scaling->value();
      EXPECT_EQ(shown, form->Scaling);
      EXPECT_TRUE(fits(shown)) << shown;
      EXPECT_FALSE(fits(shown % 100 == 0 ? shown + 100 : shown + 1)) << shown;
    }
    form->close();
  });
  poll.start(20);
  Main().Item("Print1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return checked && !print()->isVisible(); }, 10000));
}

// File > Print, each source chosen in its list, Print, and "Print to File
// (PDF)" in the print dialog, as a graphics artist prints: every picture in
// the file is kept as it is (not JPEG-compressed, not smoothed by the
// reader) and is a band of the source, pixel for pixel: the ZX Printer's
// paper after a COPY, the program, the screen in its colours.
TEST_F(PrintingWindows, EachSourcePrintsToPdfPixelForPixel) {
  if (!HaveTool("pdfimages")) MISSING_TEST_INPUT() << "pdfimages (poppler-utils) not found";
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  Main().MenuItemClick(85, nullptr);  // "ZX Printer Output": the printer attached
  auto* printerForm = ui::TApplication::Instance().MadeAs<ui::TPrinterForm>("PrinterForm");
  ASSERT_TRUE(printerForm);
  ASSERT_TRUE(Activate());
  QTest::keyClicks(Main().Listing(), "10 PRINT INK 2; PAPER 6;\"COLOURS\"");
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  settings.ErrorNotify[0] = false;
  const int returns = Main().EditorReturns;
  ASSERT_TRUE(EnterCommand("BORDER 1: PAPER 5: INK 2: BRIGHT 1: CLS: PLOT 0,175: DRAW 255,-175: COPY"));
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 20000));
  printerForm->hide();

  const std::filesystem::path pdf = dir / "printed.pdf";
  std::vector<std::string> checked;
  bool done = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* form = ui::TApplication::Instance().MadeAs<ui::TPrintForm>("PrintForm");
    if (done || !form || !form->isVisible()) return;
    done = true;
    auto* source = form->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (const int key : {0, int{Qt::Key_Down}, int{Qt::Key_Up}, int{Qt::Key_Up}}) {
      if (key) {
        source->setFocus();
        QTest::keyClick(source, static_cast<Qt::Key>(key));
      }
      if (key == Qt::Key_Up && source->currentText() != "ZX Printer") continue;  // the program again
      const std::string name = source->currentText().toStdString();
      SCOPED_TRACE(name);
      const QImage image = form->SourceImage();
      ASSERT_FALSE(image.isNull());
      std::filesystem::remove(pdf);
      ASSERT_TRUE(PrintToPdfFile(form->findChild<QPushButton*>(QStringLiteral("PrintButton")), pdf));
      ASSERT_TRUE(std::filesystem::exists(pdf));
      // pdfimages -list: page num type width height color comp bpc enc interp ...
      std::istringstream list(RunTool("pdfimages -list '" + pdf.string() + "'").out);
      std::string line;
      int pictures = 0;
      for (int row = 0; std::getline(list, line); ++row) {
        if (row < 2) continue;  // the heading and its rule
        std::istringstream fields(line);
        std::string page, num, type, width, height, colour, comp, bpc, enc, interp;
        fields >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc >> interp;
        EXPECT_NE(enc, "jpeg") << line;
        EXPECT_EQ(interp, "no") << line;
        ++pictures;
      }
      ASSERT_GT(pictures, 0);
      const std::filesystem::path prefix = dir / "picture";
      RunTool("pdfimages -png '" + pdf.string() + "' '" + prefix.string() + "'");
      for (int i = 0; i < pictures; ++i) {
        const QImage picture(QString::fromStdString(prefix.string()) + QString::asprintf("-%03d.png", i));
        ASSERT_FALSE(picture.isNull()) << i;
        EXPECT_TRUE(IsBandOf(picture, image))
            << "picture " << i << " of " << pictures << ", " << picture.width() << " x " << picture.height() << " of "
            << image.width() << " x " << image.height();
      }
      checked.push_back(name);
    }
    form->close();
  });
  poll.start(20);
  Main().Item("Print1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return done && !ui::TApplication::Instance().Made("PrintForm")->isVisible(); }, 20000));
  EXPECT_EQ(checked, (std::vector<std::string>{"Current Program", "Screen", "ZX Printer"}));
}

}  // namespace
}  // namespace talvoc::test
