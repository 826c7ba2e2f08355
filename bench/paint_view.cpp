// The paint window's view on the window thread, each on its whole workload:
// rendering the visible part of a 1024 x 768 view at zoom 4 with a selection,
// its marching outline and the grid (limit 3 ms); a full repaint at 400 %,
// the render and its presentation through the palette into the window's
// backing store (8 ms); a mouse move painting with a 16 x 16 pen, the render
// included (4 ms); and a timer tick with FLASH cells and a selection (4 ms).
#include <benchmark/benchmark.h>

#include "table.h"

#include <QImage>
#include <QPainter>

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/paint_tools.h"
#include "graphics/paint_view.h"
#include "graphics/scr_paint.h"

using namespace talvoc;
using namespace talvoc::graphics;

namespace {

// Passes the paint object's render requests on to the view, with the tools' current overlay, so a
// render requested by an edit counts in the time of the mouse move that caused it. Both pointers
// are followed unchecked, so they must be set before anything can ask for a render.
struct ViewServices : PaintServices {
  PaintView* view = nullptr;
  PaintTools* tools = nullptr;
  void Render(ScrPaint&) override { view->Render(view->ShowAttributes, tools->Overlay()); }
};

// Members are built in declaration order: paint takes the address of services, view takes paint,
// and tools takes both, so they can't be reordered freely.
struct Bench {
  FileUi ui;
  TransferState transfer;
  ViewServices services;
  ScrPaint paint{ui, transfer, &services};
  PaintView view{paint};
  PaintTools tools{paint, view};
  explicit Bench(int zoom) {
    services.view = &view;
    services.tools = &tools;
    paint.NewScrImage();
    TScrImage& im = paint.CurrentImage();
    for (int x = 0; x < kScrWidth; ++x)
      for (int y = 0; y < kScrHeight; ++y) im.Pixel(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 5 == 0);
    // The cast wraps modulo 256, and as 37 is odd, each run of 256 cells takes every attribute
    // value once, FLASH and BRIGHT included.
    for (size_t i = 0; i < im.Attrs.size(); ++i) im.Attrs[i] = static_cast<uint8_t>(i * 37);
    im.Zoom = zoom;
    view.BuildViewPalettes(0xFF3399FFu);
    view.Resize(1024, 768);
    view.FirstTick = false;
    // Puts the middle of the image at the middle of the 1024 x 768 view. At zoom 4 both offsets
    // come to 0 (256 * 4 / 2 - 512), as the image then fills the view exactly.
    view.ScrollX = 256 * zoom / 2 - 512;
    view.ScrollY = 192 * zoom / 2 - 384;
    paint.SelectRectangle(100, 70, 160, 120, 0);
    view.Render(true);
  }
  // The range is half-open: from is counted, to is not.
  size_t Count(int from, int to) const {
    return static_cast<size_t>(std::count_if(view.Bitmap.begin(), view.Bitmap.end(), [&](uint8_t v) { return v >= from && v < to; }));
  }
};

void BM_RenderVisibleZoom4(benchmark::State& s) {
  Bench b(4);
  b.view.ShowGrid = true;
  for (auto _ : s) {
    b.view.Render(true);
    benchmark::DoNotOptimize(b.view.Bitmap.data());
  }
  if (b.view.BitmapWidth != 1024 || b.Count(128, 192) == 0 || b.Count(32 + 128, 64 + 128) == 0)
    s.SkipWithError("the view lacks its grid or outline");
}

void BM_FullRepaintAt400(benchmark::State& s) {
  Bench b(4);
  QImage store(1024, 768, QImage::Format_RGB32);
  const QList<QRgb> table(b.view.ViewPalette.begin(), b.view.ViewPalette.end());
  for (auto _ : s) {
    b.view.Render(true);
    // QImage wraps the view's bitmap without copying it, so it is made anew after each render and
    // dropped before the next. The stride is passed because QImage otherwise expects rows padded
    // to four bytes.
    QImage image(b.view.Bitmap.data(), b.view.BitmapWidth, b.view.BitmapHeight, b.view.BitmapWidth,
                 QImage::Format_Indexed8);
    image.setColorTable(table);
    QPainter p(&store);
    p.fillRect(store.rect(), Qt::gray);
    p.drawImage(b.view.ControlLeft + b.view.DIBLeft - b.view.ScrollX, b.view.ControlTop + b.view.DIBTop - b.view.ScrollY,
                image);
  }
  // The store was filled with gray first, so a centre pixel that is still gray means the image did
  // not cover it.
  if (store.pixel(512, 384) == QColor(Qt::gray).rgb()) s.SkipWithError("nothing was presented");
}

void BM_MouseMoveWith16Pen(benchmark::State& s) {
  Bench b(4);
  b.paint.BuildPenShape(0, b.paint.PenSizeX, {}, 0, b.paint.PenSizeY);
  int w = 16, h = 16;
  b.paint.BuildPenShape(0, w, {}, 0, h);
  b.paint.PenShape = b.paint.BuiltShape;
  b.paint.PenWidth = w;
  b.paint.PenHeight = h;
  b.tools.SelectTool(1);  // Freehand
  // The stroke starts at image pixel 100,75 (400 / 4, 300 / 4), which lies inside the rectangle
  // selected by Bench.
  b.paint.DropSelection();
  b.tools.MouseDown(0, false, false, 400, 300);
  int i = 0;
  for (auto _ : s) {
    // Each move is one image pixel at zoom 4: 64 steps along a row, then one row down, repeating
    // after 32 rows. Step 65 gives 404,304.
    const int x = 400 + (i % 64) * 4, y = 300 + (i / 64 % 32) * 4;
    b.tools.MouseMove(false, false, x, y);
    ++i;
  }
  b.tools.MouseUp(400, 300);
  if (w < 14 || b.paint.CurrentImage().Pixel(100, 75) != 1) s.SkipWithError("the pen did not paint");
}

void BM_TimerTickFlashAndSelection(benchmark::State& s) {
  Bench b(4);
  TScrImage& im = b.paint.CurrentImage();
  // Bit 7 is FLASH, so every cell flashes whatever its colours.
  for (auto& a : im.Attrs) a |= 0x80;
  int renders = 0;
  for (auto _ : s) renders += b.tools.TimerTick().Rendered;
  if (renders != static_cast<int>(s.iterations())) s.SkipWithError("a tick did not render");
}

}  // namespace

BENCHMARK(BM_RenderVisibleZoom4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaintAt400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MouseMoveWith16Pen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimerTickFlashAndSelection)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  // Limits are in seconds, and the first string repeats the function name registered above, so
  // renaming a benchmark means changing both.
  const std::vector<Goal> goals = {
      {"BM_RenderVisibleZoom4", "Paint view: visible part of 1024 x 768 at zoom 4, selection and grid", 3e-3},
      {"BM_FullRepaintAt400", "Paint view: full repaint at 400 %, presented", 8e-3},
      {"BM_MouseMoveWith16Pen", "Paint view: mouse move painting with a 16 x 16 pen", 4e-3},
      {"BM_TimerTickFlashAndSelection", "Paint view: timer tick with FLASH cells and a selection", 4e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
