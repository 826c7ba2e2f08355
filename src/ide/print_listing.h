// The program listing cut into printed lines of a given width (the break
// column), as the print preview lays it out before drawing it.
#pragma once

#include <string>
#include <vector>

namespace talvoc {
class Machine;
}

namespace talvoc::ide {

// A program line as printed: its number right-aligned in 4 characters and
// its body's bytes without the final 13.
struct PrintedLine {
  std::string Number;
  std::string Body;
};
// The records from PROG up to VARS; a record running past VARS is cut there.
std::vector<PrintedLine> PrintedProgramLines(const Machine& m);

// Each program line (records from PROG up to VARS; a record running past
// VARS is cut there) as its number right-aligned in 4 characters, a blank
// and its body spelled out, cut into printed lines of at most breakColumn
// characters (at least 32):
//  - a statement continues after its ":" or THEN on a new line indented by
//    four blanks;
//  - a line reaching the break column continues on a new line indented by
//    five blanks, split before the word that crosses it (inside a string
//    literal or REM text, and for a word that fills the whole line, at the
//    column itself).
// A literal left open ends with its line.
std::vector<std::string> PrintListingLines(const Machine& m, int breakColumn);

}  // namespace talvoc::ide
