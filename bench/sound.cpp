// Host time of one emulated frame's worth of device work: the AY chip's
// ticks, the beeper/AY sampler and the ZX Printer's encoder ticks, driven
// the way the frame loop drives them (counters advanced per instruction,
// hooks called when they reach their steps). The CPU itself is not in here.
#include <benchmark/benchmark.h>

#include "core/ay.h"
#include "core/machine.h"
#include "core/printer.h"
#include "core/sound.h"
#include "null_sound_output.h"

using namespace talvoc;

namespace {

// Instruction lengths cycled through to imitate a mix of Z80 instructions.
constexpr uint32_t kInstructionT[] = {4, 7, 11, 4, 13, 8, 4, 10, 7, 4, 12, 19, 4, 6};

void BM_SoundFrame(benchmark::State& state) {
  AYChip ay;
  ay.Init();
  ay.Reset();
  Sound snd(ay);
  NullSoundOutput out;
  SoundSettings settings;
  settings.SoundLatency = 0;
  snd.SetOutput(&out);
  snd.SetSettings(settings);
  snd.InitSound();
  // All three channels playing tones with noise on A and the envelope on C.
  const uint8_t regs[16] = {0x40, 0, 0x55, 0, 0x90, 1, 7, 0x30, 15, 12, 0x10, 0x20, 0, 0x0E, 0, 0};
  for (int r = 0; r < 14; ++r) {
    ay.SelectRegister(static_cast<uint8_t>(r));
    ay.WriteRegister(regs[r]);
  }
  // The printer's motor runs and its stylus prints every other dot.
  Machine m;
  ZXPrinter printer;
  printer.PrinterWrite(m, 0x80);
  size_t i = 0;
  for (auto _ : state) {
    uint32_t frame = 0;
    while (frame < Sound::FrameSlotTStates) {
      const uint32_t t = kInstructionT[i];
      if (++i == std::size(kInstructionT)) i = 0;
      printer.PrinterTStates() += t;
      if (printer.PrinterTStates() >= printer.PrinterStepTStates) printer.PrinterTick();
      ay.AYTStates += t;
      if (ay.AYTStates >= AYChip::AYTStatesPerTick) ay.AYTick();
      snd.SampleTStates() += t;
      if (snd.SampleTStates() >= snd.TStatesPerSample()) snd.SoundSample();
      snd.BeeperLevel = (frame >> 9) & 1;
      printer.StylusOn = (frame >> 7) & 1;
      frame += t;
    }
    benchmark::DoNotOptimize(snd.SampleIndex);
    if (printer.Rows() > 1000) printer.ResetPaper(false);
  }
}
BENCHMARK(BM_SoundFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
