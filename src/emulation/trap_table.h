// Every site the patcher rewrites in the ROMs, in one table: the address,
// the listing's label at or before it (and how far past the label the site
// lies), the bytes the standard image holds there, the bytes written over
// them, and for a trap (ED 00) the handler the dispatcher calls. The patched
// image (rom.cpp) and the dispatch (traps.cpp) are both made from it, so a
// trap cannot be written without a handler or handled without being written.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

#include "emulation/rom.h"
#include "emulation/traps.h"

namespace talvoc {

namespace trap_sites {

// The handler, called with the trap address; handlers that serve a single
// site take no address.
template <auto F>
void Call(RomTraps& t, Machine& m, uint16_t trap) {
  if constexpr (std::is_invocable_v<decltype(F), RomTraps&, Machine&, uint16_t>)
    (t.*F)(m, trap);
  else
    (t.*F)(m);
}

constexpr RomPatch Site(uint16_t address, std::string_view label, uint16_t offset,
                       std::initializer_list<uint8_t> was, std::initializer_list<uint8_t> now) {
  RomPatch p{address, label, offset, static_cast<uint8_t>(was.size()), {}, {}, false, nullptr};
  size_t i = 0;
  for (uint8_t b : was) p.Original[i++] = b;
  i = 0;
  for (uint8_t b : now) p.Patched[i++] = b;
  return p;
}
// The trap opcode over the two bytes b0 b1, served by the handler F.
template <auto F>
constexpr RomPatch Trap(uint16_t address, std::string_view label, uint16_t offset, uint8_t b0, uint8_t b1) {
  RomPatch p = Site(address, label, offset, {b0, b1}, {0xED, 0x00});
  p.IsTrap = true;
  p.Handler = &Call<F>;
  return p;
}
// Bytes that become NOPs.
constexpr RomPatch Nops(uint16_t address, std::string_view label, uint16_t offset,
                       std::initializer_list<uint8_t> was) {
  return Site(address, label, offset, was, {});
}

// In address order, without overlaps; a site writes the trap opcode ED 00
// exactly when it is a trap (and so has a handler).
constexpr bool WellFormed(std::span<const RomPatch> sites) {
  for (size_t i = 0; i < sites.size(); ++i) {
    const RomPatch& p = sites[i];
    if (p.Length == 0 || p.Length > p.Original.size()) return false;
    if (i + 1 < sites.size() && p.Address + p.Length > sites[i + 1].Address) return false;
    const bool trap = p.Length == 2 && p.Patched[0] == 0xED && p.Patched[1] == 0x00;
    if (trap != p.IsTrap) return false;
  }
  return true;
}
constexpr size_t Traps(std::span<const RomPatch> sites) {
  size_t n = 0;
  for (const RomPatch& p : sites) n += p.IsTrap;
  return n;
}

// The table itself: a friend of RomTraps, whose handlers it names.
struct TrapTable {
  using R = RomTraps;

  // The 48K ROM, in address order. The comments name the instruction the
  // site covers.
  static constexpr RomPatch Rom48[] = {
      Trap<&R::KeyLine>(0x0296, "KEY-LINE", 0, 0xED, 0x78),    // IN A,(C): typed keys for KEYBOARD
      Trap<&R::TapeTrap>(0x04C2, "SA-BYTES", 0, 0x21, 0x3F),   // LD HL,SA/LD-RET
      Trap<&R::TapeTrap>(0x056C, "LD-START", 0, 0xCD, 0xE7),   // CALL LD-EDGE-1
      Trap<&R::TapeTrap>(0x063A, "SA-BLANK", 17, 0x30, 0x0F),  // JR NC: file name taken
      Nops(0x097A, "SA-CONTRL", 10, {0xCD, 0x0A, 0x0C}),             // no "start tape" message
      Nops(0x0981, "SA-CONTRL", 17, {0xCD, 0xD4, 0x15}),             // no key wait
      Site(0x0990, "SA-CONTRL", 32, {0x32}, {0x01}),                 // one-frame pause
      Trap<&R::TokenPrinting>(0x0B52, "PO-T&UDG", 0, 0xD6, 0xA5),    // SUB $A5
      Trap<&R::TokenPrinting>(0x0C10, "PO-TOKENS", 0, 0x11, 0x95),   // LD DE,$0095
      Trap<&R::TokenPrinting>(0x0C36, "PO-TR-SP", 1, 0xFE, 0x03),    // CP $03
      Trap<&R::TokenPrinting>(0x0C4E, "PO-STEP", 10, 0xFE, 0x20),    // CP $20
      Site(0x0D2C, "PO-SCR-4A", 16, {0x18}, {0x17}),                 // scroll 23 lines
      Trap<&R::Editor>(0x0F2C, "EDITOR", 0, 0x2A, 0x3D),       // LD HL,(ERR_SP)
      Trap<&R::EditorLoopTrap>(0x0F38, "ED-LOOP", 0, 0xCD, 0xD4),  // CALL WAIT-KEY
      Trap<&R::EditControl>(0x0F7F, "ED-CONTR", 19, 0x18, 0x0A),   // JR ADD-CH-1
      Trap<&R::AddChar>(0x0F85, "ADD-CHAR", 4, 0x2A, 0x5B),    // LD HL,(K_CUR)
      Trap<&R::EditKeys>(0x0F93, "ED-KEYS", 1, 0x16, 0x00),    // LD D,$00
      Site(0x0FA7, "ed-keys-t", 7, {0xCF}, {0xCA}),                  // code 0E to ED-LIST+3
      Trap<&R::SetCursor>(0x0FEB, "ED-EDIT", 66, 0x22, 0x5B),  // LD (K_CUR),HL
      Trap<&R::EditEdit>(0x0FEF, "ED-EDIT", 70, 0xCD, 0x15),   // CALL CHAN-FLAG
      Trap<&R::SetCursor>(0x1011, "ED-CUR", 0, 0x22, 0x5B),    // LD (K_CUR),HL
      Trap<&R::EditDelete>(0x1015, "ED-DELETE", 0, 0xCD, 0x31),  // CALL ED-EDGE
      Trap<&R::EditEnd>(0x1027, "ED-END", 1, 0x22, 0x3D),      // LD (ERR_SP),HL
      Trap<&R::SetCursor>(0x109F, "CLEAR-SP", 8, 0x22, 0x5B),  // LD (K_CUR),HL
      Site(0x10E7, "KEY-MODE", 1, {0x0E}, {0x0F}),                   // CP $0F
      Trap<&R::EditCopy>(0x1141, "ED-COPY", 36, 0xCD, 0x7D),   // CALL OUT-LINE2
      Trap<&R::New>(0x11B8, "NEW", 1, 0x3E, 0xFF),             // LD A,$FF
      Trap<&R::RamFill>(0x11DC, "RAM-FILL", 0, 0x36, 0x02),    // LD (HL),$02
      Trap<&R::RamRead>(0x11E3, "RAM-READ", 1, 0xED, 0x52),    // SBC HL,DE
      Trap<&R::RamDone>(0x11EF, "RAM-DONE", 0, 0x2B, 0xD9),    // DEC HL; EXX
      Trap<&R::SetRamtop>(0x1219, "RAM-SET", 0, 0x22, 0xB2),   // LD (RAMTOP),HL
      Trap<&R::LineScan>(0x12B4, "MAIN-2", 8, 0xCD, 0x17),     // CALL LINE-SCAN
      Trap<&R::SyntaxError>(0x12C3, "MAIN-2", 23, 0x2A, 0x59),  // LD HL,(E_LINE)
      Trap<&R::CommandStarts>(0x12EC, "MAIN-3", 29, 0x3E, 0x19),  // LD A,$19
      Trap<&R::Report>(0x132D, "MAIN-G", 26, 0xCD, 0x6E),      // CALL CLS-LOWER
      Trap<&R::ReportMessage>(0x1334, "MAIN-G", 33, 0xF1, 0x47),  // POP AF; LD B,A
      Trap<&R::MainAdd>(0x155D, "MAIN-ADD", 0, 0xED, 0x43),    // LD (E_PPC),BC
      Trap<&R::MainAdd>(0x159F, "MAIN-ADD1", 34, 0x2A, 0x49),  // LD HL,(E_PPC)
      Trap<&R::MainAdd>(0x15AC, "MAIN-ADD2", 1, 0xC3, 0xA2),   // JP MAIN-EXEC
      Trap<&R::WaitKeyRestart>(0x15E2, "WAIT-KEY1", 4, 0x28, 0xFA),  // JR Z: report 8 restart
      Trap<&R::SetStk>(0x16CF, "SET-STK", 10, 0x22, 0x68),     // LD (MEM),HL
      Trap<&R::ListingTraps>(0x1795, "AUTO-LIST", 0, 0xED, 0x73),  // LD (LIST_SP),SP
      Trap<&R::ListingTraps>(0x17F0, "AUTO-L-4", 3, 0xFD, 0xCB),   // RES 4,(IY+2)
      Trap<&R::ListingTraps>(0x1833, "LIST-ALL", 0, 0x1E, 0x01),   // LD E,$01
      Trap<&R::ListingTraps>(0x187D, "OUT-LINE2", 0, 0xFD, 0xCB),  // SET 0,(IY+1)
      Trap<&R::ErrorMarker>(0x189C, "OUT-LINE4", 8, 0x3E, 0x3F),   // LD A,$3F
      Trap<&R::OutChar>(0x18AF, "OUT-LINE5", 14, 0xCD, 0x37),      // CALL OUT-CHAR
      Trap<&R::OutLine5Loop>(0x18B2, "OUT-LINE5", 17, 0x18, 0xE0),  // JR OUT-LINE4
      Trap<&R::ListingTraps>(0x18B4, "OUT-LINE6", 0, 0xD1, 0xC9),  // POP DE; RET
      Trap<&R::OutFlash>(0x18C6, "OUT-FLASH", 5, 0xCB, 0xBC),  // RES 7,H; SET 7,L
      Trap<&R::CursorModeTrap>(0x18E8, "OUT-CURS", 7, 0x3A, 0x41),  // LD A,(MODE)
      Site(0x18EB, "OUT-CURS", 10, {0xCB, 0x07}, {0xFE, 0x02}),      // CP $02
      Site(0x18ED, "OUT-CURS", 12, {0x28}, {0x38}),                  //   JR C
      Site(0x18EF, "OUT-CURS", 14, {0xC6, 0x43}, {0x3E, 0x47}),      //   LD A,"G"
      Site(0x18F6, "OUT-C-1", 3, {0xCB, 0x9E}, {0xCB, 0xDE}),        // SET 3,(HL)
      Site(0x18F9, "OUT-C-1", 6, {0x4B}, {0x4C}),                    //   LD A,"L"
      Site(0x18FC, "OUT-C-1", 9, {0x28, 0x0B}, {0x00, 0x00}),        //   no K-mode branch
      Site(0x1900, "OUT-C-1", 13, {0x3C}, {0x00}),                   //   no INC A
      Trap<&R::CursorChar>(0x190A, "OUT-C-2", 1, 0xCD, 0xC1),  // CALL OUT-FLASH
      Trap<&R::Statement>(0x1B33, "STMT-L-1", 10, 0x06, 0x00),  // LD B,$00
      Trap<&R::StatementDispatch>(0x1B44, "STMT-L-1", 27, 0xD6, 0xCE),  // SUB $CE
      Trap<&R::GetParam>(0x1B55, "GET-PARAM", 0, 0x7E, 0x23),  // LD A,(HL); INC HL
      Trap<&R::ClassDispatch>(0x1B6D, "GET-PARAM", 24, 0x05, 0xC9),  // DEC B; RET
      Trap<&R::NextLoop>(0x1DC4, "NEXT", 25, 0xCD, 0xDA),      // CALL NEXT-LOOP
      Trap<&R::Poke>(0x1E83, "POKE", 3, 0x02, 0xC9),           // LD (BC),A; RET
      Trap<&R::SetRamtop>(0x1EDD, "CLEAR-2", 1, 0x22, 0xB2),   // LD (RAMTOP),HL
      Trap<&R::GoSub>(0x1F02, "GO-SUB", 21, 0x01, 0x14),       // LD BC,$0014
      Trap<&R::Return>(0x1F2E, "RETURN", 11, 0xED, 0x73),      // LD (ERR_SP),SP
      Trap<&R::BreakKey>(0x1F54, "BREAK-KEY", 0, 0x3E, 0x7F),  // the whole routine
      Trap<&R::InputStarts>(0x208E, "INPUT", 5, 0x3E, 0x01),   // LD A,$01
      Trap<&R::Inkey>(0x2646, "S-INKEY$", 18, 0xCD, 0x8E),     // CALL KEY-SCAN
      Trap<&R::Let>(0x2AFF, "LET", 0, 0x2A, 0x4D),             // LD HL,(DEST)
      Trap<&R::DLetter>(0x2C21, "D-LETTER", 2, 0x06, 0x00),    // LD B,$00
  };

  // ROM 0 of the 128K pair (no listing of it here: no labels).
  static constexpr RomPatch Rom0[] = {
      Trap<&R::Rom1ErrorReturn>(0x0014, "", 0, 0x00, 0x00),      // padding after RST 10h: a report from ROM 1
      Trap<&R::Rom0Error>(0x05CB, "", 0, 0xE1, 0x01),            // the error entry: POP HL; LD BC,...
      Trap<&R::Rom0StatementReturn>(0x1B52, "", 0, 0x21, 0x03),  // a statement returns: LD HL,$1303
      Nops(0x234F, "", 0, {0xCD, 0xC0, 0x18}),                         // CALL removed
  };
};

}  // namespace trap_sites

using trap_sites::TrapTable;

static_assert(trap_sites::WellFormed(TrapTable::Rom48) && trap_sites::WellFormed(TrapTable::Rom0));
static_assert(std::size(TrapTable::Rom48) == 73 && trap_sites::Traps(TrapTable::Rom48) == 60);
static_assert(trap_sites::Traps(TrapTable::Rom0) == 3);

}  // namespace talvoc
