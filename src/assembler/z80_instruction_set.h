// The Z80 instruction set, described once.
//
// Every instruction the CPU decodes, documented and undocumented, is produced
// here by rule from the fields of its opcode byte. The assembler builds its
// instruction templates from this description, and the disassembler is meant
// to build its decoding tables from it too, so the two can never disagree.
//
// Tables. The opcode space is split into seven tables of 256 entries each:
//   Main  unprefixed opcodes             (the entries CB, DD, ED, FD are empty)
//   CB    CB xx
//   DD    DD xx            (the entry CB is empty: it leads to DDCB)
//   DDCB  DD CB dd xx      (indexed by xx, the byte after the displacement)
//   ED    ED xx
//   FD    FD xx            (as DD, with IY for IX)
//   FDCB  FD CB dd xx      (as DDCB, with IY for IX)
// A template number is table * 256 + opcode byte.
//
// Template text. An optional marker character, then the instruction in upper
// case: the mnemonic, one blank, the operands separated by ", ". Operands that
// come from the instruction bytes are placeholders:
//   $NN    an 8-bit value            $NNNN  a 16-bit value
//   $DD    an index displacement     $$$+2  the target of JR (relative)
//   $$$+e  the target of DJNZ        $$$+3  the target of JP (absolute)
// The marker says which bytes follow the opcode bytes:
//   @ = % &  a 16-bit value, low byte first (@ LD rr,nn and CALL; = JP;
//            % LD (nn),rr and LD rr,(nn); & LD (nn),A and LD A,(nn))
//   ! < >    one byte (! LD r,n, ADD/ADC/SBC A,n and IN A,(n); < SUB/AND/
//            XOR/OR/CP n; > OUT (n),A)
//   #        a relative offset byte (JR, DJNZ)
//   .        none: the value is added to the opcode (RST)
//   ?        the displacement byte (for DDCB/FDCB it stands before the opcode)
//   /        the displacement byte, then one value byte (LD (IX+d),n)
//   none     no operand bytes
// An empty text marks a prefix byte. Opcodes of the DD, FD and ED tables that
// the CPU does not treat as new instructions read "NOP" (a disassembler shows
// such a prefix on its own).
//
// Disassembler tables from this description: the template string of table t,
// opcode c is Z80TemplateStrings()[t * 256 + c] (marker followed by text),
// exactly in the form a table-driven disassembler fills placeholders from;
// for the RST entries the restart address is the opcode minus 0xC7.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace talvoc {

enum class Z80Table : int { Main = 0, CB = 1, DD = 2, DDCB = 3, ED = 4, FD = 5, FDCB = 6 };

inline constexpr int kZ80TableCount = 7;
inline constexpr int kZ80TemplateCount = kZ80TableCount * 256;

struct Z80Template {
  char marker = 0;   // 0 when the template has no operand bytes
  std::string text;  // canonical text; empty for a prefix byte
};

// The template of one opcode byte in one table.
Z80Template DescribeZ80Opcode(Z80Table table, uint8_t opcode);

// All templates as marker + text, indexed by template number; built once.
const std::array<std::string, kZ80TemplateCount>& Z80TemplateStrings();

}  // namespace talvoc
