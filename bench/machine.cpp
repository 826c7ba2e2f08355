// The emulated Spectrum running its patched ROM:
//  - a long BASIC loop (FOR i=1 TO 500000: NEXT i, entered as a direct
//    command) in fast mode, long enough that one 20 ms fast-mode slice is
//    under 1 % of the run; reported as emulated T-states per second of wall
//    time over the whole run ("emulated_MHz") and as emulated time over wall
//    time ("x_real_time", 3.5 MHz being real time);
//  - one normal frame of a running BASIC program with every device hook at
//    work (AY chip, sound sampler, ZX Printer), reported as host time per
//    frame and as a share of the frame's 20 ms ("frame_share").
// Both need the ROM images (TALVOC_ROM_DIR); without them they fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "emulation/rom_files.h"
#include "basic/edit_line.h"
#include "core/system_variables.h"
#include "emulation/headless.h"
#include "emulation/program_control.h"
#include "null_sound_output.h"

using namespace talvoc;

namespace {

constexpr double kFrameSeconds = 69888.0 / 3500000.0;
constexpr const char* kLoop = "FOR i=1 TO 500000: NEXT i";

std::unique_ptr<HeadlessSpectrum> Booted() {
  auto zx = HeadlessSpectrum::Create(LoadRomImages(nullptr).value_or(RomImages{}));
  if (zx && !zx->BootToEditor()) zx.reset();
  return zx;
}

void BM_BasicLoopFastMode(benchmark::State& state) {
  auto zx = Booted();
  if (!zx) {
    state.SkipWithError("ROM images not found (TALVOC_ROM_DIR)");
    return;
  }
  Machine& m = zx->M();
  TMachineSnapshot editor;
  m.SaveMachineState(editor);
  uint64_t tstates = 0;
  double seconds = 0;
  for (auto _ : state) {
    m.RestoreMachineState(editor, false);
    m.FastMode = 1;
    const uint64_t before = m.TStatesRun;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ended = zx->RunDirectCommand(kLoop, 1000000);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    if (!ended) state.SkipWithError("the loop did not end");
    tstates += m.TStatesRun - before;
    seconds += s;
  }
  state.counters["emulated_MHz"] = tstates / seconds / 1e6;
  state.counters["x_real_time"] = tstates / 3.5e6 / seconds;
}
BENCHMARK(BM_BasicLoopFastMode)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_NormalFrameAllDevices(benchmark::State& state) {
  auto zx = Booted();
  if (!zx) {
    state.SkipWithError("ROM images not found (TALVOC_ROM_DIR)");
    return;
  }
  Machine& m = zx->M();
  SpectrumHooks& dev = *zx->Zx().Devices;
  // Sound plays into a ready player; the AY plays tones with noise and an
  // envelope; the printer's motor runs.
  NullSoundOutput out;
  SoundSettings sound;
  sound.SoundLatency = 0;
  dev.Snd.SetOutput(&out);
  dev.Snd.SetSettings(sound);
  dev.Snd.InitSound();
  const uint8_t regs[14] = {0x40, 0, 0x55, 0, 0x90, 1, 7, 0x30, 15, 12, 0x10, 0x20, 0, 0x0E};
  for (int r = 0; r < 14; ++r) {
    m.PortOut(0xFFFD, static_cast<uint8_t>(r));
    m.PortOut(0xBFFD, regs[r]);
  }
  dev.Printer.Attached = true;
  m.PortOut(0x00FB, 0x00);  // motor on
  // A program that keeps printing and calculating.
  basic::SetEditLineText(m, "FOR i=1 TO 1E9: PRINT AT 0,0;i*1.5;\" \";SIN i: NEXT i");
  basic::EnterEditLine(m);
  zx->SetRunning(m, true);
  for (int i = 0; i < 50; ++i) zx->Frame();  // well into the loop
  for (auto _ : state) {
    m.RunFrame();
    m.EndFrame();
  }
  if (!m.CPU.Running) state.SkipWithError("the program stopped");
  state.counters["frame_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrameSeconds,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  dev.Snd.CloseSound();
}
BENCHMARK(BM_NormalFrameAllDevices)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
