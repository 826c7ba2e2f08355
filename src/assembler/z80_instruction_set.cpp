#include "assembler/z80_instruction_set.h"

namespace talvoc {
namespace {

// An opcode byte splits into x (bits 7-6), y (bits 5-3) and z (bits 2-0);
// y splits further into p (bits 5-4) and q (bit 3). The whole map follows
// from these fields and the operand tables below.
struct Fields {
  int x, y, z, p, q;
  explicit Fields(uint8_t b) : x(b >> 6), y((b >> 3) & 7), z(b & 7), p(y >> 1), q(y & 1) {}
};

const char* const kConditions[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
const char* const kRotations[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
const char* const kBlock[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                  {"LDD", "CPD", "IND", "OUTD"},
                                  {"LDIR", "CPIR", "INIR", "OTIR"},
                                  {"LDDR", "CPDR", "INDR", "OTDR"}};
const char* const kPlainRegs[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};

// How HL and its halves are spelled: plain, or replaced by an index register.
struct IndexNames {
  std::string pair;      // HL, IX or IY
  std::string high;      // H, IXH or IYH
  std::string low;       // L, IXL or IYL
  std::string indirect;  // (HL), (IX+$DD) or (IY+$DD)
};

IndexNames NamesFor(const char* index) {
  std::string ix = index;
  if (ix == "HL") return {"HL", "H", "L", "(HL)"};
  return {ix, ix + "H", ix + "L", "(" + ix + "+$DD)"};
}

// Register r[i]; with an index register, H and L become its halves and (HL)
// becomes the indexed operand.
std::string Reg(const IndexNames& n, int i) {
  if (i == 4) return n.high;
  if (i == 5) return n.low;
  if (i == 6) return n.indirect;
  return kPlainRegs[i];
}

std::string Pair(const IndexNames& n, int p) {  // rp[p]: BC DE HL SP
  static const char* const rp[4] = {"BC", "DE", "", "SP"};
  return p == 2 ? n.pair : rp[p];
}

std::string Pair2(const IndexNames& n, int p) {  // rp2[p]: BC DE HL AF
  static const char* const rp2[4] = {"BC", "DE", "", "AF"};
  return p == 2 ? n.pair : rp2[p];
}

Z80Template T(char marker, std::string text) { return {marker, std::move(text)}; }

// The 8-bit arithmetic group: ADD, ADC and SBC name A, the others do not.
std::string Alu(int y, const std::string& operand) {
  static const char* const alu[8] = {"ADD A, ", "ADC A, ", "SUB ", "SBC A, ",
                                     "AND ",    "XOR ",    "OR ",  "CP "};
  return std::string(alu[y]) + operand;
}

// The unprefixed map, spelled with the given names for HL.
Z80Template MainOpcode(uint8_t b, const IndexNames& n) {
  Fields f(b);
  switch (f.x) {
    case 0:
      switch (f.z) {
        case 0:
          if (f.y == 0) return T(0, "NOP");
          if (f.y == 1) return T(0, "EX AF, AF'");
          if (f.y == 2) return T('#', "DJNZ $$$+e");
          if (f.y == 3) return T('#', "JR $$$+2");
          return T('#', std::string("JR ") + kConditions[f.y - 4] + ", $$$+2");
        case 1:
          if (f.q == 0) return T('@', "LD " + Pair(n, f.p) + ", $NNNN");
          return T(0, "ADD " + n.pair + ", " + Pair(n, f.p));
        case 2: {
          static const char* const toMem[4] = {"LD (BC), A", "LD (DE), A", "", "LD ($NNNN), A"};
          static const char* const fromMem[4] = {"LD A, (BC)", "LD A, (DE)", "", "LD A, ($NNNN)"};
          if (f.p == 2) {
            return f.q == 0 ? T('%', "LD ($NNNN), " + n.pair) : T('%', "LD " + n.pair + ", ($NNNN)");
          }
          char marker = f.p == 3 ? '&' : 0;
          return T(marker, f.q == 0 ? toMem[f.p] : fromMem[f.p]);
        }
        case 3:
          return T(0, (f.q == 0 ? "INC " : "DEC ") + Pair(n, f.p));
        case 4:
          return T(0, "INC " + Reg(n, f.y));
        case 5:
          return T(0, "DEC " + Reg(n, f.y));
        case 6:
          return T('!', "LD " + Reg(n, f.y) + ", $NN");
        default: {
          static const char* const acc[8] = {"RLCA", "RRCA", "RLA", "RRA", "DAA", "CPL", "SCF", "CCF"};
          return T(0, acc[f.y]);
        }
      }
    case 1:
      if (f.y == 6 && f.z == 6) return T(0, "HALT");
      // With an indexed operand the other register keeps its plain name.
      if (f.y == 6) return T(0, "LD " + n.indirect + ", " + kPlainRegs[f.z]);
      if (f.z == 6) return T(0, std::string("LD ") + kPlainRegs[f.y] + ", " + n.indirect);
      return T(0, "LD " + Reg(n, f.y) + ", " + Reg(n, f.z));
    case 2:
      return T(0, Alu(f.y, Reg(n, f.z)));
    default:
      switch (f.z) {
        case 0:
          return T(0, std::string("RET ") + kConditions[f.y]);
        case 1:
          if (f.q == 0) return T(0, "POP " + Pair2(n, f.p));
          if (f.p == 0) return T(0, "RET");
          if (f.p == 1) return T(0, "EXX");
          if (f.p == 2) return T(0, "JP (" + n.pair + ")");
          return T(0, "LD SP, " + n.pair);
        case 2:
          return T('=', std::string("JP ") + kConditions[f.y] + ", $$$+3");
        case 3:
          switch (f.y) {
            case 0: return T('=', "JP $$$+3");
            case 1: return T(0, "");  // CB prefix
            case 2: return T('>', "OUT ($NN), A");
            case 3: return T('!', "IN A, ($NN)");
            case 4: return T(0, "EX (SP), " + n.pair);
            case 5: return T(0, "EX DE, HL");  // never affected by an index prefix
            case 6: return T(0, "DI");
            default: return T(0, "EI");
          }
        case 4:
          return T('@', std::string("CALL ") + kConditions[f.y] + ", $NNNN");
        case 5:
          if (f.q == 0) return T(0, "PUSH " + Pair2(n, f.p));
          if (f.p == 0) return T('@', "CALL $NNNN");
          return T(0, "");  // DD, ED, FD prefixes
        case 6:
          return T(f.y == 0 || f.y == 1 || f.y == 3 ? '!' : '<', Alu(f.y, "$NN"));
        default:
          return T('.', "RST $NN");
      }
  }
}

Z80Template CBOpcode(uint8_t b) {
  Fields f(b);
  std::string reg = kPlainRegs[f.z];
  switch (f.x) {
    case 0: return T(0, std::string(kRotations[f.y]) + " " + reg);
    case 1: return T(0, "BIT " + std::to_string(f.y) + ", " + reg);
    case 2: return T(0, "RES " + std::to_string(f.y) + ", " + reg);
    default: return T(0, "SET " + std::to_string(f.y) + ", " + reg);
  }
}

// DD and FD: the unprefixed instruction with the index register, where the
// prefix changes it; every other byte is "NOP".
Z80Template IndexOpcode(uint8_t b, const char* index) {
  if (b == 0xCB) return T(0, "");
  Z80Template plain = MainOpcode(b, NamesFor("HL"));
  Z80Template indexed = MainOpcode(b, NamesFor(index));
  if (plain.text.empty() || indexed.text == plain.text) return T(0, "NOP");
  if (indexed.text.find("+$DD)") != std::string::npos) {
    indexed.marker = indexed.marker == '!' ? '/' : '?';
  }
  return indexed;
}

// DDCB and FDCB, indexed by the byte after the displacement. Register field 6
// is the documented form; the others also copy the result into a register.
Z80Template IndexBitOpcode(uint8_t b, const char* index) {
  Fields f(b);
  std::string operand = std::string("(") + index + "+$DD)";
  std::string copy = f.z == 6 ? "" : std::string("LD ") + kPlainRegs[f.z] + ", ";
  switch (f.x) {
    case 0: return T('?', copy + kRotations[f.y] + " " + operand);
    case 1: return T('?', "BIT " + std::to_string(f.y) + ", " + operand);
    default: {
      std::string op = f.x == 2 ? "RES " : "SET ";
      if (f.z == 6) return T('?', op + std::to_string(f.y) + ", " + operand);
      return T('?', copy + op + std::to_string(f.y) + " " + operand);
    }
  }
}

Z80Template EDOpcode(uint8_t b) {
  Fields f(b);
  if (f.x == 1) {
    switch (f.z) {
      case 0:
        return T(0, f.y == 6 ? "IN F, (C)" : std::string("IN ") + kPlainRegs[f.y] + ", (C)");
      case 1:
        return T(0, f.y == 6 ? "OUT (C), 0" : std::string("OUT (C), ") + kPlainRegs[f.y]);
      case 2:
        return T(0, (f.q == 0 ? "SBC HL, " : "ADC HL, ") + Pair(NamesFor("HL"), f.p));
      case 3: {
        std::string rr = Pair(NamesFor("HL"), f.p);
        return T('%', f.q == 0 ? "LD ($NNNN), " + rr : "LD " + rr + ", ($NNNN)");
      }
      case 4:
        return T(0, "NEG");
      case 5:
        return T(0, f.y == 1 ? "RETI" : "RETN");
      case 6: {
        static const char* const modes[8] = {"IM 0", "IM 0", "IM 1", "IM 2",
                                              "IM 0", "IM 0/1", "IM 1", "IM 2"};
        return T(0, modes[f.y]);
      }
      default: {
        static const char* const misc[8] = {"LD I, A", "LD R, A", "LD A, I", "LD A, R",
                                             "RRD",     "RLD",     "NOP",     "NOP"};
        return T(0, misc[f.y]);
      }
    }
  }
  if (f.x == 2 && f.z <= 3 && f.y >= 4) return T(0, kBlock[f.y - 4][f.z]);
  return T(0, "NOP");
}

}  // namespace

Z80Template DescribeZ80Opcode(Z80Table table, uint8_t opcode) {
  switch (table) {
    case Z80Table::Main: return MainOpcode(opcode, NamesFor("HL"));
    case Z80Table::CB: return CBOpcode(opcode);
    case Z80Table::DD: return IndexOpcode(opcode, "IX");
    case Z80Table::DDCB: return IndexBitOpcode(opcode, "IX");
    case Z80Table::ED: return EDOpcode(opcode);
    case Z80Table::FD: return IndexOpcode(opcode, "IY");
    case Z80Table::FDCB: return IndexBitOpcode(opcode, "IY");
  }
  return {};
}

const std::array<std::string, kZ80TemplateCount>& Z80TemplateStrings() {
  static const std::array<std::string, kZ80TemplateCount> strings = [] {
    std::array<std::string, kZ80TemplateCount> out;
    for (int t = 0; t < kZ80TableCount; ++t) {
      for (int c = 0; c < 256; ++c) {
        Z80Template tpl = DescribeZ80Opcode(static_cast<Z80Table>(t), static_cast<uint8_t>(c));
        out[t * 256 + c] = tpl.marker ? std::string(1, tpl.marker) + tpl.text : tpl.text;
      }
    }
    return out;
  }();
  return strings;
}

}  // namespace talvoc
