#include "emulation/program_control.h"

#include <algorithm>

#include "basic/char_codes.h"
#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "core/machine.h"
#include "core/reports.h"
#include "core/system_variables.h"
#include "emulation/data_archive.h"
#include "emulation/traps.h"
#include "files/snapshot.h"
#include "files/transfer.h"

namespace talvoc::basic {
namespace {

constexpr uint8_t kContinueToken = 232;
// ROM routines and places the typed line goes through.
constexpr uint16_t kClsLower = 0x0D6E, kEdCopy = 0x111D, kMain1 = 0x12A9;
constexpr uint16_t kEdLoopKey = 0x0F47;  // ED-LOOP's POP AF of the key read, after its click

}  // namespace

std::vector<uint8_t> ProgramRunHost::LoadSnapshot() { return ReadLoadSnapshot(); }

void EnterEditLine(Machine& m) {
  // WAIT-KEY's return into ED-LOOP: the ENTER key is handed over below.
  m.PopPC();
  m.PushWord(static_cast<uint16_t>(kEndOfLine << 8 | m.CPU.F));
  m.PushWord(kEdLoopKey);
  // ED-COPY shows the line (as KEY-INPUT does for each typed key), with no
  // error marker from an earlier line; the first key typed clears a report
  // from the lower screen (TV_FLAG bit 5) before that.
  m.Memory[sysvar::X_PTR + 1] = 0;
  if (m.Memory[sysvar::TV_FLAG] & 0x20) {
    m.PushWord(kEdCopy);
    m.CPU.PC = kClsLower;
  } else {
    m.CPU.PC = kEdCopy;
  }
}

bool WaitsInEditor(const Machine& m) {
  // The trap calls WAIT-KEY in place of ED-LOOP's CALL: its return address
  // is the instruction after that CALL.
  return !m.Rom128Paged && m.CPU.PC == RomTraps::WaitKey && m.GetWord(m.CPU.SP) == RomTraps::EditorLoopKey &&
         IsEditMode(m);
}

void LeaveForEditor(Machine& m) {
  TCPUState& c = m.CPU;
  if (m.Rom128Paged) m.PageROM(false);
  // What MAIN-4 and MAIN-9 clear after a statement: the new key (FLAGS bit
  // 5), K mode (bit 3), FLAGX (INPUT), the error marker, DEFADD; stream 0 is
  // the keyboard again, no jump is pending, and the report is OK.
  m.Memory[sysvar::FLAGS] &= static_cast<uint8_t>(~0x28);
  m.Memory[sysvar::FLAGX] = 0;
  m.Memory[sysvar::X_PTR + 1] = 0;
  m.PutWord(sysvar::DEFADD, 0);
  m.PutWord(sysvar::STRMS + 6, 1);
  m.Memory[sysvar::NSPPC] = 0xFF;
  m.Memory[sysvar::ERR_NR] = 0xFF;
  // As SA/LD-RET leaves a LOAD: interrupts on, the border from BORDCR.
  c.IFF = c.IFF2 = 1;
  c.IntMode = 1;
  c.Halted = 0;
  c.IY = sysvar::ERR_NR;
  m.PortOut(0x00FE, static_cast<uint8_t>((m.Memory[sysvar::BORDCR] >> 3) & 7));
  // ERR_SP holds the return into MAIN-4 that the command's LINE-RUN pushed.
  c.SP = static_cast<uint16_t>(m.GetWord(sysvar::ERR_SP) + 2);
  m.PushWord(kMain1);
  c.PC = kClsLower;
}

bool IsAutoBackupFile(std::string_view fileName) {
  if (LowerExtension(fileName) != ".bas") return false;
  std::string first8 = FileNamePart(fileName).substr(0, 8);
  while (!first8.empty() && first8.back() == ' ') first8.pop_back();
  while (!first8.empty() && first8.front() == ' ') first8.erase(0, 1);
  return first8 == "autoback";
}

bool OpenProgramFile(Machine& m, TransferState& transfer, std::string_view fileName,
                     ProgramRunHost& host) {
  transfer.TransferFileName = std::string(fileName);
  if (IsAutoBackupFile(fileName)) host.WarnAutoBackup();
  const std::vector<uint8_t> sna = host.LoadSnapshot();
  if (sna.size() < kSna48Size) return false;
  TMachineSnapshot saved;
  m.SaveMachineState(saved);
  // The stored machine runs the 48K ROM's LOAD; the 128K ROM leaves first,
  // taking the RAM disk's pointers with it before the stored memory comes in.
  if (m.Rom128Paged) m.PageROM(false);
  if (!RestoreSnaSnapshot(m, sna)) return false;
  // The open is a run: Force BREAK takes it back to the machine it replaced
  // until the program it brings is loaded (the tape trap then takes that).
  m.PreRunState = saved;
  m.LoadState = std::move(saved);
  --m.CPU.PC;  // run the load trap again
  m.ProgramActive = 1;
  if (!host.ShownProgramActive()) {
    m.Host().PostMainMessage(MainMessage::UpdateRunButtons);
    m.Host().PostMainMessage(MainMessage::VariablesChanged);
  }
  m.OpenFilePending = 1;
  m.Host().SetRunning(m, true);
  host.MarkSyntaxHelperDirty();
  m.Host().PostMainMessage(MainMessage::StatusBar);
  return true;
}

void ContinueProgram(Machine& m, ProgramRunHost& host) {
  if (m.ProgramActive) {
    host.RequestBreak();
    host.EditorEnter();
    return;
  }
  SetEditLineText(m, std::string(1, static_cast<char>(kContinueToken)));
  EnterEditLine(m);
  m.Host().SetRunning(m, true);
}

}  // namespace talvoc::basic
