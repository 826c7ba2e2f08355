// The paint view's render into palette indices: the palette, contrast
// colours, FLASH, the tinted selection with its marching outline, the grid
// and the layout of the magnified image.
#include <gtest/gtest.h>

#include "graphics/paint_view.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

struct ViewBench : PaintBench {
  PaintView view{paint};
  ViewBench(int w = 256, int h = 192) {
    view.Resize(w, h);
    view.BuildViewPalettes(0xFF3399FFu);
  }
  uint8_t Dib(int x, int y) const { return view.ViewDIB[static_cast<size_t>(y * kScrWidth + x)]; }
};

TEST(PaintView, PaletteFormulas) {
  ViewBench b;
  const uint32_t h = 0xFF3399FFu;
  const auto& pal = b.view.ViewPalette;
  const uint32_t p2 = b.paint.Palette[2] | 0xFF000000u;  // red
  auto ch = [](uint32_t c, int s) { return static_cast<int>((c >> s) & 255); };
  EXPECT_EQ(pal[2], p2);
  for (int s : {16, 8, 0}) {
    SCOPED_TRACE(s);
    const int p = ch(p2, s), hh = ch(h, s);
    EXPECT_EQ(ch(pal[18], s), (3 * p + hh) / 4);
    EXPECT_EQ(ch(pal[34], s), ((3 * p + hh) / 4) / 2);
    EXPECT_EQ(ch(pal[50], s), (p + 3 * 255) / 4);
    EXPECT_EQ(ch(pal[128 + 2], s), (3 * p + hh) / 4);                        // e mod 8 = 2
    EXPECT_EQ(ch(pal[128 + 16], s), (ch(pal[16], s) + 3 * hh) / 4);          // e mod 8 = 0
    EXPECT_EQ(ch(pal[128 + 49], s), (ch(pal[49], s) + (hh + 255) / 2) / 2);  // e mod 8 = 1
  }
  EXPECT_EQ(pal[64], 0xFF000000u);
  EXPECT_EQ(pal[200], 0xFF000000u);
}

TEST(PaintView, ContrastColourOfAllSixteen) {
  // Dark colours (black, blue, red, magenta) turn white, light ones black,
  // BRIGHT flipped.
  const uint8_t expected[16] = {15, 15, 15, 15, 8, 8, 8, 8, 7, 7, 7, 7, 0, 0, 0, 0};
  for (uint8_t v = 0; v < 16; ++v) EXPECT_EQ(PaintView::ContrastColour(v), expected[v]) << int(v);
}

TEST(PaintView, FlashSwapsByPhaseAndIsSteadyWithoutAttributes) {
  ViewBench b;
  TScrImage& im = b.image();
  im.Attrs[0] = 0x80 | 0x40 | (1 << 3) | 6;  // FLASH BRIGHT PAPER 1 INK 6
  im.Pixel(0, 0) = 1;
  b.view.Render(true);
  EXPECT_EQ(b.Dib(0, 0), 14);
  EXPECT_EQ(b.Dib(1, 0), 9);
  EXPECT_TRUE(im.HasFlash);
  b.view.FlashPhase = 1;
  b.view.Render(true);
  EXPECT_EQ(b.Dib(0, 0), 9);
  EXPECT_EQ(b.Dib(1, 0), 14);
  b.paint.CurInk = 2;
  b.paint.CurPaper = 5;
  b.view.Render(false);
  EXPECT_EQ(b.Dib(0, 0), 2);
  EXPECT_EQ(b.Dib(1, 0), 5);
  EXPECT_FALSE(im.HasFlash);
}

TEST(PaintView, SelectionIsTintedAndOutlinedOnlyOnItsBoundary) {
  ViewBench b;
  TScrImage& im = b.image();
  b.paint.SelectRectangle(8, 8, 18, 18, 0);  // 10 x 10 at (8, 8)
  im.SelMask[im.SelIndex(5, 5)] = 0;         // a hole at (13, 13)
  b.view.Render(true);
  EXPECT_EQ(b.Dib(10, 10), 16 + 7);  // paper 7, tinted
  EXPECT_EQ(b.Dib(13, 13), 7);       // the hole
  EXPECT_EQ(b.Dib(20, 20), 7);
  // The outline: the selection's edge and around the hole, nowhere inside.
  EXPECT_GE(b.view.At(8, 8), 32);
  EXPECT_GE(b.view.At(12, 13), 32);
  EXPECT_GE(b.view.At(13, 12), 32);
  EXPECT_EQ(b.view.At(10, 10), 23);
  EXPECT_EQ(b.view.At(15, 15), 23);
  int outlined = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) outlined += b.view.At(x, y) >= 32 && b.view.At(x, y) < 64;
  EXPECT_EQ(outlined, 36 + 4);
  // Without the marquee there is no tint.
  b.paint.ShowMarquee = false;
  b.view.Render(true);
  EXPECT_EQ(b.view.At(10, 10), 7);
}

TEST(PaintView, GridLinesAddOnceAtCrossings) {
  ViewBench b(512, 384);
  b.image().Zoom = 2;
  b.view.ShowGrid = true;
  b.view.Render(true);
  EXPECT_EQ(b.view.At(0, 0), 128 + 7);  // a crossing
  EXPECT_EQ(b.view.At(16, 5), 128 + 7);
  EXPECT_EQ(b.view.At(5, 16), 128 + 7);
  EXPECT_EQ(b.view.At(5, 5), 7);
  EXPECT_EQ(b.view.At(17, 5), 7);
}

TEST(PaintView, LayoutCentresAtZoomOneAndKeepsTheCentreWhenZooming) {
  ViewBench b(600, 400);
  b.view.Render(true);
  EXPECT_EQ(b.view.ControlLeft, 300 - 128);
  EXPECT_EQ(b.view.ControlTop, 200 - 96);
  EXPECT_EQ(b.view.ScrollMaxX(), 0);
  EXPECT_EQ(b.view.BitmapWidth, 256);

  ViewBench z(200, 100);
  z.view.Render(true);
  z.view.ScrollX = 28;  // image point (128, 96) at the centre
  z.view.ScrollY = 46;
  z.view.Render(true);
  ASSERT_TRUE(z.view.ZoomIn());
  z.view.Render(true);
  EXPECT_EQ(z.view.ScrollX, 128 * 2 - 100);
  EXPECT_EQ(z.view.ScrollY, 96 * 2 - 50);
  EXPECT_EQ(z.view.DIBLeft, 156);
  EXPECT_EQ(z.view.BitmapWidth, (200 / 2 + 2) * 2);
  EXPECT_EQ(z.view.DIBLeft % 2, 0);
  EXPECT_EQ(z.paint.Caption, "ZOVODO$ Vavivevi - Untitled1  [2:1]");
}

TEST(PaintView, ZoomStopsAtItsLimits) {
  ViewBench b;
  EXPECT_FALSE(b.view.ZoomOut());
  const std::string caption = b.paint.Caption;
  EXPECT_EQ(b.image().Zoom, 1);
  b.image().Zoom = 80;
  EXPECT_FALSE(b.view.ZoomIn());
  EXPECT_EQ(b.image().Zoom, 80);
  EXPECT_EQ(b.paint.Caption, caption);
}

TEST(PaintView, PenOutlineAtThePointer) {
  ViewBench b(512, 384);
  b.image().Zoom = 2;
  b.paint.CentreOnMouse = false;
  b.view.MouseInView = true;
  b.view.ViewPoint = {20, 20};  // image (10, 10)
  ViewOverlay o;
  o.Tool = 2;
  b.view.Render(true, o);
  // A 1 x 1 pen: the 2 x 2 block at (20, 20), white paper turned BRIGHT black.
  for (auto [x, y] : {std::pair{20, 20}, {21, 20}, {20, 21}, {21, 21}}) EXPECT_EQ(b.view.At(x, y), 8) << x << "," << y;
  EXPECT_EQ(b.view.At(22, 20), 7);
  o.Tool = 1;  // the attribute cell: the edge of its 16 x 16 view block
  b.view.Render(true, o);
  for (auto [x, y] : {std::pair{16, 16}, {31, 16}, {16, 31}, {31, 31}, {31, 20}, {16, 25}, {24, 31}})
    EXPECT_EQ(b.view.At(x, y), 8) << x << "," << y;
  EXPECT_EQ(b.view.At(20, 20), 7);
  EXPECT_EQ(b.view.At(17, 17), 7);
}

}  // namespace
}  // namespace talvoc::graphics
