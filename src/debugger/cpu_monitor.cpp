#include "debugger/cpu_monitor.h"

#include <span>

#include "core/machine.h"

namespace talvoc::debugger {

TCPUMonitor::TCPUMonitor(Machine& m) : View(m, Symbols), m_(m) {
  m.CPUBreakpoints.fill(0);
  m.BreakpointsChanged();
  Symbols.LoadRomSymbols();
  m.ExitFuncDepth = 0;
  m.CPUBreakHit = 0;
  m.ExitFuncActive = 0;
}

void TCPUMonitor::TakeSnapshot() { WriteRegsRecord(m_.CPU, std::span<uint8_t, 64>(RegSnapshot)); }

void TCPUMonitor::SetRunning(bool running) { m_.Host().SetRunning(m_, running); }

void TCPUMonitor::FormShow(bool withSender) {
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
  if (withSender) {
    const bool running = m_.CPU.Running != 0;
    runReadsStop_ = WasRunning && running;
    runEnabled_ = runReadsStop_ || !running;
    // Stepping works whenever the machine is stopped, at a breakpoint too.
    SteppingEnabled = !running;
  }
}

void TCPUMonitor::FormClose() {
  m_.CPUWindowLive = 0;
  TakeSnapshot();
  if (WasRunning) SetRunning(true);  // closing the window resumes the program
  m_.CPUBreakHit = 0;
}

bool TCPUMonitor::RunReadsStop() const { return runReadsStop_; }
bool TCPUMonitor::RunEnabled() const { return runEnabled_; }

void TCPUMonitor::TailRule() {
  runReadsStop_ = WasRunning == 1 && m_.CPUBreakHit == 0;
  runEnabled_ = runReadsStop_ || m_.CPU.Running != 0;
}

void TCPUMonitor::RunOrStop() {
  if (!runReadsStop_) {
    if (!m_.CPU.Running && WasRunning) SetRunning(true);
    m_.CPUBreakHit = 0;
    SteppingEnabled = false;
  } else {
    // The machine stops after its current instruction and the window takes over.
    m_.CPUBreakHit = 1;
    SteppingEnabled = true;
  }
  TakeSnapshot();
  TailRule();
}

void TCPUMonitor::RunTo() {
  if (!WasRunning || View.CursorAddress < 0 || View.CursorAddress > 0xFFFF) return;
  m_.CPUBreakpoints[static_cast<size_t>(View.CursorAddress)] |= 2;
  m_.BreakpointsChanged();
  TakeSnapshot();
  SetRunning(true);
}

void TCPUMonitor::StepOver() {
  const int32_t target = View.StepOverTarget();
  if (target < 0) return;
  m_.CPUBreakpoints[static_cast<size_t>(target & 0xFFFF)] |= 2;
  m_.BreakpointsChanged();
  TakeSnapshot();
  SetRunning(true);
  m_.CPUBreakHit = 0;
  SteppingEnabled = false;
  TailRule();
}

void TCPUMonitor::Step(const std::function<void()>& runFrame) {
  m_.CPUBreakHit = 1;
  m_.CPU.Halted = 0;
  TakeSnapshot();
  if (runFrame) runFrame();
  m_.Host().RenderScreen(m_);
  m_.Host().PresentDisplay(m_);
  FormShow(false);
}

void TCPUMonitor::ExitFunc() {
  TakeSnapshot();
  m_.ExitFuncActive = 1;
  m_.ExitFuncDepth = 1;
  m_.ExitFuncSP = m_.CPU.SP;
  SetRunning(true);
  m_.CPUBreakHit = 0;
  SteppingEnabled = false;
  TailRule();
}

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

void TCPUMonitor::SetFlags(const std::array<bool, 8>& flags) {
  uint8_t f = 0;
  for (int i = 0; i < 8; ++i)
    if (flags[static_cast<size_t>(i)]) f |= static_cast<uint8_t>(0x80 >> i);
  m_.CPU.F = f;
}

}  // namespace talvoc::debugger
