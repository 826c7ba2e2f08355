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

// In attributes-only mode the thumbnail shows the selection's attribute
// parts under the mask but not its pixels; Copy bitmap shows both whole.
TEST(PaintNavigator, PaintModeDecidesWhatTheThumbnailMerges) {
  PaintBench b;
  b.paint.SelectRectangle(0, 0, 8, 8, 0);
  TScrImage& im = b.image();
  std::fill(im.SelPixels.begin(), im.SelPixels.end(), 1);
  std::fill(im.SelAttrs.begin(), im.SelAttrs.end(), static_cast<uint8_t>((1 << 3) | 2));  // PAPER 1 INK 2
  b.paint.AttrMask = 2;  // PAPER only
  const struct {
    int mode;
    int colour;  // of pixel (0, 0) in the thumbnail's source
  } cases[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const auto& c : cases) {
    b.paint.PaintMode = c.mode;
    PaintNavigator nav;
    nav.RefreshNavigator(b.paint);
    // Mode 0: PAPER 1 from the selection; else its INK pixel in INK 0 kept.
    EXPECT_EQ(nav.NavImage[0], b.paint.Palette[static_cast<size_t>(c.colour)] & 0xFFFFFF) << c.mode;
    EXPECT_EQ(nav.Thumbnail.Width(), 64);
  }
  b.paint.PaintMode = 0;
  const platform::TFastDIB whole = ImageToDIB(b.paint);
  EXPECT_EQ(whole.Pixel(0, 0), b.paint.Palette[2]);  // pixel and whole attribute
  EXPECT_EQ(im.Pixel(0, 0), 0);                      // the image itself unchanged
}

TEST(PaintNavigator, TheThumbnailIsTheImageShrunk) {
  PaintBench b;
  b.image().Attrs.fill(2 << 3);  // PAPER 2 everywhere
  PaintNavigator nav;
  nav.RefreshNavigator(b.paint);
  for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}})
    EXPECT_EQ(nav.Thumbnail.Pixel(x, y) & 0xFFFFFF, b.paint.Palette[2] & 0xFFFFFF) << x << "," << y;
}

TEST(CopyBitmap, WholeImageOrTheSelectionWithBlackUnmaskedCells) {
  PaintBench b;
  b.image().Attrs[0] = 0x80 | 0x40 | (3 << 3) | 6;  // FLASH BRIGHT PAPER 3 INK 6: unflashed
  b.image().Pixel(1, 0) = 1;
  std::optional<platform::TFastDIB> pic = CopyBitmapPicture(b.paint);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 256);
  EXPECT_EQ(pic->Height(), 192);
  EXPECT_EQ(pic->Pixel(0, 0), b.paint.Palette[11]);
  EXPECT_EQ(pic->Pixel(1, 0), b.paint.Palette[14]);

  // A 10 x 5 selection whose cell (x, y) is masked when x + y is even.
  TScrImage& im = b.image();
  b.paint.SelectRectangle(250, 190, 260, 195, 0);  // clipped to the image: 6 x 2
  im.HasSelection = 1;
  im.SelX = 250;
  im.SelY = 190;
  im.SelWidth = 10;
  im.SelHeight = 5;
  im.SelMask.assign(50, 0);
  im.SelPixels.assign(50, 0);
  im.SelAttrs.assign(50, 0x38 | 1);  // PAPER 7 INK 1
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) {
      im.SelMask[im.SelIndex(x, y)] = (x + y) % 2 == 0;
      im.SelPixels[im.SelIndex(x, y)] = x == 0;
    }
  pic = CopyBitmapPicture(b.paint);
  ASSERT_TRUE(pic);
  // The whole selection, also past the image's edges.
  ASSERT_EQ(pic->Width(), 10);
  ASSERT_EQ(pic->Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint32_t expected = (x + y) % 2 ? 0xFF000000u : b.paint.Palette[x == 0 ? 1 : 7];
      EXPECT_EQ(pic->Pixel(x, y), expected) << x << "," << y;
    }
  // A selection without cells gives nothing to copy.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}}) {
    im.SelWidth = w;
    im.SelHeight = h;
    im.SelMask.clear();
    EXPECT_FALSE(CopyBitmapPicture(b.paint)) << w << " x " << h;
  }
}

// Notches closer than 30 ms (in) or 50 ms (out) after the last one, in
// either direction, do not zoom, and each restarts the wait.
TEST(WheelZoom, OnlyNotchesAfterAPauseZoom) {
  const struct {
    int32_t time;
    bool up, zooms;
  } steps[] = {
      {1000, true, true},   {1020, true, false}, {1040, true, false}, {1140, true, true},  {1240, true, true},
      {1280, false, false}, {1331, false, true}, {1361, true, false}, {1392, true, true},  {1442, false, false},
  };
  int32_t now = 0;
  WheelZoomGate gate;
  gate.TickCount = [&now] { return now; };
  for (const auto& s : steps) {
    now = s.time;
    EXPECT_EQ(gate.Notch(s.up), s.zooms) << s.time;
    EXPECT_EQ(gate.LastWheelTime, s.time);
  }
}

}  // namespace
}  // namespace talvoc::graphics
