// The ROM's LOAD and SAVE as the tape traps see them, for the benchmarks:
// a trap entered with the registers the ROM's LD-BYTES / SA-BYTES call sets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/machine.h"
#include "core/system_variables.h"
#include "emulation/tape_traps.h"
#include "files/tape.h"
#include "files/transfer.h"

namespace talvoc::bench {

inline constexpr uint16_t kProg = 23755;
inline constexpr uint16_t kRequest = 0x6000;  // the ROM's header request (IX - 17)

// Enters the trap at address as the ROM's call does, returning to
// returnAddress (LD-LOOK-H's for the LOAD command's header request). At
// LD-BYTES' trap its entry code has run: the request in A' and F', SA/LD-RET
// pushed, which the load returns through.
inline void EnterTapeTrap(Machine& m, TapeTraps& traps, uint16_t address, uint8_t a, uint16_t ix, uint16_t de,
                          bool carry, uint16_t returnAddress = 0x1234) {
  TCPUState& c = m.CPU;
  m.PushWord(returnAddress);
  c.A = a;
  c.IX = ix;
  c.DE = de;
  c.F = carry ? 1 : 0;
  const bool load = address == TapeTraps::LoadBytesTrap;
  if (load) {
    std::swap(c.AF, c.AltAF);
    m.PushWord(TapeTraps::SaLdReturn);
  }
  c.PC = static_cast<uint16_t>(address + 1);
  traps.DoTapeTrap(m, address);
  if (load && c.PC == TapeTraps::SaLdReturn) m.PopPC();
}

// The ROM's LOAD "" of a program from the file: header request (the
// back-end reads the file), then the data into the program area. True when
// the data block loaded; *loaded is its length.
inline bool LoadProgramThroughTraps(Machine& m, TapeTraps& traps, TapeList& tape, TransferState& transfer,
                                    const std::string& file, uint16_t* loaded = nullptr) {
  m.Memory[sysvar::T_ADDR] = 1;
  m.Memory[kRequest] = 0;
  m.Memory[kRequest + 1] = 0xFF;
  tape.RedirectLoad = false;
  transfer.TransferFileName = file;
  EnterTapeTrap(m, traps, TapeTraps::LoadBytesTrap, 0, kRequest + 17, 17, true, TapeTraps::LdLookHReturn);
  const uint16_t length = m.GetWord(kRequest + 17 + 11);
  EnterTapeTrap(m, traps, TapeTraps::LoadBytesTrap, 0xFF, kProg, length, true);
  if (loaded) *loaded = length;
  return m.CPU.F & 1;
}

}  // namespace talvoc::bench
