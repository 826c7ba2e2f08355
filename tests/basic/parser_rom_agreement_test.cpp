// The syntax checker against the real 48K ROM run by our own machine: each
// line of the corpus is put into the ROM's edit line in token form and
// ENTERed; the ROM either passes it through its syntax check or refuses it.
// The checker may refuse nothing the ROM accepts, apart from the deliberate
// differences listed in parser_corpus.h.
#include <gtest/gtest.h>

#include <optional>

#include "basic/edit_line.h"
#include "basic/loaders.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "parser_corpus.h"
#include "spectrum48.h"
#include "core/testdata.h"

using namespace talvoc;
using namespace talvoc::basic;
using namespace talvoc::basic::test;

namespace {

// ROM addresses and system variables.
constexpr uint16_t kLineScan = 0x1B17;   // the syntax check of the edit line
constexpr uint16_t kMain2 = 0x12AC;      // back to the editor after a refusal
constexpr uint16_t kMain3 = 0x12CF;      // the line passed the check
constexpr uint16_t kLastK = 23560, kFlags = 23611;
constexpr uint32_t kFrameTStates = 69888;

// The 48K ROM booted to its editor, ready to check one line after another.
class RomEditor {
 public:
  explicit RomEditor(const std::vector<uint8_t>& rom) : spectrum_(rom) {
    ready_ = spectrum_.Boot();
    if (ready_) {
      memory_ = spectrum_.m.Memory;
      cpu_ = spectrum_.m.CPU;
    }
  }

  bool Ready() const { return ready_; }

  // Whether the ROM's syntax check passes the line (typed text); nullopt
  // when the ROM did not come back to a verdict. Nothing is stored or run:
  // the verdict is read where the ROM's main loop branches on it.
  std::optional<bool> Accepts(std::string_view text) {
    Machine& m = spectrum_.m;
    m.Memory = memory_;
    m.CPU = cpu_;
    const std::string tokens = StripHiddenNumbers(TokeniseLine(text));
    if (tokens.empty() || !SetEditLineText(m, tokens)) return std::nullopt;
    m.PutByte(kLastK, 13);
    m.PutByte(kFlags, m.GetByte(kFlags) | 0x20);  // a new key is waiting
    bool scanned = false;
    uint32_t t = 0;
    for (int frame = 0; frame < 100; ++frame) {
      while (t < kFrameTStates) {
        t += m.ExecuteInstruction();
        const uint16_t pc = m.CPU.PC;
        if (pc == kLineScan) scanned = true;
        if (scanned && pc == kMain3) return true;
        if (scanned && pc == kMain2) return false;
      }
      t -= kFrameTStates;
      if (m.CPU.IFF) t += m.DoInterrupt();
    }
    return std::nullopt;
  }

 private:
  talvoc::testing::Spectrum48 spectrum_;
  std::array<uint8_t, 0x10000> memory_{};
  TCPUState cpu_;
  bool ready_ = false;
};

RomEditor* Editor() {
  static std::optional<std::vector<uint8_t>> rom = talvoc::testing::LoadRom48();
  if (!rom) return nullptr;
  static RomEditor editor(*rom);
  return &editor;
}

#define NEED_ROM_EDITOR()                                                                                       \
  RomEditor* rom = Editor();                                                                                    \
  if (rom == nullptr) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR, /usr/share/spectrum-roms)";           \
  ASSERT_TRUE(rom->Ready()) << "the machine does not run the ROM to its editor"

// Every line must be accepted by the ROM, and then by the checker in the form
// line entry checks (tokenised and spelled out), unless it is a deliberate
// difference.
void ExpectAgreement(RomEditor& rom, const std::vector<CorpusLine>& lines) {
  SyntaxChecker checker;
  int checked = 0;
  for (const CorpusLine& line : lines) {
    if (line.only128k) continue;
    const std::optional<bool> romAccepts = rom.Accepts(line.text);
    ASSERT_TRUE(romAccepts.has_value()) << line.source << ": the ROM gave no verdict";
    const TParseError v = checker.ParseLine(EntryForm(line.text));
    if (Refused(v) && IsDeliberateDifference(v)) continue;
    EXPECT_TRUE(*romAccepts) << line.source << ": the ROM refuses a corpus line: " << EscapeSpectrumText(line.text);
    EXPECT_FALSE(*romAccepts && Refused(v))
        << line.source << ": false rejection of " << EscapeSpectrumText(line.text) << "\n  " << v.Message
        << " (statement " << v.Statement << ")";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace

TEST(SyntaxRomAgreement, OwnCorpus) {
  NEED_ROM_EDITOR();
  ExpectAgreement(*rom, ReadCorpus(TestDataDir() / "syntax_corpus.bas"));
}

TEST(SyntaxRomAgreement, ZmakebasExamples) {
  NEED_ROM_EDITOR();
  ExpectAgreement(*rom, ReadZmakebasProgram(TestDataDir() / "zmakebas_demo.bas"));
}

TEST(SyntaxRomAgreement, TokeniserFixtureSameVerdicts) {
  NEED_ROM_EDITOR();
  // This fixture is not all valid BASIC: here both must give the same verdict.
  SyntaxChecker checker;
  for (const CorpusLine& line : ReadCorpus(TestDataDir() / "zmakebas_lines.bas")) {
    const std::optional<bool> romAccepts = rom->Accepts(line.text);
    ASSERT_TRUE(romAccepts.has_value()) << line.source;
    const TParseError v = checker.ParseLine(EntryForm(line.text));
    if (Refused(v) && IsDeliberateDifference(v)) continue;
    EXPECT_EQ(*romAccepts, !Refused(v)) << line.source << ": " << EscapeSpectrumText(line.text) << "\n  " << v.Message;
  }
}

TEST(SyntaxRomAgreement, GeneratedLoaders) {
  NEED_ROM_EDITOR();
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 53 % 256);
  std::vector<CorpusLine> lines;
  for (const auto& generated : {MakeDecimalDataLines(data, true, 0, 10, 10, 32768),
                                MakeHexDataLines(data, true, 0, 500, 10, 40000)})
    for (const std::string& text : generated) lines.push_back({"loader", UnescapeSpectrumText(text), false});
  ExpectAgreement(*rom, lines);
}

TEST(SyntaxRomAgreement, DeliberateDifferencesAreAcceptedByTheRom) {
  NEED_ROM_EDITOR();
  for (const DeliberateDifference& d : kDeliberateDifferences) {
    if (d.typedFormOnly) continue;  // the ROM only ever sees the entry form
    EXPECT_EQ(rom->Accepts(d.line), std::optional<bool>(true)) << d.line << ": " << d.reason;
  }
}

// Deeply nested lines the ROM accepts are accepted by the checker too, at
// depths on both sides of where a fixed bound would fall.
TEST(SyntaxRomAgreement, DeepNestingAcceptedAsTheRomAcceptsIt) {
  RomEditor* rom = Editor();
  ASSERT_TRUE(rom != nullptr && rom->Ready()) << "48.rom not found or not run to its editor";
  struct Nest {
    const char* head;
    const char* open;
    const char* inner;
    const char* close;
  };
  const Nest nests[] = {
      {"PRINT ", "NOT ", "1", ""},          {"PRINT ", "SIN ", "1", ""},
      {"PRINT ", "CODE CHR$ ", "65", ""},   {"PRINT ", "(1+", "1", ")"},
      {"PRINT ", "(", "1", ")"},            {"", "IF 1 THEN ", "PRINT 1", ""},
      {"LET a$=", "CHR$ CODE ", "\"x\"", ""}, {"PRINT ", "ABS -", "1", ""},
  };
  SyntaxChecker checker;
  int romAccepted = 0;
  for (const Nest& n : nests)
    for (int depth : {60, 119, 120, 250}) {
      std::string line = std::string("10 ") + n.head;
      for (int i = 0; i < depth; ++i) line += n.open;
      line += n.inner;
      for (int i = 0; i < depth; ++i) line += n.close;
      // Up to 120 the ROM accepts every one; deeper, some outrun its own
      // stack and give no verdict, and only what it accepts is compared.
      const std::optional<bool> romAccepts = rom->Accepts(line);
      if (depth > 120 && romAccepts != std::optional<bool>(true)) continue;
      ASSERT_EQ(romAccepts, std::optional<bool>(true)) << depth << ": " << line.substr(0, 40);
      ++romAccepted;
      const TParseError v = checker.ParseLine(EntryForm(line));
      EXPECT_FALSE(Refused(v)) << depth << ": " << line.substr(0, 40) << "\n  " << v.Message;
    }
  EXPECT_GT(romAccepted, 3 * static_cast<int>(std::size(nests)));
}

TEST(SyntaxRomAgreement, BothRefuseBrokenLines) {
  NEED_ROM_EDITOR();
  // The harness must see refusals too, and the checker refuses these as well.
  const char* broken[] = {
      "10 PRINT 1+\"a\"", "10 LET ab$=\"x\"", "10 NEXT ab",      "10 GO TO",       "10 IF a THEN 10",
      "10 PRINT LINE a$", "10 PRINT .",     "10 INK 2\"x\"",    "10 CLS 1",       "10 PRINT \"abc\"(1,2)",
      "10 LET a=NOT \"x\"", "10 PRINT (AT 1,2)", "10 SAVE \"x\" CODE 1", "10 MERGE \"x\" CODE", "10 DIM ab(3)",
      "10 VERIFY \"x\" LINE 1", "10 PRINT a$(1)(2", "10 DEF FN f(x)=\"a\"",
  };
  SyntaxChecker checker;
  for (const char* line : broken) {
    EXPECT_EQ(rom->Accepts(line), std::optional<bool>(false)) << line;
    EXPECT_TRUE(Refused(checker.ParseLine(EntryForm(line)))) << line;
  }
}
