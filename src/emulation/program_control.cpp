#include "emulation/program_control.h"

#include <algorithm>

#include "basic/edit_line.h"
#include "core/machine.h"
#include "core/reports.h"
#include "emulation/data_archive.h"
#include "files/snapshot.h"
#include "files/transfer.h"

namespace talvoc::basic {
namespace {

constexpr uint8_t kContinueToken = 232;

}  // namespace

std::vector<uint8_t> ProgramRunHost::LoadSnapshot() { return ReadLoadSnapshot(); }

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
  m.PopPC();  // out of the ROM's key wait
  m.CPU.A = 13;
  m.Host().SetRunning(m, true);
}

}  // namespace talvoc::basic
