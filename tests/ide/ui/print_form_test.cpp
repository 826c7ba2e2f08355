// The print dialog: opening it takes the largest scaling that fits, the
// preview and its page buttons follow the page count, and each source
// prints to a PDF file with the right number of pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QToolButton>

#include <filesystem>

#include "basic/program_fixture.h"
#include "core/printer.h"
#include "ide/listing_print_image.h"
#include "ide/print_listing.h"
#include "files/settings.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/pdf_pages.h"
#include "ide/ui/print_form.h"
#include "ide/ui/print_render.h"
#include "core/testdata.h"

using namespace talvoc;
using namespace talvoc::ui;
namespace fs = std::filesystem;

namespace {

using test::PdfPages;

// Counts pixels with a grey level under 128. The outer two pixels on each side are left out, so a
// frame at the page's edge would not count as print.
int DarkPreviewPixels(const TPrintForm& form) {
  const QImage& page = form.Preview()->Page();
  int n = 0;
  for (int y = 2; y < page.height() - 2; ++y)
    for (int x = 2; x < page.width() - 2; ++x) n += qGray(page.pixel(x, y)) < 128;
  return n;
}

// Gives each test a dialog fed from the fixture's own settings, paper and screen. The dialog's
// callbacks point back into the fixture, so the form has to go before the members they read.
class PrintDialog : public ::testing::Test {
 protected:
  // The process id keeps test programs running side by side out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("talvoc_print_form_" + std::to_string(::getpid()));
  Settings settings;
  ZXPrinter paper;
  std::array<uint32_t, 16> palette{};
  std::unique_ptr<TPrintForm> form;

  void SetUp() override {
    // Qt needs its application object before any widget is made, so this comes ahead of the form.
    test::EnsureApp();
    fs::create_directories(dir);
    // The program's own page setup: A4 portrait.
    settings.Opt_PrintPaperSize = "A4";
    settings.Opt_PrintOrientation = 0;
    form = std::make_unique<TPrintForm>(settings);
    // The bitmap is drawn at each call, so rows added later show up once the form asks again.
    form->PaperSource = [this] { return ToQImage(paper.GetPaperBitmap(palette)); };
    form->ScreenSource = [](bool asIs) {
      QImage screen(asIs ? 640 : 320, asIs ? 480 : 240, QImage::Format_RGB32);
      screen.fill(Qt::black);
      return screen;
    };
  }
  void TearDown() override {
    form.reset();
    fs::remove_all(dir);
  }

  void Rows(int n) {
    // Leaves a paper of n rows with one dot on every second row. The reset paper counts as row
    // one, hence the loop from 1. The remainder keeps the dot inside its 256-dot row: row 300 gets
    // dot 44, at index 76844.
    paper.ResetPaper(false);
    for (int r = 1; r < n; ++r) paper.NewPaperRow();
    for (int r = 0; r < n; r += 2) paper.Paper[r * 256 + r % 256] = 1;
  }

  // Prints every page of the current source to a PDF; its page count.
  int PrintToPdf(int copies = 1) {
    const fs::path pdf = dir / "out.pdf";
    {
      // The inner scope destroys the printer, which finishes the file before pdfinfo reads it.
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      // Taking the dialog's page layout makes the file break into the same pages as PageCount.
      printer.setPageLayout(form->Printer().pageLayout());
      EXPECT_EQ(form->PrintTo(printer, 1, form->PageCount, copies), form->PageCount * copies);
    }
    return PdfPages(pdf);
  }
};

}  // namespace

TEST_F(PrintDialog, OpensAtPageOneWithTheLargestScalingThatFits) {
  Rows(2000);
  form->SetSource(ide::PrintSource::ZXPrinter);
  form->show();
  QApplication::processEvents();
  const ide::PrintPage page = form->Page();
  ASSERT_GT(page.Width, 0);
  // Twenty millimetres in whole dots: at 1200 dpi, 47 dots a millimetre give 940.
  const int margin = static_cast<int>(std::nearbyint(page.DpiY / 25.4)) * 20;
  // The paper's 256 dots fill the printable width between the margins.
  EXPECT_LE(256.0 * form->Scaling / 100, page.Width - 2 * margin + 2);
  // One percent more must overflow, which proves the scaling is the largest. On a page 9917 dots
  // wide with margins of 940, 8037 remain: 3139 % takes 8035.84 and 3140 % takes 8038.4.
  EXPECT_GT(256.0 * (form->Scaling + 1) / 100, page.Width - 2 * margin);
  EXPECT_EQ(form->CurrentPage, 1);
  EXPECT_GT(form->PageCount, 2);
  EXPECT_EQ(form->PageLabel()->text(), QString("Page 1/%1").arg(form->PageCount));
  EXPECT_FALSE(form->findChild<QToolButton*>("SpeedButton1")->isEnabled());
  EXPECT_TRUE(form->findChild<QToolButton*>("SpeedButton2")->isEnabled());
  EXPECT_GT(DarkPreviewPixels(*form), 50);

  form->NextPage();
  EXPECT_EQ(form->PageLabel()->text(), QString("Page 2/%1").arg(form->PageCount));
  EXPECT_TRUE(form->findChild<QToolButton*>("SpeedButton1")->isEnabled());
  // More steps than there are pages, to show that NextPage stops at the last one.
  for (int i = 0; i < form->PageCount + 3; ++i) form->NextPage();
  EXPECT_EQ(form->CurrentPage, form->PageCount);
  EXPECT_FALSE(form->findChild<QToolButton*>("SpeedButton2")->isEnabled());
}

TEST_F(PrintDialog, PaperAndScreenPrintToPdf) {
  if (!test::HaveTool("pdfinfo")) MISSING_TEST_INPUT() << "pdfinfo (poppler-utils) not found";
  Rows(2000);
  form->SetSource(ide::PrintSource::ZXPrinter);
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(PrintToPdf(), form->PageCount);

  // A short paper is one page: no blank page after it.
  Rows(3);
  // Changing the paper does not tell the form; Refresh makes it count the pages again.
  form->Refresh();
  EXPECT_EQ(form->PageCount, 1);
  EXPECT_EQ(PrintToPdf(2), 2);

  // The screen: one page, in one column.
  form->SetSource(ide::PrintSource::Screen);
  // Far more than fits: 320 pixels would become 96000 dots. The single page shows that the request
  // is held to the page size.
  form->Scaling = 30000;
  form->Refresh();
  EXPECT_EQ(form->PageCount, 1);
  EXPECT_GT(DarkPreviewPixels(*form), 1000);
  EXPECT_EQ(PrintToPdf(), 1);
}

TEST_F(PrintDialog, PageSetupComesFromTheSettings) {
  settings.Opt_PrintOrientation = 1;
  form->Refresh();
  const ide::PrintPage landscape = form->Page();
  EXPECT_GT(landscape.Width, landscape.Height);
  EXPECT_GT(form->Preview()->Page().width(), form->Preview()->Page().height());
  // Kept for the comparison below, as the next Refresh resizes the dialog.
  const int landscapeHeight = form->height();
  settings.Opt_PrintOrientation = 0;
  form->Refresh();
  EXPECT_LT(form->Page().Width, form->Page().Height);
  // The dialog's height follows the preview's.
  EXPECT_EQ(form->Preview()->height(), form->Preview()->Page().height() + 8);
  EXPECT_GT(form->height(), landscapeHeight);
}

TEST_F(PrintDialog, ListingPrintsToPdf) {
  if (!test::HaveTool("pdfinfo")) MISSING_TEST_INPUT() << "pdfinfo (poppler-utils) not found";
  talvoc::testing::BasicAreas program;
  const std::vector<uint8_t> solid(768, 0xFF);  // every character a block of ink
  const TEditorFont font = BuildDefaultEditorFont(solid);
  // Captures the local program and font by reference, so this source may be called only while the
  // test body runs. Each call lists the program as it then stands, which lets the test swap
  // programs under one source.
  form->ListingSource = [&](int breakColumn) {
    const Machine& m = program.m;
    return ToQImage(ide::ListingPrintImage(ide::PrintListingLines(m, breakColumn), m, settings, font, palette,
                                           ide::ProgramVariables(m)));
  };
  form->SetSource(ide::PrintSource::CurrentProgram);

  // Two lines: one page, and no choice of the page shown.
  program.Layout(talvoc::testing::TypedLine(10, "PRINT \"HELLO\"") + talvoc::testing::TypedLine(20, "GO TO 10"), "",
                 "");
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(form->PageCount, 1);
  EXPECT_GT(DarkPreviewPixels(*form), 20);
  EXPECT_EQ(PrintToPdf(), 1);

  // 600 lines of two statements each: several pages, in columns.
  std::string lines;
  for (int n = 1; n <= 600; ++n) lines += talvoc::testing::TypedLine(n, "LET a=1: PRINT a");
  program.Layout(lines, "", "");
  form->Scaling = 3000;
  form->Refresh();
  const QImage listing = form->SourceImage();
  EXPECT_EQ(listing.height(), 1200 * 8);  // a printed line per statement
  // Works out the layout apart from the dialog, from the same page, image size and scaling, so
  // that the dialog's page count can be checked against it.
  const ide::PageLayout layout = ide::LayOutPage(form->Page(), listing.width(), listing.height(),
                                                 true, false, form->Scaling, 1);
  EXPECT_GT(layout.Columns, 1);
  EXPECT_GT(form->PageCount, 1);
  EXPECT_EQ(form->PageCount, layout.PageCount);
  EXPECT_EQ(PrintToPdf(), form->PageCount);
}
