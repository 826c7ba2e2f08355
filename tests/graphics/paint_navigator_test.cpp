// The navigator: the whole image in Spectrum colours, the outline of the
// visible part, the scroll positions a drag asks for, and the reopen flag.
#include <gtest/gtest.h>

#include "graphics/paint_navigator.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

TEST(PaintNavigator, ImageInSpectrumColoursWithTheSelectionMergedIn) {
  PaintBench b;
  PaintNavigator nav;
  b.image().Attrs[0] = 0x40 | (2 << 3) | 5;  // BRIGHT PAPER 2 INK 5
  b.image().Pixel(0, 0) = 1;
  b.paint.SelectRectangle(8, 0, 16, 8, 0);
  std::fill(b.image().SelPixels.begin(), b.image().SelPixels.end(), 1);
  nav.RefreshNavigator(b.paint);
  EXPECT_EQ(nav.NavImage[0], b.paint.Palette[13] & 0xFFFFFF);
  EXPECT_EQ(nav.NavImage[1], b.paint.Palette[10] & 0xFFFFFF);
  EXPECT_EQ(nav.NavImage[9], b.paint.Palette[0] & 0xFFFFFF);  // the selection's ink
  EXPECT_EQ(nav.Shown, nav.NavImage);                         // zoom 1: no outline
}

TEST(PaintNavigator, VisiblePartAtZoomOneAndTwo) {
  PaintNavigator nav;
  nav.Show(1, 0, 0, 256, 192);
  EXPECT_EQ(nav.Visible, (NavRect{0, 0, 255, 191}));
  nav.NavDragging = true;
  EXPECT_FALSE(nav.MouseMove(100, 100, 1));  // the whole image shows: nothing to scroll

  nav.Show(2, 64, 32, 256, 192);
  EXPECT_EQ(nav.Visible, (NavRect{32, 16, 160, 112}));
  EXPECT_EQ(nav.ViewWidth, 129);
  EXPECT_EQ(nav.ViewHalfHeight, 48);
  EXPECT_EQ(nav.Shown[16 * 256 + 32], 0xFFFFFFu);   // black inverted on the outline
  EXPECT_EQ(nav.Shown[112 * 256 + 100], 0xFFFFFFu);
  EXPECT_EQ(nav.Shown[50 * 256 + 100], 0u);         // inside untouched
}

TEST(PaintNavigator, DragsAreClampedAtTheCorners) {
  PaintNavigator nav;
  nav.Show(2, 64, 32, 256, 192);
  EXPECT_FALSE(nav.MouseMove(10, 10, 2));  // no button held
  nav.NavDragging = true;
  const struct {
    int x, y;
    Point scroll;
  } cases[] = {{2, 2, {0, 0}}, {255, 191, {(256 - 129) * 2, (192 - 97) * 2}}, {100, 100, {(100 - 64) * 2, (100 - 48) * 2}}};
  for (auto c : cases) EXPECT_EQ(nav.MouseMove(c.x, c.y, 2), c.scroll) << c.x;
}

TEST(PaintNavigator, ReopensOnlyAfterThePointerLeftTheThumbnail) {
  PaintNavigator nav;
  nav.NavDragging = true;
  EXPECT_FALSE(nav.Leave(true));  // still dragging: stays open
  nav.NavDragging = false;
  EXPECT_TRUE(nav.Leave(false));  // released over the thumbnail
  EXPECT_FALSE(nav.NavigatorArmed);
  EXPECT_TRUE(nav.Leave(true));
  EXPECT_TRUE(nav.NavigatorArmed);
}

}  // namespace
}  // namespace talvoc::graphics
