// The paint window's navigator refresh, which runs after most edits: the
// current image with a floating selection merged in, rendered in Spectrum
// colours and shrunk into the thumbnail (limit 1 ms). Beside it, for scale,
// the packing of the same image into a SCREEN$.
#include <benchmark/benchmark.h>

#include "table.h"

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/paint_navigator.h"
#include "graphics/scr_paint.h"

using namespace talvoc;
using namespace talvoc::graphics;

namespace {

struct Bench {
  FileUi ui;
  TransferState transfer;
  ScrPaint paint{ui, transfer};
  PaintNavigator nav;
  Bench() {
    paint.NewScrImage();
    TScrImage& im = paint.CurrentImage();
    for (int x = 0; x < kScrWidth; ++x)
      for (int y = 0; y < kScrHeight; ++y) im.Pixel(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 5 == 0);
    for (size_t i = 0; i < im.Attrs.size(); ++i) im.Attrs[i] = static_cast<uint8_t>(i * 37);
    paint.SelectRectangle(60, 40, 200, 150, 0);
    std::fill(im.SelPixels.begin(), im.SelPixels.end(), 1);
  }
};

void BM_RefreshNavigator(benchmark::State& s) {
  Bench b;
  for (auto _ : s) {
    b.nav.RefreshNavigator(b.paint);
    benchmark::DoNotOptimize(b.nav.Thumbnail.Bits());
  }
  // The selection's ink shows in the picture, and the thumbnail was made.
  const TScrImage& im = b.paint.CurrentImage();
  const uint8_t attr = im.SelAttrs[im.SelIndex(100 - im.SelX, 100 - im.SelY)];
  const uint32_t ink = b.paint.Palette[static_cast<size_t>((attr & 7) + ((attr & 64) ? 8 : 0))] & 0xFFFFFFu;
  if (b.nav.NavImage[100 * kScrWidth + 100] != ink || b.nav.Thumbnail.Width() != 64)
    s.SkipWithError("the navigator does not show the image");
  s.counters["limit_us"] = 1000;
}

void BM_PackScreenBytes(benchmark::State& s) {
  Bench b;
  ScreenBytes bytes{};
  for (auto _ : s) {
    b.paint.PackScreenBytes(0, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  if (bytes[0] == 0 && bytes[6144] == 0) s.SkipWithError("nothing was packed");
}

}  // namespace

BENCHMARK(BM_RefreshNavigator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackScreenBytes)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_RefreshNavigator", "Paint navigator: refresh with a floating selection", 1e-3, "BM_PackScreenBytes", "screen packing"},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
