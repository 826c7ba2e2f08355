/*
 * Binds the sound and printer counters to one machine and makes these devices its hooks.
 */
#include "core/devices.h"

namespace talvoc {

void SpectrumDevices::Attach(Machine& m) {
  Snd.BindCounters(&m.SampleTStates, &m.TStatesPerSample, &m.AYTStates, &m.SoundActive);
  Printer.BindCounter(&m.PrinterTStates);
  m.PrinterStepTStates = Printer.PrinterStepTStates;
  m.AYTStatesPerTick = AYChip::AYTStatesPerTick;
  m.SetDeviceHooks(this);
}

}  // namespace talvoc
