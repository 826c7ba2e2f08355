// The process that bench_load_save times against zmakebas: a .bas text read
// into the program area of a new machine through the tape traps, as LOAD ""
// of that file does in the program, and nothing else. Exits 0 when a program
// of more than 30000 bytes was placed in memory.
#include <cstdint>
#include <memory>
#include <string>

#include "core/machine.h"
#include "core/system_variables.h"
#include "emulation/tape_traps.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/tape.h"
#include "files/transfer.h"

using namespace talvoc;

namespace {

constexpr uint16_t kProg = 23755;
constexpr uint16_t kRequest = 0x6000;  // the ROM's header request (IX - 17)

void Trap(Machine& m, TapeTraps& traps, uint8_t a, uint16_t ix, uint16_t de) {
  TCPUState& c = m.CPU;
  m.PushWord(0x1234);
  c.A = a;
  c.IX = ix;
  c.DE = de;
  c.F = 1;
  c.PC = static_cast<uint16_t>(TapeTraps::LoadBytesTrap + 1);
  traps.DoTapeTrap(m, TapeTraps::LoadBytesTrap);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 3;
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
  // LOAD "": the header request, answered from the file, then the data.
  m->Memory[sysvar::T_ADDR] = 1;
  m->Memory[kRequest] = 0;
  m->Memory[kRequest + 1] = 0xFF;
  tape.RedirectLoad = false;
  transfer.TransferFileName = argv[1];
  Trap(*m, traps, 0, kRequest + 17, 17);
  const uint16_t length = m->GetWord(kRequest + 17 + 11);
  Trap(*m, traps, 0xFF, kProg, length);
  return (m->CPU.F & 1) && length > 30000 ? 0 : 2;
}
