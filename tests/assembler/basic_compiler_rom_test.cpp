// Compiled BASIC against the interpreter: each program is RUN by the 48K ROM
// on our emulator; its compiled text is assembled by our assembler and by
// pasmo (equal binaries), placed at 40000 above RAMTOP (CLEAR 39999) on a
// fresh machine holding the same program and run with PRINT USR 40000. Both
// runs must leave the same variables, border, POKEd bytes and stack.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "asm_test_util.h"
#include "assembler/basic_compiler.h"
#include "basic/program_fixture.h"
#include "basic/spectrum48.h"
#include "basic/tokeniser.h"
#include "basic/variables_area.h"
#include "core/testdata.h"
#include "debugger/debugger_test_util.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

using talvoc::testing::LoadRom48;
using talvoc::testing::Spectrum48;

struct Fixture {
  const char* name;
  std::vector<std::string> lines;  // "10 LET a=1"
  std::vector<uint16_t> pokes;     // addresses whose bytes must agree
};

std::string Lengthy(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      // Operators group from the left; minus signs negate.
      {"SubtractionFromTheLeft", {"10 LET a=8-2-1: LET b=16/4/2"}, {}},
      {"PowerFromTheLeft", {"10 LET a=2^3^2"}, {}},
      {"MinusAfterAnOperator", {"10 LET a=3: LET b=2*-a: LET c=a*-2: LET d=a- -a"}, {}},
      {"MinusBeforeAPower", {"10 LET a=-2^2: LET b=2^-1: LET c=-a"}, {}},
      // Literals are the numbers the line holds.
      {"LiteralsAsStored", {"10 LET a=0.99999999999: LET b=PI: LET c=1e-50: LET d=PI*2: LET e=.5"}, {}},
      // Loops: the stack, MEM during RND, a loop with no pass.
      {"LongLoopKeepsTheStack", {"10 LET s=0", "20 FOR i=1 TO 3000", "30 LET s=s+i", "40 NEXT i"}, {}},
      {"RndInALoop", {"10 FOR i=1 TO 5: LET r=RND: LET t=INT (RND*100): NEXT i"}, {}},
      {"ForWithNoPass", {"10 LET a=0: FOR i=5 TO 1: LET a=a+1: NEXT i: LET b=1", "20 FOR j=1 TO 0: NEXT j"}, {}},
      {"NestedLoopsAndStep",
       {"10 LET s=0", "20 FOR i=10 TO 1 STEP -2", "30 FOR j=1 TO i", "40 LET s=s+j", "50 NEXT j", "60 NEXT i"},
       {}},
      // Strings.
      {"EmptyStrings", {"10 LET a$=\"\": LET b$=a$+\"\": LET c$=\"x\": LET c$=\"\": LET d$=c$"}, {}},
      {"StringsShorterAndLonger",
       {"10 LET a$=\"hello\": LET b$=\"world\": LET n=7",
        "20 LET a$=\"hi\": LET b$=b$+\"!!!\"+a$: LET a$=a$+\"there\"+CHR$ 33", "30 LET n=n+1: LET b$=\"\""},
       {}},
      {"ConcatenationAndChr", {"10 LET a$=CHR$ 65+CHR$ 66: LET b$=\"x\"+a$+\"y\"+a$+(\"z\"+a$)"}, {}},
      {"StringConstantsThatNeedNumbers",
       {"10 LET a$=\"say \"\"hi\"\"; ok\\\": LET b$=\"\x7f\x90\x60\"", "20 LET c$=\"" + Lengthy(270) + "\""},
       {}},
      // Commands and functions.
      {"BorderPokePausePeek",
       {"10 BORDER 3: POKE 50000,42: POKE 50001,PEEK 50000+1", "20 PAUSE 1: POKE 50002,INT 7.5"},
       {50000, 50001, 50002}},
      {"IntOfNegatives", {"10 LET a=INT -2.5: LET b=INT 2.5: LET c=INT (7/2)"}, {}},
      {"GoToSkipsALine", {"10 LET a=1", "20 GO TO 35", "30 LET a=2", "40 LET b=3", "50 GO TO 100", "60 LET a=3"},
       {}},
      {"ComparisonsAndLogic",
       {"10 LET a=5>3: LET b=2=3: LET c=1 AND 0: LET d=NOT 0: LET e=3 OR 0: LET f=1<=1: LET g=2<>2",
        "20 LET h=4 AND 2: LET k=NOT 3=3: LET m=1+2*3>6 AND 0<1"},
       {}},
      {"LongNames", {"10 LET total=5: LET xy=total*2: LET abc1=xy-total"}, {}},
      // Statements left uncompiled change nothing here.
      {"UncompiledStatementsSkipped", {"10 REM start: LET a=9", "20 LET a=1: PRINT a", "30 LET b=a+1"}, {}},
  };
  return fixtures;
}

std::string FirstError(const TZ80Assembler& a) {
  int32_t line = 0, code = 0;
  std::string message, file;
  if (!a.GetError(0, line, message, code, file)) return {};
  return "line " + std::to_string(line) + ": " + message;
}

struct Outcome {
  std::map<std::string, std::pair<basic::VarKind, std::string>> vars;  // name -> kind, bytes
  uint8_t border = 0;
  uint8_t bordcr = 0;  // the lower screen's colours, which follow the border
  std::vector<uint8_t> pokes;
  uint8_t report = 0;
};

Outcome Observe(Spectrum48& zx, const Fixture& f) {
  Outcome o;
  std::span<const uint8_t> area = basic::VariablesArea(zx.m);
  for (const basic::VariableRecord& v : basic::VariableRecords(area)) {
    // FOR variables: value, limit and step (the looping line differs).
    const uint32_t length = v.kind == basic::VarKind::ForLoop ? 15 : v.dataLength;
    o.vars[v.name] = {v.kind, std::string(area.begin() + v.data, area.begin() + v.data + length)};
  }
  o.border = static_cast<uint8_t>(zx.m.CPU.BorderFill & 7);
  o.bordcr = zx.m.GetByte(0x5C48);
  for (uint16_t a : f.pokes) o.pokes.push_back(zx.m.GetByte(a));
  o.report = zx.m.GetByte(Spectrum48::ERR_NR);
  return o;
}

class CompiledAgainstRom : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    rom_ = LoadRom48();
    if (!rom_) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
    pasmo_ = FindTool("pasmo");
    if (pasmo_.empty()) MISSING_TEST_INPUT() << "pasmo is not installed (make setup installs it)";
  }

  // A booted machine with RAMTOP at 39999.
  std::unique_ptr<Spectrum48> Machine() {
    auto zx = std::make_unique<Spectrum48>(*rom_);
    EXPECT_TRUE(zx->Boot());
    EXPECT_TRUE(zx->EnterLine("\xFD" "39999"));  // CLEAR 39999
    return zx;
  }

  std::optional<std::vector<uint8_t>> rom_;
  std::string pasmo_;
};

TEST_P(CompiledAgainstRom, LeavesWhatTheInterpreterLeaves) {
  const Fixture& f = GetParam();

  // The interpreter: lines entered through the ROM's editor, which stores
  // its own hidden numbers, then RUN.
  auto interpreter = Machine();
  for (const std::string& line : f.lines) {
    const size_t blank = line.find(' ');
    ASSERT_TRUE(interpreter->EnterLine(line.substr(0, blank) + basic::TokeniseLine(line.substr(blank + 1))))
        << line;
  }
  const std::string program = interpreter->Program();
  ASSERT_TRUE(interpreter->EnterLine("\xF7", 5000));  // RUN
  const Outcome expected = Observe(*interpreter, f);
  ASSERT_EQ(expected.report, 0xFF) << "the interpreter stopped with a report";

  // Compiled and assembled by both assemblers.
  CompiledBasic compiled = CompileProgramArea(program);
  ASSERT_TRUE(compiled.Ok);
  std::string text;
  for (const std::string& l : compiled.Lines) text += l + "\n";
  AsmRun ours;
  std::map<int, int> lineAddress;
  ours.assembler.EmitProc = [&](TZ80Assembler&, uint16_t address, uint16_t&, TZ80MemBlock*, int32_t depth,
                                int32_t line) {
    if (depth == 0) lineAddress[line] = address;
  };
  ASSERT_EQ(ours.Assemble(text), 0) << FirstError(ours.assembler) << "\n" << text;
  const std::vector<uint8_t> binary = ours.Written();
  ASSERT_EQ(ours.assembler.OutputBlock()->LowestWritten, kCompiledOrg);

  TempFolder dir;
  const std::string source = dir.Write("compiled.asm", text);
  const std::string command =
      pasmo_ + " --bin '" + source + "' '" + (dir / "compiled.bin").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << text;
  auto theirs = platform::ReadWholeFile(dir / "compiled.bin");
  ASSERT_TRUE(theirs);
  EXPECT_EQ(*theirs, binary);

  int endLine = -1;
  for (size_t i = 0; i < compiled.Lines.size(); ++i) {
    if (compiled.Lines[i].find("; END OF PROGRAM") != std::string::npos) endLine = static_cast<int>(i);
  }
  ASSERT_GE(endLine, 0);
  const uint16_t endAddress = static_cast<uint16_t>(lineAddress.at(endLine));

  // The compiled run: the same program in memory, the code above RAMTOP.
  auto zx = Machine();
  zx->InsertProgram(program);
  std::copy(binary.begin(), binary.end(), zx->m.Memory.begin() + kCompiledOrg);
  int entrySP = -1, exitSP = -1;
  zx->m.CPUBreakpoints[kCompiledOrg] = 1;
  zx->m.CPUBreakpoints[endAddress] = 1;
  zx->OnBreakpoint = [&] {
    const uint16_t pc = zx->m.CPU.PC;
    if (pc == kCompiledOrg && entrySP < 0) entrySP = zx->m.CPU.SP;
    if (pc == endAddress && exitSP < 0) exitSP = zx->m.CPU.SP;
    zx->m.CPUBreakpoints[pc] = 0;
  };
  ASSERT_TRUE(zx->EnterLine("\xF5\xC0" "40000", 5000));  // PRINT USR 40000
  const Outcome actual = Observe(*zx, f);

  EXPECT_EQ(actual.report, 0xFF) << "the compiled program stopped with a report";
  ASSERT_GE(entrySP, 0);
  EXPECT_EQ(exitSP, entrySP) << "the stack at the program's last RET";
  EXPECT_EQ(actual.border, expected.border);
  EXPECT_EQ(actual.bordcr, expected.bordcr);
  EXPECT_EQ(actual.pokes, expected.pokes);
  for (const auto& [name, value] : expected.vars) {
    auto it = actual.vars.find(name);
    ASSERT_NE(it, actual.vars.end()) << name;
    EXPECT_EQ(it->second.first, value.first) << name;
    EXPECT_EQ(it->second.second, value.second) << name;
  }
}

// A NEXT reached before its FOR ever ran stops with a report instead of
// jumping to address 0.
TEST(CompiledBasicOnRom, NextBeforeItsForStopsWithAReport) {
  const auto rom = LoadRom48();
  if (!rom) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
  const std::string program = talvoc::testing::TypedLine(10, "GO TO 30") +
                              talvoc::testing::TypedLine(20, "FOR i=1 TO 2") +
                              talvoc::testing::TypedLine(30, "NEXT i");
  AsmRun ours;
  std::string text;
  for (const std::string& l : CompileProgramArea(program).Lines) text += l + "\n";
  ASSERT_EQ(ours.Assemble(text), 0) << FirstError(ours.assembler);
  Spectrum48 zx(*rom);
  ASSERT_TRUE(zx.Boot());
  ASSERT_TRUE(zx.EnterLine("\xFD" "39999"));  // CLEAR 39999
  const std::vector<uint8_t> binary = ours.Written();
  std::copy(binary.begin(), binary.end(), zx.m.Memory.begin() + kCompiledOrg);
  ASSERT_TRUE(zx.EnterLine("\xF5\xC0" "40000"));  // PRINT USR 40000
  EXPECT_EQ(zx.m.GetByte(Spectrum48::ERR_NR), 0);  // "1 NEXT without FOR"
  EXPECT_EQ(zx.m.GetWord(0x5CB2), 39999);           // RAMTOP: no restart
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CompiledAgainstRom, ::testing::ValuesIn(Fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return info.param.name; });

}  // namespace
}  // namespace talvoc::test
