// The time-driven and port devices of one machine, joined to it: the AY
// chip, the beeper/AY sound writer, the ZX Printer and the console device.
// Attach makes them the machine's device hooks and binds their emulated-time
// counters to the machine's, so the frame loop drives them directly.
#pragma once

#include "core/ay.h"
#include "core/console_device.h"
#include "core/machine.h"
#include "core/printer.h"
#include "core/sound.h"

namespace talvoc {

class SpectrumDevices : public DeviceHooks {
 public:
  SpectrumDevices() = default;
  SpectrumDevices(const SpectrumDevices&) = delete;
  SpectrumDevices& operator=(const SpectrumDevices&) = delete;

  // Hooks m up to these devices (once; m must outlive the binding).
  void Attach(Machine& m);

  void PrinterTick(Machine& m) override { Printer.PrinterTick(); }
  void AYTick(Machine& m) override {
    m.AYTStates -= m.AYTStatesPerTick;
    AY.Step();
  }
  void SoundSample(Machine& m) override { Snd.SoundSample(); }
  void ResetAY(Machine& m) override { AY.Reset(); }

  AYChip AY;
  Sound Snd{AY};
  ZXPrinter Printer;
  ConsoleDevice Console;
};

}  // namespace talvoc
