// Independent checks of the disassembler: every slot of the seven tables,
// decoded with fixed operand bytes, reads the same in z80dasm, assembles
// back to its bytes with pasmo and with our own assembler.
// GCC 12 reports a false -Wrestrict inside std::string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "assembler/asm_test_util.h"
#include "debugger/address_symbols.h"
#include "debugger/disassembler.h"
#include "debugger/debugger_test_util.h"

namespace talvoc::debugger {
namespace {

constexpr uint16_t kAt = 0x8000;

struct Slot {
  Z80Table table;
  uint8_t opcode;
  std::vector<uint8_t> bytes;  // the item's bytes
  std::string text;            // our instruction text, hex mode, no symbols
};

std::string SlotName(const Slot& s) {
  static const char* names[] = {"main", "CB", "DD", "DDCB", "ED", "FD", "FDCB"};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s %02X", names[static_cast<int>(s.table)], s.opcode);
  return buf;
}

// Every slot that decodes as an instruction (not a prefix, not a lone
// prefix), with operand bytes 34h 12h.
std::vector<Slot> InstructionSlots() {
  std::vector<Slot> slots;
  TAddressSymbols symbols;
  const auto& templates = DisasmTemplates();
  for (int t = 0; t < kZ80TableCount; ++t) {
    for (int c = 0; c < 256; ++c) {
      const auto table = static_cast<Z80Table>(t);
      const std::string& tpl = templates[static_cast<size_t>(t * 256 + c)];
      if (tpl.empty()) continue;
      const bool edNop = table == Z80Table::ED && c != 0x77 && c != 0x7F;
      if (tpl == "NOP" && (table == Z80Table::DD || table == Z80Table::FD || edNop)) continue;
      std::vector<uint8_t> b;
      const auto op = static_cast<uint8_t>(c);
      switch (table) {
        case Z80Table::Main: b = {op, 0x34, 0x12}; break;
        case Z80Table::CB: b = {0xCB, op}; break;
        case Z80Table::DD: b = {0xDD, op, 0x34, 0x12}; break;
        case Z80Table::DDCB: b = {0xDD, 0xCB, 0x34, op}; break;
        case Z80Table::ED: b = {0xED, op, 0x34, 0x12}; break;
        case Z80Table::FD: b = {0xFD, op, 0x34, 0x12}; break;
        case Z80Table::FDCB: b = {0xFD, 0xCB, 0x34, op}; break;
      }
      auto mem = std::make_unique<test::Memory64>();
      test::Put(*mem, kAt, b);
      TDisassembler d(*mem, symbols);
      d.HexValues = true;
      uint16_t a = kAt;
      TOperandInfo info;
      std::string line = d.DisassembleLine(a, info);
      b.resize(static_cast<size_t>(a - kAt));
      slots.push_back({table, op, b, line.substr(22)});
    }
  }
  return slots;
}

// Lower case, no blanks, numbers in decimal ($hex, 0xxh, $+n relative to at).
std::string Normalise(std::string s, int at) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    auto hexDigit = [&](size_t j) { return j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j])); };
    if (c == '$' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      size_t j = i + 2;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      const int offset = std::stoi(s.substr(i + 2, j - i - 2));
      out += std::to_string(s[i + 1] == '+' ? at + offset : at - offset);
      i = j;
      continue;
    }
    if (c == '$' && hexDigit(i + 1)) {
      size_t j = i + 1;
      while (hexDigit(j)) ++j;
      out += std::to_string(std::stoul(s.substr(i + 1, j - i - 1), nullptr, 16));
      i = j;
      continue;
    }
    const bool tokenStart = i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1]));
    if (tokenStart && std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) ++j;
      const std::string token = s.substr(i, j - i);
      out += token.back() == 'h' ? std::to_string(std::stoul(token, nullptr, 16)) : token;
      i = j;
      continue;
    }
    if (c != ' ' && c != '\t') out += c;
    ++i;
  }
  return out;
}

// z80dasm's spelling of the same instruction: SLI for SLL, the indexed
// register copies as the operation followed by the load.
std::string AsZ80dasmWrites(const std::string& text) {
  static const std::regex copyRot(R"(^LD\s+(\w),(RLC|RRC|RL|RR|SLA|SRA|SLL|SRL)\s+\((I[XY][+-][^)]*)\)$)");
  static const std::regex copyBit(R"(^LD\s+(\w),(RES|SET) (\d) \((I[XY][+-][^)]*)\)$)");
  std::string s = std::regex_replace(text, copyRot, "$2 ($3) & LD $1,($3)");
  s = std::regex_replace(s, copyBit, "$2 $3,($4) & LD $1,($4)");
  s = std::regex_replace(s, std::regex("^SLL"), "SLI");
  return s;
}

bool IsEdMirror(uint8_t op) {
  static const std::vector<uint8_t> mirrors = {0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C, 0x55, 0x5D, 0x65,
                                               0x6D, 0x75, 0x7D, 0x4E, 0x66, 0x6E, 0x76, 0x7E, 0x63, 0x6B,
                                               0x77, 0x7F};
  return std::find(mirrors.begin(), mirrors.end(), op) != mirrors.end();
}

bool IsIndexBitWithRegister(const Slot& s) {
  return (s.table == Z80Table::DDCB || s.table == Z80Table::FDCB) && (s.opcode & 0xC0) == 0x40 &&
         (s.opcode & 7) != 6;
}

// Where z80dasm reads a slot otherwise, and why. Any other difference is a fault.
struct KnownDifference {
  bool (*applies)(const Slot&);
  const char* reason;
};
const KnownDifference kKnownDifferences[] = {
    {IsIndexBitWithRegister, "z80dasm adds a register copy to BIT, which BIT does not make"},
    {[](const Slot& s) { return s.table == Z80Table::ED && IsEdMirror(s.opcode); },
     "z80dasm calls the ED mirror slots illegal (NEG, RETN and IM mirrors, ED 63/6B, IM 0/1, ED 77/7F)"},
};

const KnownDifference* KnownDifferenceOf(const Slot& s) {
  for (const KnownDifference& k : kKnownDifferences)
    if (k.applies(s)) return &k;
  return nullptr;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DisassemblerTools, EverySlotReadsAsZ80dasmReadsIt) {
  const std::string z80dasm = test::FindTool("z80dasm");
  ASSERT_FALSE(z80dasm.empty()) << "z80dasm is not installed (make setup installs it)";
  const std::vector<Slot> slots = InstructionSlots();
  test::TempFolder dir;
  // Zeros after the item: z80dasm reads ahead; only its first line counts.
  for (size_t i = 0; i < slots.size(); ++i)
    dir.Write("s" + std::to_string(i) + ".bin", std::string(slots[i].bytes.begin(), slots[i].bytes.end()) + std::string(4, '\0'));
  // One instruction per run: on a stream z80dasm merges lone prefixes.
  const std::string command = "cd '" + dir.path().string() + "' && seq 0 " + std::to_string(slots.size() - 1) +
                              " | xargs -P 8 -I@ sh -c \"'" + z80dasm +
                              "' -u -g 0x8000 s@.bin > s@.txt 2>/dev/null\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::map<size_t, std::string> theirs;
  for (size_t i = 0; i < slots.size(); ++i) {
    std::istringstream in(ReadText(dir / ("s" + std::to_string(i) + ".txt")));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] != '\t') continue;
      line = line.substr(1, line.find(';') == std::string::npos ? std::string::npos : line.find(';') - 1);
      if (line.rfind("org", 0) == 0) continue;
      theirs.try_emplace(i, line);
    }
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    const bool same = Normalise(theirs[i], kAt) == Normalise(AsZ80dasmWrites(s.text), kAt);
    const KnownDifference* known = KnownDifferenceOf(s);
    if (known) {
      EXPECT_FALSE(same) << SlotName(s) << " is listed as differing (" << known->reason << ") but reads alike";
    } else {
      EXPECT_TRUE(same) << SlotName(s) << ": ours \"" << s.text << "\", z80dasm \"" << theirs[i] << "\"";
    }
  }
}

// The bytes a text must assemble back to: its own, or for a mirror slot the
// documented instruction it repeats.
std::vector<uint8_t> ExpectedBytes(const Slot& s) {
  if (IsIndexBitWithRegister(s)) return {s.bytes[0], 0xCB, s.bytes[2], static_cast<uint8_t>((s.opcode & 0xF8) | 6)};
  if (s.table == Z80Table::ED && IsEdMirror(s.opcode)) {
    switch (s.opcode) {
      case 0x63: return {0x22, 0x34, 0x12};
      case 0x6B: return {0x2A, 0x34, 0x12};
      case 0x77: case 0x7F: return {0x00};
      case 0x4E: case 0x66: case 0x6E: return {0xED, 0x46};
      case 0x76: return {0xED, 0x56};
      case 0x7E: return {0xED, 0x5E};
      default: return {0xED, static_cast<uint8_t>((s.opcode & 7) == 4 ? 0x44 : 0x45)};
    }
  }
  return s.bytes;
}

TEST(DisassemblerTools, TextsAssembleBackWithOurAssembler) {
  for (const Slot& s : InstructionSlots()) {
    test::AsmRun run;
    const int errors = run.Assemble(" ORG 8000H\n " + s.text + "\n");
    // "OUT (C),0" has no source form (its operand would be a value).
    if (s.text == "OUT  (C),0") {
      EXPECT_GT(errors, 0) << s.text;
      continue;
    }
    ASSERT_EQ(errors, 0) << SlotName(s) << " \"" << s.text << "\" error " << run.FirstCode();
    EXPECT_EQ(run.Written(), ExpectedBytes(s)) << SlotName(s) << " \"" << s.text << "\"";
  }
}

TEST(DisassemblerTools, TextsPasmoAcceptsAssembleBackToTheirBytes) {
  const std::string pasmo = test::FindTool("pasmo");
  ASSERT_FALSE(pasmo.empty()) << "pasmo is not installed (make setup installs it)";
  const std::vector<Slot> slots = InstructionSlots();
  test::TempFolder dir;
  for (size_t i = 0; i < slots.size(); ++i) dir.Write("s" + std::to_string(i) + ".asm", " ORG $8000\n " + slots[i].text + "\n");
  const std::string command = "cd '" + dir.path().string() + "' && seq 0 " + std::to_string(slots.size() - 1) +
                              " | xargs -P 8 -I@ sh -c \"'" + pasmo +
                              "' --bin s@.asm s@.bin >/dev/null 2>&1 || rm -f s@.bin\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> refused;
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    const auto bin = dir / ("s" + std::to_string(i) + ".bin");
    if (!std::filesystem::exists(bin)) {
      refused.push_back(s.text);
      continue;
    }
    const std::string bytes = ReadText(bin);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), ExpectedBytes(s)) << SlotName(s) << " \"" << s.text << "\"";
  }
  // pasmo lacks only the undocumented forms.
  for (const std::string& text : refused) {
    static const std::regex undocumented(R"(^(LD\s+\w,(RLC|RRC|RL|RR|SLA|SRA|SLL|SRL|RES|SET) |IN\s+F|OUT\s+\(C\),0|IM\s+0/1|SLL))");
    EXPECT_TRUE(std::regex_search(text, undocumented)) << "pasmo refuses \"" << text << "\"";
  }
}

}  // namespace
}  // namespace talvoc::debugger
