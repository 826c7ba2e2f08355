// One whole emulated Spectrum: the machine with its devices, keyboard,
// screen, ports and ROM traps, joined together. The window layer owns one
// for the live machine; tests and tools use it through HeadlessSpectrum
// (headless.h).
//
// The machine's MachineHost is not set here: its owner installs one whose
// RenderScreen draws through Screen (HeadlessSpectrum does so).
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/devices.h"
#include "emulation/keyboard.h"
#include "emulation/rom.h"
#include "core/machine.h"
#include "core/ports.h"
#include "core/render.h"
#include "emulation/tape_traps.h"
#include "emulation/traps.h"
#include "files/tape.h"
#include "files/transfer.h"

namespace talvoc {

class FileUi;
struct Settings;

// The device hooks with the keyboard's part of a reset, of the 48K ROM's
// taking over from a 128K ROM, and of the frame's end.
class SpectrumHooks : public SpectrumDevices {
 public:
  SpectrumHooks(Keyboard& keys, RomTraps& traps) : keys_(keys), traps_(traps) {}
  void ClearKeyboard(Machine& m) override { keys_.ClearKeyboard(); }
  void SettleKeyEvents(Machine& m) override { keys_.SettleKeyEvents(); }
  void FrameEnded(Machine& m) override {
    keys_.FrameTick();
    traps_.FrameEnded(m);
  }

 private:
  Keyboard& keys_;
  RomTraps& traps_;
};

class Spectrum {
 public:
  // settings: the options the machine follows (read at every use; must
  // outlive the Spectrum). LOAD and SAVE also keep the recent files and the
  // saved checksum there.
  explicit Spectrum(Settings& settings);
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  Machine& M() { return *machine_; }

  // This machine's 128K snapshot template, taken from its 128K ROM pair at
  // the first use (the fixed one without a standard pair).
  std::span<const uint8_t> SnapshotTemplate();
  // The unpatched images this machine runs (no pair when it was refused).
  const RomImages& Roms() const { return roms_; }

  // The dialogs and messages of this machine's LOAD and SAVE (default: none
  // shown, every dialog cancelled); ui must outlive the Spectrum.
  void SetFileUi(FileUi* ui) { Tape.SetUi(ui); }
  // The BASIC debugger the ROM and tape traps report to (null: none).
  void SetDebugger(TrapDebugger* debugger) {
    Traps.SetDebugger(debugger);
    Tape.SetDebugger(debugger);
  }

  // Brings the emulation up: checks and patches the ROM images (kept as
  // Roms()), resets the machine, starts it (the ROM boots as frames run) and
  // keeps the clean state in CommandState. False when the 48K ROM is not the
  // standard image; a pair that is not the standard one is left out (the
  // machine runs as a 48K).
  bool InitEmulation(const RomImages& roms);

 private:
  std::unique_ptr<Machine> machine_;
  RomImages roms_;
  std::once_flag templateOnce_;
  std::vector<uint8_t> snapshotTemplate_;

 public:
  // This machine's transfer buffers and tape list (LOAD and SAVE use them).
  TransferState Transfer;
  TapeList Tapes;
  Keyboard Keys;
  std::unique_ptr<SpectrumHooks> Devices;  // large (sound buffers): on the heap
  Display Screen;
  SpectrumBus Bus;
  RomTraps Traps;
  // LOAD, SAVE, VERIFY and MERGE with files and the tape list (Traps hands
  // them over).
  TapeTraps Tape;
};

}  // namespace talvoc
