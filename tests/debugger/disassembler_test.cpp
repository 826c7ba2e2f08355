// The disassembler's lines: worked examples and edge cases as one table,
// the symbol table, and every decoding slot pinned by a golden file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

#include "emulation/rom_files.h"
#include "core/rom_symbols.h"
#include "platform/file_io.h"
#include "debugger/address_symbols.h"
#include "debugger/disassembler.h"
#include "debugger_test_util.h"

namespace talvoc::debugger {
namespace {

using test::Memory64;

// One row of the table: the bytes stand at `at` in otherwise zero memory, and the items are
// decoded one after another from there. `texts` sets how many items are decoded, so `lengths`
// needs at least as many entries.
struct Case {
  const char* what;
  uint16_t at;
  std::vector<uint8_t> bytes;
  bool hex;
  std::vector<std::string> texts;  // instruction texts of the items decoded in turn
  std::vector<int> lengths;
  // -1 stands for no target, as 0 is a real one (JR $0000). A row that leaves it out therefore
  // also checks that its first item reports none, such as OUT (254),A.
  int32_t target = -1;  // of the first item
};

TEST(Disassembler, LinesOfTheExamplesAndEdgeCases) {
  // Signed bytes, worked: FB is -5, so DD 36 FB 20 writes IX-$05. Jumps count from the address
  // after the instruction: 10 80 at $8000 gives $8002 - $80 = $7F82, and 18 FE at 0000 gives 2 - 2
  // = 0.
  const std::vector<Case> cases = {
      {"CALL", 0x8000, {0xCD, 0x00, 0x40}, true, {"CALL $4000"}, {3}, 0x4000},
      {"CALL decimal", 0x8000, {0xCD, 0x00, 0x40}, false, {"CALL 16384"}, {3}, 0x4000},
      {"LD A,(nn)", 0x8000, {0x3A, 0x8D, 0x5C}, true, {"LD   A,($5C8D)"}, {3}, 0x5C8D},
      {"LD A,(nn) decimal", 0x8000, {0x3A, 0x8D, 0x5C}, false, {"LD   A,(23693)"}, {3}, 23693},
      {"indexed store", 0x8000, {0xDD, 0x36, 0xFB, 0x20}, true, {"LD   (IX-$05),$20"}, {4}},
      {"indexed store decimal", 0x8000, {0xDD, 0x36, 0xFB, 0x20}, false, {"LD   (IX-5),32"}, {4}},
      {"RST 08 then its error byte", 0x8000, {0xCF, 0x0B, 0x00}, true, {"RST  $08", "DEFB $0B", "NOP"}, {1, 1, 1}},
      {"RST 8 decimal", 0x8000, {0xCF, 0x0B}, false, {"RST  8", "DEFB 11"}, {1, 1}},
      {"RST 10 has no data byte", 0x8000, {0xD7, 0x0B}, true, {"RST  $10", "DEC  BC"}, {1, 1}},
      {"lone DD", 0x8000, {0xDD, 0x00}, true, {"DEFB $DD", "NOP"}, {1, 1}},
      {"lone FD decimal", 0x8000, {0xFD, 0x00}, false, {"DEFB 253", "NOP"}, {1, 1}},
      {"DD before ED", 0x8000, {0xDD, 0xED, 0x44}, true, {"DEFB $DD", "NEG"}, {1, 2}},
      {"lone ED", 0x8000, {0xED, 0x00}, true, {"DEFB $ED", "NOP"}, {1, 1}},
      {"ED 77 and ED 7F", 0x8000, {0xED, 0x77, 0xED, 0x7F}, true, {"NOP", "NOP"}, {2, 2}},
      {"DDCB BIT, register field 6", 0x8000, {0xDD, 0xCB, 0x05, 0x46}, true, {"BIT  0,(IX+$05)"}, {4}},
      {"DDCB BIT, register field 0", 0x8000, {0xDD, 0xCB, 0x05, 0x40}, true, {"BIT  0,(IX+$05)"}, {4}},
      {"FDCB rotate copy", 0x8000, {0xFD, 0xCB, 0xFF, 0x00}, true, {"LD   B,RLC (IY-$01)"}, {4}},
      {"DDCB RES copy", 0x8000, {0xDD, 0xCB, 0x05, 0x98}, false, {"LD   B,RES 3 (IX+5)"}, {4}},
      {"SLL", 0x8000, {0xCB, 0x30}, true, {"SLL  B"}, {2}},
      {"IN F,(C) and IM 0/1", 0x8000, {0xED, 0x70, 0xED, 0x6E}, true, {"IN   F,(C)", "IM   0/1"}, {2, 2}},
      {"JR to itself at 0000", 0x0000, {0x18, 0xFE}, true, {"JR   $0000"}, {2}, 0x0000},
      {"DJNZ backwards", 0x8000, {0x10, 0x80}, true, {"DJNZ $7F82"}, {2}, 0x7F82},
      {"operands wrap past FFFF", 0xFFFF, {0xCD, 0x00, 0x01}, true, {"CALL $0100"}, {3}, 0x0100},
      {"JP (HL)", 0x8000, {0xE9}, true, {"JP   (HL)"}, {1}},
      {"OUT (n),A", 0x8000, {0xD3, 0xFE}, false, {"OUT  (254),A"}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // make_unique zeroes the array, so bytes after a row's own read as NOP and nothing is left
    // over from the row before. It also keeps 64 KB off the stack.
    auto mem = std::make_unique<Memory64>();
    test::Put(*mem, c.at, c.bytes);
    // Left empty on purpose of the expected texts: with the ROM labels loaded, address 0000 would
    // have a name to show instead of $0000.
    TAddressSymbols symbols;
    TDisassembler d(*mem, symbols);
    d.HexValues = c.hex;
    uint16_t address = c.at;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      const uint16_t start = address;
      TOperandInfo info;
      const std::string line = d.DisassembleLine(address, info);
      // The text follows a 7-character address and room for five bytes: 5 * 3 characters in hex, 5
      // * 4 in decimal, hence 22 and 27.
      EXPECT_EQ(line.substr(c.hex ? 22 : 27), c.texts[i]);
      // DisassembleLine moves `address` on. The subtraction is done in int, so the cast is needed
      // for an item across FFFF: 0002 - FFFF is -65533, which becomes 3.
      EXPECT_EQ(static_cast<uint16_t>(address - start), c.lengths[i]);
      if (i == 0) {
        EXPECT_EQ(info.Target, c.target);
        if (info.Target != -1) {
          // The operand stands where the record says (counted from the 7th character).
          const std::string written = line.substr(static_cast<size_t>(info.Column + 6), static_cast<size_t>(info.Width));
          EXPECT_TRUE(written[0] == '$' || std::isdigit(static_cast<unsigned char>(written[0]))) << written;
          // For LD   A,($5C8D) the number starts at index 30, so Column is 24 and Width 5; index
          // 35 holds the closing bracket. In CALL $4000 the same sum gives 32, the end of the
          // line.
          const size_t after = static_cast<size_t>(info.Column + 6 + info.Width);
          EXPECT_TRUE(after == line.size() || line[after] == ')') << line;
        }
      }
    }
  }
}

// Here the address and bytes columns are compared as well. The bytes hold CALL, LD A,n, LD A,A and
// RRA in a row, and `a` runs on from one call to the next unless it is set back.
TEST(Disassembler, WholeLinesAndMarks) {
  auto mem = std::make_unique<Memory64>();
  test::Put(*mem, 0x8000, {0xCD, 0x00, 0x40, 0x3E, 0xA5, 0x7F, 0x1F, 0x00});
  TAddressSymbols symbols;
  TDisassembler d(*mem, symbols);
  d.HexValues = true;
  uint16_t a = 0x8000;
  TOperandInfo info;
  EXPECT_EQ(d.DisassembleLine(a, info), "$8000: CD 00 40       CALL $4000");
  EXPECT_EQ(info.IsJump, 1);
  // The operand is at index 22 + 5 = 27, and the record counts 6 less. The decimal line starts its
  // text five characters later, hence 26 below.
  EXPECT_EQ(info.Column, 21);
  EXPECT_EQ(info.Width, 5);
  d.HexValues = false;
  a = 0x8000;
  EXPECT_EQ(d.DisassembleLine(a, info), "32768: 205 0   64          CALL 16384");
  EXPECT_EQ(info.Column, 26);
  // ASCII bytes: 32..164 as themselves, the rest as ".".
  d.HexValues = true;
  // 3E is ">" and A5 (165) lies just above the range, so it prints as a dot; 7F is inside it and
  // goes out raw, while 1F (31) is just below. The text still starts at index 22.
  d.AsciiBytes = true;
  EXPECT_EQ(d.DisassembleLine(a, info), "$8003: >.             LD   A,$A5");
  EXPECT_EQ(info.IsJump, 0);
  EXPECT_EQ(d.DisassembleLine(a, info), "$8005: \x7F              LD   A,A");
  EXPECT_EQ(d.DisassembleLine(a, info), "$8006: .              RRA");
  // The last address wraps to the first.
  a = 0xFFFF;
  // The byte at FFFF is still zero, a one-byte NOP, so a single step is enough to wrap.
  d.DisassembleLine(a, info);
  EXPECT_EQ(a, 0x0000);
}

TEST(Disassembler, SymbolsShowByNameAndSystemVariablesAsData) {
  auto mem = std::make_unique<Memory64>();
  // Each byte holds its own index, so a skipped or reordered value would show in the line.
  for (int i = 0; i < 38; ++i) (*mem)[23568 + i] = static_cast<uint8_t>(i);
  test::Put(*mem, 0x8000, {0x18, 0xFE, 0x2A, 0x53, 0x5C});
  test::Put(*mem, 23672, {1, 2, 3});  // FRAMES, 3 bytes
  // Low byte first: CB 5C is the word $5CCB, or 23755.
  test::Put(*mem, 23635, {0xCB, 0x5C});
  TAddressSymbols symbols;
  symbols.LoadRomSymbols();
  // Only LOOP is looked for below; it must load although 70000 does not fit in 16 bits and the
  // last entry has no comma.
  symbols.LoadAsmSymbols({"32768,LOOP", "0,NOWHERE", "70000,TOO_FAR", "junk"});
  TDisassembler d(*mem, symbols);
  for (bool hex : {true, false}) {
    SCOPED_TRACE(hex);
    d.HexValues = hex;
    const size_t text = hex ? 22 : 27;
    uint16_t a = 0x8000;
    TOperandInfo info;
    EXPECT_EQ(d.DisassembleLine(a, info).substr(text), "JR   LOOP");
    EXPECT_EQ(info.Target, 0x8000);
    // Width covers what is written, the four letters of LOOP, while Target keeps the number.
    EXPECT_EQ(info.Width, 4);
    EXPECT_EQ(d.DisassembleLine(a, info).substr(text), "LD   HL,(PROG)");
    EXPECT_EQ(info.Target, 23635);
    a = 23568;  // STRMS: one line of 38 values, only five bytes in the bytes column
    const std::string strms = d.DisassembleLine(a, info);
    EXPECT_EQ(a, 23568 + 38);
    // The bytes column stops after five values, but the address has moved past all 38 and the text
    // lists them all.
    EXPECT_EQ(strms.substr(0, 7 + (hex ? 15 : 20)), hex ? "$5C10: 00 01 02 03 04 " : "23568: 0   1   2   3   4   ");
    EXPECT_EQ(strms.substr(text, 8), hex ? "DEFB $00" : "DEFB 0,1");
    // 38 values need 37 commas, and the address and bytes columns add none.
    EXPECT_EQ(std::count(strms.begin(), strms.end(), ','), 37);
    a = 23672;
    EXPECT_EQ(d.DisassembleLine(a, info).substr(text), hex ? "DEFB $01,$02,$03" : "DEFB 1,2,3");
    a = 23635;  // PROG, a word
    EXPECT_EQ(d.DisassembleLine(a, info).substr(text), hex ? "DEFW $5CCB" : "DEFW 23755");
  }
}

TEST(AddressSymbols, LoadingClearingAndFindingByName) {
  TAddressSymbols symbols;
  EXPECT_EQ(symbols.NameAt(0), nullptr);
  symbols.LoadRomSymbols();
  ASSERT_FALSE(RomSymbols().empty()) << "the ROM label table was not built";
  ASSERT_NE(symbols.NameAt(0x0000), nullptr);
  EXPECT_EQ(*symbols.NameAt(0x0000), "START");
  // Kind is 0 at a routine's label; at the two system variables below it equals their size in
  // bytes.
  EXPECT_EQ(symbols[0x0008].Kind, 0);
  EXPECT_EQ(symbols[23568].Kind, 38);  // STRMS
  EXPECT_EQ(symbols[23732].Kind, 2);   // P_RAMT
  EXPECT_EQ(*symbols.NameAt(23568), "STRMS");

  // A re-assembly clears the RAM side: system variables stay data, unnamed.
  symbols.LoadAsmSymbols({"40000,START_HERE", "50000,MOVED"});
  // The range starts where the 16 KB ROM ends, so the ROM's own labels survive, as the check at
  // 0008 shows.
  symbols.ClearSymbols(16384, 65535);
  EXPECT_EQ(symbols.NameAt(23568), nullptr);
  EXPECT_EQ(symbols[23568].Kind, 38);
  // Because the old text remains in Name, ask NameAt or FindByName whether a symbol is live, not
  // this field.
  EXPECT_EQ(symbols[40000].Name, "START_HERE");  // the name stays, the entry is cleared
  EXPECT_NE(symbols.NameAt(0x0008), nullptr);
  symbols.LoadAsmSymbols({"60000,moved"});
  // Names match regardless of case, and cleared entries never match.
  ASSERT_NE(symbols.FindByName("MOVED"), nullptr);
  // Two things are tested at once: the cleared MOVED at 50000 must be passed over, and the live
  // entry is stored in lower case.
  EXPECT_EQ(symbols.FindByName("MOVED")->Address, 60000);
  EXPECT_EQ(symbols.FindByName("start_here"), nullptr);
  EXPECT_EQ(symbols.FindByName("error-1")->Address, 0x0008);

  // An assembly's names win over the ROM's, and the next assembly replaces
  // them, there too.
  symbols.TakeAssembly({"8,mine", "40000,start"});
  EXPECT_EQ(*symbols.NameAt(8), "mine");
  // The ROM has a START at 0000 too; the assembly's name is found first although its address is
  // higher.
  EXPECT_EQ(symbols.FindByName("START")->Address, 40000);
  symbols.TakeAssembly({"40000,other"});
  // Replacing the assembly must bring back the ROM name it had covered, so "mine" gives way to
  // ERROR-1 and START is found at 0 again.
  EXPECT_EQ(*symbols.NameAt(8), "ERROR-1");
  EXPECT_EQ(symbols.FindByName("start")->Address, 0);
  EXPECT_EQ(symbols.NameAt(23568), nullptr) << "the system variables stay unnamed";
}

// Every slot of the seven tables, pinned. To write the file anew after a
// deliberate change, run with TALVOC_WRITE_GOLDEN=1 and review the diff.
TEST(Disassembler, AllTemplateSlotsMatchTheGoldenFile) {
  const std::string path = std::string(TALVOC_TEST_SOURCE_DIR) + "/data/disasm_templates.txt";
  // The order must follow the template array, which holds 256 slots per table: DDCB 46 is at 3 *
  // 256 + 70 = 838.
  const char* tables[] = {"main", "CB", "DD", "DDCB", "ED", "FD", "FDCB"};
  std::string actual;
  const auto& templates = DisasmTemplates();
  for (int t = 0; t < 7; ++t) {
    for (int c = 0; c < 256; ++c) {
      char head[16];
      std::snprintf(head, sizeof head, "%s %02X ", tables[t], c);
      actual += head + templates[static_cast<size_t>(t * 256 + c)] + "\n";
    }
  }
  // Any value of the variable triggers the write, even 0. The temporary stream closes at the end
  // of the statement, so the read below sees the complete new file and compares against it.
  if (std::getenv("TALVOC_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 7 * 256 slots, one line each. The loop below runs over the golden file's lines, so without
  // this count a shortened file would pass.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1792);
  std::istringstream a(actual), e(expected);
  std::string la, le;
  while (std::getline(e, le)) {
    ASSERT_TRUE(std::getline(a, la));
    EXPECT_EQ(la, le);
  }
}

TEST(Disassembler, RealRomShowsItsLabelsAndTheErrorByteAfterRst08) {
  const auto file = Find48kRomFile();
  ASSERT_TRUE(file) << "48K ROM not found (TALVOC_ROM_DIR)";
  const auto rom = platform::ReadWholeFile(*file);
  // The size is checked before the copy, which fills 0000 to 3FFF and leaves the rest zero.
  ASSERT_TRUE(rom && rom->size() == 0x4000);
  auto mem = std::make_unique<Memory64>();
  std::copy(rom->begin(), rom->end(), mem->begin());
  TAddressSymbols symbols;
  symbols.LoadRomSymbols();
  TDisassembler d(*mem, symbols);
  d.HexValues = true;
  // Decoding the code from the start keeps in step with the listing.
  std::vector<bool> starts(0x10000);
  // No step in the header: DisassembleLine advances `a`. One item of the wrong length shifts the
  // starts after it, which the labels checked below can reveal.
  for (uint16_t a = 0; a < 0x1C8A;) {
    starts[a] = true;
    TOperandInfo info;
    d.DisassembleLine(a, info);
  }
  for (uint16_t label : {0x0000, 0x0008, 0x0296, 0x0F2C, 0x0F38, 0x1313, 0x1B29}) EXPECT_TRUE(starts[label]) << label;
  uint16_t a = 0x1C8A;
  TOperandInfo info;
  ASSERT_NE(symbols.NameAt(a), nullptr);
  EXPECT_EQ(*symbols.NameAt(a), "REPORT-C");
  EXPECT_EQ(d.DisassembleLine(a, info), "$1C8A: CF             RST  $08");
  EXPECT_EQ(d.DisassembleLine(a, info), "$1C8B: 0B             DEFB $0B");
  // A call into the ROM shows the label; the target stays the address.
  a = 0x0F38;  // ED-LOOP: CALL WAIT-KEY
  const std::string line = d.DisassembleLine(a, info);
  ASSERT_NE(symbols.NameAt(0x15D4), nullptr);
  // The expected name comes from the symbol table itself, so the check is that the call shows
  // whatever label stands at 15D4.
  EXPECT_EQ(line.substr(22), "CALL " + *symbols.NameAt(0x15D4));
  EXPECT_EQ(info.Target, 0x15D4);
}

}  // namespace
}  // namespace talvoc::debugger
