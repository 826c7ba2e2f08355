// Printing through Qt: the printer set up from the program's own page
// setup, the printable page as the layout sees it, and the pages of a
// source picture painted for the preview or for the printer.
#pragma once

#include <QImage>

#include "ide/print_layout.h"
#include "platform/fast_dib.h"

class QPainter;
class QPrinter;

namespace talvoc {
struct Settings;
}

namespace talvoc::ui {

// A deep copy of a bitmap (8 bits with its colour table, or 32 bits).
QImage ToQImage(const platform::TFastDIB& dib);

// Points the printer at the chosen printer (when it still exists; else the
// system's default one) with the chosen paper size and orientation. The
// printer's own defaults are left as they are.
void ApplyPageSetup(QPrinter& printer, const Settings& settings);
// Keeps the printer's current choice in the settings.
void StorePageSetup(const QPrinter& printer, Settings& settings);

// The printable area of the printer's page, device pixels.
ide::PrintPage PrintPageOf(const QPrinter& printer);

// Paints the bands of one laid-out page with the painter, whose origin is
// the printable area's top-left corner; zoom: painter units per device
// pixel of the page. smooth: filtered scaling (for the small preview).
void PaintPage(QPainter& painter, const QImage& source, const ide::PageLayout& layout, double zoom,
               bool smooth);

// What to print and how.
struct PrintJob {
  QImage Source;
  bool Columns = true;     // as many columns as fit
  bool FitHeight = false;  // the screen: whole multiples of 100 % that fit the height
  int Scaling = 100;       // percent; reduced to what fits
  int FromPage = 1, ToPage = 1;
  int Copies = 1;
};

// Prints pages FromPage to ToPage (kept inside the page count), Copies
// times, a new page between pages and between copies. The number of pages
// printed, or 0 when the printer could not start.
int PrintPages(QPrinter& printer, const PrintJob& job);

}  // namespace talvoc::ui
