// Program information: the statement and line counts of the listing, the
// sizes of the program, its variables and the free memory, and whether the
// program needs a 128K machine.
#pragma once

#include <string>
#include <string_view>

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

struct TStatementCount {
  int Statements = 1;
  int Lines = 1;
};

// Counts the statements and lines of the listing's text (lines ended by
// carriage returns), splitting statements as the profiler does.
TStatementCount CountStatements(std::string_view listingText);

// "Information for "name"".
std::string ProgramInfoHeading(std::string_view programName);

// The report, lines separated by carriage returns: counts, program,
// variables and total sizes, the free memory and the 48K/128K line. Scans the program for 128K
// BASIC (which sets the machine's 128K flags).
std::string BuildProgramInfo(Machine& m, std::string_view listingText);

}  // namespace talvoc::debugger
