// Writing and reading a large program as .bas text, per line, and the whole
// round trip of a 40 KB program (which must stay well inside one 16 ms editor
// refresh); renumbering it in memory.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/bas_format.h"
#include "basic/renumber.h"
#include "basic/rom_number.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::basic;

namespace {

const char* const kStatements[] = {
    "LET total=total+x(i)*1.5: IF total>=1000 THEN GO SUB 9000",
    "PRINT AT 10,5; INK 2; PAPER 7;\"Score: \";score;TAB 20;\"Lives: \";lives",
    "FOR n=1 TO 255 STEP 2: POKE 32768+n,PEEK (16384+n): NEXT n",
    "IF INKEY$=\"q\" AND y>0 THEN LET y=y-1: BEEP 0.05,12",
    "DATA 1,2,3,4,5,6,7,8,9,10,0.25,0.125,1E-3,65536",
    "LET a$=STR$ INT (RND*100)+CHR$ 32+\"\\{i2}\\a\\::\"",
    "REM this line is a comment: PRINT \"not tokenised\"",
    "PLOT 128,88: DRAW 50*SIN (a*PI/180),50*COS (a*PI/180)",
    "DIM m(10,10): RANDOMIZE USR 60000: GO TO 100",
    "INPUT \"Name? \";n$: IF LEN n$>10 THEN LET n$=n$( TO 10)",
};

// The line records of a program of about the given size in bytes.
std::string ProgramImage(size_t bytes, LiteralConverter& conv, int* lineCount = nullptr) {
  std::string image;
  int n = 0;
  while (image.size() < bytes) {
    std::string text = UnescapeSpectrumText(kStatements[n % std::size(kStatements)]);
    std::string body = *InsertHiddenNumbers(TokeniseLine(text), conv) + "\r";
    const int number = 1 + n;
    image += static_cast<char>(number >> 8);
    image += static_cast<char>(number & 0xFF);
    image += static_cast<char>(body.size() & 0xFF);
    image += static_cast<char>(body.size() >> 8);
    image += body;
    ++n;
  }
  if (lineCount) *lineCount = n;
  return image;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void PerLine(benchmark::State& state, int lines) {
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// About 1,300 lines.
constexpr size_t kLargeProgram = 48 * 1000;
constexpr size_t k40KB = 40 * 1024;

void BM_WriteBas(benchmark::State& state) {
  ExactLiteralConverter conv;
  int lines = 0;
  const std::string image = ProgramImage(kLargeProgram, conv, &lines);
  for (auto _ : state) benchmark::DoNotOptimize(BuildBasText(Bytes(image), image.size(), {}));
  PerLine(state, lines);
}
BENCHMARK(BM_WriteBas)->Unit(benchmark::kMillisecond);

void BM_ReadBas(benchmark::State& state) {
  ExactLiteralConverter conv;
  int lines = 0;
  const std::string image = ProgramImage(kLargeProgram, conv, &lines);
  const std::string text = WithBasCheckLine(BuildBasText(Bytes(image), image.size(), {}));
  BasReadOptions options;
  options.numbers = &conv;
  for (auto _ : state) benchmark::DoNotOptimize(ParseBasFile(text, options));
  PerLine(state, lines);
}
BENCHMARK(BM_ReadBas)->Unit(benchmark::kMillisecond);

// Image -> .bas -> image for a 40 KB program; with the ROM's own number
// conversion when a ROM image is at hand (its results are cached, as in the
// program), else with exact rounding.
void BM_RoundTrip40KB(benchmark::State& state) {
  std::unique_ptr<LiteralConverter> conv;
  if (auto rom = platform::ReadWholeFile(std::string(TALVOC_ROM_DIR) + "/48.rom"); rom && state.range(0))
    conv = std::make_unique<RomLiteralConverter>(*rom);
  else if (state.range(0))
    return state.SkipWithError("no 48K ROM image");
  else
    conv = std::make_unique<ExactLiteralConverter>();
  int lines = 0;
  const std::string image = ProgramImage(k40KB, *conv, &lines);
  BasReadOptions options;
  options.numbers = conv.get();
  for (auto _ : state) {
    const std::string text = WithBasCheckLine(BuildBasText(Bytes(image), image.size(), {}));
    BasLoad load = ParseBasFile(text, options);
    if (load.program.size() != image.size()) state.SkipWithError("round trip changed the program");
    benchmark::DoNotOptimize(load);
  }
  PerLine(state, lines);
}
BENCHMARK(BM_RoundTrip40KB)->Arg(0)->Arg(1)->ArgName("rom")->Unit(benchmark::kMillisecond);

void BM_Renumber(benchmark::State& state) {
  ExactLiteralConverter conv;
  int lines = 0;
  const std::string image = ProgramImage(k40KB, conv, &lines);
  auto m = std::make_unique<Machine>();
  for (auto _ : state) {
    state.PauseTiming();
    const uint16_t prog = 23755;
    std::copy(image.begin(), image.end(), m->Memory.begin() + prog);
    const uint16_t vars = static_cast<uint16_t>(prog + image.size());
    m->Memory[vars] = 0x80;
    for (uint16_t sv : {sysvar::PROG}) m->PutWord(sv, prog);
    for (uint16_t sv : {sysvar::VARS}) m->PutWord(sv, vars);
    for (uint16_t sv : {sysvar::E_LINE, sysvar::WORKSP, sysvar::STKBOT, sysvar::STKEND})
      m->PutWord(sv, static_cast<uint16_t>(vars + 1));
    m->CPU.SP = 0xFF00;
    state.ResumeTiming();
    benchmark::DoNotOptimize(RenumberProgram(*m, 0, 9999, 1, 1));
  }
  PerLine(state, lines);
}
BENCHMARK(BM_Renumber)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
