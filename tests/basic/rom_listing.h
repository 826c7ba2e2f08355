// The real ROM's LIST as the reference for our listing: the unpatched 48K ROM
// runs LIST-ALL, the loop behind LIST, over a copy of a machine's memory, and
// the numbers and bytes its OUT-LINE hands out are recorded instead of being
// printed (so a control code or a long program cannot stop it with a report
// or a "scroll?").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine.h"
#include "core/system_variables.h"
#include "spectrum48.h"

namespace talvoc::testing {

struct RomListedLine {
  uint16_t number = 0;
  std::string bytes;               // as OUT-LINE passes them to OUT-CHAR (hidden numbers skipped)
  std::vector<uint16_t> addresses;  // where each byte stands
};

// The lines LIST prints for the memory of m. Bytes that OUT-LINE reads at or
// beyond limit (a line without its 13 runs on into the edit line) are left
// out.
inline std::vector<RomListedLine> RomListing(const std::vector<uint8_t>& rom48, const Machine& m,
                                             uint32_t limit = 0x10000) {
  // ROM addresses of LIST's parts.
  constexpr uint16_t kPrintA = 0x0010, kListAll = 0x1833, kOutFlash = 0x18C1, kOutChar = 0x1937,
                     kOutNum2 = 0x1A28;
  constexpr uint16_t kSentinel = 0x0000;  // the return address LIST-ALL goes back to
  Spectrum48 zx(rom48);
  Machine& r = zx.m;
  std::copy(m.Memory.begin() + 0x4000, m.Memory.end(), r.Memory.begin() + 0x4000);
  r.CPU.IY = 0x5C3A;
  r.CPU.IFF = 0;
  r.CPU.SP = 0xFF00;
  r.PushWord(kSentinel);
  r.CPU.HL = r.GetWord(sysvar::PROG);  // LIST's LINE-ADDR of line 0
  r.CPU.PC = kListAll;
  std::vector<RomListedLine> lines;
  for (int steps = 0; steps < 5'000'000; ++steps) {
    const uint16_t pc = r.CPU.PC;
    if (pc == kSentinel) return lines;
    if (pc == kOutNum2) {  // the line's number at HL; OUT-NUM-2 leaves HL on its low byte
      lines.push_back({static_cast<uint16_t>(r.Memory[r.CPU.HL] << 8 | r.Memory[static_cast<uint16_t>(r.CPU.HL + 1)]), {}, {}});
      r.CPU.HL = static_cast<uint16_t>(r.CPU.HL + 1);
      r.PopPC();
    } else if (pc == kOutChar) {  // A, read from DE - 1
      const uint16_t at = static_cast<uint16_t>(r.CPU.DE - 1);
      if (!lines.empty() && at < limit) {
        lines.back().bytes += static_cast<char>(r.CPU.A);
        lines.back().addresses.push_back(at);
      }
      r.PopPC();
    } else if (pc == kPrintA || pc == kOutFlash) {
      r.PopPC();
    } else {
      r.ExecuteInstruction();
    }
  }
  ADD_FAILURE() << "LIST did not end";
  return lines;
}

}  // namespace talvoc::testing
