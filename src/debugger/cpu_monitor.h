// The CPU monitor's state and commands over a machine: its view over the
// program's address symbols, the register snapshot that highlights what the
// last command changed, and Run/Stop, Run To, Step, Step Over and Exit Func
// as they set the machine's debugger state (the core stops on CPUBreakHit
// after the instruction that set it; the idle pump then hands control back
// here).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "debugger/address_symbols.h"
#include "debugger/cpu_view.h"

namespace talvoc::debugger {

class TCPUMonitor {
 public:
  TCPUMonitor(Machine& m, const TAddressSymbols& symbols);

  const TAddressSymbols& Symbols;
  TCPUView View;
  uint8_t WasRunning = 0;
  uint8_t SnapshotOnShow = 1;
  std::array<uint8_t, 64> RegSnapshot{};

  void TakeSnapshot();
  // The window shows or refreshes: the view follows PC, and temporary
  // targets and a pending Exit Func end.
  void FormShow();
  void FormClose();

  // The buttons follow the machine, whoever started or stopped it: while it
  // runs the Run button reads "Stop"; once it is stopped, Run and the
  // stepping commands work, but not on a machine waiting in the ROM's editor
  // (the listing editor has it, and no run is under way). A stop asked for
  // but not yet made leaves the Run button disabled until the machine has
  // stopped.
  bool RunReadsStop() const;
  bool RunEnabled() const;
  bool SteppingEnabled() const;

  // Stops the running machine after its current instruction, or lets the
  // stopped one run.
  void RunOrStop();
  // Run To the cursor line and Step Over the cursor's instruction: the
  // machine runs to a temporary target (nothing while it runs).
  void RunTo();
  void StepOver();
  // Runs exactly one instruction through runFrame (the frame loop) and
  // refreshes.
  void Step(const std::function<void()>& runFrame);
  void ExitFunc();

  // Reads the register edits in order; each valid one is written at once.
  // Returns the index of the first invalid edit (its message in *message),
  // or -1 when all were valid. shown receives what each edit then shows.
  int ApplyRegisterEdits(const std::array<std::string, kRegisterEdits>& texts, bool interruptsEnabled,
                         std::string* message, std::array<std::string, kRegisterEdits>* shown);
  // F rebuilt from the eight flag boxes (S first).
  void SetFlags(const std::array<bool, 8>& flags);

 private:
  void SetRunning(bool running);
  bool MachineRunning() const;
  // Stopped somewhere the monitor may go on from: not in the ROM's editor.
  bool MayGoOn() const;
  // Runs from a stopped machine until the core sets CPUBreakHit.
  void RunFromStop();
  Machine& m_;
};

}  // namespace talvoc::debugger
