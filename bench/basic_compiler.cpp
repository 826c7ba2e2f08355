// Compiling a 1,000-statement BASIC program (assignments with arithmetic,
// functions, comparisons and strings, loops, POKE, BORDER, and statements left
// uncompiled) into assembly text. Target: < 20 ms.
// GCC 12 reports a false -Wrestrict inside std::string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "assembler/basic_compiler.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"

namespace {

using namespace talvoc;

constexpr int kStatements = 1000;

std::string MakeProgram() {
  basic::ExactLiteralConverter conv;
  std::string area;
  int statements = 0;
  for (int line = 1; statements < kStatements; ++line) {
    const int n = line;
    const std::string v = "v" + std::to_string(n % 20);
    const std::string text = "LET " + v + "=" + std::to_string(n) + "+PEEK " + std::to_string(n) +
                             ": LET s$=\"ab\"+CHR$ 65: FOR i=1 TO 2: POKE 50000+i," + v + ": NEXT i: PRINT " +
                             v + ": BORDER " + std::to_string(n % 8) + ": LET t=-" + v + " OR " + v + "<>2";
    auto body = basic::InsertHiddenNumbers(basic::TokeniseLine(text), conv);
    if (!body) std::abort();
    area += basic::LineRecordBytes(static_cast<uint16_t>(line * 10), *body + "\r");
    statements += 8;
  }
  return area;
}

void BM_Compile1000Statements(benchmark::State& state) {
  const std::string area = MakeProgram();
  size_t lines = 0;
  for (auto _ : state) {
    CompiledBasic result = CompileProgramArea(area);
    lines = result.Lines.size();
    benchmark::DoNotOptimize(result.Lines.data());
  }

  // The result: every statement has its block, only PRINT is left out, and
  // the text assembles.
  const CompiledBasic result = CompileProgramArea(area);
  size_t blocks = 0, uncompiled = 0;
  for (const std::string& l : result.Lines) {
    if (l.starts_with("Line")) ++blocks;
    if (l.find("[Uncompiled") != std::string::npos) ++uncompiled;
  }
  std::vector<uint8_t> memory(0xC000, 0);
  TZ80Assembler a;
  a.SetOutputMemory(memory.data());
  const int errors = a.Assemble(result.Lines, -1, "");
  if (blocks != kStatements || uncompiled != kStatements / 8 || errors != 0) {
    for (int i = 0; i < a.ErrorCount(); ++i) {
      int32_t line = 0, code = 0;
      std::string message, file;
      a.GetError(i, line, message, code, file);
      std::fprintf(stderr, "%d: %s: %s\n", line, message.c_str(), result.Lines[line - 1].c_str());
    }
    std::fprintf(stderr, "unexpected result: %zu blocks, %zu uncompiled, %d assembly errors\n", blocks,
                 uncompiled, errors);
    std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kStatements);
  state.counters["output lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Compile1000Statements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
