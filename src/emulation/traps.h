// The trap dispatcher: the ROM routines that the patcher replaced with the
// trap opcode ED 00 come here, with PC at the trap address + 1. Each case
// finishes the ROM instructions the two patch bytes covered (or takes their
// jump, performs their CALL or RET) and does the work the IDE needs: it
// feeds typed keys to the ROM's own key reading (a program's call of the
// key scan reads the key matrix), spells the edit line out and tokenises
// it, draws the cursor and selection, hands control to the listing editor,
// follows every statement for breakpoints, stepping and watches, catches
// reports, serves reset and NEW, GO SUB, POKE, BREAK and INKEY$, and runs
// the 128K statements in ROM 0 of the 128K pair.
//
// The IDE is reached through its two roles (trap_host.h): TrapHost, the
// listing editor and main window, and TrapDebugger, the BASIC debugger; and
// through the machine's own MachineHost (refresh messages, running state,
// display).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basic/spectrum_number.h"
#include "core/machine.h"
#include "emulation/rom.h"
#include "emulation/trap_host.h"

namespace talvoc {

class Keyboard;
class TapeTraps;
struct Settings;
namespace basic {
class LiteralConverter;
}
namespace trap_sites {
struct TrapTable;
}

// The statements that ROM 0 of the 128K pair runs and the 48K ROM's syntax
// pass skips: SPECTRUM and PLAY, and CAT, ERASE, MERGE, VERIFY, LOAD and
// SAVE in their RAM-disk form ("!" after the keyword).
bool Is128kToken(uint8_t token);
bool IsRamDiskToken(uint8_t token);

// The tokenised edit line with the hidden 5-byte numbers added to the
// statements the ROM's syntax pass skips and so does not number itself
// (PLAY, the RAM-disk forms), as a program line has them.
std::string Add128kHiddenNumbers(std::string_view text, basic::LiteralConverter& literals);

// The run-control fields of the main window that the statement trap follows
// and updates.
struct RunControl {
  // What the run buttons show; the window sets it when it handles
  // MainMessage::UpdateRunButtons. The traps post that message when it
  // differs from Machine::ProgramActive.
  uint8_t ShownProgramActive = 0;
  uint8_t StepStatement = 0;           // stop at the next statement
  uint32_t RunToLine = 0x10000;        // 0x10000: none
  uint8_t RunToStatement = 0;
  uint16_t GoToLineTarget = 0;         // 0: none
  uint8_t GoToStatementTarget = 1;
  bool PendingEnter = false;           // a report was printed; ENTER continues
  // CONTINUE would go on with the stopped program: the last report of a
  // program line was its STOP, BREAK or an error, and no new program and no
  // error of a direct command came since.
  bool ContinueResumes = false;
  bool TraceExecution = false;         // the editor follows every statement
  bool BreakRequested = false;         // BREAK at the next check
  // The run reads the keyboard: a program line or the program's own code
  // runs, a 128K ROM is paged in, or a statement waits for or reads a key
  // (INPUT, PAUSE, INKEY$, "scroll?"). Until then the keys typed while a
  // typed command runs are the listing's, not the machine's. Each command
  // starts without it.
  bool ReadsKeys = false;
  // A run starts (a typed command, an opened file) or ends: it reads no key
  // yet, and no BREAK asked for before is its own.
  void NewRunKeys() {
    ReadsKeys = false;
    BreakRequested = false;
  }
  // The program's lines (basic::ProgramChecksum) as the last run left them
  // when it ended with a report or a reset; none before the first such end.
  std::optional<uint32_t> ProgramAtRunEnd;
  // A report ended the run and the ROM has not been back in its editor
  // loop since: a machine that runs still runs what the run left (code that
  // ran away past its report), not the user's typing.
  bool PastReport = false;
};

// Asks the running program to BREAK (Escape in the listing, System BREAK):
// the ROM's BREAK test after the current statement stops it with report L.
// PAUSE waits for a key and never makes that test: it ends as a key press
// would end it, and the test right after it then stops the program.
void RequestBreak(Machine& m, RunControl& run);

class RomTraps : public TrapHandler {
 public:
  // Trap addresses (the patched address; PC is one more on entry).
  static constexpr uint16_t EditorLoop = 0x0F38;     // ED-LOOP: the ROM waits for a key
  static constexpr uint16_t EditorLoopKey = 0x0F3B;  // where ED-LOOP handles the key read
  static constexpr uint16_t WaitKey = 0x15D4;
  static constexpr uint16_t KeyboardScanned = 0x02C2;  // KEYBOARD's CALL KEY-SCAN returns here

  // keys: the machine's keyboard (typed characters, INKEY$, forward delete).
  // settings: Opt_FastResets, Opt_CursorToError and the report notify flags,
  // read at every use.
  RomTraps(Keyboard& keys, const Settings& settings, TrapHost* host = nullptr);

  void SetHost(TrapHost* host) { host_ = host ? host : &nullHost_; }
  // The BASIC debugger the statement, REM, GO SUB and command traps report
  // to (none: the do-nothing one).
  void SetDebugger(TrapDebugger* debugger) { debugger_ = debugger ? debugger : &nullDebugger_; }
  // The LOAD and SAVE traps (063Ah, 04C2h, 056Ch); without them the ROM's
  // own tape routines run.
  void SetTapeTraps(TapeTraps* tape) { tape_ = tape; }
  // How numbers typed in RAM-disk statements become 5-byte forms (default:
  // exact conversion, which agrees with the ROM for whole numbers).
  void SetLiteralConverter(basic::LiteralConverter* literals) { literals_ = literals; }

  // Runs the handler of the trap at PC - 1 (trap_table.h); an ED 00 that is
  // not one of the patched sites does nothing.
  void DoRomTrap(Machine& m) override;
  // The handler the dispatcher calls for a trap at address: in ROM 0 of the
  // 128K pair when rom0 (ROM 1 has none), else in the 48K ROM. Null when
  // the patcher wrote no trap there.
  static RomPatch::TrapFn HandlerAt(uint16_t address, bool rom0);

  // At the end of each frame. A 128K ROM paged in has no traps and reads
  // BREAK where the machine's BREAK key is, CAPS SHIFT with SPACE in the key
  // matrix: while it runs a statement of the program, a BREAK asked for (or
  // Escape held) presses that key there.
  void FrameEnded(Machine& m);

  RunControl Run;

  // The last report: its SpectrumErrors index, line and statement.
  uint8_t LastReportCode = 0;
  uint16_t LastReportLine = 0xFFFE;
  uint8_t LastReportStatement = 0;
  // The error window continued the program after a report.
  bool ErrorResumed = false;
  // The display window comes to the front when the current trap ends.
  bool RaiseRequest = false;

  // Statement dispatch.
  uint8_t StatementToken = 0;     // command token of the statement being dispatched
  bool VarsChanged = false;       // LET, DIM, NEXT, INPUT ran since the last statement
  uint16_t TrapLine = 0;
  uint8_t TrapStatement = 0;

  // The GO SUB stack as the GO SUB window sees it (3-byte entries).
  uint16_t GosubDepth = 0;
  uint16_t GosubStackTop = 0;

  // The 128K RAM disk's variables (5B83h, 5B85h, 5B87h) kept while a RAM-disk
  // statement runs in ROM 0.
  struct {
    uint16_t W5B83 = 0, W5B85 = 0;
    uint8_t B5B87 = 0;
  } RamDiskSave;

  // One selected character of the edit line is being printed inverted.
  uint8_t SavedAttrT = 0;
  bool SelectionShown = false;

 private:
  // The table of trap sites names the handlers below.
  friend struct trap_sites::TrapTable;

  // Keyboard and editor.
  void KeyLine(Machine& m);
  void TokenPrinting(Machine& m, uint16_t trap);
  void Editor(Machine& m);
  void EditorLoopTrap(Machine& m);
  void EditControl(Machine& m);
  void AddChar(Machine& m);
  void EditKeys(Machine& m);
  void SetCursor(Machine& m, uint16_t trap);
  void EditEdit(Machine& m);
  void EditDelete(Machine& m);
  void EditEnd(Machine& m);
  void EditCopy(Machine& m);
  void ListingTraps(Machine& m, uint16_t trap);
  void ErrorMarker(Machine& m);
  void OutChar(Machine& m);
  void OutLine5Loop(Machine& m);
  void OutFlash(Machine& m);
  void CursorModeTrap(Machine& m);
  void CursorChar(Machine& m);
  // Program execution.
  void New(Machine& m);
  void RamFill(Machine& m);
  void RamRead(Machine& m);
  void RamDone(Machine& m);
  void SetRamtop(Machine& m);
  void LineScan(Machine& m);
  void SyntaxError(Machine& m);
  void CommandStarts(Machine& m);
  void MainAdd(Machine& m, uint16_t trap);
  void SetStk(Machine& m);
  void WaitKeyRestart(Machine& m);
  void Statement(Machine& m);
  void StatementDispatch(Machine& m);
  void ClassDispatch(Machine& m);
  void GetParam(Machine& m);
  void Rom0StatementReturn(Machine& m);
  void Rom0Error(Machine& m);
  void Rom1ErrorReturn(Machine& m);
  void LeaveRom0WithReport(Machine& m, uint8_t code);
  void Report(Machine& m);
  void ReportMessage(Machine& m);
  void NextLoop(Machine& m);
  void InputStarts(Machine& m);
  void Let(Machine& m);
  void DLetter(Machine& m);
  void Poke(Machine& m);
  void GoSub(Machine& m);
  void Return(Machine& m);
  void BreakKey(Machine& m);
  void Inkey(Machine& m);
  void RemCommand(Machine& m);
  // LOAD and SAVE: the tape traps, else TapeStub.
  void TapeTrap(Machine& m, uint16_t trap);
  // Tape without the tape traps: the covered instructions only.
  void TapeStub(Machine& m, uint16_t trap);

  void NotifyProgramActive(Machine& m);
  // The run is over (reset, report): no program active, no step or run-to.
  void EndRun(Machine& m);
  void SkipStatement(Machine& m);

  basic::LiteralConverter& Literals();

  Keyboard& keys_;
  const Settings& settings_;
  basic::LiteralConverter* literals_ = nullptr;
  basic::ExactLiteralConverter exactLiterals_;  // when none was set
  // The last table search of the token printer was in the 128K keyword table.
  bool token128_ = false;
  TrapHost nullHost_;
  TrapHost* host_;
  TrapDebugger nullDebugger_;
  TrapDebugger* debugger_ = &nullDebugger_;
  TapeTraps* tape_ = nullptr;
};

}  // namespace talvoc
