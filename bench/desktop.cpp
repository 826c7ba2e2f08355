// The desktop's frame on the host: one emulated frame of a busy BASIC
// program (the Z80 run, the frame's end, the copy of the screen for the
// display thread), then drawing and scaling it at 300 % by each method and
// painting the image into a window's backing store as the display window
// does; the CPU load of that at 50 frames a second (20 ms a frame); and the
// share of the window thread (the emulation and the painting, the drawing
// being the display thread's).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "emulation/rom_files.h"
#include "emulation/headless.h"
#include "emulation/present.h"
#include "core/render.h"
#include "ide/display_worker.h"

using namespace talvoc;

namespace {

// A Spectrum running a program that prints and scrolls all the time.
std::unique_ptr<HeadlessSpectrum> BusySpectrum() {
  setenv("TALVOC_ROM_DIR", TALVOC_ROM_DIR, 0);
  auto zx = HeadlessSpectrum::Create(LoadRomImages(nullptr).value_or(RomImages{}));
  if (!zx || !zx->BootToEditor()) return nullptr;
  zx->RunDirectCommand("FOR i=1 TO 1E9: PRINT i;\" \";: BORDER i-8*INT (i/8): NEXT i", 1);
  for (int i = 0; i < 50; ++i) zx->Frame();
  return zx;
}

constexpr double kFrameSeconds = 0.020;

// The window thread's part of presenting: the finished image wrapped and
// painted into the window's backing store (a raster image, as Qt keeps it).
class WindowPaint {
 public:
  void Paint(const platform::TFastDIB& image) {
    if (store_.width() != image.Width() || store_.height() != image.Height())
      store_ = QImage(image.Width(), image.Height(), QImage::Format_RGB32);
    const QImage picture(image.Bits(), image.Width(), image.Height(), static_cast<qsizetype>(image.BytesPerLine()),
                         QImage::Format_RGB32);
    QPainter p(&store_);
    p.drawImage(0, 0, picture);
  }
  const uchar* Bits() const { return store_.constBits(); }

 private:
  QImage store_;
};

// An image as the display thread leaves it at 300 %.
void DrawAt300(const ScreenFrame& frame, platform::TFastDIB& image) {
  DisplayLayout layout;
  layout.Width = 960;
  layout.Height = 720;
  DisplayPresenter presenter;
  platform::TFastDIB picture;
  DisplayWorker::DrawNow(frame, layout, presenter, picture, image);
}

// The window thread's part of a frame: run it, end it, copy the screen.
void BM_WindowThreadFrame(benchmark::State& state) {
  auto zx = BusySpectrum();
  if (!zx) {
    state.SkipWithError("the 48K ROM image was not found");
    return;
  }
  ScreenFrame frame;
  zx->Zx().Screen.CaptureFrame(zx->M(), frame);
  platform::TFastDIB image;
  DrawAt300(frame, image);
  WindowPaint window;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    zx->Frame();
    zx->Zx().Screen.CaptureFrame(zx->M(), frame);
    window.Paint(image);  // the image the display thread finished meanwhile
    benchmark::DoNotOptimize(frame.Screen.data());
    benchmark::DoNotOptimize(window.Bits());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Per cent of each 20 ms frame that the window thread spends emulating and
  // painting the picture at 300 %.
  state.counters["window_thread_%"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds * 100;
}
BENCHMARK(BM_WindowThreadFrame)->Unit(benchmark::kMicrosecond);

// A whole frame on one thread: the window thread's part, then the display
// thread's drawing and scaling at 300 % (960 x 720) by method.
void BM_FrameAt300Percent(benchmark::State& state) {
  auto zx = BusySpectrum();
  if (!zx) {
    state.SkipWithError("the 48K ROM image was not found");
    return;
  }
  DisplayLayout layout;
  layout.Width = 960;
  layout.Height = 720;
  layout.Options.Method = static_cast<int>(state.range(0));
  layout.Options.NearestStretch = state.range(1) != 0;
  DisplayPresenter presenter;
  platform::TFastDIB picture, image;
  ScreenFrame frame;
  WindowPaint window;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    zx->Frame();
    zx->Zx().Screen.CaptureFrame(zx->M(), frame);
    DisplayWorker::DrawNow(frame, layout, presenter, picture, image);
    window.Paint(image);
    benchmark::DoNotOptimize(window.Bits());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The CPU load of 50 such frames a second (both threads together).
  state.counters["cpu_load_%"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds * 100;
  state.SetLabel(layout.Options.Method == rmStretch ? (layout.Options.NearestStretch ? "stretch" : "averaging")
                 : layout.Options.Method == rmBilinear ? "smooth"
                 : layout.Options.Method == rmScale2x ? "Scale3x"
                                                      : "hq3x stand-in");
}
BENCHMARK(BM_FrameAt300Percent)
    ->Args({rmStretch, 1})
    ->Args({rmStretch, 0})
    ->Args({rmBilinear, 0})
    ->Args({rmScale2x, 0})
    ->Args({rmHq, 0})
    ->Unit(benchmark::kMicrosecond);

// The display thread's part alone: draw and present one frame at 300 %.
void BM_DrawAndPresentAt300Percent(benchmark::State& state) {
  auto zx = BusySpectrum();
  if (!zx) {
    state.SkipWithError("the 48K ROM image was not found");
    return;
  }
  ScreenFrame frame;
  zx->Zx().Screen.CaptureFrame(zx->M(), frame);
  DisplayLayout layout;
  layout.Width = 960;
  layout.Height = 720;
  layout.Options.Method = static_cast<int>(state.range(0));
  layout.Options.NearestStretch = true;
  DisplayPresenter presenter;
  platform::TFastDIB picture, image;
  for (auto _ : state) {
    DisplayWorker::DrawNow(frame, layout, presenter, picture, image);
    benchmark::DoNotOptimize(image.Bits());
  }
}
BENCHMARK(BM_DrawAndPresentAt300Percent)->Arg(rmStretch)->Arg(rmBilinear)->Arg(rmScale2x)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
