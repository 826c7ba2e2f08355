// What the ROM traps tell the IDE, by role, each answered by the object that
// owns the data:
//   - TrapHost: the listing editor and the main window (the editor taking
//     over, the cursor, the project's name, the report window, the sound),
//     answered by the IDE's workbench (ide/workbench.h);
//   - TrapDebugger: the BASIC debugger (breakpoints, watches, the REM log,
//     the command history, the GO SUB rows, the start of a profile and the
//     models its windows show), answered by debugger::BasicDebugger.
// Every method has a do-nothing default (or the answer that lets the ROM go
// on), so the traps run headless in tests and tools with either role left
// out.
//
// Calls arrive on the GUI thread from inside the frame loop, while
// Machine::TrapActive is set. A method may open a modal window (the
// save-changes question, the error window): the frame loop refuses to run
// while a trap is being served, so a nested event loop cannot re-enter it.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvoc {

class Machine;

class TrapHost {
 public:
  virtual ~TrapHost() = default;

  // --- Listing editor and main window --------------------------------------------
  // The ROM waits for a key in its editor: the listing editor takes over. The
  // machine is left about to run WAIT-KEY (15D4h) with 0F3Bh as its return
  // address. The default stops the machine.
  virtual void ReturnToEditor(Machine& m);
  // The Syntax Helper lines must be checked again.
  virtual void MarkSyntaxHelperDirty() {}
  virtual void UpdateMenu() {}
  // The running program stopped at a statement (a breakpoint, a step, a
  // watch, run to): the run buttons and the main window follow.
  virtual void StoppedAtStatement(Machine& m) {}
  // The caption after BREAK.
  virtual void SetCaption() {}
  // Moves the listing cursor to a line and statement (the reported line).
  virtual void GoToLine(uint16_t line, uint8_t statement) {}
  // A GO TO chosen in the editor is carried out at the next statement.
  virtual void GoToStatement(Machine& m, uint16_t line, uint8_t statement) {}
  // Run targets, steps and the view start over (reset, NEW).
  virtual void ResetDebugState() {}
  // The listing cursor to a character position (1 = the start).
  virtual void UpdateCursorPos(int position) {}
  // The character set in use changed: the listing is redrawn.
  virtual void DrawListing() {}
  // The project becomes "Untitled" and unnamed (reset, NEW).
  virtual void SetProjectUntitled() {}
  // Before NEW: asks to save a changed program. False (cancel) keeps it.
  virtual bool AskSaveChanges() { return true; }
  // The token table window redraws (the UDGs or the character set changed).
  virtual void RedrawTokenTable() {}

  // --- Display and error windows ------------------------------------------------------
  // A report whose notify flag is set: the ROM did not print it, so the
  // display keeps its size and the error report window shows the report.
  virtual void ReportNotified(Machine& m) {}

  // --- Sound and keys ---------------------------------------------------------------------
  virtual void ResetSound() {}
  // Escape is held while one of the program's own windows has the focus.
  virtual bool BreakKeyDown() { return false; }
};

class TrapDebugger {
 public:
  virtual ~TrapDebugger() = default;

  // --- Breakpoints, watches and the REM log ------------------------------------------------
  // The breakpoint slot at a line (below 10000) and statement, 0 for none.
  virtual uint8_t BreakpointAt(uint16_t line, uint8_t statement) { return 0; }
  // Evaluates the slot's condition, counts the pass and logs; true: stop.
  virtual bool CheckBreakpoint(Machine& m, uint8_t slot) { return true; }
  // Re-evaluates the watches; true when a break-on-non-zero watch fired.
  virtual bool UpdateWatches(Machine& m) { return false; }
  // REM log: evaluates text and writes "[line:statement] value" to the log.
  virtual void LogExpression(Machine& m, uint16_t line, uint8_t statement, std::string_view text) {}
  // Every breakpoint goes (reset, NEW, a program loaded).
  virtual void ResetDebugState() {}

  // --- The run -------------------------------------------------------------------------------
  // A direct command starts (or a program was loaded) while profiling is on.
  virtual void StartProfile(Machine& m) {}
  // A direct command starts: the CPU monitor, when showing, refreshes and
  // remembers that the machine was running.
  virtual void CommandStarted(Machine& m) {}
  // The running program stopped at a statement (the system variables shown
  // on each step follow).
  virtual void StoppedAtStatement(Machine& m) {}
  // The ROM's editor waits for a key after a command: the program's
  // variables may have changed.
  virtual void VariablesMayHaveChanged(Machine& m) {}

  // --- Command history and GO SUB rows -------------------------------------------------------
  // A line passed through the ROM's edit line (a command, a stored line).
  virtual void AddCommandToHistory(Machine& m) {}
  // The ROM's edit line or its mode changed (what "Send To Edit" may do).
  virtual void RomEditorChanged() {}
  virtual void GosubPush(uint16_t line, uint8_t statement) {}
  virtual void GosubPop() {}
  virtual void GosubClear() {}
};

}  // namespace talvoc
