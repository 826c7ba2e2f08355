// The trap dispatcher: finds the handler of the trap address in the table
// of trap sites.
#include "emulation/traps.h"

#include <algorithm>
#include <span>

#include "core/system_variables.h"
#include "emulation/keyboard.h"
#include "emulation/tape_traps.h"
#include "emulation/trap_table.h"
#include "files/settings.h"

namespace talvoc {

void TrapHost::ReturnToEditor(Machine& m) { m.Host().SetRunning(m, false); }

RomTraps::RomTraps(Keyboard& keys, const Settings& settings, TrapHost* host)
    : keys_(keys), settings_(settings), host_(host ? host : &nullHost_) {}

namespace {

constexpr uint16_t kReportD = 0x0552;  // REPORT-D: RST 8, "D BREAK - CONT repeats"

// The site at address, if the table has one.
const RomPatch* SiteAt(std::span<const RomPatch> sites, uint16_t address) {
  auto it = std::lower_bound(sites.begin(), sites.end(), address,
                             [](const RomPatch& p, uint16_t a) { return p.Address < a; });
  return it != sites.end() && it->Address == address ? &*it : nullptr;
}

}  // namespace

RomPatch::TrapFn RomTraps::HandlerAt(uint16_t address, bool rom0) {
  const RomPatch* site = SiteAt(rom0 ? std::span<const RomPatch>(TrapTable::Rom0) : TrapTable::Rom48, address);
  return site ? site->Handler : nullptr;
}

void RomTraps::DoRomTrap(Machine& m) {
  m.TrapActive = 1;
  const uint16_t trap = static_cast<uint16_t>(m.CPU.PC - 1);
  // Only ROM 0 of the 128K pair carries traps; ROM 1 has none.
  if (!m.Rom128Paged || !m.Rom1Selected) {
    if (RomPatch::TrapFn handler = HandlerAt(trap, m.Rom128Paged != 0)) handler(*this, m, trap);
  }
  if (RaiseRequest) {
    RaiseRequest = false;
    m.Host().RaiseDisplayWindow(m);
  }
  m.TrapActive = 0;
}

// The traps that finish a few covered instructions themselves.

void RomTraps::OutLine5Loop(Machine& m) {
  if (SelectionShown) {
    m.Memory[sysvar::ATTR_T] = SavedAttrT;
    SelectionShown = false;
  }
  m.CPU.PC = 0x1894;
}

void RomTraps::WaitKeyRestart(Machine& m) {
  // JR Z,WAIT-KEY1: an input channel that gives no character and is not
  // waiting (zero clear) is at its end, report 8, as in the ROM.
  if (!(m.CPU.F & FlagZ)) {
    m.CPU.PC = 0x15E4;
    return;
  }
  // A BREAK while a running program waits for a key: asked for (Escape in
  // the listing, the Stop button, System BREAK), or Escape held in one of the
  // program's windows. Anywhere else it stays pending for BREAK-KEY.
  const auto breakNow = [&] {
    if (!m.ProgramActive || !(Run.BreakRequested || host_->BreakKeyDown())) return false;
    Run.BreakRequested = false;
    host_->SetCaption();
    return true;
  };
  const uint16_t returnTo = m.GetWord(m.CPU.SP);
  // At "scroll?" (PO-SCR's call, returning to 0CB6) it is the BREAK key
  // pressed there: WAIT-KEY returns the space that answers the question with
  // report D.
  if (returnTo == 0x0CB6 && breakNow()) {
    m.CPU.A = ' ';
    m.CPU.F |= FlagC;
    m.PopPC();
    return;
  }
  // In INPUT (the ROM's editor waiting at ED-LOOP, FLAGX bit 5 set) it stops
  // the INPUT with report H, whatever its kind and whatever is typed: the
  // editor's error handler (ED-ERROR at ERR_SP) and, but for INPUT LINE, the
  // handler of INPUT that lets a wrong entry be typed again (IN-VAR-1, with
  // the statement's ERR_SP pushed above it) are dropped; ERR_SP goes back to
  // the statement's and the ROM returns there with the report.
  const uint16_t errSp = m.GetWord(sysvar::ERR_SP);
  if (returnTo == 0x0F3B && (m.Memory[sysvar::FLAGX] & 0x20) && m.GetWord(errSp) == 0x107F && breakNow()) {
    uint16_t outer = m.GetWord(static_cast<uint16_t>(errSp + 2));
    if (m.GetWord(outer) == 0x213A) outer = m.GetWord(static_cast<uint16_t>(outer + 2));
    m.PutWord(sysvar::ERR_SP, outer);
    m.Memory[sysvar::ERR_NR] = 0x10;  // H STOP in INPUT
    m.CPU.SP = outer;
    m.PopPC();
    return;
  }
  // The input channel keeps waiting: for a key, in the ROM's own key
  // handling, which keeps CAPS LOCK (its cursor shows it).
  Run.ReadsKeys = true;
  keys_.SyncCapsLock();
  m.CPU.PC = 0x15DE;
}

void RomTraps::NextLoop(Machine& m) {
  m.CPU.PC = 0x1DC4;
  m.EmulateCall(0x1DDA);  // NEXT-LOOP
  VarsChanged = true;
}

void RomTraps::InputStarts(Machine& m) {
  m.CPU.A = 1;
  m.CPU.PC = 0x2090;
  m.EditAnchor = m.GetWord(sysvar::K_CUR);
  VarsChanged = true;
}

void RomTraps::Let(Machine& m) {
  VarsChanged = true;
  m.CPU.HL = m.GetWord(sysvar::DEST);
  m.CPU.PC = 0x2B02;
}

void RomTraps::DLetter(Machine& m) {
  m.CPU.B = 0;
  m.CPU.PC = 0x2C23;
  VarsChanged = true;
}

void RomTraps::TapeTrap(Machine& m, uint16_t trap) {
  const bool header = trap == TapeTraps::LoadBytesTrap && m.CPU.AltA == 0;
  // BREAK while the LOAD command looks for its header: the ROM's reader
  // tests the key as it waits for a block and stops with report D (through
  // SA/LD-RET, which puts the border back and enables the interrupts).
  // Without this a tape that holds no header of the kind asked for (no
  // program for LOAD "") would be searched round and round for ever. A file
  // being opened is not stopped.
  if (trap == TapeTraps::LoadBytesTrap && TapeTraps::LooksForHeader(m) && !m.OpenFilePending &&
      (Run.BreakRequested || host_->BreakKeyDown())) {
    Run.BreakRequested = false;
    host_->SetCaption();
    EndAsSaLdRet(m);
    m.CPU.PC = kReportD;
    return;
  }
  const uint16_t ramtop = m.GetWord(sysvar::RAMTOP);
  if (!tape_ || !tape_->DoTapeTrap(m, trap)) TapeStub(m, trap);
  if (header && m.CPU.PC != TapeTraps::LdEdge1) VarsChanged = true;  // a header was loaded
  // A snapshot's LOAD moved RAMTOP as CLEAR does: the GO SUB stack starts over.
  if (m.GetWord(sysvar::RAMTOP) != ramtop) {
    GosubStackTop = m.GetWord(sysvar::RAMTOP);
    GosubDepth = 0;
    debugger_->GosubClear();
  }
}

void RomTraps::TapeStub(Machine& m, uint16_t trap) {
  // A machine without the tape traps: the covered instructions are
  // performed and the ROM's own tape routines run (SAVE plays to no tape;
  // LOAD waits for a signal until BREAK).
  TCPUState& c = m.CPU;
  switch (trap) {
    case 0x04C2:  // SA-BYTES: LD HL,SA/LD-RET
      c.HL = 0x053F;
      c.PC = 0x04C5;
      break;
    case TapeTraps::LoadBytesTrap:  // LD-START: CALL LD-EDGE-1
      ListenToTheTape(m);
      break;
    case 0x063A:  // SA-BLANK+11: JR NC,+0F
      c.PC = (c.F & 0x01) ? 0x063C : 0x064B;
      break;
  }
}

void RomTraps::NotifyProgramActive(Machine& m) {
  if (Run.ShownProgramActive != m.ProgramActive) m.Host().PostMainMessage(MainMessage::UpdateRunButtons);
}

}  // namespace talvoc
