// Milliseconds per frame of the display magnifiers: the conversion, each
// filter on a busy frame of random colours and on a typical screen (text
// on paper with a band of colours, as a SCREEN$ built here), 2xSaI on an
// unchanged frame, and the whole present at 400 % with hq4x.
#include <benchmark/benchmark.h>

#include <random>

#include "core/render.h"
#include "emulation/present.h"
#include "magnify/magnify.h"

namespace talvoc {
namespace {

void SetColours(platform::TFastDIB& p) {
  for (int i = 0; i < 16; ++i) {
    const uint8_t level = i < 8 ? 202 : 255;
    p.Colors()[i] = platform::Rgb(i & 2 ? level : 0, i & 4 ? level : 0, i & 1 ? level : 0);
  }
}

platform::TFastDIB Busy(unsigned seed) {
  platform::TFastDIB p(320, 240, 8);
  SetColours(p);
  std::mt19937 rng(seed);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) p.ScanLine(y)[x] = static_cast<uint8_t>(rng() % 16);
  return p;
}

platform::TFastDIB Typical() {
  ScreenFrame frame;
  std::mt19937 rng(1);
  // Sixteen lines of text-like glyphs (blank top row and column of each
  // cell), black on white, then a band of coloured blocks.
  for (int y = 0; y < 192; ++y)
    for (int col = 0; col < 32; ++col) {
      const int offset = 2048 * (y / 64) + 256 * (y % 8) + 32 * ((y / 8) % 8) + col;
      const bool text = y < 128 && (y % 8) != 0 && (y % 8) != 7 && col < 28 - (y / 8) % 5;
      frame.Screen[offset] = text ? static_cast<uint8_t>(rng() & 0x7E) : 0;
    }
  for (int cell = 0; cell < 768; ++cell)
    frame.Screen[6144 + cell] = cell < 512 ? 0x38 : static_cast<uint8_t>(((cell / 4) % 8) << 3 | 0x40);
  frame.Border = 7;
  platform::TFastDIB p(320, 240, 8);
  SetColours(p);
  for (int i = 0; i < 16; ++i) frame.Colours[i] = p.Colors()[i];
  DrawScreenFrame(frame, p);
  return p;
}

std::array<uint16_t, 256> Palette(const platform::TFastDIB& p, bool rgb565) {
  std::array<uint16_t, 256> pal{};
  for (int i = 0; i < 256; ++i) pal[i] = rgb565 ? platform::Rgb565(p.Colors()[i]) : platform::Rgb555(p.Colors()[i]);
  return pal;
}

void BM_Frame8To16(benchmark::State& state) {
  const auto picture = Busy(1);
  const auto pal = Palette(picture, true);
  std::vector<uint16_t> out(320 * 240);
  for (auto _ : state) {
    Frame8To16(picture, out.data(), 640, pal);
    benchmark::DoNotOptimize(out.data());
  }
  if (out[321] != pal[picture.ScanLine(1)[1]]) state.SkipWithError("wrong conversion");
}
BENCHMARK(BM_Frame8To16)->Unit(benchmark::kMillisecond);

using SaIRender = void (*)(const platform::TFastDIB&, const std::array<uint16_t, 256>&, uint16_t, MagnifyBuffers&);

// busy: two random frames in turn, so that no group is skipped. eagle: the
// method's blocks start a pixel in, leaving the border at the top-left
// corner; 2xSaI's first block starts with its source pixel.
void SaI(benchmark::State& state, SaIRender render, bool busy, bool eagle) {
  const platform::TFastDIB frames[2] = {busy ? Busy(1) : Typical(), busy ? Busy(2) : Typical()};
  const auto pal = Palette(frames[0], false);
  MagnifyBuffers b;
  render(frames[0], pal, pal[7], b);
  int i = 1;
  for (auto _ : state) {
    render(frames[i], pal, pal[7], b);
    i ^= busy;
  }
  const platform::TFastDIB& last = frames[busy ? i ^ 1 : 1];
  if (b.Output16.Row(0)[0] != (eagle ? pal[7] : pal[last.ScanLine(0)[0]]))
    state.SkipWithError("wrong top-left corner");
}
void BM_Super2xSaI_Busy(benchmark::State& s) { SaI(s, RenderSuper2xSaI, true, false); }
void BM_Super2xSaI_Unchanged(benchmark::State& s) { SaI(s, RenderSuper2xSaI, false, false); }
void BM_SuperEagle_Busy(benchmark::State& s) { SaI(s, RenderSuperEagle, true, true); }
void BM_SuperEagle_Unchanged(benchmark::State& s) { SaI(s, RenderSuperEagle, false, true); }
BENCHMARK(BM_Super2xSaI_Busy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Super2xSaI_Unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperEagle_Busy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperEagle_Unchanged)->Unit(benchmark::kMillisecond);

using HqRender = void (*)(const platform::TFastDIB&, const std::array<uint16_t, 256>&, MagnifyBuffers&);

void Hq(benchmark::State& state, HqRender render, bool busy) {
  const auto picture = busy ? Busy(3) : Typical();
  const auto pal = Palette(picture, true);
  MagnifyBuffers b;
  for (auto _ : state) render(picture, pal, b);
  // The typical screen's top-left corner is flat border.
  if (!busy && b.Output16.Row(0)[0] != pal[7]) state.SkipWithError("border not copied");
}
void BM_Hq2x_Busy(benchmark::State& s) { Hq(s, RenderHq2x, true); }
void BM_Hq3x_Busy(benchmark::State& s) { Hq(s, RenderHq3x, true); }
void BM_Hq4x_Busy(benchmark::State& s) { Hq(s, RenderHq4x, true); }
void BM_Hq2x_Typical(benchmark::State& s) { Hq(s, RenderHq2x, false); }
void BM_Hq3x_Typical(benchmark::State& s) { Hq(s, RenderHq3x, false); }
void BM_Hq4x_Typical(benchmark::State& s) { Hq(s, RenderHq4x, false); }
BENCHMARK(BM_Hq2x_Busy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq3x_Busy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq4x_Busy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq2x_Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq3x_Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hq4x_Typical)->Unit(benchmark::kMillisecond);

void BM_PresentHq4xAt400(benchmark::State& state) {
  const auto picture = Typical();
  platform::TFastDIB image(1280, 960, 32);
  DisplayPresenter presenter;
  for (auto _ : state) presenter.Present(picture, 7, image, {rmHq, false, true});
  if (image.ScanLine32(0)[0] == 0) state.SkipWithError("nothing presented");
}
BENCHMARK(BM_PresentHq4xAt400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvoc

BENCHMARK_MAIN();
