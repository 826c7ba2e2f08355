// Traps of program execution: reset and NEW, the main loop, every statement
// (breakpoints, stepping, run-to, GO TO from the editor, watches, REM
// commands), reports, the 128K statements run in ROM 0, GO SUB, POKE,
// BREAK and INKEY$.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "core/luts.h"
#include "basic/keywords.h"
#include "basic/char_codes.h"
#include "core/system_variables.h"
#include "emulation/keyboard.h"
#include "emulation/program_control.h"
#include "core/reports.h"
#include "emulation/rom.h"
#include "emulation/tape_traps.h"
#include "emulation/traps.h"
#include "files/settings.h"

namespace talvoc {

bool Is128kToken(uint8_t t) { return t == basic::TokSpectrum || t == basic::TokPlay; }
bool IsRamDiskToken(uint8_t t) {
  return t == basic::TokCat || t == basic::TokErase || t == basic::TokMerge || t == basic::TokVerify || t == basic::TokLoad || t == basic::TokSave;
}

namespace {

constexpr uint16_t kDirectCommand = 0xFFFE;  // PPC while a direct command runs
constexpr uint16_t kStop = 0x1CEE;           // STOP: RST 08; DEFB 08 (report 9)
constexpr uint32_t kNoRunTo = 0x10000;
// Passes of the RAM test between halts when fast resets are off.
constexpr uint32_t kRamFillPassesPerHalt = 2388, kRamReadPassesPerHalt = 1000;
// The frame length set by "REM speed n" is n times this, within the range
// the Options dialog offers.
constexpr uint32_t kSpeedUnit = 200025, kMinFrameTStates = 4, kMaxFrameTStates = 1118208;

// While ROM 0 runs a statement, ERR_SP points at an error return of its own
// on the machine stack: SWAP (the paging routine at 5B00h), then 0014h in
// ROM 0 (a trap), then the statement loop's ERR_SP. A report raised in ROM 1
// (BREAK at "scroll?", an error in an expression ROM 0 has ROM 1 evaluate)
// returns through it, as in ROM 1 it would reach that ROM's own MAIN-4 and
// stay there. The frame's words, from ERR_SP up:
constexpr uint16_t kSwap = 0x5B00, kRom1ErrorReturn = 0x0014;
constexpr uint16_t kSavedErrSpOffset = 4;

// Where BREAK-KEY returns into the ROM's own callers: STMT-RET, COPY-LINE.
constexpr uint16_t kStmtRetBreakTest = 0x1B79, kCopyBreakTest = 0x0F00;

void PushRom0ErrorReturn(Machine& m) {
  m.PushWord(m.GetWord(sysvar::ERR_SP));
  m.PushWord(kRom1ErrorReturn);
  m.PushWord(kSwap);
  m.PutWord(sysvar::ERR_SP, m.CPU.SP);
}

// ERR_SP as the statement loop set it, from the frame ERR_SP points at.
void RestoreStatementErrSp(Machine& m) {
  const uint16_t frame = m.GetWord(sysvar::ERR_SP);
  m.PutWord(sysvar::ERR_SP, m.GetWord(static_cast<uint16_t>(frame + kSavedErrSpOffset)));
}

// The first byte of code 21h or above from address on (hidden numbers
// skipped), or 0 at the end of the line.
uint8_t NextSignificant(const Machine& m, uint16_t address) {
  for (uint32_t a = address; a < 0x10000;) {
    const uint8_t ch = m.Memory[a];
    if (ch == basic::kEndOfLine) return 0;
    if (ch == basic::kHiddenNumber) {
      a += 6;
      continue;
    }
    if (ch >= 0x21) return ch;
    ++a;
  }
  return 0;
}

// The end of the statement at address: the first ":" or THEN outside
// quotes, or the line's 13.
uint16_t StatementEnd(const Machine& m, uint16_t address) {
  bool inQuotes = false;
  uint32_t a = address;
  while (a < 0xFFFF) {
    const uint8_t ch = m.Memory[a];
    if (ch == '"') inQuotes = !inQuotes;
    if (ch == basic::kEndOfLine || (!inQuotes && (ch == ':' || ch == basic::TokThen))) break;
    a += (!inQuotes && ch == basic::kHiddenNumber) ? 6 : 1;
  }
  return static_cast<uint16_t>(std::min<uint32_t>(a, 0xFFFF));
}

// SBC HL,DE as the processor does it.
void SbcHlDe(TCPUState& c) {
  const uint32_t hl = c.HL, de = c.DE;
  const uint32_t res = hl - de - (c.F & FlagC);
  const uint16_t r = static_cast<uint16_t>(res);
  uint8_t f = FlagN | static_cast<uint8_t>((r >> 8) & (FlagS | Flag5 | Flag3));
  if (res & 0x10000) f |= FlagC;
  if ((hl ^ de ^ r) & 0x1000) f |= FlagH;
  if ((hl ^ de) & (hl ^ r) & 0x8000) f |= FlagPV;
  if (r == 0) f |= FlagZ;
  c.MEMPTR = static_cast<uint16_t>(hl + 1);
  c.HL = r;
  c.F = f;
  c.Q = f;
}

}  // namespace

// --- Reset and NEW ----------------------------------------------------------------------

void RomTraps::New(Machine& m) {
  if (host_->AskSaveChanges()) {
    m.CPU.A = 0xFF;  // the 00 runs as NOP
    return;
  }
  // Cancelled: the NEW does not happen, nor its DI; nothing has been
  // cleared yet, so the program, its variables and the screen stay as the
  // statement found them.
  m.CPU.IFF = m.CPU.IFF2 = 1;
  if (m.GetWord(sysvar::PPC) != kDirectCommand) {
    // A program's NEW stops the run there as STOP does: report 9 at this
    // statement, and CONTINUE goes on after it.
    m.CPU.PC = kStop;
    return;
  }
  // A typed NEW ends its command there without a report: the editor takes
  // the machine over, and the Enter that entered NEW finishes its line (the
  // cursor goes to an empty line).
  EndRun(m);
  Run.PendingEnter = true;
  basic::LeaveForEditor(m);
}

void RomTraps::RamFill(Machine& m) {
  TCPUState& c = m.CPU;
  host_->UpdateCursorPos(1);
  const bool first = m.RamFillCount == 0;
  if (first) {
    if (settings_.Opt_FastResets) {
      m.FastMode = 1;
      host_->ResetSound();
    }
    std::memcpy(m.Bank(c.RamBank), m.Memory.data() + 0xC000, 0x4000);
    m.PageROM(false);
    // Power-on (START): the memory above the screen starts blank, and so
    // does the 128K ROM's page. NEW keeps that page, with the RAM disk: it
    // lies aside while the 48K ROM is in.
    if (c.B == 0) {
      std::memset(m.Memory.data() + 0x5B00, 0, 0x10000 - 0x5B00);
      m.ResetRom128Page();
    }
    ModifyROMs(m);
    m.Host().RaiseDisplayWindow(m);
    m.EmuState = esStarting;
    host_->MarkSyntaxHelperDirty();
    LastReportCode = 0;
    LastReportLine = kDirectCommand;
    LastReportStatement = 0;
    m.CursorMode = 'K';
    m.Host().PostMainMessage(MainMessage::StatusBar);
  }
  m.Memory[c.HL] = 2;
  c.PC = 0x11DE;
  ++m.RamFillCount;
  if (first) {
    c.Halted = 0;
  } else if (m.RamFillCount >= kRamFillPassesPerHalt) {
    m.RamFillCount = 1;
    if (!settings_.Opt_FastResets) c.Halted = 1;
  }
}

void RomTraps::RamRead(Machine& m) {
  SbcHlDe(m.CPU);
  m.CPU.PC = 0x11E5;
  if (++m.RamFillCount >= kRamReadPassesPerHalt) {
    m.RamFillCount = 1;
    if (!settings_.Opt_FastResets) m.CPU.Halted = 1;
  }
}

void RomTraps::RamDone(Machine& m) {
  TCPUState& c = m.CPU;
  // DEC HL; EXX
  --c.HL;
  std::swap(c.BC, c.AltBC);
  std::swap(c.DE, c.AltDE);
  std::swap(c.HL, c.AltHL);
  c.Q = 0;
  c.PC = 0x11F1;
  m.RamFillCount = 0;
  c.Halted = 0;
  // The memory map's marks begin after the test, which touched every byte.
  m.AccessMap.fill(0);
  host_->ResetDebugState();
  debugger_->ResetDebugState();
  // A run that reset the machine (NEW, or code that ran away into the
  // start-up) leaves no lines.
  if (m.ProgramActive) Run.ProgramAtRunEnd = basic::LinesChecksum({});
  EndRun(m);
  m.Host().PostMainMessage(MainMessage::ProgramChanged, 0, 0);
  m.Host().PostMainMessage(MainMessage::VariablesChanged, 0, 0);
  host_->SetProjectUntitled();
  m.FastMode = 0;
  c.BorderChanged = 1;
  ++m.StatesRestored;  // a machine started afresh
}

void RomTraps::EndRun(Machine& m) {
  m.ProgramActive = 0;
  // A BREAK asked for in the run and not taken is none of a later run's,
  // and no key stays down in the machine after it.
  Run.NewRunKeys();
  keys_.DropKeys();
  Run.StepStatement = 0;
  Run.RunToLine = kNoRunTo;
  Run.GoToStatementTarget = 1;
  NotifyProgramActive(m);
}

void RomTraps::SetRamtop(Machine& m) {
  // RAM-SET and CLEAR: LD (RAMTOP),HL. The GO SUB stack starts over.
  const uint16_t trap = static_cast<uint16_t>(m.CPU.PC - 1);
  m.PutWord(sysvar::RAMTOP, m.CPU.HL);
  m.CPU.PC = static_cast<uint16_t>(trap + 3);
  GosubStackTop = m.CPU.HL;
  GosubDepth = 0;
  debugger_->GosubClear();
}

// --- The main loop -----------------------------------------------------------------------

void RomTraps::LineScan(Machine& m) {
  m.EmuState = esNormal;
  RestoreReportTexts(m);
  m.CPU.PC = 0x12B4;
  m.EmulateCall(0x1B17);  // LINE-SCAN
}

void RomTraps::SyntaxError(Machine& m) {
  // A pasted line goes on to MAIN-3 whether it is correct or not.
  if (!m.PasteLines.empty()) {
    m.CPU.PC = 0x12CF;
    return;
  }
  m.CPU.HL = m.GetWord(sysvar::E_LINE);
  m.CPU.PC = 0x12C6;
}

void RomTraps::CommandStarts(Machine& m) {
  // The memory map shows what the last command or run touched.
  m.AccessMap.fill(0);
  m.PageROM(false);
  m.CPU.A = 0x19;
  m.CPU.PC = 0x12EE;
  host_->MarkSyntaxHelperDirty();
  m.ProgramActive = 1;
  Run.ReadsKeys = false;  // a command starts reading no key
  RestoreReportTexts(m);
  if (Run.ShownProgramActive != m.ProgramActive) {
    m.Host().PostMainMessage(MainMessage::UpdateRunButtons);
    m.Host().PostMainMessage(MainMessage::VariablesChanged);
    m.Host().PostMainMessage(MainMessage::StatusBar);
  }
  debugger_->AddCommandToHistory(m);
  if (m.ProfilingEnabled) debugger_->StartProfile(m);
  debugger_->CommandStarted(m);
}

void RomTraps::MainAdd(Machine& m, uint16_t trap) {
  TCPUState& c = m.CPU;
  switch (trap) {
    case 0x155D:  // MAIN-ADD: LD (E_PPC),BC; a program line is stored
      m.PutWord(sysvar::E_PPC, c.BC);
      c.PC = 0x1561;
      m.RomEditorBusy = 1;
      break;
    case 0x159F:  // LD HL,(E_PPC)
      c.HL = m.GetWord(sysvar::E_PPC);
      c.PC = 0x15A2;
      host_->UpdateMenu();
      debugger_->AddCommandToHistory(m);
      break;
    case 0x15AC:  // JP MAIN-EXEC: the listing is rebuilt from memory
      m.Host().PostMainMessage(MainMessage::ProgramChanged, c.DE, 0);
      c.PC = 0x12A2;
      break;
  }
}

void RomTraps::SetStk(Machine& m) {
  TCPUState& c = m.CPU;
  m.EditAnchor = m.GetWord(sysvar::K_CUR);
  m.PutWord(sysvar::MEM, c.HL);
  c.PC = 0x16D2;
  // SET-MIN returning to MAIN-2: the editor is entered again. A pasted line
  // waiting goes into the edit line first.
  if (m.GetWord(static_cast<uint16_t>(c.SP + 2)) == 0x12AC && !m.PasteLines.empty()) {
    basic::SetEditLineText(m, basic::GetPastedLine(m, 0));
    m.PasteLines.erase(m.PasteLines.begin());
    c.HL = m.PopWord();
    m.PopPC();
  }
}

// --- Statements ----------------------------------------------------------------------------

void RomTraps::Statement(Machine& m) {
  TCPUState& c = m.CPU;
  c.PC = 0x1B35;
  m.RomEditorBusy = 0;
  c.B = 0;
  if (!(m.Memory[sysvar::FLAGS] & 0x80)) return;  // the syntax pass
  if (VarsChanged) {
    m.Host().PostMainMessage(MainMessage::VariablesChanged, 0, 0);
    VarsChanged = false;
  }
  TrapLine = m.GetWord(sysvar::PPC);
  if (TrapLine == kDirectCommand) return;
  Run.ReadsKeys = true;  // a program runs: the keys are its own
  if (tape_) tape_->ProgramRuns();  // an opened file's LOAD, if any, is over
  TrapStatement = m.Memory[sysvar::SUBPPC];
  // The breakpoint map has rows for lines 0-9999 only; a POKEd line number
  // can be higher.
  if (TrapLine < 10000) {
    if (uint8_t slot = debugger_->BreakpointAt(TrapLine, TrapStatement))
      if (debugger_->CheckBreakpoint(m, slot)) m.Host().SetRunning(m, false);
  }
  if (Run.StepStatement) {
    m.Host().SetRunning(m, false);
    Run.StepStatement = 0;
  } else if (Run.RunToLine != kNoRunTo) {
    if (Run.RunToLine == TrapLine && Run.RunToStatement == TrapStatement) {
      m.Host().SetRunning(m, false);
      Run.RunToLine = kNoRunTo;
    }
  } else if (Run.GoToLineTarget != 0) {
    if (!(Run.GoToStatementTarget == 1 && Run.GoToLineTarget == TrapLine))
      host_->GoToStatement(m, Run.GoToLineTarget, Run.GoToStatementTarget);
    Run.GoToStatementTarget = 1;
    Run.GoToLineTarget = 0;
  }
  if (debugger_->UpdateWatches(m)) m.Host().SetRunning(m, false);
  const bool stopped = !c.Running;
  if (stopped) {
    host_->StoppedAtStatement(m);
    debugger_->StoppedAtStatement(m);
  }
  if (c.A == basic::TokRem) RemCommand(m);
  if (Run.TraceExecution || stopped)
    m.Host().PostMainMessage(MainMessage::GoToLine, TrapLine, TrapStatement);
}

void RomTraps::RemCommand(Machine& m) {
  // REM fast, REM slow (each the whole rest of the line), REM speed n and
  // REM log expression. Blanks after REM are allowed.
  uint16_t a = static_cast<uint16_t>(m.GetWord(sysvar::CH_ADD) + 1);
  for (uint32_t blanks = 0; blanks < 0xFFFF && m.Memory[a] == ' '; ++blanks) ++a;
  std::string t;
  for (uint16_t p = a; t.size() < 64; ++p) {
    const uint8_t ch = m.Memory[p];
    t.push_back(static_cast<char>(std::tolower(ch)));
    if (ch == basic::kEndOfLine) break;
  }
  if (t.rfind("fast\r", 0) == 0) {
    m.FastMode = 1;
    host_->ResetSound();
    m.CPU.BorderChanged = 1;
  } else if (t.rfind("slow\r", 0) == 0) {
    m.FastMode = 0;
    m.CPU.BorderChanged = 1;
  } else if (t.rfind("speed", 0) == 0) {
    size_t i = 5;
    while (i < t.size() && t[i] == ' ') ++i;
    uint32_t n = 0;
    size_t digits = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 7; ++i, ++digits)
      n = n * 10 + static_cast<uint32_t>(t[i] - '0');
    if (digits)
      m.FrameTStates = std::clamp<uint64_t>(uint64_t{n} * kSpeedUnit, kMinFrameTStates, kMaxFrameTStates);
  } else if (t.rfind("log", 0) == 0) {
    std::string text;
    for (uint16_t p = static_cast<uint16_t>(a + 3); m.Memory[p] != basic::kEndOfLine && text.size() < 0x10000; ++p)
      text.push_back(static_cast<char>(m.Memory[p]));
    debugger_->LogExpression(m, TrapLine, TrapStatement, text);
  }
}

void RomTraps::SkipStatement(Machine& m) {
  m.Memory[sysvar::ERR_NR] = 0xFF;
  m.PutWord(sysvar::CH_ADD, StatementEnd(m, m.GetWord(sysvar::CH_ADD)));
}

void RomTraps::StatementDispatch(Machine& m) {
  // SUB $CE; C and A hold the command token, CH_ADD is past it.
  TCPUState& c = m.CPU;
  const uint8_t token = c.A;
  const bool ramDiskForm =
      IsRamDiskToken(token) && NextSignificant(m, m.GetWord(sysvar::CH_ADD)) == '!';
  if (Is128kToken(token) || ramDiskForm) {
    if (!(m.Memory[sysvar::FLAGS] & 0x80)) {
      // The ROM does not check these statements.
      SkipStatement(m);
      c.PC = 0x1B2C;
      return;
    }
    m.Memory[sysvar::ERR_NR] = 0xFF;
    StatementToken = c.C;
    c.C = c.A;
    m.PushWord(0x1B52);
    c.PC = 0x1B6C;
    if (m.ProfilingEnabled) {
      c.PC = 0x1B56;
      m.Debug().ProfileStatementHook(m);
      c.PC = 0x1B6C;
    }
    return;
  }
  c.F = token < 0xCE ? FlagC : 0;
  StatementToken = token;
  c.A = static_cast<uint8_t>(token - 0xCE);
  // A PAUSE of the running program lasts until the next statement starts;
  // a key ends it.
  if (m.Memory[sysvar::FLAGS] & 0x80) {
    if (token == basic::TokPause) {
      m.EmuState = esPaused;
      Run.ReadsKeys = true;
    } else if (m.EmuState == esPaused) {
      m.EmuState = esNormal;
    }
  }
}

void RomTraps::GetParam(Machine& m) {
  TCPUState& c = m.CPU;
  if (m.ProfilingEnabled) m.Debug().ProfileStatementHook(m);
  c.A = m.Memory[c.HL];
  ++c.HL;  // the 00 runs as NOP
}

void RomTraps::ClassDispatch(Machine& m) {
  TCPUState& c = m.CPU;
  const uint8_t token = StatementToken;
  auto decB = [&] {
    --c.B;
    c.F = static_cast<uint8_t>(c.B == 0 ? (c.F | FlagZ) : (c.F & ~FlagZ));
    m.PopPC();
  };
  if (!(Is128kToken(token) || IsRamDiskToken(token)) || !(m.Memory[sysvar::FLAGS] & 0x80)) {
    decB();
    return;
  }
  if (IsRamDiskToken(token) && NextSignificant(m, m.GetWord(sysvar::CH_ADD)) != '!') {
    decB();  // the tape form: an ordinary statement
    return;
  }
  if (m.Rom128Loaded && token != basic::TokSpectrum) {
    // ROM 0 runs the statement, on its own page at 5B00h (the program's
    // bytes there come back when the 48K ROM does); it returns through the
    // trap at 1B52.
    m.Rom1Selected = 0;
    m.BorrowRom128Page();
    m.PageROM(true);
    // BANKM, the 128K ROM's copy of the paging latch, as the latch stands:
    // ROM 0 selected, the RAM bank at C000h and the screen shown.
    m.Memory[0x5B5C] = static_cast<uint8_t>(c.RamBank | (c.ShadowScreen ? 0x08 : 0));
    if (token != basic::TokPlay) m.InitRamDisk();
    RamDiskSave.W5B83 = m.GetWord(0x5B83);
    RamDiskSave.W5B85 = m.GetWord(0x5B85);
    RamDiskSave.B5B87 = m.Memory[0x5B87];
    switch (token) {
      case basic::TokPlay: c.PC = 0x2336; break;
      case basic::TokCat: c.PC = 0x1C04; break;
      case basic::TokErase: c.PC = 0x1C2B; break;
      case basic::TokMerge: c.PC = 0x121F; m.Memory[sysvar::T_ADDR] = 3; break;
      case basic::TokVerify: c.PC = 0x1218; m.Memory[sysvar::T_ADDR] = 2; break;
      case basic::TokLoad: c.PC = 0x1211; m.Memory[sysvar::T_ADDR] = 1; break;
      case basic::TokSave: c.PC = 0x120A; m.Memory[sysvar::T_ADDR] = 0; break;
    }
    if (token == basic::TokMerge || token == basic::TokVerify || token == basic::TokLoad || token == basic::TokSave) m.Memory[0x5B66] = 1;
    const uint16_t statementReturn = m.PopWord();  // to 1B52
    PushRom0ErrorReturn(m);
    m.PushWord(statementReturn);
    return;
  }
  // Without the 128K ROM (and SPECTRUM always) the statement is not run:
  // the statement loop goes on after it.
  SkipStatement(m);
  m.PopWord();  // the return to 1B52 pushed at the dispatch
  m.PopPC();    // STMT-RET
}

void RomTraps::Rom0StatementReturn(Machine& m) {
  TCPUState& c = m.CPU;
  if (m.Rom128Paged) {
    // ROM 0 leaves CH_ADD on the statement's end: the statement returns to
    // STMT-RET like any other, which checks BREAK and goes on with the next
    // statement (counting it once).
    RestoreStatementErrSp(m);
    m.CPU.SP = static_cast<uint16_t>(m.CPU.SP + kSavedErrSpOffset + 2);
    m.PageROM(false);
    m.PopPC();
  } else {
    c.HL = m.GetWord(sysvar::T_ADDR);
    c.PC = 0x1B55;
  }
}

void RomTraps::Rom0Error(Machine& m) {
  // A report raised in ROM 0 ("CALL 05CBh; DEFB code") is carried back to the
  // 48K ROM's own error path (ERROR-3): ERR_NR, the machine stack taken from
  // ERR_SP, and on through MAIN-4 to the report trap, so the stack is the
  // same after a 128K report as after any other.
  const uint8_t code = m.Memory[m.PopWord()];  // in ROM 0: read before paging
  LeaveRom0WithReport(m, code);
}

void RomTraps::Rom1ErrorReturn(Machine& m) {
  // ROM 1 set ERR_NR, took SP from ERR_SP and returned through SWAP to
  // here: the frame's last word, the statement loop's ERR_SP, is next.
  LeaveRom0WithReport(m, m.Memory[sysvar::ERR_NR]);
}

void RomTraps::LeaveRom0WithReport(Machine& m, uint8_t code) {
  TCPUState& c = m.CPU;
  // As ROM 0's own handler does: RAM bank 0 back at C000h (where the machine
  // stack and the error return lie), interrupts on.
  m.SelectRamBank(0);
  RestoreStatementErrSp(m);
  // A BREAK asked for while the 128K ROM ran was pressed in its key matrix:
  // this report answers it.
  Run.BreakRequested = false;
  c.ShadowScreen = 0;
  m.Last7FFD = 0;
  m.Memory[0x5B5C] = 0;  // BANK_M, ROM 0's copy of the paging latch
  // A failed RAM-disk statement leaves the pointers as they were before it
  // (put back before the 48K ROM comes in, which keeps them).
  if (IsRamDiskToken(StatementToken)) {
    m.PutWord(0x5B83, RamDiskSave.W5B83);
    m.PutWord(0x5B85, RamDiskSave.W5B85);
    m.Memory[0x5B87] = RamDiskSave.B5B87;
  }
  m.PageROM(false);
  m.PutWord(sysvar::X_PTR, m.GetWord(sysvar::CH_ADD));
  c.L = code;
  c.IFF = c.IFF2 = 1;
  c.PC = 0x0055;
}

// --- Reports -----------------------------------------------------------------------------------

void RomTraps::Report(Machine& m) {
  TCPUState& c = m.CPU;
  LastReportCode = static_cast<uint8_t>(ReportIndexFromErrNr(m.Memory[sysvar::ERR_NR]));
  LastReportLine = m.GetWord(sysvar::PPC);
  LastReportStatement = m.Memory[sysvar::SUBPPC];
  host_->MarkSyntaxHelperDirty();
  m.EmuState = esReport;
  // After a program's OK there is nothing to go on with; after a direct
  // command's error CONTINUE would repeat that command (its OK leaves the
  // program's place as it was).
  if (LastReportLine != kDirectCommand)
    Run.ContinueResumes = LastReportCode != 0;
  else if (LastReportCode != 0)
    Run.ContinueResumes = false;
  debugger_->UpdateWatches(m);
  Run.ProgramAtRunEnd = basic::ProgramChecksum(m);
  Run.PastReport = true;
  host_->UpdateMenu();
  EndRun(m);
  if (settings_.Opt_CursorToError && LastReportLine > 0 && LastReportLine < 10000)
    host_->GoToLine(LastReportLine, LastReportStatement);
  // The Enter that entered a typed command finishes its line; a file the
  // IDE opened was typed by no one.
  Run.PendingEnter = !(tape_ && tape_->TakeOpenedFile());
  if (tape_) tape_->CommandReported(m);
  host_->ResetSound();
  if (settings_.ErrorNotify[LastReportCode]) {
    // The error window shows the report; the ROM skips printing it and goes
    // on with its CONTINUE bookkeeping. The lower screen keeps what the
    // program left there, and counts as holding a report: the next key typed
    // into the ROM's editor clears it first, and the next command clears it
    // in any case (MAIN-3), as after a printed report.
    m.Memory[sysvar::TV_FLAG] |= 0x20;
    // The printed report ends with a digit, and each character printed
    // leaves FLAGS bit 0 (no leading space before a keyword) set only for a
    // space: cleared, as after the report.
    m.Memory[sysvar::FLAGS] &= static_cast<uint8_t>(~0x01);
    c.PC = 0x1362;
    c.AF = m.PopWord();
    host_->ReportNotified(m);
    RaiseRequest = false;
  } else {
    RaiseRequest = true;
    c.PC = 0x132D;
    m.EmulateCall(0x0D6E);  // CLS-LOWER
  }
  m.Host().SetRunning(m, true);
  ErrorResumed = true;
}

void RomTraps::ReportMessage(Machine& m) {
  // POP AF; LD B,A: the report code, printed by the ROM as a digit or letter
  // and its message from the table at 1391h.
  TCPUState& c = m.CPU;
  c.AF = m.PopWord();
  c.B = c.A;
  if (LastReportCode < kFirst128kReport) return;
  // A 128K report has no message in the 48K ROM: its text is written into a
  // message slot long enough for every such text (restored from the ROM
  // image before the next command) and the ROM prints that slot.
  const std::string_view title = SpectrumErrors[LastReportCode].Title;
  const uint16_t slot = SpectrumErrors[kLongestMessageReport].RomAddress;
  c.B = kLongestMessageReport;
  if (title[0] >= 'a') {
    c.A = static_cast<uint8_t>(title[0] - 0x37);  // OUT-CODE prints A + 37h for letters
    WriteRomMessage(m, slot, title.substr(2), kLongestMessageLength);
  } else {
    // "?" is no code OUT-CODE can print: the slot holds the whole title and
    // the ROM goes on at the message (LD A,B at 1342h).
    WriteRomMessage(m, slot, title, kLongestMessageLength);
    c.PC = 0x1342;
  }
}

// --- Variables, memory and the GO SUB stack -------------------------------------------------

void RomTraps::Poke(Machine& m) {
  TCPUState& c = m.CPU;
  // LD (BC),A: the ROM area is left as it is. A POKE of FLAGS2 sets CAPS
  // LOCK (its bit 3), which the PC's Caps Lock follows.
  if (c.BC >= 0x4000) m.Memory[c.BC] = c.A;
  if (c.BC == sysvar::FLAGS2) keys_.CapsLockSetByProgram();
  m.AccessMap[c.BC] |= Machine::AccessWritten;  // as the LD (BC),A it stands for
  const uint16_t udg = m.GetWord(sysvar::UDG);
  const uint16_t chars = m.GetWord(sysvar::CHARS);
  if (c.BC != sysvar::FLAGS2) {
    if (c.BC > udg) host_->RedrawTokenTable();
    if (c.BC > chars + 0xFFu && c.BC < chars + 0x3FFu) {
      host_->RedrawTokenTable();
      host_->DrawListing();
    }
  }
  m.PopPC();
}

void RomTraps::GoSub(Machine& m) {
  m.CPU.BC = 0x0014;
  m.CPU.PC = 0x1F05;
  if (GosubDepth < 0xFFFF) {
    ++GosubDepth;
    GosubStackTop = static_cast<uint16_t>(GosubStackTop - 3);
    debugger_->GosubPush(m.GetWord(sysvar::PPC), m.Memory[sysvar::SUBPPC]);
  }
}

void RomTraps::Return(Machine& m) {
  m.PutWord(sysvar::ERR_SP, m.CPU.SP);
  m.CPU.PC = 0x1F32;
  if (GosubDepth > 0) {
    --GosubDepth;
    GosubStackTop = static_cast<uint16_t>(GosubStackTop + 3);
    debugger_->GosubPop();
  }
}

// --- BREAK and INKEY$ --------------------------------------------------------------------------

void RequestBreak(Machine& m, RunControl& run) {
  run.BreakRequested = true;
  // Bit 5 of FLAGS: a new key, which PAUSE-2 waits for.
  if (m.EmuState == esPaused) m.Memory[sysvar::FLAGS] |= 0x20;
}

void RomTraps::FrameEnded(Machine& m) {
  // The program's own code (in RAM, or a 128K ROM it paged in) reads the
  // keyboard as it likes.
  if (m.ProgramActive && (m.CPU.PC >= 0x4000 || m.Rom128Paged || m.Rom0Spell != Machine::kNoRom0Spell))
    Run.ReadsKeys = true;
  if (!m.Rom128Paged || !m.ProgramActive || keys_.HasKeyEvents()) return;
  if (!(Run.BreakRequested || host_->BreakKeyDown())) return;
  // CAPS SHIFT and SPACE held already (Escape held in the display window):
  // the ROM's scan sees them, and they stay down as long as the key is.
  if (!(m.KeyboardPorts[0] & 1) && !(m.KeyboardPorts[7] & 1)) return;
  // Held two frames, so the ROM's key scan sees it; the request stays until
  // a report comes out of the 128K ROM or the 48K ROM's own test takes it.
  keys_.QueueKeyEvents({0, vk::Shift, 0, vk::Space, 1, vk::Space, 1, vk::Shift});
}

void RomTraps::BreakKey(Machine& m) {
  // The ROM's own tests (after each statement, and in COPY between lines)
  // get the IDE's BREAK: Escape, the Stop button, System BREAK. A program's
  // own call reads CAPS SHIFT and SPACE in the key matrix, as on the
  // machine: the trap does the LD A,$7F it covers and the ROM's code runs on.
  const uint16_t caller = m.GetWord(m.CPU.SP);
  if (caller != kStmtRetBreakTest && caller != kCopyBreakTest) {
    Run.ReadsKeys = true;
    m.CPU.A = 0x7F;
    m.CPU.PC = 0x1F56;
    return;
  }
  // The whole routine: carry clear means BREAK.
  m.CPU.F |= FlagC;
  if (host_->BreakKeyDown() || Run.BreakRequested) {
    host_->SetCaption();
    m.CPU.F &= static_cast<uint8_t>(~FlagC);
    Run.BreakRequested = false;
  }
  m.PopPC();
}

void RomTraps::Inkey(Machine& m) {
  TCPUState& c = m.CPU;
  Run.ReadsKeys = true;
  uint8_t ch = keys_.InkeyChar();
  if (!ch) {
    c.F &= static_cast<uint8_t>(~FlagZ);  // no key: the empty string
    c.PC = 0x2649;
    return;
  }
  // The ROM decodes the key with its CAPS LOCK, the one in force.
  keys_.SyncCapsLock();
  const bool upper = keys_.Host().ShiftDown() || CapsLockOn(m);
  if (std::isalpha(ch)) ch = static_cast<uint8_t>(upper ? std::toupper(ch) : std::tolower(ch));
  c.A = ch;
  m.Memory[sysvar::FLAGS] |= 0x08;
  c.PC = 0x2657;  // as if K-DECODE had given the character
}

}  // namespace talvoc
