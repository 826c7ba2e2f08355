// The debugger's per-frame and per-command work: disassembling all 64 KB
// (target < 10 ms), one CPU view repaint of 100 rows decoded from 128 bytes
// before the top (< 1 ms), the memory map picture (< 0.3 ms), Find over
// 64 KB in the hex grid's document (< 5 ms), the profiler's statement
// list of a 40 KB program (< 5 ms), and the emulated speed of a BASIC loop
// with profiling on against off, run interleaved (on within 5 % of off).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ide/rom_files.h"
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

// A machine whose runs start the profiler, as the IDE's do.
class ProfiledSpectrum : public HeadlessSpectrum {
 public:
  TProfiler Profiler;
  void StartProfile(Machine& m) override { Profiler.StartProfile(ProfileProgramText(m, "")); }
};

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
  // on in turn.
  auto run = [&](bool profiling, double& seconds, uint64_t& tstates) {
    m.RestoreMachineState(editor, false);
    m.FastMode = 1;
    m.ProfilingEnabled = profiling ? 1 : 0;
    const uint64_t before = m.TStatesRun;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ended = zx->RunDirectCommand("FOR i=1 TO 50000: NEXT i", 1000000);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tstates += m.TStatesRun - before;
    if (!ended) state.SkipWithError("the loop did not end");
    if (profiling && zx->Profiler.BookedTotal() == 0) state.SkipWithError("nothing was profiled");
  };
  double offSeconds = 0, onSeconds = 0;
  uint64_t offT = 0, onT = 0;
  for (auto _ : state) {
    run(false, offSeconds, offT);
    run(true, onSeconds, onT);
  }
  m.ProfilingEnabled = 0;
  const double offRate = offT / offSeconds, onRate = onT / onSeconds;
  state.counters["off_MHz"] = offRate / 1e6;
  state.counters["on_MHz"] = onRate / 1e6;
  state.counters["on_over_off"] = onRate / offRate;
  if (onRate < 0.95 * offRate) {
    std::fprintf(stderr, "profiling on: %.1f MHz, off: %.1f MHz\n", onRate / 1e6, offRate / 1e6);
    state.SkipWithError("profiling costs more than 5 % of the emulated speed");
  }
}
BENCHMARK(BM_ProfilingOnAgainstOff)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
