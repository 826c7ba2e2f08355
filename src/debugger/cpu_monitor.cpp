/*
 * Turns the monitor's buttons into changes of the machine's debugger state. The commands that
 * resume a program first ask MayGoOn, then set a temporary target or the Exit Func fields, and go
 * through RunFromStop, which records the registers before anything runs. FormShow is the other end
 * of that path: it recentres the view and withdraws what the command set up. In the breakpoint
 * table bit 1 marks a temporary target, and BreakpointsChanged follows each change to the table.
 */
#include "debugger/cpu_monitor.h"

#include <span>

#include "core/machine.h"
#include "emulation/program_control.h"

namespace talvoc::debugger {

TCPUMonitor::TCPUMonitor(Machine& m, const TAddressSymbols& symbols) : Symbols(symbols), View(m, symbols), m_(m) {
  m.CPUBreakpoints.fill(0);
  m.BreakpointsChanged();
  m.ExitFuncDepth = 0;
  m.CPUBreakHit = 0;
  m.ExitFuncActive = 0;
}

void TCPUMonitor::TakeSnapshot() { WriteRegsRecord(m_.CPU, std::span<uint8_t, 64>(RegSnapshot)); }

void TCPUMonitor::SetRunning(bool running) { m_.Host().SetRunning(m_, running); }

// Clearing only bit 1 turns a table byte of 3 into 1, so a breakpoint set in the view outlives a
// temporary target at the same address.
void TCPUMonitor::FormShow() {
  if (SnapshotOnShow) {
    TakeSnapshot();
    SnapshotOnShow = 0;
  }
  m_.CPUWindowLive = 1;
  View.CentreOnPC();
  // Temporary targets end whenever the window shows or refreshes.
  for (uint8_t& b : m_.CPUBreakpoints) b &= static_cast<uint8_t>(~2);
  m_.BreakpointsChanged();
  m_.ExitFuncDepth = 0;
  m_.CPUBreakHit = 0;
  m_.ExitFuncActive = 0;
}

void TCPUMonitor::FormClose() {
  m_.CPUWindowLive = 0;
  TakeSnapshot();
  // Closing the window resumes the program it stopped; a run that has ended
  // since (the editor has the machine) stays ended.
  if (WasRunning && MayGoOn()) SetRunning(true);
  m_.CPUBreakHit = 0;
}

bool TCPUMonitor::MachineRunning() const { return m_.CPU.Running != 0; }
bool TCPUMonitor::MayGoOn() const { return !MachineRunning() && !basic::WaitsInEditor(m_); }
bool TCPUMonitor::RunReadsStop() const { return MachineRunning() && !m_.CPUBreakHit; }
bool TCPUMonitor::RunEnabled() const { return MachineRunning() ? !m_.CPUBreakHit : MayGoOn(); }
bool TCPUMonitor::SteppingEnabled() const { return MayGoOn(); }

void TCPUMonitor::RunFromStop() {
  TakeSnapshot();
  m_.CPUBreakHit = 0;
  SetRunning(true);
}

void TCPUMonitor::RunOrStop() {
  if (RunReadsStop()) {
    // The machine stops after its current instruction and the window takes over.
    TakeSnapshot();
    // The machine still counts as running here, so until it has stopped RunReadsStop and MayGoOn
    // are both false and another press does nothing.
    m_.CPUBreakHit = 1;
  } else if (MayGoOn()) {
    // Wherever it stopped (a breakpoint of either kind, a step, a pause),
    // the program goes on from there.
    RunFromStop();
  }
}

void TCPUMonitor::RunTo() {
  // CursorAddress is a signed 32-bit value and can be -1, so it is checked before it indexes the
  // table.
  if (!MayGoOn() || View.CursorAddress < 0 || View.CursorAddress > 0xFFFF) return;
  m_.CPUBreakpoints[static_cast<size_t>(View.CursorAddress)] |= 2;
  m_.BreakpointsChanged();
  RunFromStop();
}

void TCPUMonitor::StepOver() {
  const int32_t target = View.StepOverTarget();
  if (!MayGoOn() || target < 0) return;
  m_.CPUBreakpoints[static_cast<size_t>(target & 0xFFFF)] |= 2;
  m_.BreakpointsChanged();
  RunFromStop();
}

void TCPUMonitor::Step(const std::function<void()>& runFrame) {
  if (!MayGoOn()) return;
  // Set before the frame runs, so that the core stops after one instruction; FormShow clears it
  // again. The snapshot must also come before runFrame, to hold the registers as they were before
  // the step.
  m_.CPUBreakHit = 1;
  m_.CPU.Halted = 0;
  TakeSnapshot();
  if (runFrame) runFrame();
  m_.Host().RenderScreen(m_);
  m_.Host().PresentDisplay(m_);
  FormShow();
}

void TCPUMonitor::ExitFunc() {
  if (!MayGoOn()) return;
  m_.ExitFuncActive = 1;
  m_.ExitFuncDepth = 1;
  m_.ExitFuncSP = m_.CPU.SP;
  RunFromStop();
}

// Edits before an invalid one stay written; later ones and IFF are left alone, and shown is filled
// only as far as the failing edit. As each value is written at once, a later edit can name an
// earlier register: with "$8000" for PC, "PC" typed for BC gives 32768.
int TCPUMonitor::ApplyRegisterEdits(const std::array<std::string, kRegisterEdits>& texts, bool interruptsEnabled,
                                    std::string* message, std::array<std::string, kRegisterEdits>* shown) {
  for (int i = 0; i < kRegisterEdits; ++i) {
    const int32_t maximum = i == kRegisterEdits - 1 ? 2 : 65535;
    const TEditValue v = GetEditValue(m_, Symbols, texts[static_cast<size_t>(i)], maximum, RegisterEditName(i));
    if (shown) (*shown)[static_cast<size_t>(i)] = v.EditText;
    if (v.Value < 0) {
      if (message) *message = v.Message;
      return i;
    }
    SetRegisterValue(m_, i, v.Value);
  }
  m_.CPU.IFF = interruptsEnabled ? 1 : 0;
  return -1;
}

// Box i sets bit 7 - i: boxes 0 and 7 together give 0x81.
void TCPUMonitor::SetFlags(const std::array<bool, 8>& flags) {
  uint8_t f = 0;
  for (int i = 0; i < 8; ++i)
    if (flags[static_cast<size_t>(i)]) f |= static_cast<uint8_t>(0x80 >> i);
  m_.CPU.F = f;
}

}  // namespace talvoc::debugger
