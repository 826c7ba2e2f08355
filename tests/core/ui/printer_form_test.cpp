// The ZX Printer window on the real ROM: the printer is attached while the
// window shows, the window repaints only after the frame that printed, it
// shows the paper the printer holds, and clearing can keep the paper as a
// bitmap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <QToolButton>
#include <QScrollBar>

#include <filesystem>
#include <fstream>

#include "core/booted_spectrum.h"
#include "core/ui/printer_form.h"
#include "files/file_ui.h"
#include "ide/ui/desktop_fixture.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::ui;
namespace fs = std::filesystem;

namespace {

// Answers questions and file dialogs from a script.
class ScriptedUi : public FileUi {
 public:
  std::vector<MessageResult> answers;
  std::vector<std::string> files;  // "" cancels the dialog
  std::vector<std::string> messages;
  MessageResult Ask(std::string_view, std::string_view, MessageButtons, MessageIcon) override {
    const MessageResult r = answers.empty() ? MessageResult::Cancel : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return r;
  }
  FileDialogAnswer ShowFileDialog(const FileDialogRequest&) override {
    FileDialogAnswer a;
    if (files.empty()) return a;
    a.Accepted = !files.front().empty();
    if (a.Accepted) a.Files = {files.front()};
    files.erase(files.begin());
    return a;
  }
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon) override {
    messages.push_back(std::string(caption) + ": " + std::string(text));
  }
};

int DarkPixels(const platform::TFastDIB& v) {
  int n = 0;
  for (int y = 0; y < v.Height(); ++y)
    for (int x = 0; x < v.Width(); ++x) n += v.Pixel(x, y) == platform::Rgb(0, 0, 0);
  return n;
}

class PrinterWindow : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("talvoc_printer_ui_" + std::to_string(::getpid()));
  fs::path paperFile = dir / "Printer.bin";
  std::array<uint32_t, 16> palette{};
  ScriptedUi ui;
  Machine idle;  // a machine for the screen copies when no ROM runs

  void SetUp() override {
    test::EnsureApp();
    fs::create_directories(dir);
    for (int i = 0; i < 16; ++i) palette[i] = platform::Rgb(static_cast<uint8_t>(i * 16), 0, 0);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::unique_ptr<TPrinterForm> Form(ZXPrinter& printer, const Machine& m) {
    printer.SetPaperFile(paperFile);
    auto form = std::make_unique<TPrinterForm>(printer, m, palette, ui);
    form->resize(form->width(), 300);
    return form;
  }
};

}  // namespace

TEST_F(PrinterWindow, AttachedWhileShownAndRepaintedAfterTheFrame) {
  auto zx = testing_rom::Boot();
  REQUIRE_BOOTED(zx);
  ZXPrinter& printer = zx->Zx().Devices->Printer;
  auto form = Form(printer, zx->M());
  form->resize(form->width(), 150);  // shorter than the paper will be
  ASSERT_TRUE(zx->RunDirectCommand("FOR i=0 TO 175 STEP 7: PLOT 0,i: DRAW 255,175-i: NEXT i: COPY"));
  EXPECT_TRUE(printer.PaperEmpty()) << "no printer while the window is hidden";

  form->show();
  QApplication::processEvents();
  EXPECT_TRUE(printer.Attached);
  const int before = DarkPixels(form->View());
  ASSERT_TRUE(zx->RunDirectCommand("COPY", 6000));
  EXPECT_FALSE(printer.PaperEmpty());
  // The frames ran without the window's events: the view is as it was.
  EXPECT_EQ(DarkPixels(form->View()), before);
  QApplication::processEvents();
  EXPECT_GT(DarkPixels(form->View()), before + 20);
  // The view follows the end of the paper.
  EXPECT_EQ(form->ScrollPosition(), form->ScrollBar()->maximum());
  EXPECT_GT(form->ScrollBar()->maximum(), 0);

  form->hide();
  EXPECT_FALSE(printer.Attached);
}

// The paper is the printer's: a window made after printing shows it, at its
// end, and leaves it (and its file) alone when it goes.
TEST_F(PrinterWindow, ShowsThePaperThePrinterHolds) {
  ZXPrinter printer;
  for (int row = 0; row < 400; ++row) {
    printer.SetDot(row % 256);
    printer.NewPaperRow();
  }
  const std::vector<uint8_t> printed = printer.Paper;
  {
    auto form = Form(printer, idle);
    EXPECT_EQ(printer.Paper, printed);
    EXPECT_EQ(form->ScrollPosition(), form->ScrollBar()->maximum());
    EXPECT_GT(form->ScrollBar()->maximum(), 0);
    // Each row shown holds its one dot (the last row, being printed, none).
    EXPECT_GT(form->View().Height(), 10);
    EXPECT_GE(DarkPixels(form->View()), form->View().Height() - 2);
  }
  EXPECT_EQ(printer.Paper, printed);
  EXPECT_FALSE(fs::exists(paperFile));
}

TEST_F(PrinterWindow, ClearingCanKeepThePaperAsABitmap) {
  ZXPrinter printer;
  auto form = Form(printer, idle);
  printer.SetDot(3);
  form->FeedClick();
  const auto printed = printer.Paper;

  ui.answers = {MessageResult::Cancel};
  form->ClearClick();
  EXPECT_EQ(printer.Paper, printed);
  ui.answers = {MessageResult::Yes};
  ui.files = {""};  // the file dialog cancelled
  form->ClearClick();
  EXPECT_EQ(printer.Paper, printed);

  const fs::path bmp = dir / "paper.bmp";
  ui.answers = {MessageResult::Yes};
  ui.files = {bmp.string()};
  form->ClearClick();
  EXPECT_EQ(printer.Rows(), 1u);
  EXPECT_TRUE(printer.PaperEmpty());
  const auto bytes = platform::ReadWholeFile(bmp);
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)[0], 'B');
  EXPECT_EQ((*bytes)[18], 64);  // 320 pixels wide
  EXPECT_EQ((*bytes)[19], 1);
  EXPECT_EQ((*bytes)[22], 2);   // a row per paper row

  // A file that cannot be written keeps the paper and says so.
  printer.SetDot(1);
  ui.answers = {MessageResult::Yes};
  ui.files = {(dir / "no such folder" / "paper.bmp").string()};
  form->ClearClick();
  EXPECT_FALSE(printer.PaperEmpty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].rfind("Save Error: Could not save the file\r", 0), 0u);

  ui.answers = {MessageResult::No};
  form->ClearClick();
  EXPECT_TRUE(printer.PaperEmpty());
  // Empty paper clears without a question.
  form->ClearClick();
  EXPECT_TRUE(ui.answers.empty());
}

// A name typed with an extension other than .bmp: the file holds the
// format the name asks for where Qt writes it, else a bitmap under the
// name with ".bmp" added; the picture is the paper's either way.
TEST_F(PrinterWindow, TheKeptPaperIsWhatItsNameSays) {
  ZXPrinter printer;
  auto form = Form(printer, idle);
  struct Case {
    const char* typed;
    const char* written;
    const char* format;  // as Qt reads it from the bytes
  };
  const Case cases[] = {
      {"paper.png", "paper.png", "png"},
      {"Paper.PNG", "Paper.PNG", "png"},
      {"paper.txt", "paper.txt.bmp", "bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    printer.SetDot(3);
    form->FeedClick();
    const platform::TFastDIB paper = printer.PaperPicture(palette);
    const QImage expected = QImage(paper.Bits(), paper.Width(), paper.Height(),
                                   static_cast<qsizetype>(paper.BytesPerLine()), QImage::Format_RGB32)
                                .copy();
    ui.answers = {MessageResult::Yes};
    ui.files = {(dir / c.typed).string()};
    form->ClearClick();
    EXPECT_TRUE(printer.PaperEmpty());
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    if (std::string(c.typed) != c.written) {
      EXPECT_FALSE(fs::exists(dir / c.typed));
    }
    QImageReader reader(QString::fromStdString((dir / c.written).string()));
    EXPECT_EQ(reader.format().toStdString(), c.format);
    EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), expected);
  }
  // The name with ".bmp" added is a file already there: the user is asked,
  // and No keeps the file and the paper.
  printer.SetDot(3);
  form->FeedClick();
  const auto kept = platform::ReadWholeFile(dir / "paper.txt.bmp");
  ui.answers = {MessageResult::Yes, MessageResult::No};
  ui.files = {(dir / "paper.txt").string()};
  form->ClearClick();
  EXPECT_TRUE(ui.answers.empty()) << "the overwrite question was not asked";
  EXPECT_FALSE(printer.PaperEmpty());
  EXPECT_EQ(platform::ReadWholeFile(dir / "paper.txt.bmp"), kept);
}

TEST_F(PrinterWindow, ScreenCopiesAndFeeding) {
  ZXPrinter printer;
  idle.Memory[0x4000] = 0x80;  // the top-left pixel
  idle.Memory[0x5800] = 0x42;  // its cell: red ink, bright
  auto form = Form(printer, idle);
  bool silenced = false;
  form->SilenceSound = [&] { silenced = true; };
  form->DisplayAreaBWClick();
  EXPECT_TRUE(silenced);
  EXPECT_EQ(printer.Rows(), 1u + 192 + 1);
  EXPECT_EQ(printer.Paper[0], 1);
  form->DisplayAndAttrsColourClick();
  const size_t top = 193 * 256;
  EXPECT_EQ(printer.Paper[top], 16 + 2 + 8);      // ink
  EXPECT_EQ(printer.Paper[top + 1], 16 + 0 + 8);  // paper
  const size_t rows = printer.Rows();
  form->findChild<QToolButton*>("BitBtn4")->click();
  EXPECT_EQ(printer.Rows(), rows + 1);
}
