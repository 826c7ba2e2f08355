// Renumbering the program in the emulated memory.
//
// The lines fromLine..toLine get the numbers startLine, startLine + step, ...
// and the line numbers after LLIST, RESTORE, GO TO, GO SUB, LIST and RUN
// anywhere in the program follow them. Only those keywords are rewritten:
// a number after LINE in SAVE ... LINE, a GO TO inside a string or REM text,
// and a computed reference (GO TO n, GO SUB 1000+n*100) stay as they are;
// computed ones are reported.
//
// Line bodies are changed in place in token form: apart from the rewritten
// references (their text and hidden number) every byte stays as it was.
#pragma once

#include <string>
#include <vector>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

struct RenumberOutcome {
  // False when the program was left untouched: step below 1, a new number
  // outside 1..9999, new numbers that collide with lines outside the range,
  // or no room in memory.
  bool done = false;
  // Lines for the log window, in order ("Renumber Error at line 20 - Bad or
  // Computed GO TO").
  std::vector<std::string> log;
};

RenumberOutcome RenumberProgram(Machine& m, int fromLine, int toLine, int startLine, int step);

}  // namespace talvoc::basic
