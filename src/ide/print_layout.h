// Page layout of the print preview and of printing: a source picture whose
// width is a whole number of 8-pixel character cells is cut into bands of
// whole character rows, scaled and placed inside 20 mm margins, in one or
// more columns side by side.
//
// Everything is in the printer's device pixels; the window layer paints the
// bands (scaled down for the preview, as they are for the printer).
#pragma once

#include <vector>

namespace talvoc::ide {

// The three sources of the print dialog, in the order of its source list.
enum class PrintSource { ZXPrinter = 0, CurrentProgram = 1, Screen = 2 };

// The printable area of the printer's page and its vertical resolution.
struct PrintPage {
  int Width = 0;   // device pixels
  int Height = 0;  // device pixels
  int DpiY = 0;    // dots per inch
  bool operator==(const PrintPage&) const = default;
};

// One band of source rows placed on the page.
struct PageBand {
  int SourceTop = 0;   // first source row
  int SourceRows = 0;  // number of source rows
  int X = 0, Y = 0;    // top-left corner on the page
  int Width = 0, Height = 0;
};

struct PageLayout {
  int Scaling = 100;          // percent, after fitting
  int MarginX = 0, MarginY = 0;
  int RowsPerColumn = 1;      // character rows in one column
  int Columns = 1;
  int SourceRowsPerPage = 8;  // pixel rows of the source on one page
  int PageCount = 1;
  int Page = 1;               // the page laid out (the one asked for, kept in range)
  std::vector<PageBand> Bands;
};

inline constexpr int kMarginMillimetres = 20;
inline constexpr int kColumnGapCells = 4;

// Lays out page `page` (1-based) of a source sourceWidth x sourceHeight
// pixels. scaling (percent) is reduced so the source fits the printable
// width (for the screen, fitHeight, also to a whole multiple of 100 % that
// fits the height) and is never below 1; the result holds the value used.
// columns: as many columns as fit side by side.
PageLayout LayOutPage(const PrintPage& paper, int sourceWidth, int sourceHeight, bool columns,
                      bool fitHeight, int scaling, int page);

// The page count of a source: at least one page, and no page past the last
// source row.
int PrintPageCount(int sourceHeight, int sourceRowsPerPage);

}  // namespace talvoc::ide
