/*
 * Copies emulator bitmaps into Qt images, carries the page setup between the settings and a
 * QPrinter, and puts a picture on pages. PrintPages measures the paper with PrintPageOf, asks
 * ide::LayOutPage for one page's bands at a time and gives them to PaintPage. The zoom and
 * smoothing of PaintPage let the same bands be drawn at another size, so a preview and the paper
 * can agree.
 */
#include "ide/ui/print_render.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <optional>

#include "files/settings.h"

namespace talvoc::ui {

// A QImage built on dib.Bits() only borrows the memory, so both paths end in copy(); without it
// the image would dangle once the bitmap went away.
QImage ToQImage(const platform::TFastDIB& dib) {
  if (dib.Empty()) return {};
  const auto stride = static_cast<qsizetype>(dib.BytesPerLine());
  if (dib.Bpp() == 8) {
    QImage image(dib.Bits(), dib.Width(), dib.Height(), stride, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    // The top byte is the alpha of a QRgb and is forced to opaque: an entry of 0x000000D7 becomes
    // 0xFF0000D7.
    for (int i = 0; i < 256; ++i) table[i] = dib.Colors()[i] | 0xFF000000u;
    image.setColorTable(table);
    return image.copy();
  }
  return QImage(dib.Bits(), dib.Width(), dib.Height(), stride, QImage::Format_RGB32).copy();
}

namespace {

// Tries each of Qt's page ids in turn. An unknown key gives nullopt, and ApplyPageSetup then
// leaves the paper size alone.
std::optional<QPageSize> PageSizeByKey(const std::string& key) {
  for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
    const auto pid = static_cast<QPageSize::PageSizeId>(id);
    if (pid != QPageSize::Custom && QPageSize::key(pid).toStdString() == key) return QPageSize(pid);
  }
  return std::nullopt;
}

}  // namespace

void ApplyPageSetup(QPrinter& printer, const Settings& s) {
  // Only for native output: giving a PDF printer a valid printer name would switch it to native
  // printing.
  if (printer.outputFormat() == QPrinter::NativeFormat) {
    QPrinterInfo chosen;
    if (!s.Opt_PrinterName.empty()) chosen = QPrinterInfo::printerInfo(QString::fromStdString(s.Opt_PrinterName));
    if (chosen.isNull()) chosen = QPrinterInfo::defaultPrinter();
    if (!chosen.isNull()) printer.setPrinterName(chosen.printerName());
  }
  if (!s.Opt_PrintPaperSize.empty())
    if (const auto size = PageSizeByKey(s.Opt_PrintPaperSize)) printer.setPageSize(*size);
  // Negative means no choice was stored, 0 is portrait and anything above is landscape.
  if (s.Opt_PrintOrientation >= 0)
    printer.setPageOrientation(s.Opt_PrintOrientation ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void StorePageSetup(const QPrinter& printer, Settings& s) {
  // PDF output leaves the stored printer name as it was.
  if (printer.outputFormat() == QPrinter::NativeFormat) s.Opt_PrinterName = printer.printerName().toStdString();
  s.Opt_PrintPaperSize = printer.pageLayout().pageSize().key().toStdString();
  s.Opt_PrintOrientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

ide::PrintPage PrintPageOf(const QPrinter& printer) {
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  return {area.width(), area.height(), printer.resolution()};
}

void PaintPage(QPainter& painter, const QImage& source, const ide::PageLayout& layout, double zoom,
               bool smooth) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  for (const ide::PageBand& b : layout.Bands) {
    // Only the target is scaled, the source rows stay in picture pixels: at zoom 0.25 a band at X
    // 400, 800 wide, lands at 100, 200 wide.
    const QRectF target(b.X * zoom, b.Y * zoom, b.Width * zoom, b.Height * zoom);
    painter.drawImage(target, source, QRectF(0, b.SourceTop, source.width(), b.SourceRows));
  }
}

int PrintPages(QPrinter& printer, const PrintJob& job) {
  const ide::PrintPage page = PrintPageOf(printer);
  // Laid out for its PageCount, which must be at least 1 for the clamps. With 5 pages, 3 to 9
  // becomes 3 to 5, and 4 to 2 becomes 4 to 4.
  const ide::PageLayout first =
      ide::LayOutPage(page, job.Source.width(), job.Source.height(), job.Columns, job.FitHeight, job.Scaling, 1);
  const int from = std::clamp(job.FromPage, 1, first.PageCount);
  const int to = std::clamp(job.ToPage, from, first.PageCount);
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  // Spectrum pictures are blocks of exact colours: a PDF keeps them whole
  // (not JPEG-compressed).
  painter.setRenderHint(QPainter::LosslessImageRendering);
  int printed = 0;
  for (int copy = 0; copy < std::max(job.Copies, 1); ++copy)
    for (int p = from; p <= to; ++p) {
      // begin() has already opened the first page, so the break comes before each later one and no
      // blank sheet ends the job. Copies come out as whole sets: 1, 2, 1, 2.
      if (printed > 0) printer.newPage();
      const ide::PageLayout layout =
          ide::LayOutPage(page, job.Source.width(), job.Source.height(), job.Columns, job.FitHeight, job.Scaling, p);
      PaintPage(painter, job.Source, layout, 1.0, false);
      ++printed;
    }
  painter.end();
  return printed;
}

}  // namespace talvoc::ui
