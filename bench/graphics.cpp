// The paint engine's heavy operations, each on its whole workload: a flood
// fill of the empty screen (limit 1 ms; a plain breadth-first search beside
// it), a full-screen filled ellipse (0.5 ms), a 256-pixel stroke of a 32 x 32
// round pen (2 ms), packing a screen with a full-screen selection (100 us)
// and saving a two-frame GIF (10 ms; the 8-bit BMP beside it).
#include <benchmark/benchmark.h>

#include "table.h"

#include <deque>
#include <filesystem>

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/scr_paint.h"
#include "platform/bmp_file.h"

using namespace talvoc;
using namespace talvoc::graphics;

namespace {

// Drives the paint engine through its own calls on a new image, with one Bench for each benchmark
// of the engine. The engine is built on the FileUi and TransferState beside it, and the save
// benchmarks pass their target path through that shared transfer state. Most checks come after the
// loop and look at the final pixels or bytes, so a call that does nothing cannot pass as a fast
// one. The breadth-first search works on a plain array of its own and needs no Bench.
struct Bench {
  FileUi ui;
  TransferState transfer;
  // Declared after ui and transfer, so they are constructed before it and destroyed after it.
  ScrPaint paint{ui, transfer};
  Bench() { paint.NewScrImage(); }
  TScrImage& image() { return paint.CurrentImage(); }
  size_t Ink() const {
    const auto& p = paint.Images[0]->Pixels;
    // Counts pixels equal to 1 in the first image, the one the constructor created.
    return static_cast<size_t>(std::count(p.begin(), p.end(), 1));
  }
};

void BM_FloodFillEmptyScreen(benchmark::State& s) {
  Bench b;
  for (auto _ : s) {
    // Without clearing, every pass after the first would find the screen already filled. The
    // clearing is part of the time.
    b.image().Pixels.fill(0);
    b.paint.FloodFill(128, 96, 1);
  }
  // The whole screen is 256 * 192 = 49152 pixels.
  if (b.Ink() != 49152) s.SkipWithError("the fill missed pixels");
}

// The peer: a breadth-first search with a queue over the same raster.
void BM_FloodFillQueuePeer(benchmark::State& s) {
  std::vector<uint8_t> pixels(49152);
  std::deque<int> queue;
  for (auto _ : s) {
    std::fill(pixels.begin(), pixels.end(), 0);
    // Pixels are numbered down the columns, x * 192 + y, so the start (128, 96) is 24672.
    queue.assign(1, 128 * 192 + 96);
    pixels[128 * 192 + 96] = 1;
    while (!queue.empty()) {
      const int i = queue.front(), x = i / 192, y = i % 192;
      queue.pop_front();
      auto visit = [&](int nx, int ny) {
        // The bounds are tested first, so the index is valid when the pixel is read.
        if (nx < 0 || ny < 0 || nx >= 256 || ny >= 192 || pixels[static_cast<size_t>(nx * 192 + ny)]) return;
        // Marking a pixel when it is queued, not when it is taken out, keeps it from being queued
        // twice.
        pixels[static_cast<size_t>(nx * 192 + ny)] = 1;
        queue.push_back(nx * 192 + ny);
      };
      visit(x + 1, y), visit(x - 1, y), visit(x, y - 1), visit(x, y + 1);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_FilledEllipseFullScreen(benchmark::State& s) {
  Bench b;
  b.paint.DrawOutline = false;
  for (auto _ : s) b.paint.DrawEllipse(128, 96, 255, 191, 1, true);
  // An ellipse filling 256 x 192 covers about 3.1416 * 128 * 96 = 38600 pixels, so 37000 leaves
  // room for rounding at the edge.
  if (b.Ink() < 37000) s.SkipWithError("the ellipse is not full-screen");
}

void BM_RoundPenStroke32(benchmark::State& s) {
  Bench b;
  int w = 32, h = 32;
  b.paint.BuildPenShape(0, w, {}, 0, h);
  b.paint.PenWidth = w, b.paint.PenHeight = h;
  // The finished shape becomes the current pen before the loop, so only the stroke is timed, not
  // the building of the pen.
  b.paint.PenShape = b.paint.BuiltShape;
  for (auto _ : s) b.paint.DrawPenLine(0, 96, 255, 96, 1);
  // A full 32-pixel band would be 8192 pixels; 256 * 28 = 7168 allows for the pen's round ends.
  if (b.Ink() < 256 * 28) s.SkipWithError("the stroke is too thin");
}

void BM_PackScreenBytesFullSelection(benchmark::State& s) {
  Bench b;
  b.paint.SelectRectangle(0, 0, 256, 192, 0);
  // The picture itself stays blank, so set bits in the packed bytes can only come from the
  // selection.
  std::fill(b.image().SelPixels.begin(), b.image().SelPixels.end(), 1);
  ScreenBytes bytes{};
  for (auto _ : s) {
    b.paint.PackScreenBytes(0, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  // 49152 pixels at eight to a byte make 6144 bytes; the first and the last are checked.
  if (bytes[0] != 0xFF || bytes[6143] != 0xFF) s.SkipWithError("the selection was not merged");
}

void BM_SaveTwoFrameGif(benchmark::State& s) {
  Bench b;
  // Seven does not divide 192, so the dots shift from one column to the next instead of forming
  // straight lines.
  for (int i = 0; i < 49152; i += 7) b.image().Pixels[static_cast<size_t>(i)] = 1;
  b.image().Attrs[0] = 0xC7;  // FLASH: two frames
  const auto path = std::filesystem::temp_directory_path() / "talvoc_bench_paint.gif";
  for (auto _ : s) {
    b.transfer.TransferFileName = path.string();
    if (!b.paint.SaveScrImage(0)) s.SkipWithError("the GIF was not written");
  }
  std::filesystem::remove(path);
}

void BM_SaveBmpPeer(benchmark::State& s) {
  Bench b;
  for (int i = 0; i < 49152; i += 7) b.image().Pixels[static_cast<size_t>(i)] = 1;
  // Beside the FLASH attribute, the .bmp extension is what sets this apart from the GIF benchmark;
  // both call SaveScrImage.
  const auto path = std::filesystem::temp_directory_path() / "talvoc_bench_paint.bmp";
  for (auto _ : s) {
    b.transfer.TransferFileName = path.string();
    if (!b.paint.SaveScrImage(0)) s.SkipWithError("the BMP was not written");
  }
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_FloodFillEmptyScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillQueuePeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilledEllipseFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundPenStroke32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackScreenBytesFullSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTwoFrameGif)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveBmpPeer)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  // Goals are in seconds, so 100e-6 is 100 us. The benchmark names must match the registered ones.
  const std::vector<Goal> goals = {
      {"BM_FloodFillEmptyScreen", "Paint: flood fill of the empty screen", 1e-3, "BM_FloodFillQueuePeer", "breadth-first search"},
      {"BM_FilledEllipseFullScreen", "Paint: full-screen filled ellipse", 0.5e-3},
      {"BM_RoundPenStroke32", "Paint: 256-pixel stroke of a 32 x 32 round pen", 2e-3},
      {"BM_PackScreenBytesFullSelection", "Paint: screen packed with a full-screen selection", 100e-6},
      {"BM_SaveTwoFrameGif", "Paint: two-frame GIF saved", 10e-3, "BM_SaveBmpPeer", "8-bit BMP"},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
