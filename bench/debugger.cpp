// The debugger's per-frame and per-command work: disassembling all 64 KB
// (target < 10 ms), one CPU view repaint of 100 rows decoded from 128 bytes
// before the top (< 1 ms), the memory map picture (< 0.3 ms), Find over
// 64 KB in the hex grid's document (< 5 ms), the profiler's statement
// list of a 40 KB program (< 5 ms), and the emulated speed of a BASIC loop
// with profiling on against off, run interleaved (on within 5 % of off,
// by thread CPU time: the median of the rounds' ratios).
#include <benchmark/benchmark.h>

#include "table.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emulation/rom_files.h"
#include "core/machine.h"
#include "debugger/address_symbols.h"
#include "debugger/cpu_view.h"
#include "debugger/disassembler.h"
#include "debugger/hex_document.h"
#include "debugger/memory_map.h"
#include "debugger/profiler.h"
#include "emulation/headless.h"

namespace {

using namespace talvoc;
using namespace talvoc::debugger;

std::unique_ptr<Machine> RandomMachine() {
  auto m = std::make_unique<Machine>();
  std::mt19937 random(7);
  for (uint8_t& b : m->Memory) b = static_cast<uint8_t>(random());
  for (uint8_t& b : m->AccessMap) b = static_cast<uint8_t>(random() & 7);
  return m;
}

void BM_DisassembleAll64K(benchmark::State& state) {
  auto m = RandomMachine();
  TAddressSymbols symbols;
  symbols.LoadRomSymbols();
  TDisassembler d(m->Memory, symbols);
  d.HexValues = true;
  for (auto _ : state) {
    size_t lines = 0;
    uint32_t address = 0;
    while (address < 0x10000) {
      auto a = static_cast<uint16_t>(address);
      TOperandInfo info;
      benchmark::DoNotOptimize(d.DisassembleLine(a, info));
      ++lines;
      address = a > address ? a : 0x10000u;
    }
    if (lines < 16384) state.SkipWithError("too few lines");
  }
}
BENCHMARK(BM_DisassembleAll64K)->Unit(benchmark::kMillisecond);

void BM_CpuViewRepaint100Rows(benchmark::State& state) {
  auto m = RandomMachine();
  TAddressSymbols symbols;
  symbols.LoadRomSymbols();
  TCPUView view(*m, symbols);
  view.SetSize(640, 800 - 8);  // 100 rows of 8 pixels
  const std::vector<uint8_t> charset(768, 0x5A);
  const TEditorFont font = BuildDefaultEditorFont(charset);
  TSpectrumColours colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x101010);
  m->CPU.PC = 0x9000;
  view.CentreOnPC();
  for (auto _ : state) {
    view.PaintView(&font, &colours);
    benchmark::DoNotOptimize(view.Bitmap().Bits());
  }
  if (view.LastRow < 50) state.SkipWithError("too few rows");
}
BENCHMARK(BM_CpuViewRepaint100Rows)->Unit(benchmark::kMicrosecond);

void BM_MemoryMapPicture(benchmark::State& state) {
  auto m = RandomMachine();
  platform::TFastDIB dib;
  for (auto _ : state) {
    DrawMemMap(*m, {16384, 23296}, dib);
    benchmark::DoNotOptimize(dib.Bits());
  }
}
BENCHMARK(BM_MemoryMapPicture)->Unit(benchmark::kMicrosecond);

void BM_HexFindOver64K(benchmark::State& state) {
  auto m = RandomMachine();
  for (uint8_t& b : m->Memory) b = static_cast<uint8_t>('a' + b % 20);
  THexDocument doc;
  doc.Load(m->Memory);
  for (auto _ : state) {
    if (doc.Find("not there at all", 0, doc.Size())) state.SkipWithError("found");
  }
}
BENCHMARK(BM_HexFindOver64K)->Unit(benchmark::kMillisecond);

void BM_StartProfile40K(benchmark::State& state) {
  std::string text = "0 RUN\r";
  for (int line = 10; text.size() < 40000; line += 10)
    text += std::to_string(line) + " IF A THEN PRINT \"x:y\"; A: LET B=B+1: REM done: really\r";
  TProfiler p;
  for (auto _ : state) {
    p.StartProfile(text);
    if (p.ProfileStatements.size() < 1000) state.SkipWithError("too few statements");
  }
}
BENCHMARK(BM_StartProfile40K)->Unit(benchmark::kMillisecond);

// A machine whose runs start the profiler, as the IDE's do. Its clock moves
// 1 ms at each look (fast mode looks every 20000 T-states), so a fast-mode
// slice ends after the same instructions in every run: the loop itself
// takes less than one 20 ms slice of the real clock, and the report's HALT
// would then turn for whatever is left of it, so both sides do the same
// emulated work only with a clock of their own.
class ProfiledSpectrum : public HeadlessSpectrum {
 public:
  TProfiler Profiler;
  uint64_t now = 0;
  void StartProfile(Machine& m) override { Profiler.StartProfile(ProfileProgramText(m, "")); }
  uint64_t TickCountMs() override { return now += 1; }
};

// The CPU time this thread has used: on a machine shared with other work
// the wall clock measures mostly the scheduler, and the 5 % comparison
// needs the cost of the emulation itself.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The measure of the row worked out from the on and off runs.
constexpr const char* kProfilingRow = "Profiler on against off, emulated speed of a BASIC loop";
std::string profilingSummary;

void BM_ProfilingOnAgainstOff(benchmark::State& state) {
  auto zx = std::make_unique<ProfiledSpectrum>();
  if (!zx->Init(LoadRomImages(nullptr).value_or(RomImages{}), false, nullptr) || !zx->BootToEditor()) {
    state.SkipWithError("ROM images not found (TALVOC_ROM_DIR)");
    return;
  }
  Machine& m = zx->M();
  m.AddDebugHooks(&zx->Profiler);
  TMachineSnapshot editor;
  m.SaveMachineState(editor);
  // The foundation's fast-mode loop, shorter, timed with profiling off and
  // on in turn (which goes first alternates); the emulated speed of each.
  auto run = [&](bool profiling) {
    m.RestoreMachineState(editor, false);
    m.FastMode = 1;
    m.ProfilingEnabled = profiling ? 1 : 0;
    const uint64_t before = m.TStatesRun;
    const double t0 = ThreadSeconds();
    const bool ended = zx->RunDirectCommand("FOR i=1 TO 50000: NEXT i", 1000000);
    const double seconds = ThreadSeconds() - t0;
    if (!ended) state.SkipWithError("the loop did not end");
    if (profiling && zx->Profiler.BookedTotal() == 0) state.SkipWithError("nothing was profiled");
    return seconds > 0 ? static_cast<double>(m.TStatesRun - before) / seconds : 0;
  };
  std::vector<double> off, on;
  for (auto _ : state) {
    const bool offFirst = off.size() % 2 == 0;
    if (offFirst) off.push_back(run(false));
    on.push_back(run(true));
    if (!offFirst) off.push_back(run(false));
  }
  m.ProfilingEnabled = 0;
  // The ratio of the rounds' speeds, on to off: booking each statement can
  // only slow the loop down, so a ratio above 1 by more than its spread is
  // a measurement gone wrong.
  const talvoc::bench::Figure ratio = talvoc::bench::RatioFigure(on, off);
  char onText[32], offText[32];
  std::snprintf(onText, sizeof onText, "%.1f MHz", talvoc::bench::Median(on) / 1e6);
  std::snprintf(offText, sizeof offText, "%.1f MHz off", talvoc::bench::Median(off) / 1e6);
  talvoc::bench::Aim aim = talvoc::bench::AtLeast(0.95, "at least 0.95");
  aim.highest = 1;
  aim.widest = 0.05;
  profilingSummary = talvoc::bench::RowText(
      {kProfilingRow, onText, offText, talvoc::bench::RatioOf(ratio.value), ratio, aim});
  state.counters["off_MHz"] = talvoc::bench::Median(off) / 1e6;
  state.counters["on_MHz"] = talvoc::bench::Median(on) / 1e6;
  state.counters["on_over_off"] = ratio.value;
}
BENCHMARK(BM_ProfilingOnAgainstOff)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_DisassembleAll64K", "Disassembler: all 64 KB", 10e-3},
      {"BM_CpuViewRepaint100Rows", "CPU view: repaint of 100 rows", 1e-3},
      {"BM_MemoryMapPicture", "Memory map picture", 0.3e-3},
      {"BM_HexFindOver64K", "Memory viewer: Find over 64 KB", 5e-3},
      {"BM_StartProfile40K", "Profiler: statement list of a 40 KB program", 5e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals, &profilingSummary, nullptr, {kProfilingRow});
}
