// The IDE as the ROM traps see it: the listing editor and main window, the
// error window, the debugger's breakpoints, watches, profiler and windows,
// and the sound. The window layer implements this; every method has a
// do-nothing default (or the answer that lets the ROM go on), so the traps
// run headless in tests and tools.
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
  // watch, run to): the run buttons, the system variables window and the
  // main window follow.
  virtual void StoppedAtStatement(Machine& m) {}
  // The caption after BREAK.
  virtual void SetCaption() {}
  // Moves the listing cursor to a line and statement (the reported line).
  virtual void GoToLine(uint16_t line, uint8_t statement) {}
  // A GO TO chosen in the editor is carried out at the next statement.
  virtual void GoToStatement(Machine& m, uint16_t line, uint8_t statement) {}
  // Breakpoint passes, watches' history and the like start over (reset, NEW).
  virtual void ResetDebugState() {}
  // The listing cursor to a character position (1 = the start).
  virtual void UpdateCursorPos(int position) {}
  // The character set in use changed: the listing is redrawn.
  virtual void DrawListing() {}
  // The project becomes "Untitled" and unnamed (reset, NEW).
  virtual void SetProjectUntitled() {}
  // Before NEW: asks to save a changed program. False (cancel) keeps it.
  virtual bool AskSaveChanges() { return true; }

  // --- Display and error windows ------------------------------------------------------
  // A report whose notify flag is set: the ROM did not print it, so the
  // display keeps its size and the error report window shows the report.
  virtual void ReportNotified(Machine& m) {}

  // --- Debugger ----------------------------------------------------------------------------
  // The breakpoint slot at a line (below 10000) and statement, 0 for none.
  virtual uint8_t BreakpointAt(uint16_t line, uint8_t statement) { return 0; }
  // Evaluates the slot's condition, counts the pass and logs; true: stop.
  virtual bool CheckBreakpoint(Machine& m, uint8_t slot) { return true; }
  // Re-evaluates the watches; true when a break-on-non-zero watch fired.
  virtual bool UpdateWatches(Machine& m) { return false; }
  // REM log: evaluates text and writes "[line:statement] value" to the log.
  virtual void LogExpression(Machine& m, uint16_t line, uint8_t statement, std::string_view text) {}
  // A direct command starts while profiling is on.
  virtual void StartProfile(Machine& m) {}
  virtual void AddCommandToHistory(Machine& m) {}
  // The command history window's "Send To Edit" button (when shown).
  virtual void UpdateCommandSendButton() {}
  // The variables window's list (when shown).
  virtual void UpdateVarsList(Machine& m) {}
  // A direct command starts: the CPU monitor, when showing, refreshes and
  // remembers that the machine was running.
  virtual void CommandStarted(Machine& m) {}
  // The GO SUB stack window (when shown).
  virtual void GosubPush(uint16_t line, uint8_t statement) {}
  virtual void GosubPop() {}
  virtual void GosubClear() {}
  // The token table window redraws (the UDGs or the character set changed).
  virtual void RedrawTokenTable() {}

  // --- Sound and keys ---------------------------------------------------------------------
  virtual void ResetSound() {}
  // Escape is held while one of the program's own windows has the focus.
  virtual bool BreakKeyDown() { return false; }
};

}  // namespace talvoc
