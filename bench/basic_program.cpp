// Writing and reading a large program as .bas text, per line, and the whole
// round trip of a 40 KB program (which must stay well inside one 16 ms editor
// refresh); renumbering it in memory.
#include <benchmark/benchmark.h>

#include "table.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/bas_format.h"
#include "basic/renumber.h"
#include "basic/rom_number.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "core/system_variables.h"
#include "basic/tokeniser.h"
#include "core/machine.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::basic;

namespace {

// Lines of a typical program, with escapes the .bas text shows.
const char* const kStatements[] = {
    "BORDER 0: PAPER 0: INK 7: CLS: LET hi=0: LET lives=3",
    "PRINT AT y,x;\"\\a\\b\";AT y+1,x;\"\\c\\d\": LET x=x+dx*0.5",
    "IF ATTR (y,x)=66 THEN GO SUB 2000: LET score=score+10",
    "FOR i=0 TO 21: PRINT AT i,0;\"\\::\\::\\''\\..\";TAB 30;\"\\{i2}*\": NEXT i",
    "DATA 255,129,129,153,153,129,129,255,0.75,-1.5E-3",
    "LET k$=INKEY$: IF k$=\"o\" AND x>0 THEN LET dx=-1",
    "REM sprite data: see lines 9000 to 9100",
    "RESTORE 9000: FOR n=USR \"a\" TO USR \"d\"+7: READ b: POKE n,b: NEXT n",
    "BEEP 0.01,RND*24: PAUSE 2: IF lives<1 THEN GO TO 8000",
    "DIM s$(5,10): DIM t(5): LET s$(1)=\"`100 \\*\": RANDOMIZE USR 32768",
};

// The line records of a program of about the given size in bytes.
std::string ProgramImage(size_t bytes, LiteralConverter& conv, int* lineCount = nullptr) {
  std::string image;
  int n = 0;
  // The size is tested before each record is added, so the image ends at the size asked for or
  // past it by less than one record.
  while (image.size() < bytes) {
    std::string text = UnescapeSpectrumText(kStatements[n % std::size(kStatements)]);
    // Each statement in the table has to convert, as the result is dereferenced straight away. The
    // carriage return ends the line and counts towards its length.
    std::string body = *InsertHiddenNumbers(TokeniseLine(text), conv) + "\r";
    const int number = 1 + n;
    image += static_cast<char>(number >> 8);
    image += static_cast<char>(number & 0xFF);
    image += static_cast<char>(body.size() & 0xFF);
    image += static_cast<char>(body.size() >> 8);
    image += body;
    ++n;
  }
  // Numbers start at 1 and rise by 1, so n is both the count of lines and the number of the last
  // one.
  if (lineCount) *lineCount = n;
  return image;
}

// A view without a copy: the string must outlive the span and stay unchanged while it is in use.
std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void PerLine(benchmark::State& state, int lines) {
  // The rate is lines times iterations over the time, and kInvert turns it into seconds a line:
  // 1,000 lines in each of 100 iterations taking 1 s make 100,000 lines/s, shown as 10 us.
  state.counters["lines"] = lines;
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Over 1,000 lines, as much as a program image can hold.
constexpr size_t kLargeProgram = 65000;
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
  // The text is made once, before the loop, so that only the parsing is timed.
  const std::string text = WithBasCheckLine(BuildBasText(Bytes(image), image.size(), {}));
  BasReadOptions options;
  options.numbers = &conv;
  for (auto _ : state) {
    BasLoad load = ParseBasFile(text, options);
    // Comparing sizes costs next to nothing inside the timed loop and still shows up a dropped
    // line.
    if (load.program.size() != image.size()) state.SkipWithError("lines were lost");
    benchmark::DoNotOptimize(load);
  }
  PerLine(state, lines);
}
BENCHMARK(BM_ReadBas)->Unit(benchmark::kMillisecond);

// Image -> .bas -> image for a 40 KB program; with the ROM's own number
// conversion when a ROM image is at hand (its results are cached, as in the
// program), else with exact rounding.
void BM_RoundTrip40KB(benchmark::State& state) {
  // Argument 1 asks for the ROM's conversion and is skipped with an error when the image can't be
  // read. Argument 0 takes exact rounding even if a ROM is there, because the first branch needs
  // both.
  std::unique_ptr<LiteralConverter> conv;
  if (auto rom = platform::ReadWholeFile(std::string(TALVOC_ROM_DIR) + "/48.rom"); rom && state.range(0))
    conv = std::make_unique<RomLiteralConverter>(*rom);
  else if (state.range(0))
    return state.SkipWithError("no 48K ROM image");
  else
    conv = std::make_unique<ExactLiteralConverter>();
  int lines = 0;
  // Built with the converter the loop uses, so the literals have been through it once before
  // timing starts.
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
    // Renumbering works on the machine's memory, so each iteration puts the program and its
    // pointers back first, with the clock stopped to keep the copying out of the result.
    state.PauseTiming();
    const uint16_t prog = 23755;
    std::copy(image.begin(), image.end(), m->Memory.begin() + prog);
    const uint16_t vars = static_cast<uint16_t>(prog + image.size());
    // An empty variables area is just its 80h end marker: VARS points at the marker, and the areas
    // after it start one byte further on.
    m->Memory[vars] = 0x80;
    for (uint16_t sv : {sysvar::PROG}) m->PutWord(sv, prog);
    for (uint16_t sv : {sysvar::VARS}) m->PutWord(sv, vars);
    for (uint16_t sv : {sysvar::E_LINE, sysvar::WORKSP, sysvar::STKBOT, sysvar::STKEND})
      m->PutWord(sv, static_cast<uint16_t>(vars + 1));
    // The program ends a little above 23755 + 40960 = 64715, which leaves it and the pointers
    // after it below the stack at 65280.
    m->CPU.SP = 0xFF00;
    state.ResumeTiming();
    benchmark::DoNotOptimize(RenumberProgram(*m, 0, 9999, 1, 1));
  }
  PerLine(state, lines);
}
BENCHMARK(BM_Renumber)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  // The names must match the registered ones, where ArgName adds the "/rom:0" and "/rom:1"
  // endings. Limits are in seconds, so 16e-3 is 16 ms.
  const std::vector<Goal> goals = {
      {"BM_RoundTrip40KB/rom:0", ".bas round trip of a 40 KB program (exact numbers), inside one editor refresh", 16e-3},
      {"BM_RoundTrip40KB/rom:1", ".bas round trip of a 40 KB program (the ROM's numbers), inside one editor refresh", 16e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
