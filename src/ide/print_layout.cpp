/*
 * Works out where a source picture lands on a printed page, with no drawing and nothing kept
 * between calls. LayOutPage settles the scale first, because the rows in a column, the column
 * width and the page count follow from it. PrintPageCount then bounds the page number, and the
 * bands are cut from that page's first source row.
 */
#include "ide/print_layout.h"

#include <algorithm>
#include <cmath>

namespace talvoc::ide {

namespace {

// To the nearest integer, halves to the even one.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

int PrintPageCount(int sourceHeight, int sourceRowsPerPage) {
  if (sourceRowsPerPage < 1) return 1;
  // Rounds the division up: 193 rows at 192 a page give (193 + 191) / 192 = 2 pages.
  return std::max(1, (std::max(sourceHeight, 0) + sourceRowsPerPage - 1) / sourceRowsPerPage);
}

PageLayout LayOutPage(const PrintPage& paper, int sourceWidth, int sourceHeight, bool columns,
                      bool fitHeight, int scaling, int page) {
  PageLayout l;
  const int cells = std::max(sourceWidth, 0) / 8;
  const int dotsPerMm = Round(paper.DpiY / 25.4);
  l.MarginX = dotsPerMm * kMarginMillimetres;
  l.MarginY = dotsPerMm * kMarginMillimetres;
  const int usableWidth = paper.Width - 2 * l.MarginX;
  const int usableHeight = paper.Height - 2 * l.MarginY;

  if (cells > 0 && Round(cells * 8.0 * scaling / 100) > usableWidth)
    scaling = Round(static_cast<double>(usableWidth) / (cells * 8) * 100);
  // The integer division keeps whole multiples of 100: 500 usable pixels over 192 rows give 2, so
  // 200 %.
  if (fitHeight && sourceHeight > 0 && static_cast<double>(sourceHeight) * scaling / 100 > usableHeight)
    scaling = 100 * (std::max(usableHeight, 0) / sourceHeight);
  scaling = std::max(scaling, 1);
  l.Scaling = scaling;
  const double s = scaling / 100.0;

  l.RowsPerColumn = std::max(1, Round(usableHeight / (8 * s)));
  const int columnWidth = Round(s * cells * 8);
  // From one column's left edge to the next one's; at least a pixel, so the
  // count ends even for an empty source at the smallest scaling.
  const int columnStep = std::max(1, Round(s * (cells + kColumnGapCells) * 8));
  l.Columns = 1;
  if (columns) {
    // x is a column's right edge, and a further column counts while it stays left of the right
    // margin: width 1000, margin 100, column 256 and step 288 give 356, 644 and 932, so two
    // columns.
    int x = columnWidth + l.MarginX;
    while (x < paper.Width - l.MarginX) {
      x += columnStep;
      if (x < paper.Width - l.MarginX) ++l.Columns;
    }
  }
  l.SourceRowsPerPage = l.RowsPerColumn * 8 * l.Columns;
  l.PageCount = PrintPageCount(sourceHeight, l.SourceRowsPerPage);
  l.Page = std::clamp(page, 1, l.PageCount);

  int top = (l.Page - 1) * l.SourceRowsPerPage;
  int x = l.MarginX;
  for (int c = 0; c < l.Columns && top < sourceHeight; ++c) {
    PageBand b;
    b.SourceTop = top;
    b.SourceRows = std::min(l.RowsPerColumn * 8, sourceHeight - top);
    b.X = x;
    b.Y = l.MarginY;
    b.Width = columnWidth;
    b.Height = Round(s * b.SourceRows);
    l.Bands.push_back(b);
    top += b.SourceRows;
    x += columnStep;
  }
  return l;
}

}  // namespace talvoc::ide
