// Independent checks of the disassembler: every slot of the seven tables,
// decoded with fixed operand bytes, reads the same in z80dasm, assembles
// back to its bytes with pasmo and with our own assembler.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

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

// All slots go to z80dasm in one file, each at its own address, kSlotSpacing
// apart with zeros (NOPs) between: z80dasm reads a slot's first line at the
// slot's address with zeros after the item, as from a file of the item alone,
// and whatever it makes of the item's remaining bytes ends in the zeros, so
// the next slot starts a line of its own. (Items packed side by side would
// not do: on a stream z80dasm merges lone prefixes.)
constexpr size_t kSlotSpacing = 16;

TEST(DisassemblerTools, EverySlotReadsAsZ80dasmReadsIt) {
  const std::string z80dasm = test::FindTool("z80dasm");
  ASSERT_FALSE(z80dasm.empty()) << "z80dasm is not installed (make setup installs it)";
  const std::vector<Slot> slots = InstructionSlots();
  ASSERT_LE(kAt + slots.size() * kSlotSpacing, 0x10000u);
  test::TempFolder dir;
  std::string image;
  for (const Slot& s : slots) {
    image.append(s.bytes.begin(), s.bytes.end());
    image.resize(image.size() + kSlotSpacing - s.bytes.size(), '\0');
  }
  dir.Write("slots.bin", image);
  ASSERT_EQ(test::RunProgram({z80dasm, "-u", "-a", "-g", "0x8000", (dir / "slots.bin").string()},
                             dir / "slots.txt", dir / "errors.txt"),
            0);
  // Each line's address follows its last ";"; its text ends at its first.
  std::map<size_t, std::string> theirs;  // slot -> the line at its address
  std::istringstream in(ReadText(dir / "slots.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '\t' || line.find(';') == std::string::npos) continue;
    const size_t at = std::stoul(line.substr(line.rfind(';') + 1), nullptr, 16);
    if (at < kAt || (at - kAt) % kSlotSpacing != 0) continue;
    theirs.try_emplace((at - kAt) / kSlotSpacing, line.substr(1, line.find(';') - 1));
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    // Relative targets read "$+n", alike at every address, so the line reads
    // as the one at kAt.
    ASSERT_TRUE(theirs.count(i)) << SlotName(s) << ": z80dasm started no line at the slot's address";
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

// pasmo on a run of slots, each text at ORG $8000 as when assembled alone:
// the bytes each text gave (from pasmo's listing, -d), or the first text it
// refused (it stops at its first error).
struct PasmoRun {
  bool accepted = false;
  size_t refused = 0;                      // when not accepted: index into the run
  std::vector<std::vector<uint8_t>> bytes;  // when accepted: each text's bytes
  std::string problem;                     // a run whose output could not be read
};

PasmoRun RunPasmo(const std::string& pasmo, const test::TempFolder& dir, const std::string& name,
                  const std::vector<std::string>& texts) {
  std::string source;
  for (const std::string& text : texts) source += " ORG $8000\n " + text + "\n";
  const std::string asmFile = dir.Write(name + ".asm", source);
  const auto bin = dir / (name + ".bin"), listing = dir / (name + ".txt"), errors = dir / (name + ".err");
  PasmoRun run;
  const int status = test::RunProgram({pasmo, "-d", "--bin", asmFile, bin.string()}, listing, errors);
  if (status != 0) {
    // "ERROR on line <n> of file ...": line 2k+2 holds text k.
    static const std::regex where(R"(ERROR on line (\d+))");
    std::smatch m;
    const std::string message = ReadText(errors);
    const long line = std::regex_search(message, m, where) ? std::stol(m[1]) : 0;
    if (line < 2 || line % 2 != 0 || static_cast<size_t>(line / 2 - 1) >= texts.size())
      run.problem = "pasmo ended with " + std::to_string(status) + ": " + message;
    run.refused = static_cast<size_t>(line / 2 - 1);
    return run;
  }
  // The listing: "8000:DDCB3446\tBIT 0, (IX+34)" for each text, in order.
  static const std::regex emitted(R"(^([0-9A-F]{4}):([0-9A-F]*)\t)");
  std::istringstream in(ReadText(listing));
  std::string line;
  std::array<int, 0x10000> last{};  // what the binary must hold: each address's last byte
  last.fill(-1);
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, emitted)) continue;
    const std::string hex = m[2].str();
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    const size_t at = std::stoul(m[1], nullptr, 16);
    for (size_t i = 0; i < b.size() && at + i < last.size(); ++i) last[at + i] = b[i];
    run.bytes.push_back(b);
  }
  if (run.bytes.size() != texts.size()) {
    run.problem = "pasmo's listing has " + std::to_string(run.bytes.size()) + " instructions for " +
                  std::to_string(texts.size()) + " texts";
    return run;
  }
  // The listing is what went into the binary: the texts overlay one another at 8000h.
  const std::string image = ReadText(bin);
  for (size_t i = 0; i < image.size(); ++i)
    if (last[kAt + i] != static_cast<uint8_t>(image[i])) {
      run.problem = "pasmo's listing and binary differ at " + std::to_string(kAt + i);
      return run;
    }
  run.accepted = true;
  return run;
}

// Each text alone at ORG $8000, as a source of its own would be: runs of
// slots through pasmo; a refused text is taken out and the search for the
// next one goes on after it, until the run of the accepted texts passes whole.
TEST(DisassemblerTools, TextsPasmoAcceptsAssembleBackToTheirBytes) {
  const std::string pasmo = test::FindTool("pasmo");
  ASSERT_FALSE(pasmo.empty()) << "pasmo is not installed (make setup installs it)";
  const std::vector<Slot> slots = InstructionSlots();
  test::TempFolder dir;
  // A few runs side by side, each over its share of the slots.
  constexpr size_t kShares = 4;
  struct Share {
    std::vector<size_t> accepted, refused;
    std::vector<std::vector<uint8_t>> bytes;
    std::string problem;
  };
  std::vector<Share> shares(kShares);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < kShares; ++k)
    threads.emplace_back([&, k] {
      Share& share = shares[k];
      for (size_t i = k; i < slots.size(); i += kShares) share.accepted.push_back(i);
      size_t from = 0;  // the texts before it passed pasmo's first pass
      for (;;) {
        std::vector<std::string> texts;
        for (size_t j = from; j < share.accepted.size(); ++j) texts.push_back(slots[share.accepted[j]].text);
        const PasmoRun run = RunPasmo(pasmo, dir, "share" + std::to_string(k), texts);
        if (!run.problem.empty()) {
          share.problem = run.problem;
          return;
        }
        if (run.accepted && from == 0) {
          share.bytes = run.bytes;
          return;
        }
        if (run.accepted) {
          from = 0;  // all found: once more with every accepted text, for their bytes
          continue;
        }
        share.refused.push_back(share.accepted[from + run.refused]);
        share.accepted.erase(share.accepted.begin() + static_cast<std::ptrdiff_t>(from + run.refused));
        from += run.refused;
      }
    });
  for (std::thread& t : threads) t.join();
  std::vector<std::string> refused;
  for (const Share& share : shares) {
    ASSERT_EQ(share.problem, "");
    for (size_t j = 0; j < share.accepted.size(); ++j) {
      const Slot& s = slots[share.accepted[j]];
      EXPECT_EQ(share.bytes[j], ExpectedBytes(s)) << SlotName(s) << " \"" << s.text << "\"";
    }
    for (size_t i : share.refused) refused.push_back(slots[i].text);
  }
  // pasmo lacks only the undocumented forms.
  for (const std::string& text : refused) {
    static const std::regex undocumented(R"(^(LD\s+\w,(RLC|RRC|RL|RR|SLA|SRA|SLL|SRL|RES|SET) |IN\s+F|OUT\s+\(C\),0|IM\s+0/1|SLL))");
    EXPECT_TRUE(std::regex_search(text, undocumented)) << "pasmo refuses \"" << text << "\"";
  }
}

}  // namespace
}  // namespace talvoc::debugger
