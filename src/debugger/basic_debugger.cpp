/*
 * Connects the debugger's models to the ROM traps and to the windows, mostly by passing calls on
 * with the shared evaluator and log. Windows learn of changes in two ways: observers announce
 * events such as an edited breakpoint, while version_ counts the frequent changes made as
 * statements run. The evaluator is null until SetEvaluator is called and is handed on as it is.
 */
#include "debugger/basic_debugger.h"

namespace talvoc::debugger {

BasicDebugger::BasicDebugger(DebugLog::Clock clock) : Log(std::move(clock)) { Symbols.LoadRomSymbols(); }

int BasicDebugger::ToggleBreakpoint(int line, int statement, bool* full) {
  // Read before the toggle changes it, because a result of -1 can mean a deletion as well as a
  // failed add. The count below is compared with 255, as slot 0 is not used.
  const bool adding = Breakpoints.State(line, statement) == 0;
  const int slot = Breakpoints.ToggleBreakpoint(line, statement);
  if (full) *full = adding && slot < 0 && Breakpoints.UsedCount() == BreakpointStore::kSlots - 1;
  ++version_;
  BreakpointsChanged.Notify();
  return slot;
}

bool BasicDebugger::AddWatch(uint8_t type, uint8_t sysVarIndex, std::string_view expression,
                             std::string_view varName) {
  if (Watches.AddWatch(true, type, 0, sysVarIndex, 0, expression, varName, false) < 0) return false;
  Watches.UpdateWatchList();
  WatchesChanged.Notify();
  return true;
}

void BasicDebugger::SetProfiling(Machine& m, bool on) {
  m.ProfilingEnabled = on ? 1 : 0;
  ProfilingSwitched.Notify();
}

void BasicDebugger::StopProfile(Machine& m) {
  // Sets the flag directly, so unlike SetProfiling it does not tell ProfilingSwitched.
  m.ProfilingEnabled = 0;
  Profiler.ProfileRunning = 0;
  Profiler.ProfileStatements.clear();
}

void BasicDebugger::StartProfile(Machine& m) {
  // Calling an empty std::function throws, so an unset ListingText is replaced by an empty text.
  Profiler.StartProfile(ProfileProgramText(m, ListingText ? ListingText() : std::string()));
}

uint8_t BasicDebugger::BreakpointAt(uint16_t line, uint8_t statement) {
  const uint8_t slot = Breakpoints.SlotAt(line, statement);
  return slot && Breakpoints[slot].Used ? slot : 0;
}

bool BasicDebugger::CheckBreakpoint(Machine& m, uint8_t slot) {
  ++version_;
  return Breakpoints.CheckBreakpoint(evaluator_, m, slot, Log);
}

bool BasicDebugger::UpdateWatches(Machine& m) {
  if (Watches.Order().empty()) return false;
  ++version_;
  return Watches.UpdateWatches(evaluator_, m, WatchListShown, &Log);
}

void BasicDebugger::MachineStopped(Machine& m) {
  if (!Watches.Order().empty()) {
    ++version_;
    // Runs before Stopped is told, so that its followers read current values; the null log keeps
    // this refresh silent.
    Watches.UpdateWatches(evaluator_, m, WatchListShown, nullptr);
  }
  Stopped.Notify();
}

void BasicDebugger::LogExpression(Machine& m, uint16_t line, uint8_t statement, std::string_view text) {
  Log.AddLogLine(LogExpressionText(evaluator_, m, checker_, line, statement, text));
}

// Watches, log and GO SUB rows are left as they are.
void BasicDebugger::ResetDebugState() {
  Breakpoints.DeleteAll();
  ++version_;
  BreakpointsChanged.Notify();
}

void BasicDebugger::GosubPush(uint16_t line, uint8_t statement) {
  // A push made while the rows are hidden is dropped, not queued.
  if (GosubShown) Gosub.Push(line, statement);
}

void BasicDebugger::GosubPop() {
  if (GosubShown) Gosub.Pop();
}

void BasicDebugger::GosubClear() {
  if (GosubShown) Gosub.Clear();
}

}  // namespace talvoc::debugger
