// The UDG editor's drawing and GIF export, each on its whole workload:
// the editing image of a 4 x 4 grid of 8 x 8 graphics at 20 screen pixels a
// pixel with both previews, redrawn on every mouse move (limit 3 ms; a plain
// fill of the same blocks beside it), the strip of 256 graphics (5 ms), the
// film strip with 1000 frames (5 ms) and the GIF of 100 frames of 24 x 24
// (100 ms).
#include <benchmark/benchmark.h>

#include "table.h"

#include <random>

#include "graphics/udg_animation.h"
#include "graphics/udg_views.h"

using namespace talvoc;
using namespace talvoc::graphics;
using platform::TFastDIB;

namespace {

// count random graphics of w x h, and frames showing them in turn.
UdgSet RandomSet(int count, int w, int h, int frames = 0) {
  UdgSet set;
  std::mt19937 rng(1);
  set.GraphicCount = count;
  set.GraphicBytes.resize(static_cast<size_t>(count * w * h));
  for (auto& b : set.GraphicBytes) b = static_cast<uint8_t>(rng());
  set.SetupGrid(1, 1, w, h);
  for (int i = 0; i < frames; ++i) {
    set.CurrentGraphic = 1 + i % count;
    set.AddFrame();
  }
  return set;
}

void BM_UdgRenderEditor(benchmark::State& s) {
  UdgSet set = RandomSet(21, 1, 8);
  set.SetupGrid(4, 4, 1, 8);
  set.CursorGraphic = 3;
  set.CursorRow = set.CursorByte = 0;
  set.CursorBit = 7;
  UdgColours colours;
  TFastDIB editor(32 * 20 + 1, 32 * 20 + 1, 32), preview(34, 34, 32), overlay(34, 34, 32);
  for (auto _ : s) RenderEditor(set, 20, 20, 0, colours, editor, preview, overlay);
  if (editor.Pixel(160, 50) != udg_colour::Red) s.SkipWithError("no boundary between the graphics");
}

// The peer: every block filled straight into the rows, no lines, no previews.
void BM_UdgRenderEditorFillPeer(benchmark::State& s) {
  UdgSet set = RandomSet(21, 1, 8);
  set.SetupGrid(4, 4, 1, 8);
  TFastDIB editor(32 * 20 + 1, 32 * 20 + 1, 32);
  for (auto _ : s) {
    for (int R = 0; R < 32; ++R)
      for (int y = R * 20 + 1; y <= R * 20 + 19; ++y) {
        uint32_t* row = editor.ScanLine32(y);
        for (int C = 0; C < 32; ++C) {
          const int k = (R / 8) * 4 + C / 8;
          const uint32_t c = set.Pixel(set.GridCells[static_cast<size_t>(k)], C % 8, R % 8) ? udg_colour::DarkGrey
                                                                                          : udg_colour::White;
          std::fill(row + C * 20 + 1, row + C * 20 + 20, c);
        }
      }
    benchmark::DoNotOptimize(editor.Bits());
  }
}

void BM_UdgRenderStrip256(benchmark::State& s) {
  UdgSet set = RandomSet(256, 1, 8);
  UdgColours colours;
  TFastDIB strip(16 * 15 + 1, 17 * 15 + 1, 32);
  for (auto _ : s) RenderStrip(set, colours, strip);
  if (set.StripColumns != 16) s.SkipWithError("wrong columns");
}

void BM_UdgRenderFrames1000(benchmark::State& s) {
  UdgSet set = RandomSet(21, 1, 8, 1000);
  UdgColours colours;
  FrameStrip strip;
  strip.FrameScroll = 8000;
  TFastDIB view(496, FrameStrip::PanelHeight(set), 32);
  for (auto _ : s) strip.Render(set, colours, view);
  if (strip.ThumbWidth != 15) s.SkipWithError("wrong thumb");
}

void BM_UdgGifExport100(benchmark::State& s) {
  const UdgSet set = RandomSet(21, 1, 8, 100);
  UdgAnimation anim;
  anim.Build(set);
  size_t bytes = 0;
  for (auto _ : s) bytes = anim.EncodeGif(3, 1).size();
  if (bytes < 1000) s.SkipWithError("no GIF");
}

}  // namespace

BENCHMARK(BM_UdgRenderEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UdgRenderEditorFillPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UdgRenderStrip256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UdgRenderFrames1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UdgGifExport100)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_UdgRenderEditor", "UDG editor: editing image of 4 x 4 graphics with both previews", 3e-3, "BM_UdgRenderEditorFillPeer", "plain fill"},
      {"BM_UdgRenderStrip256", "UDG editor: strip of 256 graphics", 5e-3},
      {"BM_UdgRenderFrames1000", "UDG editor: film strip of 1000 frames", 5e-3},
      {"BM_UdgGifExport100", "UDG editor: GIF of 100 frames of 24 x 24", 100e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
