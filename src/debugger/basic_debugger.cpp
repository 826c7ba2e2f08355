#include "debugger/basic_debugger.h"

namespace talvoc::debugger {

BasicDebugger::BasicDebugger(DebugLog::Clock clock) : Log(std::move(clock)) {}

uint8_t BasicDebugger::BreakpointAt(int line, int statement) const {
  const uint8_t slot = Breakpoints.SlotAt(line, statement);
  return slot && Breakpoints[slot].Used ? slot : 0;
}

bool BasicDebugger::CheckBreakpoint(Machine& m, int slot) {
  ++version_;
  return Breakpoints.CheckBreakpoint(evaluator_, m, slot, Log);
}

bool BasicDebugger::UpdateWatches(Machine& m) {
  if (Watches.Order().empty()) return false;
  ++version_;
  return Watches.UpdateWatches(evaluator_, m, WatchListShown, Log);
}

void BasicDebugger::LogExpression(Machine& m, int line, int statement, std::string_view text) {
  Log.AddLogLine(LogExpressionText(evaluator_, m, checker_, line, statement, text));
}

void BasicDebugger::ResetDebugState() {
  Breakpoints.DeleteAll();
  ++version_;
}

void BasicDebugger::GosubPush(int line, int statement) {
  if (GosubShown) Gosub.Push(line, statement);
}

void BasicDebugger::GosubPop() {
  if (GosubShown) Gosub.Pop();
}

void BasicDebugger::GosubClear() {
  if (GosubShown) Gosub.Clear();
}

}  // namespace talvoc::debugger
