// The program-area services against the real 48K ROM run by our own core:
// lines the ROM stores itself, and a renumbered program that runs as before.
#include <gtest/gtest.h>

#include "basic/bas_format.h"
#include "basic/edit_line.h"
#include "basic/renumber.h"
#include "basic/rom_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "platform/file_io.h"
#include "spectrum48.h"
#include "core/testdata.h"

namespace talvoc::basic {
namespace {

using testing::LoadRom48;
using testing::Spectrum48;

class ProgramRomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = LoadRom48();
    if (!rom_) MISSING_TEST_INPUT() << "no 48K ROM image (48.rom)";
    conv_ = std::make_unique<RomLiteralConverter>(*rom_);
    options_.numbers = conv_.get();
  }

  std::unique_ptr<Spectrum48> Booted() {
    auto zx = std::make_unique<Spectrum48>(*rom_);
    EXPECT_TRUE(zx->Boot());
    return zx;
  }

  // Our record of a numbered .bas line.
  std::string OurRecord(const std::string& line) {
    const BasLoad load = ParseBasFile(line, options_);
    EXPECT_EQ(load.log.size(), 2u) << line;
    return load.program;
  }

  std::optional<std::vector<uint8_t>> rom_;
  std::unique_ptr<RomLiteralConverter> conv_;
  BasReadOptions options_;
};

// The ROM makes the room after each DEF FN parameter without clearing it:
// the five bytes after the marker hold whatever was there (they are filled
// when FN runs). Ours are zero.
std::string WithBlankPlaceholders(std::string program) {
  for (size_t i = 1; i + 5 < program.size(); ++i) {
    const char before = program[i - 1];
    const bool afterName = (before >= 'a' && before <= 'z') || before == '$';
    if (program[i] == 14 && afterName) std::fill_n(program.begin() + i + 1, 5, '\0');
  }
  return program;
}

// A tokenised line written into the ROM's edit line and ENTERed is stored by
// the ROM (which adds its own hidden numbers) with exactly our bytes.
TEST_F(ProgramRomTest, RomStoresEnteredLinesAsWeDo) {
  const char* lines[] = {
      "10 PRINT 0.1;0.5;1.1;3.14159;1E-20;1.5E10;65535;65536;.25",
      "20 LET total=total+x(1)*1.5: IF total>=1000 THEN GO SUB 9000",
      "30 DEF FN f(a,b$)=a*LEN b$: PRINT FN f(2,\"ab\")",
      "40 PRINT BIN 1011;BIN ;\"\\{i2}\\a\\::\";AT 1,2;TAB 5",
      "50 REM 12 GO TO 5 \\#013",
      "60 FOR n=1 TO 10 STEP 0.3: NEXT n: RANDOMIZE USR 60000",
      "9999 INPUT \"Name? \";n$: IF LEN n$>10 THEN LET n$=n$( TO 10)",
  };
  auto zx = Booted();
  std::string expected;
  for (const char* line : lines) {
    const std::string text = line;
    const size_t blank = text.find(' ');
    // The line as the ROM has it when typed: tokens, no hidden numbers and
    // no DEF FN placeholders (the ROM adds both itself).
    const std::string tokens =
        text.substr(0, blank) + StripHiddenNumbers(TokeniseLine(UnescapeSpectrumText(text.substr(blank))));
    ASSERT_TRUE(SetEditLineText(zx->m, tokens));
    zx->PressEnter();
    ASSERT_TRUE(zx->RunUntilIdle(200)) << line;
    expected += OurRecord(line);
  }
  EXPECT_EQ(WithBlankPlaceholders(zx->Program()), expected);
}

// The screen's top 22 rows: pixels and attributes (the report line below
// names line numbers, which renumbering changes).
std::string MainScreen(const Machine& m) {
  std::string s;
  for (int row = 0; row < 22; ++row) {
    for (int line = 0; line < 8; ++line) {
      const int a = 0x4000 + ((row & 0x18) << 8) + (line << 8) + ((row & 7) << 5);
      s.append(reinterpret_cast<const char*>(m.Memory.data() + a), 32);
    }
    s.append(reinterpret_cast<const char*>(m.Memory.data() + 0x5800 + row * 32), 32);
  }
  return s;
}

std::string RunDemo(Spectrum48& zx, const std::string& program) {
  zx.InsertProgram(program);
  EXPECT_TRUE(zx.EnterLine(std::string(1, static_cast<char>(247)), 3000));  // RUN
  EXPECT_EQ(zx.m.Memory[Spectrum48::ERR_NR], 8);  // "9 STOP statement": it ran to its end
  return MainScreen(zx.m);
}

TEST_F(ProgramRomTest, RenumberedDemoRunsTheSame) {
  auto text = platform::ReadWholeFile(std::string(TALVOC_TEST_SOURCE_DIR) + "/data/zmakebas_demo.bas");
  ASSERT_TRUE(text);
  const BasLoad demo = ParseBasFile(std::span<const uint8_t>(*text), options_);
  ASSERT_EQ(demo.log.size(), 2u);

  auto before = Booted();
  const std::string screen = RunDemo(*before, demo.program);

  // The demo calls its parts through variables (GO SUB init), so those
  // first lines keep their numbers; everything else moves.
  auto after = Booted();
  after->InsertProgram(demo.program);
  for (auto [from, to, start, step] : {std::array{0, 999, 100, 100}, std::array{1000, 1999, 1000, 7},
                                       std::array{2000, 2999, 2000, 3}, std::array{4000, 4999, 4000, 1}}) {
    RenumberOutcome r = RenumberProgram(after->m, from, to, start, step);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.log, (std::vector<std::string>{"Renumber Error at line 300 - Bad or Computed GO SUB",
                                               "Renumber Error at line 400 - Bad or Computed GO SUB",
                                               "Renumber Error at line 500 - Bad or Computed GO SUB",
                                               "Renumber Error at line 600 - Bad or Computed GO SUB"}));
  }
  const std::string renumbered = after->Program();
  ASSERT_NE(renumbered, demo.program);
  // Run it from a fresh machine, as the first one was.
  auto run = Booted();
  EXPECT_EQ(RunDemo(*run, renumbered), screen);
  EXPECT_NE(screen.find_first_not_of('\0'), std::string::npos);
}

}  // namespace
}  // namespace talvoc::basic
