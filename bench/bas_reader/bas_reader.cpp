// The process that bench_load_save times against zmakebas: a .bas text read
// into the program area of a new machine through the tape traps, as LOAD ""
// of that file does in the program, and nothing else. Exits 0 when a program
// of more than 30000 bytes was placed in memory; 2 when less, or when the
// file did not fit in memory whole (the program refuses it so for
// -dumptxt). With a second argument the bytes placed (the program, as
// LOAD's data block brings it) are written to that file, for the bench to
// compare with zmakebas's.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>

#include "core/machine.h"
#include "core/system_variables.h"
#include "emulation/tape_traps.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/tape.h"
#include "files/transfer.h"
#include "../tape_trap_driver.h"

using namespace talvoc;
using bench::kProg;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 3;
  auto m = std::make_unique<Machine>();
  m->PutWord(sysvar::PROG, kProg);
  m->PutWord(sysvar::VARS, kProg);
  m->PutWord(sysvar::E_LINE, kProg + 1);
  m->Memory[kProg] = 0x80;
  m->PutWord(sysvar::RAMTOP, 0xFF57);
  m->CPU.SP = 0xFF40;
  Settings settings;
  TransferState transfer;
  TapeList tape;
  FileUi ui;
  TapeTraps traps{settings, transfer, tape};
  traps.SetUi(&ui);
  uint16_t length = 0;
  const bool loaded = bench::LoadProgramThroughTraps(*m, traps, tape, transfer, argv[1], &length);
  const bool whole = transfer.ProgramFile.LostLines == 0;
  if (argc == 3) {
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(m->Memory.data() + kProg),
              std::min<std::streamsize>(length, static_cast<std::streamsize>(m->Memory.size() - kProg)));
    if (!out) return 4;
  }
  return loaded && whole && length > 30000 ? 0 : 2;
}
