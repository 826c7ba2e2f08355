// The Z80 disassembler of the debugger views: one display line per call
// (address, bytes, instruction), with where its address operand stands.
//
// Its seven decoding tables are built from the assembler's description of
// the instruction set (assembler/z80_instruction_set.h), padded for display,
// so the two can never disagree about an instruction.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "assembler/z80_instruction_set.h"

namespace talvoc::debugger {

class TAddressSymbols;

// Where the address operand of a line stands.
struct TOperandInfo {
  uint8_t IsJump = 0;   // the line is a CALL, JP or JR
  int32_t Target = -1;  // the operand's value, -1 when the line has none
  int32_t Column = 0;   // its first character, counted from the line's seventh
  int32_t Width = 0;    // its length in characters
};

// The mnemonic and the blanks after it fill five columns; ", " becomes ",".
std::string PadTemplate(std::string_view tpl);

// The seven tables of marker + padded text, indexed by table * 256 + byte;
// built once from the instruction-set description.
const std::array<std::string, kZ80TemplateCount>& DisasmTemplates();

class TDisassembler {
 public:
  TDisassembler(std::span<const uint8_t, 0x10000> memory, const TAddressSymbols& symbols)
      : mem_(memory), symbols_(symbols) {}

  bool HexValues = false;   // numbers as $hex, else decimal
  bool AsciiBytes = false;  // the bytes column as characters
  // The byte after RST 08 is the ROM's error code: it shows as data.
  uint8_t RstDataPending = 0;

  // Decodes the item at address, moves address past it (wrapping at 64 KB)
  // and returns the display line. An item longer than limit bytes is shown
  // as those bytes of data (the next item must start where limit ends).
  std::string DisassembleLine(uint16_t& address, TOperandInfo& info, int limit = 0x10000);
  // The length in bytes of the item at address, as DisassembleLine would
  // decode it there (and with the same effect on RstDataPending).
  int ItemLength(uint16_t address);

 private:
  uint8_t At(uint32_t address) const { return mem_[address & 0xFFFF]; }
  // The template of the instruction at start and the bytes of its opcode
  // (prefixes, CB, an index displacement before the opcode); an empty
  // template for a lone prefix, which is one byte of data.
  std::string_view Opcode(uint16_t start, int& length) const;
  std::string Byte(uint8_t b) const;
  std::string Word(uint16_t w) const;
  std::string Data(uint16_t start, int count) const;

  std::span<const uint8_t, 0x10000> mem_;
  const TAddressSymbols& symbols_;
};

}  // namespace talvoc::debugger
