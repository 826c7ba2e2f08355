// The unpatched 128K ROM pair on this machine's Z80, run as a 128 runs it:
// from address 0 to its start-up menu (the page at 5B00h then holds the
// 128K ROM's paging routines and system variables), then a program's code
// called the way a USR from BASIC calls it, with 48 BASIC's ROM 1 selected.
// What programs that page ROM 0 in meet on a 128, held against the patched
// machine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/machine.h"

namespace talvoc::testing_rom {

class Reference128 {
 public:
  // M() is null when pair is not the two ROMs.
  explicit Reference128(std::span<const uint8_t> pair) {
    if (pair.size() < 2 * kRomSize) return;
    m_ = std::make_unique<Machine>();
    Machine& m = *m_;
    m.SetIoBus(&bus_);
    std::copy(pair.begin(), pair.begin() + 2 * kRomSize, m.Plus2Rom.begin());
    m.Rom128Loaded = 1;
    m.Rom128Paged = 1;   // the pair's own ROMs throughout: bit 4 of the latch
    m.Rom128PageIn = 1;  // pages its own ROM 1, and 5B00h is its page
    std::copy(pair.begin(), pair.begin() + kRomSize, m.Memory.begin());
    m.KeyboardPorts.fill(0xFF);
    m.CPU.Running = 1;
    for (int frame = 0; frame < kMenuFrames; ++frame) {
      m.RunFrame();
      m.EndFrame();
    }
  }

  Machine* M() { return m_.get(); }

  // Puts code at `at` and calls it with ROM 1 selected (BANKM saying so),
  // interrupts on in IM 1 and the machine stack below it; runs until the
  // code returns: BC, as USR gives it, or nothing when it has not returned
  // within maxFrames.
  std::optional<uint16_t> Call(const std::vector<uint8_t>& code, uint16_t at, int maxFrames = 500) {
    Machine& m = *m_;
    std::copy(code.begin(), code.end(), m.Memory.begin() + at);
    m.Memory[kBankM] = 0x10;
    m.Write7FFD(0x10);
    m.Memory[kReturn] = 0x18;  // JR $
    m.Memory[kReturn + 1] = 0xFE;
    TCPUState& c = m.CPU;
    c.SP = at;
    c.IY = 0x5C3A;  // ERR_NR, as 48 BASIC's interrupt wants it
    c.IntMode = 1;
    c.IFF = c.IFF2 = 1;
    c.Halted = 0;
    m.PushWord(kReturn);
    c.PC = at;
    m.CPUBreakpoints[kReturn] = 1;
    for (int frame = 0; frame < maxFrames && !m.CPUBreakHit; ++frame) {
      m.RunFrame();
      if (!m.CPUBreakHit) m.EndFrame();
    }
    const bool returned = m.CPUBreakHit && c.PC == kReturn;
    m.CPUBreakpoints[kReturn] = 0;
    m.CPUBreakHit = 0;
    if (!returned) return std::nullopt;
    return c.BC;
  }

 private:
  static constexpr size_t kRomSize = 0x4000;
  // Frames enough for the 128K ROM to test its memory and draw its menu.
  static constexpr int kMenuFrames = 250;
  static constexpr uint16_t kBankM = 0x5B5C;   // the 128K ROM's copy of the paging latch
  static constexpr uint16_t kReturn = 0x8000;  // where the called code returns to

  // The keys as the matrix holds them, the border and the paging latch.
  class Bus : public IoBus {
   public:
    void PortOut(Machine& m, uint16_t port, uint8_t value) override {
      if (!(port & 0x8002))
        m.Write7FFD(value);
      else
        IoBus::PortOut(m, port, value);
    }
  };

  Bus bus_;
  std::unique_ptr<Machine> m_;
};

}  // namespace talvoc::testing_rom
