// The run-time routines that compiled BASIC calls, as assembly text. Each
// is emitted once, only when a statement needs it (its flag is set), in the
// order of the table; a routine may need others after it.
#pragma once

#include <span>
#include <string_view>

namespace talvoc::basic_runtime {

// Flags of TBasicCompiler::RuntimeFlags.
enum Flag : int {
  GetStackedNumber = 0,
  GetTwoStackedNumbers = 1,
  ReclaimStackItem = 2,
  StackShortInt = 3,
  NegateStackItem = 4,
  RNDReplacement = 5,
  UpdateNumVar = 6,
  UpdateStrVar = 7,
  StackNumericVar = 8,
  UpdateJumpTable = 9,
  CleanWorkspace = 10,
  StackStringVar = 11,
  UpdateFORVar = 12,
  DoNext = 13,
  FlagCount = 14,
};

struct Routine {
  int flag;
  int needs[2];           // flags it sets in turn (-1: none)
  std::string_view text;  // its lines, each ended by "\n"
};

// In the order of emission.
std::span<const Routine> Routines();

}  // namespace talvoc::basic_runtime
