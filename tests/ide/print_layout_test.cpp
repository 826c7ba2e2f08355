// Page layout of printing: scaling that fits, columns, bands and the page
// count.
#include <gtest/gtest.h>

#include "ide/print_layout.h"

using namespace talvoc::ide;

namespace {
// 254 dpi: 10 dots a millimetre, margins of 200 dots; 1600 x 2600 usable.
constexpr PrintPage kPortrait{2000, 3000, 254};
constexpr PrintPage kLandscape{3000, 2000, 254};
}  // namespace

TEST(PrintLayout, LargestScalingThatFitsTheWidth) {
  const PageLayout l = LayOutPage(kPortrait, 256, 100, true, false, 30000, 1);
  EXPECT_EQ(l.MarginX, 200);
  EXPECT_EQ(l.MarginY, 200);
  EXPECT_EQ(l.Scaling, 625);  // 1600 / 256
  EXPECT_EQ(l.Columns, 1);    // a second column does not fit
  EXPECT_EQ(l.RowsPerColumn, 52);
  EXPECT_EQ(l.SourceRowsPerPage, 416);
  ASSERT_EQ(l.Bands.size(), 1u);
  EXPECT_EQ(l.Bands[0].X, 200);
  EXPECT_EQ(l.Bands[0].Width, 1600);
  EXPECT_EQ(l.Bands[0].Height, 625);  // 100 rows at 6.25

  // A scaling that fits is kept.
  EXPECT_EQ(LayOutPage(kPortrait, 256, 100, true, false, 300, 1).Scaling, 300);
}

TEST(PrintLayout, ScreenAlsoFitsTheHeightInWholeMultiples) {
  EXPECT_EQ(LayOutPage(kPortrait, 320, 240, false, true, 30000, 1).Scaling, 500);
  // Landscape: 812 % fits the width, but only 6 whole screens' heights fit.
  const PageLayout l = LayOutPage(kLandscape, 320, 240, false, true, 30000, 1);
  EXPECT_EQ(l.Scaling, 600);
  EXPECT_EQ(l.PageCount, 1);
  // Not even 100 % fits: the smallest scaling, 1 %.
  EXPECT_EQ(LayOutPage({600, 500, 254}, 320, 240, false, true, 100, 1).Scaling, 1);
}

TEST(PrintLayout, ColumnsSideBySide) {
  const PageLayout l = LayOutPage(kPortrait, 256, 5000, true, false, 100, 1);
  EXPECT_EQ(l.Columns, 5);  // 256 wide, 32 between: the fifth ends at 1608
  EXPECT_EQ(l.RowsPerColumn, 325);
  EXPECT_EQ(l.SourceRowsPerPage, 13000);
  ASSERT_EQ(l.Bands.size(), 2u);  // the source ends in the second column
  EXPECT_EQ(l.Bands[1].X, 488);
  EXPECT_EQ(l.Bands[1].SourceTop, 2600);
  EXPECT_EQ(l.Bands[1].SourceRows, 2400);

  EXPECT_EQ(LayOutPage(kPortrait, 256, 5000, false, false, 100, 1).Columns, 1);
}

TEST(PrintLayout, PageCountHasNoBlankExtraPage) {
  struct Case { int height; int pages; };
  // 416 source rows to a page.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{416, 1}, Case{417, 2}, Case{832, 2}, Case{833, 3}}) {
    const PageLayout l = LayOutPage(kPortrait, 256, c.height, true, false, 30000, 1);
    EXPECT_EQ(l.PageCount, c.pages) << c.height;
  }
  // Each page starts where the last one ended; a page past the end shows the last.
  const PageLayout last = LayOutPage(kPortrait, 256, 900, true, false, 30000, 7);
  EXPECT_EQ(last.Page, 3);
  ASSERT_EQ(last.Bands.size(), 1u);
  EXPECT_EQ(last.Bands[0].SourceTop, 832);
  EXPECT_EQ(last.Bands[0].SourceRows, 68);
  EXPECT_EQ(LayOutPage(kPortrait, 256, 900, true, false, 30000, 0).Page, 1);
}

TEST(PrintLayout, DegenerateSourcesAndPagesEnd) {
  // An empty listing at the smallest scaling, a tiny page, no resolution.
  EXPECT_EQ(LayOutPage(kPortrait, 0, 0, true, false, 1, 1).PageCount, 1);
  const PageLayout tiny = LayOutPage({10, 10, 600}, 256, 64, true, false, 100, 1);
  EXPECT_GE(tiny.RowsPerColumn, 1);
  EXPECT_GE(tiny.Scaling, 1);
  EXPECT_GE(LayOutPage({0, 0, 0}, 256, 64, true, false, 100, 1).PageCount, 1);
}
