// The BASIC debugger's state and its answers to the ROM traps: the
// breakpoints, watches, log, command history and GO SUB rows, evaluated
// against the live machine by the shared expression evaluator, the
// statement profiler, and the address symbols of the disassembly views.
// Installed on the machine's traps (Spectrum::SetDebugger), it is their
// TrapDebugger.
//
// The windows show and edit these models and follow them: each subscribes
// to the observers of what it shows when it is made. A window shown tells
// the model so (the watch list is evaluated only while shown, the GO SUB
// rows kept only while shown).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "basic/parser.h"
#include "debugger/address_symbols.h"
#include "debugger/basic_breakpoints.h"
#include "debugger/command_history.h"
#include "debugger/debug_log.h"
#include "debugger/gosub_stack.h"
#include "debugger/profiler.h"
#include "debugger/watches.h"
#include "emulation/trap_host.h"
#include "platform/observers.h"

namespace talvoc {
class Machine;
}
namespace talvoc::basic {
class ExpressionEvaluator;
}

namespace talvoc::debugger {

class BasicDebugger : public TrapDebugger {
 public:
  explicit BasicDebugger(DebugLog::Clock clock = {});

  void SetEvaluator(basic::ExpressionEvaluator* evaluator) { evaluator_ = evaluator; }
  basic::ExpressionEvaluator* Evaluator() const { return evaluator_; }

  BreakpointStore Breakpoints;
  WatchStore Watches;
  DebugLog Log;
  CommandHistory History;
  GosubList Gosub;
  // The names of addresses: the ROM's labels and the system variables, and
  // the labels of the last assembly into memory.
  TAddressSymbols Symbols;
  // The statement profiler. It listens to the machine (the owner adds it to
  // the machine's debug hooks) and books runs while ProfilingEnabled is set.
  TProfiler Profiler;
  // The listing's text the profiler lists the statements of (lines with
  // their numbers, ended by carriage returns).
  std::function<std::string()> ListingText;

  // Which views are shown (they decide what the traps keep current).
  bool WatchListShown = false;
  bool GosubShown = false;

  // --- What the windows follow -------------------------------------------------------
  // The breakpoints were added, deleted or moved (not their pass counts,
  // which Version follows).
  Observers<> BreakpointsChanged;
  // The program's variables may differ (a statement changed them, a command
  // ended, a program was loaded).
  Observers<> VariablesChanged;
  // The ROM's edit line or its mode changed: "Send To Edit" may differ.
  Observers<> EditLineChanged;
  // The machine stopped (at a statement, a report, an address breakpoint,
  // a Force BREAK) or took a new program.
  Observers<> Stopped;
  // A watch was added from another window than the Watch List.
  Observers<> WatchesChanged;
  // Profiling was switched on or off.
  Observers<> ProfilingSwitched;
  // A direct command starts (RUN among them): the CPU monitor follows.
  Observers<> CommandStarts;

  // Adds a breakpoint at an empty statement or deletes the one there; the
  // new slot or -1. *full: a breakpoint to add found every slot in use.
  int ToggleBreakpoint(int line, int statement, bool* full = nullptr);
  // Adds an enabled watch that does not break (Watch Variable, Watch
  // System Variable, Evaluate's Add Watch); false when every slot is in use.
  bool AddWatch(uint8_t type, uint8_t sysVarIndex, std::string_view expression, std::string_view varName);
  // Switches profiling on or off (the menu item, the results' New/Stop).
  void SetProfiling(Machine& m, bool on);
  // At exit: profiling off and the statement list gone.
  void StopProfile(Machine& m);
  // The machine stopped, whatever stopped it, or holds a new program: the
  // watches show it as it is now (no statement ran, so nothing is logged)
  // and Stopped is told.
  void MachineStopped(Machine& m);

  // --- The traps' calls (TrapDebugger) ---------------------------------------------------
  // A used slot at a line and statement; 0 for none.
  uint8_t BreakpointAt(uint16_t line, uint8_t statement) override;
  bool CheckBreakpoint(Machine& m, uint8_t slot) override;
  bool UpdateWatches(Machine& m) override;
  void LogExpression(Machine& m, uint16_t line, uint8_t statement, std::string_view text) override;
  // NEW, LOAD and reset: every breakpoint goes.
  void ResetDebugState() override;
  // A new profile of the program as it is now: its statement list, the
  // counters zeroed (a command starts or a program was loaded while
  // profiling is on, or the results' New).
  void StartProfile(Machine& m) override;
  void CommandStarted(Machine&) override { CommandStarts.Notify(); }
  void StoppedAtStatement(Machine&) override { Stopped.Notify(); }
  void VariablesMayHaveChanged(Machine&) override { VariablesChanged.Notify(); }
  void AddCommandToHistory(Machine& m) override { History.AddFromEditLine(m); }
  void RomEditorChanged() override { EditLineChanged.Notify(); }
  void GosubPush(uint16_t line, uint8_t statement) override;
  void GosubPop() override;
  void GosubClear() override;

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
