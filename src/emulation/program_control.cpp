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

// The ROM's RST 8 that reports R, followed by its code byte.
constexpr uint16_t kReportRst = 0x0806;
constexpr uint16_t kReportCodeByte = 0x0807;
// Report R's message ends here, before the ", " that follows every report
// message; the start-up message after it ends at 1554h, where code begins.
constexpr uint16_t kLastReportByte = 0x1536;
constexpr uint16_t kCodeAfterMessages = 0x1555;
constexpr uint8_t kContinueToken = 232;

}  // namespace

void RaiseCustomReport(Machine& m, uint8_t code, std::string_view text) {
  code = std::min(code, kReportR);
  m.CPU.PC = kReportRst;
  if (m.Memory[kReportCodeByte] != code) {
    m.Memory[kReportCodeByte] = code;
    m.RomTextLo = std::min(m.RomTextLo, kReportCodeByte);
    m.RomTextHi = std::max(m.RomTextHi, kReportCodeByte);
  }
  const uint16_t address = SpectrumErrors[code + 1].RomAddress;
  const size_t room = kCodeAfterMessages - address - 2;  // the ", " must fit too
  const size_t n = std::min(text.size(), room);
  WriteRomMessage(m, address, text, n);
  if (n > 0 && address + n - 1 > kLastReportByte)
    WriteRomMessage(m, static_cast<uint16_t>(address + n), ", ", 2);
}

std::vector<uint8_t> ProgramRunHost::LoadSnapshot() { return ReadLoadSnapshot(); }

bool IsAutoBackupFile(std::string_view fileName) {
  if (LowerExtension(fileName) != ".bas") return false;
  std::string first8 = FileNamePart(fileName).substr(0, 8);
  while (!first8.empty() && first8.back() == ' ') first8.pop_back();
  while (!first8.empty() && first8.front() == ' ') first8.erase(0, 1);
  return first8 == "autoback";
}

bool OpenProgramFile(Machine& m, std::string_view fileName, ProgramRunHost& host) {
  Transfer().TransferFileName = std::string(fileName);
  if (IsAutoBackupFile(fileName)) host.WarnAutoBackup();
  const std::vector<uint8_t> sna = host.LoadSnapshot();
  if (sna.empty()) return false;
  TMachineSnapshot saved;
  m.SaveMachineState(saved);
  if (!RestoreSnaSnapshot(m, sna)) return false;
  if (m.Rom128Paged) m.PageROM(false);  // the stored machine runs the 48K ROM's LOAD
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
