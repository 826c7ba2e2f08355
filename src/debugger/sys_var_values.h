// The system variables' values as the System Variables window and the
// watches show them, their one-sentence descriptions, and the value edit of
// the one-, two- and three-byte variables.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "debugger/basic_breakpoints.h"

namespace talvoc {
class Machine;
}
namespace talvoc::basic {
class ExpressionEvaluator;
}

namespace talvoc::debugger {

// Size 1: "5"; 2: "23755 (203,92)"; 3: the 24-bit value; STRMS: 19 words
// joined by ", "; other sizes: the bytes joined by ", ".
std::string SysVarValueText(const Machine& m, int row);
// "23552 [8]".
std::string SysVarAddressText(int row);
std::string_view SysVarDescription(int row);
// The plain value of a 1-, 2- or 3-byte variable (the edit's first text).
std::string SysVarPlainValue(const Machine& m, int row);
// Whether the row is edited as a number (sizes 1, 2, 3); the others go to
// the memory viewer.
bool SysVarEditsAsNumber(int row);
// Evaluates text and writes it into the variable when it is a number in
// range (a three-byte variable keeps the byte after it); else the refusal.
DialogMessage EditSysVar(basic::ExpressionEvaluator* evaluator, Machine& m, int row, std::string_view text);

// The update choices: their texts, timer periods (0: off) and whether the
// list follows every stop of the program.
struct SysVarUpdateChoice {
  std::string_view Text;
  int TimerMs;
  bool OnStep;
};
std::span<const SysVarUpdateChoice> SysVarUpdateChoices();

}  // namespace talvoc::debugger
