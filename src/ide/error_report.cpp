#include "ide/error_report.h"

#include <algorithm>

#include "core/system_variables.h"
#include "core/machine.h"
#include "ide/languages.h"
#include "ide/listing_text.h"

namespace talvoc::ide {

ReportTables ReportTablesFor(std::string_view language) {
  if (language == kLanguageTurkish) return {&TurkishErrors, &TurkishReportDescriptions};
  return {};
}

ErrorReportView PrepareErrorReport(std::string_view language, int reportCode, uint16_t reportLine,
                                   uint8_t reportStatement, bool notify, bool canContinue) {
  ErrorReportView v;
  v.ReportIndex = std::clamp(reportCode, 0, kUnknownReport);
  if (reportCode > kUnknownReport - 1) v.ReportIndex = kUnknownReport;
  v.Line = reportLine == 65534 ? 0 : reportLine;
  v.Statement = reportStatement;
  const ReportTables tables = ReportTablesFor(language);
  const size_t i = static_cast<size_t>(v.ReportIndex);
  v.Caption = std::string((*tables.Errors)[i].Title) + ", " + std::to_string(v.Line) + ":" +
              std::to_string(v.Statement);
  v.Text = std::string((*tables.Descriptions)[i].Description) + "\r\rSituation: " +
           std::string((*tables.Descriptions)[i].Situation);
  v.ContinueEnabled = canContinue && v.Line > 0;
  v.Notify = notify;
  return v;
}

std::string ErrorHelpText(int index) {
  if (index < 0 || index >= kUnknownReport) return {};
  const TReportDescription& d = ReportDescriptions[static_cast<size_t>(index)];
  return std::string(d.Description) + "\r\rSituation: " + std::string(d.Situation);
}

void ResumeAfterError(Machine& m, std::string_view listing) {
  const uint8_t e = static_cast<uint8_t>(m.GetByte(sysvar::ERR_NR) + 1);
  if (e != 0) {
    if (e == 9 || e == 21) {
      int line = m.GetWord(sysvar::PPC);
      int statement = m.GetByte(sysvar::SUBPPC) + 1;
      LineStatementToPos(listing, line, statement);
      m.PutWord(sysvar::PPC, static_cast<uint16_t>(std::clamp(line, 0, 65535)));
      m.PutByte(sysvar::SUBPPC, static_cast<uint8_t>(std::clamp(statement, 0, 255)));
    }
    m.CPU.BC = 3;
    m.CPU.DE = sysvar::OSPCC;
    m.CPU.HL = sysvar::NSPPC;
    if (m.GetByte(sysvar::NSPPC) & 0x80) m.CPU.HL = static_cast<uint16_t>(m.CPU.HL + m.CPU.BC);
    // LDDR of three bytes: OSPCC and OLDPPC get SUBPPC and PPC, or NSPPC
    // and NEWPPC when a jump was pending.
    for (int k = 0; k < 3; ++k) {
      m.PutByte(m.CPU.DE, m.GetByte(m.CPU.HL));
      m.CPU.L = static_cast<uint8_t>(m.CPU.L - 1);
      m.CPU.E = static_cast<uint8_t>(m.CPU.E - 1);
    }
  }
  m.PutByte(sysvar::NSPPC, 255);
  m.PutByte(sysvar::FLAGS, static_cast<uint8_t>(m.GetByte(sysvar::FLAGS) & ~0x08));
}

void ReturnToMainLoop(Machine& m) {
  m.CPU.DE = m.GetWord(sysvar::K_CUR);
  m.CPU.PC = 0x12A9;
}

// The report trap leaves the ROM about to do this same bookkeeping itself
// (at 1362h); once it is done here the ROM must not do it again (a second
// step past STOP would skip a statement), so every way out of the window
// goes back to the ROM's main loop.
void ErrorReportSession::Continue(Machine& m, std::string_view listing) {
  if (!ContinueAllowed) return;
  ResumeAfterError(m, listing);
  ReturnToMainLoop(m);
  Resumed = true;
  Continued = true;
}

void ErrorReportSession::Okay(Machine& m, std::string_view listing) {
  if (!ContinueAllowed) return;
  ResumeAfterError(m, listing);
  Resumed = true;
  ReturnToMainLoop(m);
  ContinueAllowed = false;
}

void ErrorReportSession::Close(Machine& m, std::string_view listing) {
  if (ContinueAllowed && !Resumed) {
    ResumeAfterError(m, listing);
    ReturnToMainLoop(m);
    Resumed = true;
  }
}

}  // namespace talvoc::ide
