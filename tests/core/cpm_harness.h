// A minimal CP/M environment for the instruction exercisers: the program at
// 0100h, the BDOS entry at 0005h served through the trap opcode (C = 2
// prints E, C = 9 prints the text at DE up to '$'), and a trap at 0000h that
// ends the run when the program jumps to the warm-boot address (PC is left
// there). A HALT could not end it: the exercisers leave interrupts on.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/machine.h"

namespace talvoc::test {

class CpmBdos : public TrapHandler {
 public:
  std::string output;
  bool finished = false;
  void DoRomTrap(Machine& m) override {
    if (m.CPU.PC == 0x0001) {
      m.CPU.PC = 0x0000;
      finished = true;
      m.CPUBreakHit = 1;
      return;
    }
    if (m.CPU.PC != 0x0006) return;
    if (m.CPU.C == 2) {
      output += static_cast<char>(m.CPU.E);
    } else if (m.CPU.C == 9) {
      for (uint16_t a = m.CPU.DE; m.Memory[a] != '$' && output.size() < (1u << 20); ++a)
        output += static_cast<char>(m.Memory[a]);
    }
    m.PopPC();
  }
};

// Loads the program and prepares the machine to run it from 0100h.
inline void LoadCpmProgram(Machine& m, CpmBdos& bdos, std::span<const uint8_t> program) {
  m.Memory.fill(0);
  std::memcpy(m.Memory.data() + 0x100, program.data(), std::min<size_t>(program.size(), 0xFE00));
  m.Memory[0x0000] = 0xED;  // the warm-boot address traps: the run is over
  m.Memory[0x0001] = 0x00;
  bdos.finished = false;
  bdos.output.clear();
  m.Memory[0x0005] = 0xED;  // the BDOS entry traps
  m.Memory[0x0006] = 0x00;
  m.Memory[0x0007] = 0xF0;  // the word at 0006h is the top of memory: F000h
  m.SetRomWriteGuard(false);
  m.SetTrapHandler(&bdos);
  m.CPU = TCPUState{};
  m.CPU.PC = 0x0100;
  m.CPU.Running = 1;
  m.CPUBreakHit = 0;
  m.FrameTStates = 1u << 24;
  // No devices: no tick is ever due, and the AY counter is the T-state count.
  m.PrinterStepTStates = m.AYTStatesPerTick = m.TStatesPerSample = UINT32_MAX;
  m.PrinterTStates = m.AYTStates = m.SampleTStates = 0;
}

// Runs until the program ends or at least maxTStates have passed; returns
// the T-states run.
inline uint64_t RunCpmProgram(Machine& m, uint64_t maxTStates) {
  uint64_t total = 0;
  m.CPUBreakHit = 0;
  while (!m.CPUBreakHit && total < maxTStates) {
    m.RunFrame();
    total += m.AYTStates;
    m.AYTStates = 0;
  }
  return total;
}

}  // namespace talvoc::test
