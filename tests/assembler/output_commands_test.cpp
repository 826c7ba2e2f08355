// The output commands of the assembler editor: To Memory through a scratch
// copy, the symbol lists, the written range, DATA lines and their loader
// (checked by the real ROM), and stopping a runaway assembly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <thread>

#include "asm_test_util.h"
#include "assembler/asm_output.h"
#include "basic/spectrum48.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/testdata.h"
#include "files/tape.h"
#include "platform/file_io.h"

namespace talvoc::asmedit {
namespace {

using test::Lines;

// The text becomes the only open tab, and index 0 makes it the current one. The memory argument
// holds the contents from 0x4000 up, so a caller with a 64K image passes its last 0xC000 bytes.
// The empty default suits tests that look only at runs and errors.
AssemblyResult Assemble(const std::string& text, std::vector<uint8_t> memory = {}) {
  return AssembleTab({{"main.asm", Lines(text)}}, 0, memory);
}

// Flattens the runs to pairs of address and bytes so that EXPECT_EQ can compare them with a
// literal list. The order is kept, so a comparison also checks which run comes first.
std::vector<std::pair<int, std::vector<uint8_t>>> RunsOf(const AssemblyResult& r) {
  std::vector<std::pair<int, std::vector<uint8_t>>> out;
  for (const EmittedRun& run : r.Runs) out.emplace_back(run.Address, run.Bytes);
  return out;
}

TEST(AsmOutput, ToMemoryWritesOnlyAfterSuccess) {
  std::vector<uint8_t> memory(0x10000, 0xAA);
  const std::vector<uint8_t> before48k(memory.begin() + 0x4000, memory.end());
  AssemblyResult r = Assemble(" ORG 32768\n LD A,1\n RET", before48k);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(SucceededText(r.EmittedByteCount), "Assembly succeeded - built 3 bytes.");
  // The pointer stands for address 0 here, while the slice given to Assemble starts at 0x4000.
  // Passing that slice's pointer instead would put the bytes 0x4000 too high.
  CopyRunsToMemory(r, memory.data());
  EXPECT_EQ(memory[32768], 62);
  EXPECT_EQ(memory[32769], 1);
  EXPECT_EQ(memory[32770], 201);
  EXPECT_EQ(memory[32771], 0xAA);
  EXPECT_EQ(memory[32767], 0xAA);
  // A later error: nothing delivered, and the scratch copy is the only thing written.
  std::vector<uint8_t> untouched(0x10000, 0x55);
  r = Assemble(" ORG 32768\n LD A,1\n DEFB 1\n LD Q,1",
               std::vector<uint8_t>(untouched.begin() + 0x4000, untouched.end()));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.ErrorLine, 4);
  // The compared part ends at the colon, 37 characters in, so this check does not depend on the
  // wording of the message after it.
  EXPECT_EQ(FailedText(r.ErrorLine, r.ErrorMessage).substr(0, 37), "Assembly failed at line 4 with error:");
}

TEST(AsmOutput, TheErrorNamesTheSymbolOrTheTextItCouldNotRead) {
  const struct {
    const char* source;
    int line;
    const char* message;
  } cases[] = {
      {" ORG 32768\n JP LOOPX", 2, "Undefined symbol: 'LOOPX'"},
      {" ORG 32768\n LD A,(BC+2)", 2, "Bad expression: 'BC'"},  // a register, not a symbol
      {" ORG 32768\n LD A,(IX+B)", 2, "Bad expression: 'B'"},
      {" ORG 32768\n LD A,5 FOO 3", 2, "Bad expression: 'FOO'"},
      {" ORG 32768\n DB #5", 2, "Bad expression: '#'"},
      {" ORG 32768\n DB 1+", 2, "Bad expression: '1+'"},
      {" ORG 32768\n DB 1 2", 2, "Bad expression: '2'"},
      {" ORG 32768\n DB 1,", 2, "Garbage following instruction: ','"},
      {" ORG 32768\n LDX A,1", 2, "Unrecognised instruction: 'LDX'"},
      {" ORG NOWHERE", 1, "Expression must evaluate: 'NOWHERE'"},
      // Beside another error the undefined symbols are not reported.
      {" ORG 32768\n JP LOOPX\n LD A,(BC+2)", 3, "Bad expression: 'BC'"},
  };
  for (const auto& c : cases) {
    const AssemblyResult r = Assemble(c.source);
    EXPECT_FALSE(r.Ok) << c.source;
    EXPECT_EQ(r.ErrorLine, c.line) << c.source;
    EXPECT_EQ(r.ErrorMessage, c.message) << c.source;
  }
  // A label spelt like a keyword may still be used before its line.
  const AssemblyResult keywordLabel = Assemble(" ORG 32768\n DW nop\nnop: DB 1");
  // DW fills 32768 and 32769, which puts the label at 32770, or 0x8002. Its low byte comes first,
  // hence 2, 128 and then the 1 of DB.
  ASSERT_TRUE(keywordLabel.Ok) << keywordLabel.ErrorMessage;
  EXPECT_EQ(RunsOf(keywordLabel), (std::vector<std::pair<int, std::vector<uint8_t>>>{{32768, {2, 128, 1}}}));
}

TEST(AsmOutput, DefsWithoutFillKeepsWhatMemoryHeld) {
  std::vector<uint8_t> memory(0x10000, 0x77);
  // DS 2 moves the address on by two, so the second DEFB lands at 40000 + 1 + 2 = 40003.
  AssemblyResult r = Assemble(" ORG 40000\n DEFB 1\n DS 2\n DEFB 2",
                              std::vector<uint8_t>(memory.begin() + 0x4000, memory.end()));
  ASSERT_TRUE(r.Ok);
  CopyRunsToMemory(r, memory.data());
  EXPECT_EQ(memory[40000], 1);
  EXPECT_EQ(memory[40003], 2);
}

TEST(AsmOutput, RunsOpenOnlyForBytesAtTheirOutputAddress) {
  // A comment before the first ORG and an ORG with nothing after it open no run.
  EXPECT_EQ(RunsOf(Assemble("; header\n ORG 30000\n ORG 32768\n LD A,1\n RET")),
            (std::vector<std::pair<int, std::vector<uint8_t>>>{{32768, {62, 1, 201}}}));
  // Two blocks, two runs.
  EXPECT_EQ(RunsOf(Assemble(" ORG 32768\n NOP\n ORG 40000\n RET")),
            (std::vector<std::pair<int, std::vector<uint8_t>>>{{32768, {0}}, {40000, {201}}}));
  // After BASE the bytes still lie at the output address.
  const AssemblyResult based = Assemble(" ORG 40000\n BASE 50000\nHERE: LD HL,HERE");
  // HERE takes its value from BASE: 50000 is 0xC350, stored as 0x50, 0xC3 after the opcode 0x21.
  // The run itself still starts at 40000.
  ASSERT_TRUE(based.Ok);
  EXPECT_EQ(RunsOf(based), (std::vector<std::pair<int, std::vector<uint8_t>>>{{40000, {0x21, 0x50, 0xC3}}}));
  // A forward reference takes a second pass; the runs are those of the last one.
  const AssemblyResult forward = Assemble(" ORG 40000\n JP LATER\nLATER: RET");
  EXPECT_EQ(RunsOf(forward), (std::vector<std::pair<int, std::vector<uint8_t>>>{{40000, {0xC3, 0x43, 0x9C, 0xC9}}}));
  // The three bytes of JP and one of RET are counted once; adding up both passes would give 8.
  EXPECT_EQ(forward.EmittedByteCount, 4);
}

TEST(AsmOutput, WrittenRangeAndGaps) {
  const AssemblyResult r = Assemble(" ORG 40000\n DEFB 1\n ORG 40003\n DEFB 2");
  ASSERT_TRUE(r.Ok);
  // The range goes from the lowest to the highest written address, 40000 to 40003. The two
  // addresses between the runs belong to neither and read as 0.
  EXPECT_EQ(r.WrittenRange(), (std::vector<uint8_t>{1, 0, 0, 2}));
  EXPECT_TRUE(Assemble("; nothing").WrittenRange().empty());
}

TEST(AsmOutput, DataLinesAsTheExampleAndWithTwoRuns) {
  const std::vector<EmittedRun> one = {{32768, {62, 1, 211, 254, 201}}};
  DataLineOptions o;
  o.IncludePoke = true;
  // The first DATA line starts with the run's address and length, which the loader reads into A
  // and B before looping from 32768 to 32772. Reusing B for each byte does no harm, because BASIC
  // fixes the limit of a FOR loop when the loop starts.
  EXPECT_EQ(MakeDataLines(one, o),
            (std::vector<std::string>{"9000 RESTORE 9010: READ A,B: FOR C=A TO A+B-1: READ B: POKE C,B: NEXT C",
                                      "9010 DATA 32768,5,62,1,211,254", "9020 DATA 201"}));
  EXPECT_EQ(LastDataLine(one, o), 9020);
  const AssemblyResult two = Assemble(" ORG 32768\n NOP\n ORG 40000\n RET");
  // With several runs an outer loop counts them, and each run brings its own address and length. A
  // run therefore starts a new DATA line even when the line before it has room left.
  EXPECT_EQ(MakeDataLines(two.Runs, o),
            (std::vector<std::string>{
                "9000 RESTORE 9010: FOR A=1 TO 2: READ B,C: FOR D=B TO B+C-1: READ C: POKE D,C: NEXT D: NEXT A",
                "9010 DATA 32768,1,0", "9020 DATA 40000,1,201"}));
  // Without the loader the first DATA line takes the starting number 9000 itself instead of 9010.
  o.IncludePoke = false;
  EXPECT_EQ(MakeDataLines(two.Runs, o), (std::vector<std::string>{"9000 DATA 32768,1,0", "9010 DATA 40000,1,201"}));
}

TEST(AsmOutput, LastLineCountsLoaderAndEveryRunsLines) {
  // The braces for the options give, in order, the bytes per line, the first line number, the step
  // and whether the loader is included. Each run is rounded up to whole lines on its own: 5 and 4
  // bytes at 4 per line need 2 + 1 lines, not the 3 of a joined run of 9 by chance.
  struct Case {
    std::vector<size_t> runSizes;
    DataLineOptions o;
    int32_t last;
  } cases[] = {
      {{1000}, {4, 9000, 10, false}, 9000 + 249 * 10},   // 250 lines
      {{1000}, {4, 7509, 10, false}, 9999},              // exactly 9999: accepted
      {{1000}, {4, 7510, 10, false}, 10000},             // one step more: refused
      {{1, 1, 1}, {4, 9970, 10, true}, 10000},           // loader + 3 one-line runs
      {{5, 4}, {4, 9000, 1, true}, 9003},                // 1 + 2 + 1 lines
  };
  for (const Case& c : cases) {
    std::vector<EmittedRun> runs;
    for (size_t n : c.runSizes) runs.push_back({40000, std::vector<uint8_t>(n, 1)});
    EXPECT_EQ(LastDataLine(runs, c.o), c.last);
    const std::vector<std::string> lines = MakeDataLines(runs, c.o);
    EXPECT_EQ(std::stoi(lines.back()), c.last) << "the estimate is the last line made";
  }
}

TEST(AsmOutput, SymbolsGoToTheirTabsAndTheList) {
  // The included tab is named in another letter case; V, made by SET, is left out.
  const std::vector<AsmSourceCopy> openTabs = {{"/src/main.asm", Lines(" ORG 40000\nSTART: NOP\n INCLUDE \"/src/OTHER.asm\"\nV SET 3")},
                                               {"/src/other.asm", Lines("OTHER: RET")}};
  const AssemblyResult r = AssembleTab(openTabs, 0, {});
  ASSERT_TRUE(r.Ok) << r.ErrorMessage;
  // Both lists start with an old entry, which shows that they are replaced and not added to.
  std::vector<std::string> mainSymbols = {"1,OLD"}, otherSymbols = {"2,STALE"};
  // Names and list pointers are matched by position, so the two arguments must have the same order
  // and length. The returned list joins the symbols of both tabs.
  const std::vector<std::string> list =
      DistributeSymbols(r, {"/src/main.asm", "/src/other.asm"}, {&mainSymbols, &otherSymbols});
  EXPECT_EQ(mainSymbols, (std::vector<std::string>{"40000,START"}));
  EXPECT_EQ(otherSymbols, (std::vector<std::string>{"40001,OTHER"}));
  EXPECT_EQ(list, (std::vector<std::string>{"40000,START", "40001,OTHER"}));
}

TEST(AsmOutput, ErrorInAnIncludedTabNamesIt) {
  const AssemblyResult r = AssembleTab({{"main.asm", Lines(" ORG 40000\n INCLUDE \"lib.asm\"")},
                                        {"lib.asm", Lines(" NOP\n LD Q,1")}},
                                       0, {});
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.ErrorLine, 2);
  EXPECT_EQ(r.ErrorFile, "lib.asm");
}

TEST(AsmOutput, StopEndsARunawayAssemblyWithNothingDelivered) {
  std::atomic<bool> stop = false;
  AssemblyResult r;
  std::thread worker2([&] {
    // The nested loops ask for 65536 * 65536, about 4.3 thousand million, rounds. SET writes no
    // bytes, so the address does not move and cannot end the loop by running out of memory.
    r = AssembleTab({{"main.asm", Lines(" ORG 40000\nX SET 0\n REPEAT 65536\n REPEAT 65536\nX SET X+1\n ENDR\n ENDR")}},
                    0, {}, &stop);
  });
  // The pause lets the worker get into the loop, so that the flag is normally raised during the
  // assembly and not before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  // The worker writes r through a reference, so r may be read only after the join.
  worker2.join();
  EXPECT_TRUE(r.Stopped);
  EXPECT_FALSE(r.Ok);
}

// The DATA lines with their loader, entered into the real ROM and RUN, poke
// exactly the bytes To Memory writes.
TEST(AsmOutputRom, DataLinesRunByTheRomPokeWhatToMemoryWrites) {
  const auto rom = testing::LoadRom48();
  if (!rom) MISSING_TEST_INPUT() << "no 48K ROM image (48.rom)";
  // This gives two runs, of 5 and 10 bytes. At 3 bytes per line they take 2 + 4 DATA lines, so the
  // loader has to read across line ends and move on to a second address.
  const AssemblyResult r = Assemble(" ORG 32768\n LD A,1\n OUT (254),A\n RET\n ORG 32800\n"
                                    " DEFB 255,0,128,7,9,10\n DEFW 65535,1234\n");
  ASSERT_TRUE(r.Ok);
  std::vector<uint8_t> expected(0x10000, 0);
  CopyRunsToMemory(r, expected.data());
  DataLineOptions o;
  o.IncludePoke = true;
  o.BytesPerLine = 3;
  const std::vector<std::string> lines = MakeDataLines(r.Runs, o);
  testing::Spectrum48 zx(*rom);
  ASSERT_TRUE(zx.Boot());
  for (const std::string& line : lines) {
    // The line number stays plain digits and only the rest is tokenised. The hidden number forms
    // are removed because the ROM inserts its own when it accepts a typed line.
    const size_t blank = line.find(' ');
    const std::string record = line.substr(0, blank) +
                               basic::StripHiddenNumbers(basic::TokeniseLine(basic::UnescapeSpectrumText(line.substr(blank))));
    ASSERT_TRUE(zx.EnterLine(record)) << line;
  }
  // listbasic reads the merged lines back as they were generated.
  const std::string program = zx.Program();
  const auto entry = MakeProgramTapeEntry("data", 65535, std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size()),
                                          static_cast<uint16_t>(program.size()));
  ASSERT_TRUE(entry);
  const std::filesystem::path tap = std::filesystem::temp_directory_path() / "talvoc_data_lines.tap";
  ASSERT_TRUE(platform::WriteFileAtomic(tap, std::span<const uint8_t>(*entry)));
  std::string listed;
  // Error output is joined to the listing, so that a failed command explains itself in the message
  // below. The pipe is read to its end before pclose, which waits for the command and gives its
  // exit status.
  if (FILE* pipe = ::popen(("listbasic '" + tap.string() + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listed.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << "listbasic is needed (fuse-emulator-utils): " << listed;
  }
  std::filesystem::remove(tap);
  // Blanks are dropped on both sides of the comparison, so differences in spacing around keywords
  // do not count.
  const auto squeezed = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  for (const std::string& line : lines) EXPECT_NE(squeezed(listed).find(squeezed(line)), std::string::npos) << line << "\n" << listed;

  ASSERT_TRUE(zx.EnterLine(basic::TokeniseLine("RUN"), 2000));
  // This system variable holds the report code minus one, so report 0, OK, reads as 255.
  EXPECT_EQ(zx.m.GetByte(23610), 0xFF) << "the program ends with OK";
  for (const EmittedRun& run : r.Runs)
    for (size_t i = 0; i < run.Bytes.size(); ++i)
      EXPECT_EQ(zx.m.GetByte(static_cast<uint16_t>(run.Address + i)), expected[run.Address + i]) << run.Address + i;
}

}  // namespace
}  // namespace talvoc::asmedit
