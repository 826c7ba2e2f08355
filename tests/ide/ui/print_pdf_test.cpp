// Printing to PDF files, read back with poppler's pdfinfo and pdftoppm: the
// ZX Printer's paper and the screen print with the right page count and
// with ink on the pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/printer.h"
#include "files/settings.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/pdf_pages.h"
#include "ide/ui/print_render.h"
#include "core/testdata.h"

using namespace talvoc;
namespace fs = std::filesystem;

namespace {

using test::EnsureApp;

bool HavePoppler() { return test::HaveTool("pdfinfo") && test::HaveTool("pdftoppm"); }
using test::PdfPages;

// The darkest grey level of a page rendered by pdftoppm at 20 dpi.
int DarkestLevel(const fs::path& pdf, int page) {
  const fs::path out = pdf.parent_path() / "page";
  test::RunTool("pdftoppm -r 20 -gray -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" +
                pdf.string() + "' '" + out.string() + "'");
  std::ifstream in(out.string() + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  int darkest = 256;
  for (int i = 0; i < w * h && in; ++i) darkest = std::min(darkest, in.get());
  return darkest;
}

class PdfPrinting : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("talvoc_pdf_" + std::to_string(::getpid()));
  fs::path pdf = dir / "out.pdf";

  void SetUp() override {
    if (!HavePoppler()) MISSING_TEST_INPUT() << "pdfinfo and pdftoppm (poppler-utils) not found";
    EnsureApp();
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A4 portrait without the printer's margins, to a PDF file.
  std::unique_ptr<QPrinter> PdfPrinter() {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QString::fromStdString(pdf.string()));
    p->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return p;
  }
};

std::array<uint32_t, 16> Palette() {
  std::array<uint32_t, 16> p{};
  for (int i = 0; i < 16; ++i) p[i] = platform::Rgb(static_cast<uint8_t>(i * 16), 0, 0);
  return p;
}

}  // namespace

TEST_F(PdfPrinting, PaperPrintsWithTheRightPageCount) {
  // A4 at 1200 dpi is 9917 dots wide: the paper fits at 3139 %, 48 character
  // rows (384 dot rows) a page, one column.
  auto printer = PdfPrinter();
  const ide::PrintPage page = ui::PrintPageOf(*printer);
  ASSERT_EQ(page.Width, 9917);
  ASSERT_EQ(page.DpiY, 1200);
  struct Case { int paperRows; int pages; };
  // The bitmap has one blank row more than the paper.
  for (const Case c : {Case{1, 1}, Case{383, 1}, Case{767, 2}, Case{768, 3}, Case{1000, 3}}) {
    ZXPrinter paper;
    for (int r = 1; r < c.paperRows; ++r) paper.NewPaperRow();
    for (int r = 0; r < c.paperRows; r += 3) paper.Paper[r * 256 + r % 256] = 1;
    ui::PrintJob job;
    job.Source = ui::ToQImage(paper.GetPaperBitmap(Palette()));
    job.Scaling = 30000;
    job.ToPage = 1000;
    auto p = PdfPrinter();
    EXPECT_EQ(ui::PrintPages(*p, job), c.pages) << c.paperRows;
    p.reset();  // the file is finished
    EXPECT_EQ(PdfPages(pdf), c.pages) << c.paperRows;
  }
  EXPECT_LT(DarkestLevel(pdf, 3), 200);  // the last page is not blank
}

TEST_F(PdfPrinting, ScreenOnOnePageAndCopies) {
  platform::TFastDIB screen(320, 240, 32);
  screen.Fill(platform::Rgb(255, 255, 255));
  screen.FillRect(32, 24, 288, 216, platform::Rgb(0, 0, 0));
  ui::PrintJob job;
  job.Source = ui::ToQImage(screen);
  job.Columns = false;
  job.FitHeight = true;
  job.Scaling = 30000;
  job.Copies = 2;
  auto p = PdfPrinter();
  EXPECT_EQ(ui::PrintPages(*p, job), 2);
  p.reset();
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_LT(DarkestLevel(pdf, 2), 64);
}

TEST(PageSetup, ChosenSetupGoesToThePrinterAndBack) {
  EnsureApp();
  Settings s;
  s.Opt_PrintPaperSize = "Letter";
  s.Opt_PrintOrientation = 1;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  ui::ApplyPageSetup(printer, s);
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  printer.setPageSize(QPageSize(QPageSize::A5));
  ui::StorePageSetup(printer, s);
  EXPECT_EQ(s.Opt_PrintPaperSize, "A5");
  EXPECT_EQ(s.Opt_PrintOrientation, 1);
  s.Opt_PrintPaperSize = "NoSuchPaper";  // unknown keys leave the printer's choice
  ui::ApplyPageSetup(printer, s);
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
}
