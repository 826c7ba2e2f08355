// The assembler's vocabulary: character classes, keywords with their tokens,
// the instruction templates and their sorted index, and the two lookups.
// All tables are built once, on first use, from the instruction-set
// description (assembler/z80_instruction_set.h) and the keyword list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/z80_instruction_set.h"

namespace talvoc {

// Character classes (high byte of AsmCharClass entries).
inline constexpr uint8_t kClassOther = 0x00;
inline constexpr uint8_t kClassLetter = 0x01;  // A-Z, a-z, _
inline constexpr uint8_t kClassOpen = 0xF0;    // (
inline constexpr uint8_t kClassClose = 0xF1;   // )
inline constexpr uint8_t kClassPlus = 0xF2;    // +
inline constexpr uint8_t kClassMinus = 0xF3;   // -
inline constexpr uint8_t kClassNumber = 0xFF;  // $ % & . 0-9

// 256 entries: low byte the character as the scanner sees it (a-z upper-cased,
// TAB as a blank), high byte its class.
const std::array<uint16_t, 256>& AsmCharClass();

inline uint8_t AsmClassOf(char c) {
  return static_cast<uint8_t>(AsmCharClass()[static_cast<uint8_t>(c)] >> 8);
}
inline char AsmUpper(char c) {
  return static_cast<char>(AsmCharClass()[static_cast<uint8_t>(c)] & 0xFF);
}

struct TAsmWord {
  std::string Text;
  int32_t Token;
};

// The 187 keywords sorted by text in byte order; synonyms share a token.
const std::vector<TAsmWord>& AsmKeywords();

// Tokens the pass and the encoder act on.
namespace asmtok {
inline constexpr int32_t Align = 0x02, Bit = 0x04, Defb = 0x14, Defm = 0x15, Defs = 0x16,
                         Defw = 0x17, Ds = 0x1B, Else = 0x1E, End = 0x20, Endif = 0x21,
                         Equ = 0x22, If = 0x2A, Im = 0x2B, Include = 0x2E, Org = 0x41,
                         Res = 0x4A, Set = 0x5D, Struct = 0x67, IX = 0x6C, IY = 0x6D,
                         Incbin = 0x95, Ifdef = 0xA3, Ifndef = 0xA4, Elif = 0xA5, Ifeq = 0xA6,
                         Ifne = 0xA7, Macro = 0xA8, Endm = 0xA9, Defsw = 0xAD, Endstruct = 0xAE,
                         Repeat = 0xAF, Endr = 0xB0, Base = 0xB1, Offset = 0xB7;
inline constexpr int32_t NoMnemonic = 1000;  // a statement without a mnemonic
}  // namespace asmtok

// Token of the word (letter case ignored), or -1.
int32_t LookupKeyword(std::string_view text);

// The 1792 templates (marker + canonical text), indexed by template number.
const std::array<std::string, kZ80TemplateCount>& OpcodeTemplates();

// Template text with its marker skipped.
std::string_view TemplateText(int32_t number);
// Marker character of a template, 0 when it has none.
char TemplateMarker(int32_t number);

// Template numbers of the distinct non-empty texts, sorted by text (marker
// skipped). A text shared by several opcodes is represented by its first
// opcode in table order, except the BIT forms of DDCB/FDCB, which take the
// documented opcode (register field 6).
const std::vector<int32_t>& TemplateIndex();

// Template number for a canonical key whose values are all written "$NN", or -1.
// "$NN" in the key also matches "$NNNN", "$DD" and the jump targets "$$$+2",
// "$$$+3", "$$$+e" of a template.
int32_t LookupTemplate(std::string_view key);

}  // namespace talvoc
