// The error report window's decisions and the error help text: what the
// window shows for the last report, whether Continue is allowed, and what
// Okay, Continue and closing do to the emulated machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/reports.h"

namespace talvoc {

class Machine;

namespace ide {

// One language's report texts: the titles (as in SpectrumErrors) and the
// descriptions.
struct ReportTables {
  const std::array<TSpectrumError, kSpectrumReportCount>* Errors = &SpectrumErrors;
  const std::array<TReportDescription, kSpectrumReportCount>* Descriptions = &ReportDescriptions;
};

// The tables for an interface language: Türkçe has its own; every other
// language (Deutsch included) uses the English ones.
ReportTables ReportTablesFor(std::string_view language);

struct ErrorReportView {
  int ReportIndex = 0;       // 0..43
  int Line = 0;              // the report's line, 0 for none
  int Statement = 0;
  std::string Caption;       // "2 Variable not found, 10:1"
  std::string Text;          // description, "\r\r", "Situation: ", situations
  bool ContinueEnabled = false;
  bool Notify = true;        // the check box
};

// What the window shows for a report. The line 65534 (no report since
// start-up) is shown as 0 in the view; the caller's value is not changed.
ErrorReportView PrepareErrorReport(std::string_view language, int reportCode, uint16_t reportLine,
                                   uint8_t reportStatement, bool notify, bool canContinue);

// The error help window's text for an entry of its list; empty when no
// entry (or one past the list) is selected. Always the English tables.
std::string ErrorHelpText(int index);

// What the ROM's main loop does after printing a report, done on the
// machine so that CONTINUE finds the right place. After STOP (9) and BREAK
// (L) the statement after the stopped one, found in the listing, is taken.
void ResumeAfterError(Machine& m, std::string_view listing);

// Okay after a report that may be continued: back to the ROM's main loop
// (DE = K_CUR, PC = MAIN-1), as after a printed report.
void ReturnToMainLoop(Machine& m);

// One report on show in the error window: the three flags and the buttons.
class ErrorReportSession {
 public:
  // Shows a report: the machine must already be stopped by the caller.
  void Begin(bool canContinue) {
    ContinueAllowed = canContinue;
    Resumed = false;
    Continued = false;
  }
  // Continue: bookkeeping, then the editor continues the program when the
  // ROM next waits for a key.
  void Continue(Machine& m, std::string_view listing);
  // Okay: bookkeeping and back to the ROM's main loop; only closes when the
  // report may not be continued.
  void Okay(Machine& m, std::string_view listing);
  // Closing by any way: the bookkeeping is done once whichever way the
  // window closes.
  void Close(Machine& m, std::string_view listing);

  bool ContinueAllowed = false;
  bool Resumed = false;
  bool Continued = false;
};

}  // namespace ide
}  // namespace talvoc
