/*
 * Wires the parts of one emulated machine together by pointer and reference, then starts it from
 * ROM images. The images kept at start-up also feed the snapshot template, so InitEmulation must
 * run before the first template request.
 */
#include "emulation/spectrum.h"

#include "emulation/rom.h"
#include "emulation/snapshot_template.h"
#include "files/snapshot.h"
#include "files/settings.h"

namespace talvoc {

// Members are built in declaration order, so Devices takes a reference to Traps before Traps
// exists; its constructor only stores it.
Spectrum::Spectrum(Settings& settings)
    : machine_(std::make_unique<Machine>()),
      Keys(*machine_, nullptr, &settings.Opt_GraphicsMethod),
      Devices(std::make_unique<SpectrumHooks>(Keys, Traps)),
      Screen(settings),
      Bus(Devices.get(), &Keys, &Screen, &settings),
      Traps(Keys, settings),
      Tape(settings, Transfer, Tapes) {
  Machine& m = *machine_;
  m.AutoListOption = &settings.Opt_AutoList;
  Devices->Attach(m);
  m.SetIoBus(&Bus);
  m.SetTrapHandler(&Traps);
  Traps.SetTapeTraps(&Tape);
  Tape.SetSnapshotTemplate([this] { return SnapshotTemplate(); });
}

std::span<const uint8_t> Spectrum::SnapshotTemplate() {
  // Later calls return the same bytes even if roms_ has changed since.
  std::call_once(templateOnce_, [this] {
    snapshotTemplate_ = BootSnapshot128Template(roms_.Plus2);
  });
  return snapshotTemplate_;
}

bool Spectrum::InitEmulation(const RomImages& roms) {
  Machine& m = *machine_;
  m.Host().WriteLog("Init Emulation");
  roms_ = roms;
  // On failure roms_ already holds the new images, but the machine is neither reset nor started.
  if (!LoadAndPatchRoms(m, roms_)) return false;
  if (!m.Rom128Loaded) roms_.Plus2.clear();  // refused: no template from it either
  m.BuildEmulationLUTs();
  m.Host().WriteLog("Set up Emulation Graphics");
  m.CPU.FrameReady = 1;
  m.ResetMachine();
  m.Host().SetRunning(m, true);
  m.PasteLines.clear();
  m.ProgramActive = 0;
  // Comes last so the saved state includes the reset and the cleared ProgramActive.
  m.SaveMachineState(m.CommandState);
  return true;
}

}  // namespace talvoc
