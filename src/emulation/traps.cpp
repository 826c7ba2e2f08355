// The trap dispatcher: selects the case by the trap address.
#include "emulation/traps.h"

#include "core/system_variables.h"
#include "emulation/keyboard.h"
#include "emulation/tape_traps.h"
#include "files/settings.h"

namespace talvoc {

void TrapHost::ReturnToEditor(Machine& m) { m.Host().SetRunning(m, false); }

RomTraps::RomTraps(Keyboard& keys, const Settings& settings, TrapHost* host)
    : keys_(keys), settings_(settings), host_(host ? host : &nullHost_) {}

void RomTraps::DoRomTrap(Machine& m) {
  m.TrapActive = 1;
  const uint16_t trap = static_cast<uint16_t>(m.CPU.PC - 1);
  if (m.Rom128Paged) {
    // Only ROM 0 of the 128K pair carries traps.
    if (!m.Rom1Selected) {
      if (trap == 0x05CB) Rom0Error(m);
      if (trap == 0x1B52) Rom0StatementReturn(m);
    }
  } else {
    switch (trap) {
      // Keyboard, token printing, the editor and the listing.
      case 0x0296: KeyLine(m); break;
      case 0x0B52:
      case 0x0C10:
      case 0x0C36:
      case 0x0C4E: TokenPrinting(m, trap); break;
      case 0x0F2C: Editor(m); break;
      case 0x0F38: EditorLoopTrap(m); break;
      case 0x0F7F: EditControl(m); break;
      case 0x0F85: AddChar(m); break;
      case 0x0F93: EditKeys(m); break;
      case 0x0FEB:
      case 0x1011:
      case 0x109F: SetCursor(m, trap); break;
      case 0x0FEF: EditEdit(m); break;
      case 0x1015: EditDelete(m); break;
      case 0x1027: EditEnd(m); break;
      case 0x1141: EditCopy(m); break;
      case 0x1795:
      case 0x17F0:
      case 0x1833:
      case 0x187D:
      case 0x18B4: ListingTraps(m, trap); break;
      case 0x189C: ErrorMarker(m); break;
      case 0x18AF: OutChar(m); break;
      case 0x18B2:
        if (SelectionShown) {
          m.Memory[sysvar::ATTR_T] = SavedAttrT;
          SelectionShown = false;
        }
        m.CPU.PC = 0x1894;
        break;
      case 0x18C6: OutFlash(m); break;
      case 0x18E8: CursorModeTrap(m); break;
      case 0x190A: CursorChar(m); break;
      // Tape: served by the tape traps.
      case 0x04C2:
      case 0x0556:
      case 0x063A:
        if (trap == 0x0556 && m.CPU.A == 0) VarsChanged = true;  // a header is loaded
        if (!tape_ || !tape_->DoTapeTrap(m, trap)) TapeStub(m, trap);
        break;
      // Reset and NEW, the main loop, statements and reports.
      case 0x11B8: New(m); break;
      case 0x11DC: RamFill(m); break;
      case 0x11E3: RamRead(m); break;
      case 0x11EF: RamDone(m); break;
      case 0x1219:
      case 0x1EDD: SetRamtop(m); break;
      case 0x12A0: MainExecStart(m); break;
      case 0x12B4: LineScan(m); break;
      case 0x12C3: SyntaxError(m); break;
      case 0x12E9: ClearLower(m); break;
      case 0x12EC: CommandStarts(m); break;
      case 0x155D:
      case 0x159F:
      case 0x15AC: MainAdd(m, trap); break;
      case 0x15E2: m.CPU.PC = 0x15DE; break;  // the input channel keeps waiting
      case 0x16CF: SetStk(m); break;
      case 0x1B33: Statement(m); break;
      case 0x1B44: StatementDispatch(m); break;
      case 0x1B55: GetParam(m); break;
      case 0x1B6D: ClassDispatch(m); break;
      case 0x132D: Report(m); break;
      case 0x1334: ReportMessage(m); break;
      case 0x1DC4:
        m.CPU.PC = 0x1DC4;
        m.EmulateCall(0x1DDA);  // NEXT-LOOP
        VarsChanged = true;
        break;
      case 0x1E83: Poke(m); break;
      case 0x1F02: GoSub(m); break;
      case 0x1F2E: Return(m); break;
      case 0x1F54: BreakKey(m); break;
      case 0x208E:
        m.CPU.A = 1;
        m.CPU.PC = 0x2090;
        m.EditAnchor = m.GetWord(sysvar::K_CUR);
        VarsChanged = true;
        break;
      case 0x2646: Inkey(m); break;
      case 0x2AFF:
        VarsChanged = true;
        m.CPU.HL = m.GetWord(sysvar::DEST);
        m.CPU.PC = 0x2B02;
        break;
      case 0x2C21:
        m.CPU.B = 0;
        m.CPU.PC = 0x2C23;
        VarsChanged = true;
        break;
      default: break;  // an ED 00 of a program's own: nothing
    }
  }
  if (RaiseRequest) {
    RaiseRequest = false;
    m.Host().RaiseDisplayWindow(m);
  }
  m.TrapActive = 0;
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
    case 0x0556:  // LD-BYTES: INC D; EX AF,AF'
      LdBytesEntry(c);
      break;  // the 00 runs as NOP
    case 0x063A:  // SA-BLANK+11: JR NC,+0F
      c.PC = (c.F & 0x01) ? 0x063C : 0x064B;
      break;
  }
}

void RomTraps::NotifyProgramActive(Machine& m) {
  if (Run.ShownProgramActive != m.ProgramActive) m.Host().PostMainMessage(MainMessage::UpdateRunButtons);
}

}  // namespace talvoc
