// Random mutations of realistic source lines: the assembler never crashes,
// never reads outside its texts and always ends, and what it reports stays
// consistent. Bounded and seeded; TALVOC_FUZZ_SCALE multiplies the rounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "asm_test_util.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// Reads the multiplier from the environment. atoi gives 0 for text that is no number, so an unset,
// wordy, zero or negative setting all end as 1 and the tests run their base rounds.
int Scale() {
  const char* s = std::getenv("TALVOC_FUZZ_SCALE");
  int v = s ? std::atoi(s) : 1;
  return v > 0 ? v : 1;
}

// A corpus that can't be read leaves just the 35 extra lines below; the test's check for more than
// 100 pool lines then stops it at once.
AsmText CorpusLines() {
  auto bytes = platform::ReadWholeFile(fs::path(TALVOC_TEST_SOURCE_DIR) / "data" / "corpus.asm");
  AsmText lines = bytes ? Lines(std::string(bytes->begin(), bytes->end())) : AsmText();
  // Directives and nesting the corpus leaves out, with small counts.
  const char* extra[] = {
      " IF 1",         " IF 0",          " ELSE",          " ELIF 1",        " ENDIF",
      " IFDEF start",  " IFNDEF nowhere", " REPEAT 2",     " ENDR",          " REPEAT 3,NOP",
      " REPT 2,DB 1,2", "S STRUCT 2",     "F1 DEFS 2",      " OFFSET 8",      " ENDSTRUCT",
      "X SET 1",       "X SET X+1",      " INCLUDE \"TAB1\"", " INCLUDE 'TAB2'", " END",
      "M MACRO",       " ENDM",          " ALIGN 16",      " BASE 0C000H",   " LOAD 9000H",
      " ORG 8000H",    " ORG P:9000H",   " DEFSW 2,'x'",   " LD B, RES 3 (IX+5)", " JR $+2",
      " LD A,(IX+.lbl)", ".lbl NOP",     " DB \"unclosed", " DB ')'",        " LD A,((1+2)",
  };
  for (const char* e : extra) lines.push_back(e);
  return lines;
}

// Works on its own copy of the line and makes one change, picked evenly from six kinds, so callers
// stack calls for heavier damage.
std::string Mutate(std::string line, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int kind = static_cast<int>(rng() % 6);
  // Runs from 0 to size() inclusive so that an insert can also append. Replace and delete wrap it:
  // in a three-character line, position 3 becomes 0.
  const size_t at = line.empty() ? 0 : rng() % (line.size() + 1);
  switch (kind) {
    case 0:  // replace a byte
      if (!line.empty()) line[at % line.size()] = static_cast<char>(byte(rng));
      break;
    case 1:  // insert a byte
      line.insert(at, 1, static_cast<char>(byte(rng)));
      break;
    case 2:  // delete a byte
      if (!line.empty()) line.erase(at % line.size(), 1);
      break;
    case 3: {  // a long run of one character
      static const char runs[] = "()'\"[]A9,; $.+-";
      // The run is 200 to 499 characters long. The - 1 keeps the string's closing NUL out of the
      // choice.
      line.insert(at, 200 + rng() % 300, runs[rng() % (sizeof runs - 1)]);
      break;
    }
    case 4:  // cut the line
      line.resize(at);
      break;
    default:  // insert a digit (counts and values grow a little)
      line.insert(at, 1, static_cast<char>('0' + rng() % 10));
      break;
  }
  return line;
}

TEST(Robustness, MutatedSourcesAlwaysEndCleanly) {
  const AsmText pool = CorpusLines();
  ASSERT_GT(pool.size(), 100u);
  // One fixed generator feeds the whole test, so a larger scale repeats the base rounds first and
  // then adds new ones. An extra draw anywhere shifts everything after it.
  std::mt19937 rng(20240611);
  const int rounds = 10000 * Scale();
  for (int round = 0; round < rounds; ++round) {
    auto pick = [&](size_t count) {
      AsmText lines;
      for (size_t i = 0; i < count; ++i) {
        std::string line = pool[rng() % pool.size()];
        // Zero to two mutations, so about a third of the lines go in unchanged and the mix still
        // holds working code.
        for (int m = static_cast<int>(rng() % 3); m > 0; --m) line = Mutate(line, rng);
        lines.push_back(line);
      }
      return lines;
    };
    // The picked lines can hold INCLUDE of either tab, so a tab may include itself or the other in
    // a circle, and assembly still has to end.
    AsmText tab1 = pick(1 + rng() % 4);
    AsmText tab2 = pick(rng() % 4);
    AsmText source = pick(1 + rng() % 30);
    if (rng() % 4 != 0) source.insert(source.begin(), " ORG 8000H");

    AsmRun run;
    run.assembler.AddSourceFile(tab1, "TAB1");
    run.assembler.AddSourceFile(tab2, "tab2");
    const int errors = run.assembler.Assemble(source, rng() % 8 == 0 ? 0x9000 : -1, "");

    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(errors, run.assembler.ErrorCount());
    ASSERT_LE(run.passes, 64);
    const auto& sources = run.assembler.Sources();
    for (int i = 0; i < errors; ++i) {
      int32_t line = 0, code = 0;
      std::string message, file;
      ASSERT_TRUE(run.assembler.GetError(i, line, message, code, file));
      // The same error is read two ways: GetError gives line and message, while the raw record
      // gives the index into Sources().
      const TAsmError& e = run.assembler.Errors()[static_cast<size_t>(i)];
      ASSERT_LT(e.Code, 0);
      ASSERT_GE(e.FileIndex, 0);
      ASSERT_LT(e.FileIndex, static_cast<int32_t>(sources.size()));
      const AsmText* text = sources[static_cast<size_t>(e.FileIndex)].Text;
      ASSERT_NE(text, nullptr);
      ASSERT_GE(line, 1);
      ASSERT_LE(static_cast<size_t>(line), std::max<size_t>(1, text->size()));
      ASSERT_FALSE(message.empty());
    }
    const TZ80MemBlock* b = run.assembler.OutputBlock();
    ASSERT_LE(b->HighestWritten, 0x10000);
    if (b->HighestWritten > 0) {
      // Checked just when something was written. Addresses below 0x4000 are the Spectrum's ROM.
      ASSERT_GE(b->LowestWritten, 0x4000);
    }
    for (int bucket = 0; bucket < 32; ++bucket) {
      for (int32_t n : run.assembler.SymbolBuckets()[static_cast<size_t>(bucket)]) {
        ASSERT_LT(n, run.assembler.SymbolCount());
      }
    }
  }
}

TEST(Robustness, MutatedExpressions) {
  std::mt19937 rng(77);
  const char* seeds[] = {"1+2*(3-4)", "'AB'+\"C\"", "$FF SHL 2", "[1]+(2)", "-(-5) MOD 3",
                         "%1010|&F0", "0x1F<=17Q", "START.loop+.x", "((((1))))", "10/0"};
  // One assembler serves all rounds, so whatever one text leaves behind meets the next.
  TZ80Assembler a;
  for (int round = 0; round < 5000 * Scale(); ++round) {
    std::string text = seeds[rng() % (sizeof seeds / sizeof seeds[0])];
    for (int m = 1 + static_cast<int>(rng() % 4); m > 0; --m) text = Mutate(text, rng);
    int32_t value = 0, flags = 0;
    a.Evaluate(text, value, flags);
    // A result is either clean, with no flags at all, or has kEvalBad set; another flag without it
    // fails.
    ASSERT_TRUE(flags == 0 || (flags & kEvalBad)) << text;
  }
}

}  // namespace
}  // namespace talvoc::test
