// Traps of the ROM's keyboard reading, token printer, line editor and
// listing. The ROM's editor stays in L mode: keywords are typed letter by
// letter, the line is tokenised when ENTER ends it and spelled out again
// when the ROM brings a line into the edit line.
#include <algorithm>

#include "basic/edit_line.h"
#include "core/luts.h"
#include "basic/keywords.h"
#include "basic/char_codes.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "emulation/keyboard.h"
#include "emulation/rom.h"
#include "emulation/traps.h"

namespace talvoc {

namespace {


void SetCarry(Machine& m, bool on) {
  m.CPU.F = on ? static_cast<uint8_t>(m.CPU.F | FlagC) : static_cast<uint8_t>(m.CPU.F & ~FlagC);
}

// The edit line's text without its 13. Unlike GetEditLineText it leaves the
// typed keys waiting: the cursor is drawn between keys typed ahead.
std::string EditLineBytes(const Machine& m) {
  const basic::EditLineSpan s = basic::GetEditLineSpan(m);
  return std::string(m.Memory.begin() + s.start, m.Memory.begin() + std::max(s.start, s.end));
}

uint16_t EditLineStart(const Machine& m) {
  return m.GetWord(basic::IsEditMode(m) ? sysvar::E_LINE : sysvar::WORKSP);
}

// The ROM editor's line spelled out (tokens as their letters).
void SpellOutEditLine(Machine& m) {
  basic::SetEditLineText(m, basic::DeTokeniseLine(basic::GetEditLineText(m), false));
}

}  // namespace

std::string Add128kHiddenNumbers(std::string_view text, basic::LiteralConverter& literals) {
  std::string result;
  bool inQuotes = false;
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '"') inQuotes = !inQuotes;
    if (inQuotes || !(Is128kToken(c) || IsRamDiskToken(c))) {
      result.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The keyword and what follows it up to its first significant character.
    size_t j = i + 1;
    uint8_t last = c;
    while (j < text.size()) {
      last = static_cast<uint8_t>(text[j++]);
      if (last == '"') inQuotes = !inQuotes;
      if (last >= 0x21) break;
    }
    if (Is128kToken(c) || last == '!') {
      // A statement the syntax pass skips: the rest of it.
      while (j < text.size()) {
        const uint8_t ch = static_cast<uint8_t>(text[j++]);
        if (ch == '"') inQuotes = !inQuotes;
        if (!inQuotes && (ch == basic::kEndOfLine || ch == ':')) break;
      }
      std::string_view piece = text.substr(i, j - i);
      auto numbered = basic::InsertHiddenNumbers(piece, literals);
      result += numbered ? *numbered : std::string(piece);
    } else {
      result.append(text.substr(i, j - i));
    }
    i = j;
  }
  return result;
}

basic::LiteralConverter& RomTraps::Literals() {
  return literals_ ? *literals_ : exactLiterals_;
}

// --- Keyboard ---------------------------------------------------------------------

void RomTraps::KeyLine(Machine& m) {
  TCPUState& c = m.CPU;
  // KEY-SCAN pushes nothing before KEY-LINE, so its caller's return address
  // is on top of the stack. KEYBOARD, which the ROM's frame interrupt calls
  // (and a program may call for LAST_K), receives typed characters: the
  // scan never runs and finds no key (DE stays FFFFh), so KEYBOARD never
  // goes on to K-DECODE, which stands as the ROM has it for a program's
  // own call. In a program's spell in ROM 0 the KEYBOARD that ROM 0's
  // interrupt calls through SWAP scans the key matrix, where the keys go
  // while ROM 0 is in, and decodes the key into LAST_K, as on a 128.
  if (m.GetWord(c.SP) == KeyboardScanned && m.Rom0Spell == Machine::kNoRom0Spell) {
    keys_.KeyboardRoutine();
    if (m.Memory[sysvar::FLAGS] & 0x20) c.F |= FlagZ;
    m.PopPC();
    return;
  }
  // A program's own CALL KEY-SCAN reads the key matrix: the covered
  // IN A,(C), and the ROM's scan goes on.
  Run.ReadsKeys = true;
  c.PC = 0x0298;
  c.MEMPTR = static_cast<uint16_t>(c.BC + 1);
  c.A = m.PortIn(c.BC);
  c.F = c.Q = static_cast<uint8_t>((c.F & FlagC) | LogicFlags(c.A));
}

// --- Token printing -------------------------------------------------------------------
// With 128K BASIC the keyword table at 386Eh is used, where SPECTRUM and PLAY
// come before RND. The spacing rules go by the table the search found the
// entry in, so that messages (which never use the 128K table) keep theirs.

void RomTraps::TokenPrinting(Machine& m, uint16_t trap) {
  TCPUState& c = m.CPU;
  const bool mode128 = m.Is128KMode;
  switch (trap) {
    case 0x0B52:  // SUB $A5 (carry is clear on arrival)
      if (mode128) {
        SetCarry(m, c.A < 0xA3);
        c.A = static_cast<uint8_t>(c.A - (c.A < 0xA3 ? 0xA5 : 0xA3));
      } else {
        SetCarry(m, c.A < 0xA5);
        c.A = static_cast<uint8_t>(c.A - 0xA5);
      }
      break;  // the 00 runs as NOP
    case 0x0C10:  // LD DE,$0095
      c.DE = mode128 ? ExtraTokenTable : 0x0095;
      c.PC = 0x0C13;
      break;
    case 0x0C4E:  // CP $20: no leading space for functions and messages
      token128_ = c.DE >= ExtraTokenTable && c.DE < ExtraTokenTable + ExtraTokenTableSize;
      SetCarry(m, token128_ ? (c.A >= 2 && c.A < 0x22) : c.A < 0x20);
      break;
    case 0x0C36:  // CP $03: no trailing space for RND, INKEY$, PI and messages
      SetCarry(m, token128_ ? (c.A >= 2 && c.A <= 4) : c.A < 3);
      break;
  }
}

// --- The editor ------------------------------------------------------------------------

void RomTraps::Editor(Machine& m) {
  m.RomEditorBusy = 1;
  if (m.ProgramActive) Run.ReadsKeys = true;  // INPUT
  m.CPU.HL = m.GetWord(sysvar::ERR_SP);
  // After a syntax error X_PTR points into the tokenised line; it is moved to
  // the same character of the spelled-out line.
  const basic::EditLineSpan span = basic::GetEditLineSpan(m);
  const uint16_t xptr = m.GetWord(sysvar::X_PTR);
  const bool marked = (xptr >> 8) != 0 && xptr >= span.start && xptr <= span.end;
  // Keys typed ahead of the editor (right after a run's start, before its
  // INPUT) are its first keys: the line's rewriting keeps them waiting.
  const std::string typedAhead = m.TypedChars;
  const std::string tokens = basic::GetEditLineText(m);
  const std::string spelled = basic::DeTokeniseLine(tokens, false);
  basic::SetEditLineText(m, spelled);
  m.TypedChars = typedAhead;
  if (marked) {
    const size_t at = basic::DeTokeniseLine(tokens.substr(0, xptr - span.start), false).size();
    m.PutWord(sysvar::X_PTR,
              static_cast<uint16_t>(m.GetWord(sysvar::E_LINE) + std::min(at, spelled.size())));
  }
  m.CPU.PC = 0x0F2F;
  m.EditAnchor = m.GetWord(sysvar::K_CUR);
  debugger_->RomEditorChanged();
}

void RomTraps::EditorLoopTrap(Machine& m) {
  m.RomEditorBusy = 0;
  Run.PastReport = false;
  if (!m.PasteLines.empty()) {
    // The next pasted line is entered as if ENTER had been typed.
    m.CPU.A = basic::kEndOfLine;
    m.CPU.PC = EditorLoopKey;
  } else {
    m.CPU.PC = EditorLoop;
    m.EmulateCall(WaitKey);
    if (basic::IsEditMode(m)) {
      debugger_->VariablesMayHaveChanged(m);
      m.PageROM(false);
      const basic::ProgramModes modes = basic::ScanProgramFor128K(m);
      m.Is128KMode = modes.Is128KMode;
      m.Program48KOnly = modes.Program48KOnly;
      host_->RedrawTokenTable();
      host_->ReturnToEditor(m);
    }
  }
  host_->MarkSyntaxHelperDirty();
}

void RomTraps::EditControl(Machine& m) {
  // A colour control and its parameter have been given room at the cursor.
  // A selection is left in place: removing it now would move the line under
  // the ROM's pointers.
  m.EditAnchor = static_cast<uint16_t>(m.GetWord(sysvar::K_CUR) + 2);
  m.CPU.PC = 0x0F8B;
}

void RomTraps::AddChar(Machine& m) {
  // Typing replaces the selection.
  if (m.GetWord(sysvar::K_CUR) != m.EditAnchor) basic::RemoveEditSelection(m);
  const uint16_t cur = m.GetWord(sysvar::K_CUR);
  m.EditAnchor = static_cast<uint16_t>(cur + 1);
  m.CPU.HL = cur;
  m.CPU.PC = 0x0F88;
}

void RomTraps::EditKeys(Machine& m) {
  m.CPU.D = 0;
  m.CPU.PC = 0x0F95;
  if (!keys_.ForwardDeletePending || m.CPU.A != 0x0E) return;
  keys_.ForwardDeletePending = false;
  // Forward delete: the selection, or else the character under the cursor
  // (at the end of the line there is none and nothing changes). The ROM then
  // dispatches the key to ED-LIST+3, which changes nothing itself.
  const uint16_t cur = m.GetWord(sysvar::K_CUR);
  if (cur == m.EditAnchor) {
    const basic::EditLineSpan span = basic::GetEditLineSpan(m);
    if (cur < span.start || cur >= span.end) return;
    m.EditAnchor = static_cast<uint16_t>(cur + 1);
  }
  basic::RemoveEditSelection(m);
  m.EditAnchor = m.GetWord(sysvar::K_CUR);
}

void RomTraps::SetCursor(Machine& m, uint16_t trap) {
  // LD (K_CUR),HL. Shift with cursor left or right grows the selection.
  m.PutWord(sysvar::K_CUR, m.CPU.HL);
  m.CPU.PC = static_cast<uint16_t>(trap + 3);
  if (!(trap == 0x1011 && keys_.Host().ShiftDown())) m.EditAnchor = m.CPU.HL;
}

void RomTraps::EditEdit(Machine& m) {
  // EDIT has copied a program line into the edit line: spell it out, with
  // the cursor after its line number, then the covered CALL CHAN-FLAG.
  SpellOutEditLine(m);
  m.PushWord(0x0FF2);
  m.CPU.PC = 0x1615;
}

void RomTraps::EditDelete(Machine& m) {
  const uint16_t cur = m.GetWord(sysvar::K_CUR);
  if (cur != m.EditAnchor) {
    basic::RemoveEditSelection(m);
    m.PopPC();  // the one-character delete is skipped
    m.EditAnchor = m.GetWord(sysvar::K_CUR);
    return;
  }
  m.CPU.PC = 0x1015;
  m.EmulateCall(0x1031);  // ED-EDGE
  m.EditAnchor = std::max<uint16_t>(static_cast<uint16_t>(cur - 1), EditLineStart(m));
}

void RomTraps::EditEnd(Machine& m) {
  m.PutWord(sysvar::ERR_SP, m.CPU.HL);
  const uint8_t flagx = m.Memory[sysvar::FLAGX];
  // Enter ends an edit of the listing's command or line normally, whatever
  // report code an earlier command left in ERR_NR. An INPUT keeps the ROM's
  // own code: cursor down there (ED-STOP) stops INPUT LINE with report H and
  // has any other INPUT edited again, as on the machine.
  if (!(flagx & 0x20)) m.Memory[sysvar::ERR_NR] = 0xFF;
  if ((flagx & 0xA0) != 0xA0) {  // INPUT LINE's text is a string: left as typed
    // The ROM's syntax check makes room for DEF FN argument values itself.
    const std::string tokens = basic::TokeniseLine(basic::GetEditLineText(m), false,
                                                   basic::IsEditMode(m), false);
    basic::SetEditLineText(m, Add128kHiddenNumbers(tokens, Literals()));
  }
  m.CPU.PC = 0x102A;
  debugger_->RomEditorChanged();
}

void RomTraps::EditCopy(Machine& m) {
  // CALL OUT-LINE2 prints the edit line into the lower screen; it shows at
  // most the last 672 characters (21 lines of 32).
  constexpr uint16_t kMaxShown = 672;
  m.CPU.PC = 0x1141;
  m.EmulateCall(0x187D);
  const uint16_t hl = m.CPU.HL;
  uint32_t n;
  if (hl == m.GetWord(sysvar::E_LINE)) {
    n = static_cast<uint16_t>(m.GetWord(sysvar::WORKSP) - hl);
  } else {
    n = 0;
    while (n < 0x10000 && m.Memory[static_cast<uint16_t>(hl + n)] != basic::kEndOfLine) ++n;
  }
  if (n > kMaxShown) m.CPU.HL = static_cast<uint16_t>(hl + (n - kMaxShown));
}

// --- Listing and the edit line on screen -----------------------------------------------

void RomTraps::ListingTraps(Machine& m, uint16_t trap) {
  TCPUState& c = m.CPU;
  switch (trap) {
    case 0x1795:  // AUTO-LIST: LD (LIST_SP),SP
      m.RomEditorBusy = 1;
      m.PutWord(sysvar::LIST_SP, c.SP);
      c.PC = 0x1799;
      break;
    case 0x17F0:  // RES 4,(TV_FLAG)
      m.Memory[sysvar::TV_FLAG] &= static_cast<uint8_t>(~0x10);
      c.PC = 0x17F4;
      m.RomEditorBusy = 0;
      break;
    case 0x1833:  // LIST-ALL: LD E,$01
      m.Host().PostMainMessage(MainMessage::GoToLine, 0, 0);
      c.E = 1;
      c.PC = 0x1835;
      break;
    case 0x187D:  // OUT-LINE2: SET 0,(FLAGS)
      m.Memory[sysvar::FLAGS] |= 0x01;
      c.PC = 0x1881;
      m.RomEditorBusy = 1;
      break;
    case 0x18B4:  // OUT-LINE6: POP DE; RET
      if (!(m.Memory[sysvar::TV_FLAG] & 0x10)) m.RomEditorBusy = 0;
      c.DE = m.PopWord();
      m.PopPC();
      break;
  }
}

void RomTraps::ErrorMarker(Machine& m) {
  // The character at the syntax error is printed flashing (no "?" is put
  // into the line) and the cursor moves there.
  TCPUState& c = m.CPU;
  const uint16_t xptr = m.GetWord(sysvar::X_PTR);
  m.PutWord(sysvar::K_CUR, xptr);
  m.EditAnchor = xptr;
  c.A = m.Memory[xptr];
  if (c.A == basic::kEndOfLine) {
    c.A = ' ';
    c.PC = 0x18A1;
    m.EmulateCall(0x18C1);  // OUT-FLASH, returning to 18A4
  } else {
    ++c.DE;  // 3F at 189D runs as CCF; the ROM's CALL OUT-FLASH prints it
  }
}

void RomTraps::OutChar(Machine& m) {
  m.CPU.PC = 0x18AF;
  m.EmulateCall(0x1937);  // OUT-CHAR, returning to 18B2
  if (SelectionShown) return;
  const uint16_t p = static_cast<uint16_t>(m.CPU.DE - 1);  // the character being printed
  if (EditLineStart(m) > p || m.GetWord(sysvar::K_CUR) <= 0x00FF) return;
  if (!basic::IsEditCharSelected(m, p)) return;
  // A selected character: ink and paper exchanged, FLASH and BRIGHT kept.
  const uint8_t a = m.Memory[sysvar::ATTR_T];
  SavedAttrT = a;
  m.Memory[sysvar::ATTR_T] = static_cast<uint8_t>((a & 0xC0) | ((a & 0x07) << 3) | ((a & 0x38) >> 3));
  SelectionShown = true;
}

void RomTraps::OutFlash(Machine& m) {
  // The cursor (or error marker) attributes: flashing, bright, blue ink on
  // white; red ink at a syntax error.
  TCPUState& c = m.CPU;
  c.HL = 0x00F9;
  const uint16_t from = m.GetWord(static_cast<uint16_t>(c.SP + 2));
  if (from == 0x18A1 || from == 0x18A4) {
    c.L = 0xFA;
    m.CursorMode = '?';
    m.Host().PostMainMessage(MainMessage::StatusBar);
  }
  c.PC = 0x18CA;
}

void RomTraps::CursorModeTrap(Machine& m) {
  // The mode letter goes to the status bar; the ROM's own choice is L, C or
  // G (the byte patches that follow).
  const uint8_t mode = m.Memory[sysvar::MODE];
  char letter;
  if (mode & 2) {
    letter = 'G';
  } else if (!basic::IsEditMode(m)) {
    letter = 'L';
  } else {
    letter = 'K';
    const uint8_t firstKeyword = m.Is128KMode ? 0xA3 : 0xA5;
    for (char ch : basic::TokeniseLine(EditLineBytes(m))) {
      const uint8_t code = static_cast<uint8_t>(ch);
      if (code <= 0x20) continue;
      if (code == ':' || code == basic::TokThen)
        letter = 'K';
      else if (code >= firstKeyword)
        letter = 'L';
    }
    if (letter == 'L' && (m.Memory[sysvar::FLAGS2] & 0x08)) letter = 'C';
  }
  m.CursorMode = static_cast<uint8_t>(letter);
  m.CPU.A = mode;
  m.CPU.PC = 0x18EB;
  m.Host().PostMainMessage(MainMessage::StatusBar);
}

void RomTraps::CursorChar(Machine& m) {
  // The cursor is the character under it, printed flashing by OUT-FLASH; it
  // is then skipped so that it is printed once.
  m.CPU.PC = 0x190A;
  m.EmulateCall(0x18C1);  // returning to 190D
  const uint16_t slot = static_cast<uint16_t>(m.CPU.SP + 2);  // the DE pushed at 1909
  const uint16_t d = m.GetWord(slot);
  const uint8_t ch = m.Memory[d];
  if (ch < 0x1F) {
    m.CPU.A = ch == basic::kEndOfLine ? ' ' : '?';
  } else {
    m.CPU.A = ch;
    m.PutWord(slot, static_cast<uint16_t>(d + 1));
  }
}

}  // namespace talvoc
