// Independent checks with Debian's z80dasm and pasmo: every instruction the
// assembler can produce reads back as itself, and shares its bytes with
// another assembler where that one knows the instruction; a realistic
// program assembles to the same binary with both.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "asm_test_util.h"
#include "assembler/asm_tables.h"
#include "platform/file_io.h"
#include "core/testdata.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// Compares the assembler with two command-line tools looked up on PATH. MakeToolProgram gives each
// instruction template concrete operands and a slot of its own, and AssembleOurs assembles the
// result; z80dasm's listing of it is then compared as text, and pasmo's output for the same source
// as bytes. A last test assembles a corpus file with both assemblers. The texts differ in case,
// number notation and some spellings, so both sides go through Normalise before they are compared.
constexpr int kBase = 0x8000;
// Twice the four bytes an instruction may take, so a wrong length in one slot does not move the
// next.
constexpr int kSlot = 8;  // each instruction at its own 8-byte slot, padded with NOPs

// Returns the first executable match in the order of PATH, or an empty string, which the tests
// take as "not installed".
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// A file that cannot be read gives an empty string, so the result can go straight into a failure
// message.
std::string ReadText(const fs::path& file) {
  auto bytes = platform::ReadWholeFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The leading 0 makes the text a number even when the first hex digit is a letter: A5C3 without it
// would read as a name. The asterisk takes the width from digits.
std::string Hex(int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0%0*XH", digits, value);
  return buf;
}

// Goes on searching behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, as it would match at every step.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// The template text written with concrete operands, for the slot at address.
std::string Concrete(std::string_view tpl, int address, int serial) {
  std::string s(tpl);
  // Varies sign and size with the serial number and stays in the range of a displacement: odd
  // numbers give 6 to 104, even ones -3 to -121. Serial 7 gives 12, serial 8 gives -11.
  const int disp = serial % 2 ? 5 + serial % 100 : -(3 + serial % 120);
  // The plus sign is part of the pattern, so a negative displacement replaces it and "(IX+$DD)"
  // becomes "(IX-11)", not "(IX+-11)".
  ReplaceAll(s, "+$DD", disp < 0 ? std::to_string(disp) : "+" + std::to_string(disp));
  // Must run before "$NN" is replaced, because that is the start of "$NNNN" and would leave "NN"
  // behind.
  ReplaceAll(s, "$NNNN", Hex(0xA5C3 + serial, 4));
  ReplaceAll(s, "$$$+3", Hex(0xB7E1 - serial, 4));
  // Distance from the start of the instruction; the 2 is its own length. Odd serials jump 23 to
  // 111 bytes ahead and even ones 8 to 106 back, all within reach of a relative jump.
  const int jump = serial % 2 ? 2 + 20 + serial % 90 : 2 - (10 + serial % 100);
  ReplaceAll(s, "$$$+2", Hex(address + jump, 4));
  ReplaceAll(s, "$$$+e", Hex(address + jump, 4));
  // RST accepts just a few addresses, so it gets a fixed one, while other byte operands change
  // with the serial number.
  ReplaceAll(s, "$NN", s.rfind("RST", 0) == 0 ? "28H" : Hex((0x5A + serial) & 0xFF, 2));
  return s;
}

// Lower case, numbers in decimal ("0A5C3h", "$+22" relative to address), no blanks.
std::string Normalise(std::string s, int address) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string out;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    // Turns a target relative to the instruction into an absolute one, to match the address we
    // wrote: at 32784 "$-8" becomes 32776, just as "08008h" does.
    if (c == '$' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      size_t j = i + 2;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      int offset = std::stoi(s.substr(i + 2, j - i - 2));
      out += std::to_string(s[i + 1] == '+' ? address + offset : address - offset);
      i = j;
      continue;
    }
    // A digit starts a number only when no letter or digit stands before it, so digits inside a
    // name are left as they are.
    bool tokenStart = i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1]));
    if (tokenStart && std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) ++j;
      std::string token = s.substr(i, j - i);
      // Only a trailing h marks hex, and the text is in lower case by now: "0a5c3h" becomes 42435.
      // Other tokens are copied unchanged.
      if (token.back() == 'h') {
        out += std::to_string(std::stoul(token.substr(0, token.size() - 1), nullptr, 16));
      } else {
        out += token;
      }
      i = j;
      continue;
    }
    if (c != ' ' && c != '\t') out += c;
    ++i;
  }
  return out;
}

// How z80dasm spells what we write: SLI for SLL, and the undocumented
// DDCB/FDCB register copies as the operation followed by the load.
std::string DisassemblerSpelling(const std::string& text) {
  // The copy forms name the register first and the operation second; the replacements below turn
  // that round, so "LD B, RLC (IX+5)" becomes "RLC (IX+5) & LD B,(IX+5)". A text that fits neither
  // pattern passes through unchanged.
  static const std::regex copyRot(R"(^LD (\w), (RLC|RRC|RL|RR|SLA|SRA|SLL|SRL) \((I[XY][+-]\d+)\)$)");
  static const std::regex copyBit(R"(^LD (\w), (RES|SET) (\d) \((I[XY][+-]\d+)\)$)");
  std::string s = std::regex_replace(text, copyRot, "$2 ($3) & LD $1,($3)");
  s = std::regex_replace(s, copyBit, "$2 $3,($4) & LD $1,($4)");
  // Has to come after the patterns, since the first of them looks for the spelling SLL.
  ReplaceAll(s, "SLL", "SLI");
  return s;
}

// Entry i of texts belongs to the slot at kBase + 8 * i, and source has two lines for it, the ORG
// and then the instruction.
struct ToolProgram {
  std::vector<std::string> texts;  // concrete instruction per slot
  std::string source;              // ORG per slot
};

// Every template text but "IM 0/1", in slots; with pasmoOnly the forms pasmo
// lacks are left out. "OUT (C), 0" has a template but no key reaches it (its
// operand is a value), so its slot holds the bytes, to check the text.
ToolProgram MakeToolProgram(bool pasmoOnly) {
  static const std::regex copyForm(R"(^LD \w, (RLC|RRC|RL|RR|SLA|SRA|SLL|SRL|RES|SET) )");
  ToolProgram p;
  int serial = 0;
  for (int32_t number : TemplateIndex()) {
    std::string tpl(TemplateText(number));
    if (tpl == "IM 0/1") continue;
    if (pasmoOnly && (tpl == "IN F, (C)" || tpl == "OUT (C), 0" || std::regex_search(tpl, copyForm))) {
      continue;
    }
    // Counts the instructions kept so far, so a template that is left out leaves no empty slot and
    // the tests can work out each address from the index alone.
    int address = kBase + kSlot * static_cast<int>(p.texts.size());
    std::string text = Concrete(tpl, address, serial++);
    p.texts.push_back(text);
    p.source += " ORG " + Hex(address, 4) + "\n " + (tpl == "OUT (C), 0" ? "DB 0EDH,71H" : text) + "\n";
  }
  return p;
}

// Assembles a program with ours into a zeroed buffer; every slot's
// instruction must assemble without error and fit its slot.
std::vector<uint8_t> AssembleOurs(const std::string& source, int* errors) {
  AsmRun run;
  int lines = 0;
  run.assembler.EmitProc = [&](TZ80Assembler&, uint16_t, uint16_t& length, TZ80MemBlock*, int32_t,
                               int32_t line) {
    // The line passed in counts from 0. With an ORG and an instruction for each slot, the odd ones
    // are the instructions, and only their length is checked.
    if (line % 2 == 1) {
      EXPECT_GE(length, 1) << run.source[static_cast<size_t>(line)];
      EXPECT_LE(length, 4) << run.source[static_cast<size_t>(line)];
    }
    ++lines;
  };
  *errors = run.Assemble(source);
  // Reports ten errors at most, so one general failure does not print a message for every slot.
  for (int i = 0; i < *errors && i < 10; ++i) {
    const TAsmError& e = run.assembler.Errors()[static_cast<size_t>(i)];
    // Error lines count from 1, unlike the line given to EmitProc.
    ADD_FAILURE() << "error " << e.Code << " at: " << run.source[static_cast<size_t>(e.Line - 1)];
  }
  return run.memory;
}

TEST(ExternalTools, EveryInstructionReadsBackThroughZ80dasm) {
  const std::string z80dasm = FindTool("z80dasm");
  if (z80dasm.empty()) MISSING_TEST_INPUT() << "z80dasm is not installed";
  ToolProgram program = MakeToolProgram(false);
  // Pins the number of templates; without it a template that got lost would just make the test
  // smaller.
  ASSERT_EQ(program.texts.size(), 1129u);
  int errors = 0;
  std::vector<uint8_t> memory = AssembleOurs(program.source, &errors);
  ASSERT_EQ(errors, 0);

  TempFolder dir;
  // Includes one more slot of zeros, so the last instruction is followed by NOPs like the others.
  const size_t size = program.texts.size() * kSlot + kSlot;
  // The buffer begins at address 4000H, so the address has to be lowered by that much to index it.
  std::vector<uint8_t> image(memory.begin() + (kBase - 0x4000), memory.begin() + (kBase - 0x4000) + size);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "all.bin", image));
  // The options allow undocumented instructions, add the address to each line and set the origin
  // to 8000H; the lookup below needs those addresses to agree with the slots.
  std::string command = z80dasm + " -u -a -g " + std::to_string(kBase) + " -o '" +
                        (dir / "all.asm").string() + "' '" + (dir / "all.bin").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // Lines read "\t<instruction>\t\t;<address in hex>".
  std::map<int, std::string> listing;
  std::istringstream in(ReadText(dir / "all.asm"));
  std::string line;
  while (std::getline(in, line)) {
    size_t semi = line.rfind(';');
    // Keeps only indented lines with a comment; label lines and others that start in the first
    // column are dropped. The padding NOPs enter the map too, but no slot start points at them.
    if (semi == std::string::npos || line.empty() || line[0] != '\t') continue;
    int address = static_cast<int>(std::stoul(line.substr(semi + 1), nullptr, 16));
    listing[address] = line.substr(0, semi);
  }
  int checked = 0;
  for (size_t i = 0; i < program.texts.size(); ++i) {
    const int address = kBase + kSlot * static_cast<int>(i);
    auto it = listing.find(address);
    // A missing entry means the disassembler was not at an instruction boundary here, for instance
    // because it read the one before as too long.
    ASSERT_NE(it, listing.end()) << "no line at slot of " << program.texts[i];
    EXPECT_EQ(Normalise(it->second, address), Normalise(DisassemblerSpelling(program.texts[i]), address))
        << program.texts[i];
    ++checked;
  }
  EXPECT_EQ(checked, 1129);
}

TEST(ExternalTools, SharedInstructionsGiveTheSameBytesAsPasmo) {
  const std::string pasmo = FindTool("pasmo");
  if (pasmo.empty()) MISSING_TEST_INPUT() << "pasmo is not installed";
  ToolProgram program = MakeToolProgram(true);
  // Fewer than in the test above, as the forms pasmo lacks are left out.
  ASSERT_EQ(program.texts.size(), 791u);
  int errors = 0;
  std::vector<uint8_t> ours = AssembleOurs(program.source, &errors);
  ASSERT_EQ(errors, 0);

  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "all.asm", program.source));
  std::string command = pasmo + " --bin '" + (dir / "all.asm").string() + "' '" +
                        (dir / "all.bin").string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(dir / "log.txt");
  auto theirs = platform::ReadWholeFile(dir / "all.bin");
  ASSERT_TRUE(theirs.has_value());
  // The output may end with the last instruction, so it is filled with zeros to a whole slot, as
  // in our own zeroed buffer. Comparing all eight bytes also catches stray bytes behind an
  // instruction.
  theirs->resize(program.texts.size() * kSlot, 0);
  for (size_t i = 0; i < program.texts.size(); ++i) {
    const size_t at = i * kSlot;
    std::vector<uint8_t> a(ours.begin() + (kBase - 0x4000) + static_cast<long>(at),
                           ours.begin() + (kBase - 0x4000) + static_cast<long>(at + kSlot));
    std::vector<uint8_t> b(theirs->begin() + static_cast<long>(at), theirs->begin() + static_cast<long>(at + kSlot));
    EXPECT_EQ(a, b) << program.texts[i];
  }
}

TEST(ExternalTools, NeutralCorpusGivesTheSameBinaryAsPasmo) {
  const std::string pasmo = FindTool("pasmo");
  if (pasmo.empty()) MISSING_TEST_INPUT() << "pasmo is not installed";
  const fs::path corpus = fs::path(TALVOC_TEST_SOURCE_DIR) / "data" / "corpus.asm";
  auto text = platform::ReadWholeFile(corpus);
  ASSERT_TRUE(text.has_value()) << corpus;

  AsmRun run;
  ASSERT_EQ(run.Assemble(std::string(text->begin(), text->end())), 0)
      << "first error " << run.FirstCode() << " at line " << run.FirstLine();
  EXPECT_EQ(run.passes, 2);  // forward references resolved in the second pass
  std::vector<uint8_t> ours = run.Written();
  // Makes sure the corpus produced a real program, since two nearly empty results would agree as
  // well.
  ASSERT_GT(ours.size(), 500u);

  TempFolder dir;
  std::string command = pasmo + " --bin '" + corpus.string() + "' '" + (dir / "corpus.bin").string() +
                        "' > '" + (dir / "log.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(dir / "log.txt");
  auto theirs = platform::ReadWholeFile(dir / "corpus.bin");
  ASSERT_TRUE(theirs.has_value());
  // Equal sizes come first, because the loop indexes both results with the same counter.
  ASSERT_EQ(ours.size(), theirs->size());
  for (size_t i = 0; i < ours.size(); ++i) {
    // Stops at the first difference: one instruction of another length would shift everything
    // behind it and bury the cause.
    ASSERT_EQ(ours[i], (*theirs)[i]) << "first difference at " << Hex(static_cast<int>(0x8000 + i), 4);
  }
}

}  // namespace
}  // namespace talvoc::test
