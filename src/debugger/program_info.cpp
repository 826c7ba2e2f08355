/*
 * Builds the text report on the BASIC program in memory. The statement and line counts come from
 * the listing's text through the profiler's scan, while the sizes are differences between pointers
 * read from the system variables. BuildProgramInfo joins these parts in order and ends with the
 * 48K/128K verdict.
 */
#include "debugger/program_info.h"

#include <cstdio>

#include "basic/program_area.h"
#include "basic/variables_area.h"
#include "core/machine.h"
#include "core/system_variables.h"
#include "debugger/profiler.h"

namespace talvoc::debugger {

namespace {

std::string Kilobytes(int32_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", n / 1024.0);
  return buf;
}

// "N Bytes." up to 1024, else "K Kilobytes (N Bytes).".
std::string SizeText(int32_t n) {
  if (n <= 1024) return std::to_string(n) + " Bytes.";
  return Kilobytes(n) + " Kilobytes (" + std::to_string(n) + " Bytes).";
}

}  // namespace

TStatementCount CountStatements(std::string_view text) {
  TStatementCount count;
  if (text.empty()) return count;
  // The last character, normally the closing carriage return, is left out so that it does not
  // count as another line; this also keeps text[at + 1] in range. "10 CLS:STOP", return, "20 RUN",
  // return gives 3 statements in 2 lines.
  ScanStatementBreaks(text.substr(0, text.size() - 1), [&](size_t at, StatementBreak kind) {
    if (kind != StatementBreak::LineEnd) {
      ++count.Statements;
    } else if (text[at + 1] != '\r') {
      ++count.Lines;
      ++count.Statements;
    }
  });
  return count;
}

std::string ProgramInfoHeading(std::string_view programName) {
  return "Information for \"" + std::string(programName) + "\"";
}

std::string BuildProgramInfo(Machine& m, std::string_view listingText) {
  auto peek = [&](uint16_t sysvar) { return static_cast<int32_t>(m.GetWord(sysvar)); };
  const int32_t prog = peek(sysvar::PROG), vars = peek(sysvar::VARS), eLine = peek(sysvar::E_LINE);
  const TStatementCount count = CountStatements(listingText);
  std::string r = std::to_string(count.Statements) + " Statements in " + std::to_string(count.Lines) + " lines.\r";
  r += "Program uses " + SizeText(vars - prog) + "\r";
  // The variables area ends with a marker byte, so a difference of 1 means no variables, and d - 1
  // below leaves the marker out of the size.
  if (const int32_t d = eLine - vars; d < 2) {
    r += "No variables declared";
  } else {
    const size_t declared = basic::VariableRecords(basic::VariablesArea(m)).size();
    r += std::to_string(declared) + " Variables declared, using " + SizeText(d - 1);
  }
  r += "\r\r";
  if (const int32_t total = eLine - prog - 1; total == 0) {
    // Assigns instead of appending, which throws away the counts and sizes written so far.
    r = "No program in memory.\r\r";
  } else {
    r += "Used a total of " + SizeText(total);
  }
  const int32_t free = peek(sysvar::RAMTOP) - peek(sysvar::STKEND);
  r += "\r";
  r += free <= 1024 ? std::to_string(free) + " Bytes free for BASIC."
                    : Kilobytes(free) + " Kilobytes (" + std::to_string(free) + " Bytes) free for BASIC.";
  r += "\r";
  // Runs even when there is no program, because the scan also sets the machine's 128K flags.
  const basic::ProgramModes modes = basic::ScanProgramFor128K(m);
  if (eLine - prog > 1) {
    r += "\r";
    if (modes.Is128KMode) r += "Program is 128k only.";
    else if (!m.RamDiskEmpty) r += "RAMDisk in use, program may not run in 48k.";
    else if (modes.Program48KOnly) r += "Program is 48k Only.";
    else r += "Program is both 128k and 48k compatible.";
  }
  return r;
}

}  // namespace talvoc::debugger
