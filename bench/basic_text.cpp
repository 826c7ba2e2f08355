// Tokenising and spelling out a large BASIC program, per line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/rom_number.h"
#include "basic/spectrum_number.h"
#include "platform/file_io.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"

using namespace talvoc::basic;

namespace {

// The lines carry no line numbers. The DATA line mixes small integers with 0.25, 1E-3 and 65536,
// which need the Spectrum's floating-point form, since its short integer form ends at 65535.
const char* const kStatements[] = {
    "LET total=total+x(i)*1.5: IF total>=1000 THEN GO SUB 9000",
    "PRINT AT 10,5; INK 2; PAPER 7;\"Score: \";score;TAB 20;\"Lives: \";lives",
    "FOR n=1 TO 255 STEP 2: POKE 32768+n,PEEK (16384+n): NEXT n",
    "IF INKEY$=\"q\" AND y>0 THEN LET y=y-1: BEEP 0.05,12",
    "DATA 1,2,3,4,5,6,7,8,9,10,0.25,0.125,1E-3,65536",
    "LET a$=STR$ INT (RND*100)+CHR$ 32+VAL$ \"b$\"",
    "REM this line is a comment: PRINT \"not tokenised\"",
    "PLOT 128,88: DRAW 50*SIN (a*PI/180),50*COS (a*PI/180)",
    "DIM m(10,10): RANDOMIZE USR 60000: GO TO 100",
    "INPUT \"Name? \";n$: IF LEN n$>10 THEN LET n$=n$( TO 10)",
};

// A program of the given number of lines, as typed text.
std::vector<std::string> TypedProgram(int lines) {
  std::vector<std::string> program;
  // The table is repeated in order, so 1200 lines are its ten statements 120 times over.
  for (int i = 0; i < lines; ++i) program.push_back(kStatements[i % std::size(kStatements)]);
  return program;
}

std::vector<std::string> TokenisedProgram(const std::vector<std::string>& typed) {
  ExactLiteralConverter conv;
  std::vector<std::string> out;
  // Each typed line has to convert, as the result is dereferenced at once; a statement added to
  // the table must keep to that.
  for (const std::string& line : typed) out.push_back(*InsertHiddenNumbers(TokeniseLine(line), conv));
  return out;
}

void PerLine(benchmark::State& state, size_t lines) {
  // Total lines over total time, inverted to give the seconds one line takes whatever the
  // program's length.
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TokeniseLine(benchmark::State& state) {
  auto program = TypedProgram(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const std::string& line : program) benchmark::DoNotOptimize(TokeniseLine(line));
  PerLine(state, program.size());
}

void BM_InsertHiddenNumbers(benchmark::State& state) {
  auto typed = TypedProgram(static_cast<int>(state.range(0)));
  // Tokenising is done ahead of the loop, so that the time is that of adding the hidden numbers
  // alone.
  std::vector<std::string> tokens;
  for (const std::string& line : typed) tokens.push_back(TokeniseLine(line));
  ExactLiteralConverter conv;
  for (auto _ : state)
    for (const std::string& line : tokens) benchmark::DoNotOptimize(InsertHiddenNumbers(line, conv));
  PerLine(state, tokens.size());
}

void BM_DeTokeniseLine(benchmark::State& state) {
  auto program = TokenisedProgram(TypedProgram(static_cast<int>(state.range(0))));
  for (auto _ : state)
    for (const std::string& line : program) benchmark::DoNotOptimize(DeTokeniseLine(line));
  PerLine(state, program.size());
}

// Text to token form with hidden numbers and back, for a program of about
// 40 KB in memory.
void BM_RoundTrip40K(benchmark::State& state) {
  auto typed = TypedProgram(1);
  size_t bytes = 0;
  int lines = 0;
  // Finds how many lines fill 40,000 bytes. Each pass builds a program one line longer and adds
  // the size of its last line, plus 5 for the line number, the length and the closing carriage
  // return. The repeated building is slow but comes before the timed loop.
  for (; bytes < 40000; ++lines) bytes += TokenisedProgram(TypedProgram(lines + 1)).back().size() + 5;
  typed = TypedProgram(lines);
  ExactLiteralConverter conv;
  for (auto _ : state) {
    for (const std::string& line : typed) {
      // The stored form goes straight back to text, so one iteration times all three steps on each
      // line.
      std::string stored = *InsertHiddenNumbers(TokeniseLine(line), conv);
      benchmark::DoNotOptimize(DeTokeniseLine(stored));
    }
  }
  state.counters["lines"] = lines;
  PerLine(state, typed.size());
}

void BM_EscapeUnescape(benchmark::State& state) {
  // The lines are in token form with hidden numbers, so escaping meets keyword codes and raw
  // number bytes as well as plain letters.
  auto program = TokenisedProgram(TypedProgram(static_cast<int>(state.range(0))));
  for (auto _ : state)
    for (const std::string& line : program)
      benchmark::DoNotOptimize(UnescapeSpectrumText(EscapeSpectrumText(line)));
  PerLine(state, program.size());
}

// A converter running the 48K ROM; null (and the benchmark skipped) when
// the ROM image is not found.
std::unique_ptr<RomLiteralConverter> RomConverter(benchmark::State& state) {
  // The ROM folder set at build time is tried first, then the system's; the benchmark is skipped
  // only when both reads fail.
  auto rom = talvoc::platform::ReadWholeFile(std::string(TALVOC_ROM_DIR) + "/48.rom");
  if (!rom) rom = talvoc::platform::ReadWholeFile("/usr/share/spectrum-roms/48.rom");
  if (!rom) {
    state.SkipWithError("48.rom not found");
    return nullptr;
  }
  return std::make_unique<RomLiteralConverter>(*rom);
}

// Hidden numbers from the ROM's own conversion (its cache warm, as in an
// editing session).
void BM_InsertHiddenNumbersRom(benchmark::State& state) {
  auto conv = RomConverter(state);
  if (!conv) return;
  auto typed = TypedProgram(static_cast<int>(state.range(0)));
  std::vector<std::string> tokens;
  for (const std::string& line : typed) tokens.push_back(TokeniseLine(line));
  // The one converter serves all iterations, so what it cached in the first pass is there for the
  // later ones.
  for (auto _ : state)
    for (const std::string& line : tokens) benchmark::DoNotOptimize(InsertHiddenNumbers(line, *conv));
  PerLine(state, tokens.size());
}

// One fraction through the ROM, no cache.
void BM_RomConvertFraction(benchmark::State& state) {
  auto conv = RomConverter(state);
  if (!conv) return;
  long n = 0;
  // The counter makes a new literal each time: 0.17, 0.27 and, at the tenth, 0.107. The closing 7
  // keeps the values apart too, where 0.1 and 0.10 would be equal.
  for (auto _ : state) benchmark::DoNotOptimize(conv->Convert("0." + std::to_string(++n) + "7"));
}

}  // namespace

// Arg(1200) is the line count the functions read as range(0). BM_RoundTrip40K takes none, since it
// works out its own count, and BM_RomConvertFraction has no program.
BENCHMARK(BM_InsertHiddenNumbersRom)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RomConvertFraction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TokeniseLine)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertHiddenNumbers)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeTokeniseLine)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EscapeUnescape)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip40K)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
