// The BASIC debugger's state and what the ROM traps ask of it: the
// breakpoints, watches, log, command history and GO SUB rows, evaluated
// against the live machine by the shared expression evaluator. The windows
// show and edit these models; a window shown tells the model so (the watch
// list is evaluated only while shown, the GO SUB rows kept only while shown).
#pragma once

#include <cstdint>
#include <string_view>

#include "basic/parser.h"
#include "debugger/basic_breakpoints.h"
#include "debugger/command_history.h"
#include "debugger/debug_log.h"
#include "debugger/gosub_stack.h"
#include "debugger/watches.h"

namespace talvoc {
class Machine;
}
namespace talvoc::basic {
class ExpressionEvaluator;
}

namespace talvoc::debugger {

class BasicDebugger {
 public:
  explicit BasicDebugger(DebugLog::Clock clock = {});

  void SetEvaluator(basic::ExpressionEvaluator* evaluator) { evaluator_ = evaluator; }
  basic::ExpressionEvaluator* Evaluator() const { return evaluator_; }

  BreakpointStore Breakpoints;
  WatchStore Watches;
  DebugLog Log;
  CommandHistory History;
  GosubList Gosub;

  // Which views are shown (they decide what the traps keep current).
  bool WatchListShown = false;
  bool GosubShown = false;

  // --- The traps' calls ---------------------------------------------------------------
  // A used slot at a line and statement; 0 for none.
  uint8_t BreakpointAt(int line, int statement) const;
  bool CheckBreakpoint(Machine& m, int slot);
  bool UpdateWatches(Machine& m);
  void LogExpression(Machine& m, int line, int statement, std::string_view text);
  // NEW, LOAD and reset: every breakpoint goes.
  void ResetDebugState();
  void GosubPush(int line, int statement);
  void GosubPop();
  void GosubClear();

  // Bumped by every change the traps make (counts, results, rows), so a
  // shown window repaints once per frame at most.
  uint64_t Version() const { return version_; }
  void Touch() { ++version_; }

 private:
  basic::ExpressionEvaluator* evaluator_ = nullptr;
  basic::SyntaxChecker checker_;
  uint64_t version_ = 0;
};

}  // namespace talvoc::debugger
