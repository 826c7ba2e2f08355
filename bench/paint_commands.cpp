// The paint program's commands, each on its whole workload: recording an
// undo step after one pixel changed (limit 20 us) and after the whole image
// changed (200 us), and one step of a pan, rotate or skew drag, which
// restores the picture at the press and transforms it anew, on the whole
// image (2 ms) and on a 256 x 192 selection (4 ms), so a drag keeps up with
// a 120 Hz mouse.
#include <benchmark/benchmark.h>

#include "table.h"

#include "files/file_ui.h"
#include "files/transfer.h"
#include "graphics/paint_tools.h"
#include "graphics/paint_undo.h"
#include "graphics/paint_view.h"
#include "graphics/scr_paint.h"

using namespace talvoc;
using namespace talvoc::graphics;

namespace {

struct Bench {
  FileUi ui;
  TransferState transfer;
  PaintServices services;
  ScrPaint paint{ui, transfer, &services};
  PaintView view{paint};
  PaintTools tools{paint, view};
  Bench() {
    paint.NewScrImage();
    TScrImage& im = paint.CurrentImage();
    for (int x = 0; x < kScrWidth; ++x)
      for (int y = 0; y < kScrHeight; ++y) im.Pixel(x, y) = static_cast<uint8_t>((x * 7 + y * 3 + x * y) % 5 < 2);
    for (size_t i = 0; i < im.Attrs.size(); ++i) im.Attrs[i] = static_cast<uint8_t>(i * 37);
    PushUndo(paint, "Load Screen", true);
  }
  TScrImage& image() { return paint.CurrentImage(); }
};

void BM_PushUndoOnePixel(benchmark::State& s) {
  Bench b;
  TScrImage& im = b.image();
  size_t records = 0;
  int i = 0;
  for (auto _ : s) {
    im.Pixel(100 + i % 50, 90) ^= 1;
    PushUndo(b.paint, "Freehand drawing", true);
    ++i;
    if (im.UndoList.size() > 4096) {
      records += im.UndoList.size();
      im.UndoList.clear();
    }
  }
  records += im.UndoList.size();
  if (records != static_cast<size_t>(s.iterations()) + 1 || im.UndoList.back().size() != 17 + 8)
    s.SkipWithError("a step was not recorded as one byte");
}

void BM_PushUndoWholeImage(benchmark::State& s) {
  Bench b;
  TScrImage& im = b.image();
  for (auto _ : s) {
    s.PauseTiming();
    for (uint8_t& p : im.Pixels) p ^= 1;
    for (uint8_t& a : im.Attrs) a ^= 0x3F;
    // A history of 64 whole-image steps: the oldest goes, so the heap does
    // not hand fresh pages to every step (what the page faults of a
    // virtual machine cost is not the recording's).
    if (im.UndoList.size() > 64) im.UndoList.erase(im.UndoList.begin());
    s.ResumeTiming();
    PushUndo(b.paint, "Invert pixels", true);
  }
  if (im.UndoList.back().size() < kScrWidth * kScrHeight + kScrColumns * kScrRows)
    s.SkipWithError("the whole image was not recorded");
}

// Drags with tool s.range(0) from the middle of the view in steps around it.
void DragSteps(benchmark::State& s, bool selection) {
  Bench b;
  if (selection) b.paint.RunSelectionCommand(ScrPaint::SelectionCommand::SelectAll);
  const int tool = static_cast<int>(s.range(0));
  b.tools.SelectTool(tool - 2);
  b.tools.MouseDown(1, false, false, 128, 96);
  const TScrImage pressed = b.image();
  int i = 0;
  bool moved = true;
  for (auto _ : s) {
    const int x = 128 + (i % 40) - 17, y = 96 + (i % 23) - 9;
    b.tools.MouseMove(false, false, x, y);
    ++i;
  }
  // Back at the press the picture is as it was.
  b.tools.MouseMove(false, false, 128, 96);
  moved = b.image().Pixels == pressed.Pixels && b.image().SelPixels == pressed.SelPixels;
  b.tools.MouseUp(128, 96);
  if (!moved) s.SkipWithError("the drag did not start from the press each step");
  s.SetLabel(PaintTools::ToolName(tool));
}

void BM_DragStepWholeImage(benchmark::State& s) { DragSteps(s, false); }
void BM_DragStepSelection256x192(benchmark::State& s) { DragSteps(s, true); }

}  // namespace

BENCHMARK(BM_PushUndoOnePixel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushUndoWholeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepWholeImage)->DenseRange(22, 27)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSelection256x192)->DenseRange(22, 27)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  std::vector<Goal> goals = {
      {"BM_PushUndoOnePixel", "Paint: undo step after one pixel changed", 20e-6},
      {"BM_PushUndoWholeImage", "Paint: undo step after the whole image changed", 200e-6},
  };
  for (int tool = 22; tool <= 27; ++tool) {
    const std::string name = talvoc::graphics::PaintTools::ToolName(tool);
    goals.push_back({"BM_DragStepWholeImage/" + std::to_string(tool), "Paint: " + name + " drag step, whole image", 2e-3});
    goals.push_back({"BM_DragStepSelection256x192/" + std::to_string(tool),
                     "Paint: " + name + " drag step, 256 x 192 selection", 4e-3});
  }
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
