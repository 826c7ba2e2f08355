// The desktop's frame on the host: one emulated frame of a busy BASIC
// program (the Z80 run, the frame's end, the copy of the screen for the
// display thread), then drawing and presenting it at 300 % by each method;
// and the share of the window thread that the emulation takes at 50 frames a
// second (20 ms a frame), the drawing being the display thread's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "core/headless.h"
#include "core/present.h"
#include "core/render.h"
#include "ide/display_worker.h"

using namespace talvoc;

namespace {

// A Spectrum running a program that prints and scrolls all the time.
std::unique_ptr<HeadlessSpectrum> BusySpectrum() {
  setenv("TALVOC_ROM_DIR", TALVOC_ROM_DIR, 0);
  auto zx = HeadlessSpectrum::Create();
  if (!zx || !zx->BootToEditor()) return nullptr;
  zx->RunDirectCommand("FOR i=1 TO 1E9: PRINT i;\" \";: BORDER i-8*INT (i/8): NEXT i", 1);
  for (int i = 0; i < 50; ++i) zx->Frame();
  return zx;
}

constexpr double kFrameSeconds = 0.020;

// The window thread's part of a frame: run it, end it, copy the screen.
void BM_WindowThreadFrame(benchmark::State& state) {
  auto zx = BusySpectrum();
  if (!zx) {
    state.SkipWithError("the 48K ROM image was not found");
    return;
  }
  ScreenFrame frame;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    zx->Frame();
    zx->Zx().Screen.CaptureFrame(zx->M(), frame);
    benchmark::DoNotOptimize(frame.Screen.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Per cent of each 20 ms frame that the window thread spends emulating.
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
  for (auto _ : state) {
    zx->Frame();
    zx->Zx().Screen.CaptureFrame(zx->M(), frame);
    DisplayWorker::DrawNow(frame, layout, presenter, picture, image);
    benchmark::DoNotOptimize(image.Bits());
  }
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
