// Opening the brush selector with every section of its library full: the
// library gathered and laid out for a width of 260 pixels (limit 20 ms).
// Sections: the default pens and fills, 21 UDGs, the ROM font, the block
// graphics, a custom character set, 256 editor graphics of 16 x 16, a
// 256 x 192 selection and 20 pens of history, all with random cells.
#include <benchmark/benchmark.h>

#include "table.h"

#include <random>

#include "graphics/brush_library.h"
#include "graphics/brush_shapes.h"
#include "graphics/udg_set.h"

using namespace talvoc;
using namespace talvoc::graphics;

namespace {

void BM_BrushLibraryEverySectionFull(benchmark::State& s) {
  std::mt19937 rng(7);
  std::vector<uint8_t> memory(65536);
  for (auto& b : memory) b = static_cast<uint8_t>(rng());
  memory[23606] = 30000 & 0xFF;  // CHARS: a custom set at 30256
  memory[23607] = 30000 >> 8;
  memory[23675] = 65368 & 0xFF;  // UDG
  memory[23676] = 65368 >> 8;
  UdgSet editor;
  editor.GraphicCount = 256;
  editor.GraphicWidth = 2;
  editor.GraphicHeight = 16;
  editor.GraphicBytes.resize(256 * 2 * 16);
  for (auto& b : editor.GraphicBytes) b = static_cast<uint8_t>(rng() | 1);
  TScrImage image;
  image.HasSelection = 1;
  image.SelWidth = 256;
  image.SelHeight = 192;
  image.SelMask.assign(256 * 192, 1);
  image.SelPixels.resize(256 * 192);
  for (auto& b : image.SelPixels) b = static_cast<uint8_t>(rng() & 1);
  std::vector<std::string> history;
  for (int i = 1; i <= 20; ++i) history.push_back(MakeShapeString(i, i, std::vector<uint8_t>(static_cast<size_t>(i * i), 1)));
  const std::vector<uint8_t> font(memory.begin() + 15616, memory.begin() + 16384);
  const std::vector<std::string> pens = DefaultPens(), fills = DefaultFills();
  const LibrarySources sources{memory, &editor, &image, &history, font};
  BrushLibrary library;
  for (auto _ : s) library.Build(sources, pens, fills, 260, {});
  const size_t expected = 13 + 70 + 21 + 96 + 15 + 96 + 256 + 1 + 20;
  // Random bytes may leave a character blank: allow a few fewer.
  if (library.Items.size() + 5 < expected || library.Items.size() > expected)
    s.SkipWithError("sections missing");
  s.counters["items"] = static_cast<double>(library.Items.size());
  s.counters["height"] = library.Image.Height();
}

}  // namespace

BENCHMARK(BM_BrushLibraryEverySectionFull)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_BrushLibraryEverySectionFull", "Brush selector: library of every section gathered and laid out", 20e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
