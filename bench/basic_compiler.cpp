// Compiling a 1,000-statement BASIC program (assignments with arithmetic,
// functions, comparisons and strings, loops, POKE, BORDER, and statements left
// uncompiled) into assembly text. Target: < 20 ms.
//
// And what the compiler is for: three loops RUN by the 48K ROM on our
// emulator against their compiled code (assembled, placed at 40000 above
// RAMTOP, run with PRINT USR 40000) on the same ROM, in emulated T-states
// from the program's start to its end. Both runs must end with "0 OK" and
// leave the same variables and POKEd bytes, or the bench fails.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../tests/basic/spectrum48.h"
#include "interleaved.h"
#include "table.h"
#include "assembler/assembler.h"
#include "assembler/basic_compiler.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "basic/variables_area.h"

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

// --- Compiled against interpreted, on the ROM ---------------------------------------------

using talvoc::testing::Spectrum48;

struct Loop {
  const char* name;
  std::vector<std::string> lines;  // "10 LET a=1"
  uint16_t pokes = 0, pokeCount = 0;  // bytes that must agree
};

const Loop kLoops[] = {
    {"sum", {"10 LET s=0", "20 FOR i=1 TO 1000", "30 LET s=s+i*2-1", "40 NEXT i"}},
    {"poke", {"10 FOR i=1 TO 500: LET b=i-256*INT (i/256): POKE 50000+b,255-b: NEXT i"}, 50000, 256},
    {"strings", {"10 FOR i=1 TO 200: LET a$=\"x\"+CHR$ (48+i-10*INT (i/10)): LET n=NOT i>100 OR i=7: NEXT i"}},
};

// The measure of a loop's row.
std::string LoopRow(const Loop& loop) {
  return std::string("Compiled BASIC, ") + loop.name + " loop, against the ROM's interpreter";
}

// The ROM's RUN command and the report routine every program ends in.
constexpr uint16_t kRunCommand = 0x1EA1, kReport = 0x1303;

// Variables (name: kind and bytes; FOR variables without their looping
// line) and the POKEd bytes.
std::map<std::string, std::string> Results(const Spectrum48& zx, const Loop& loop) {
  std::map<std::string, std::string> out;
  std::span<const uint8_t> area = basic::VariablesArea(zx.m);
  for (const basic::VariableRecord& v : basic::VariableRecords(area)) {
    const uint32_t length = v.kind == basic::VarKind::ForLoop ? 15 : v.dataLength;
    out[v.name] = std::to_string(static_cast<int>(v.kind)) + ":" +
                  std::string(area.begin() + v.data, area.begin() + v.data + length);
  }
  if (loop.pokeCount) out["(pokes)"] = zx.Bytes(loop.pokes, loop.pokeCount);
  return out;
}

// A booted machine with RAMTOP at 39999 and T-states counted between two
// addresses the CPU reaches.
struct Timed {
  std::unique_ptr<Spectrum48> zx;
  uint64_t from = 0, to = 0;
  bool Ok() const { return from && to > from; }
  uint64_t TStates() const { return to - from; }
};

std::unique_ptr<Spectrum48> Booted(const std::vector<uint8_t>& rom) {
  auto zx = std::make_unique<Spectrum48>(rom);
  if (!zx->Boot() || !zx->EnterLine("\xFD" "39999")) return nullptr;  // CLEAR 39999
  return zx;
}

void Time(Timed& t, uint16_t start, uint16_t end) {
  Spectrum48& zx = *t.zx;
  zx.m.CPUBreakpoints[start] = 1;
  zx.m.CPUBreakpoints[end] = 1;
  zx.OnBreakpoint = [&t, &zx, start, end] {
    const uint16_t pc = zx.m.CPU.PC;
    if (pc == start && !t.from) t.from = zx.m.TStatesRun, zx.m.CPUBreakpoints[start] = 0;
    if (pc == end && t.from && !t.to) t.to = zx.m.TStatesRun, zx.m.CPUBreakpoints[end] = 0;
  };
}

std::string compiledSummary;
bool compiledFailed = false;

void BM_CompiledAgainstInterpretedOnTheRom(benchmark::State& state) {
  const auto rom = talvoc::testing::LoadRom48();
  if (!rom) {
    state.SkipWithError("48.rom not found (TALVOC_ROM_DIR)");
    compiledFailed = true;
    return;
  }
  std::string rows, tableRows;
  std::vector<double> ratios;
  for (auto _ : state) {
    for (const Loop& loop : kLoops) {
      // Interpreted: the lines entered through the ROM's editor, then RUN.
      Timed interpreted{Booted(*rom)};
      Timed compiled{Booted(*rom)};
      if (!interpreted.zx || !compiled.zx) {
        compiledFailed = true;
        break;
      }
      bool entered = true;
      for (const std::string& line : loop.lines) {
        const size_t blank = line.find(' ');
        entered = entered &&
                  interpreted.zx->EnterLine(line.substr(0, blank) + basic::TokeniseLine(line.substr(blank + 1)));
      }
      const std::string program = interpreted.zx->Program();
      Time(interpreted, kRunCommand, kReport);
      const bool ran = entered && interpreted.zx->EnterLine("\xF7", 20000);  // RUN
      const auto expected = Results(*interpreted.zx, loop);

      // Compiled: assembled by our assembler, run on a machine holding the
      // same program.
      const CompiledBasic code = CompileProgramArea(program);
      std::vector<uint8_t> memory(0xC000, 0);
      TZ80Assembler a;
      a.SetOutputMemory(memory.data());
      int endLine = -1;
      for (size_t i = 0; i < code.Lines.size(); ++i)
        if (code.Lines[i].find("; END OF PROGRAM") != std::string::npos) endLine = static_cast<int>(i);
      int endAddress = -1;
      a.EmitProc = [&](TZ80Assembler&, uint16_t address, uint16_t&, TZ80MemBlock*, int32_t depth, int32_t line) {
        if (depth == 0 && line == endLine) endAddress = address;
      };
      const bool assembled = code.Ok && a.Assemble(code.Lines, -1, "") == 0 && endAddress > 0 &&
                             a.OutputBlock()->LowestWritten == kCompiledOrg;
      if (assembled) {
        compiled.zx->InsertProgram(program);
        std::copy(memory.begin() + (kCompiledOrg - 0x4000), memory.begin() + (a.OutputBlock()->HighestWritten - 0x4000),
                  compiled.zx->m.Memory.begin() + kCompiledOrg);
        Time(compiled, kCompiledOrg, static_cast<uint16_t>(endAddress));
      }
      const bool compiledRan = assembled && compiled.zx->EnterLine("\xF5\xC0" "40000", 20000);  // PRINT USR 40000
      const auto actual = Results(*compiled.zx, loop);

      const bool ok = ran && compiledRan && interpreted.Ok() && compiled.Ok() &&
                      interpreted.zx->m.GetByte(Spectrum48::ERR_NR) == 0xFF &&
                      compiled.zx->m.GetByte(Spectrum48::ERR_NR) == 0xFF && expected == actual && expected.size() >= 2;
      if (!ok) compiledFailed = true;
      const double ratio = compiled.Ok() ? static_cast<double>(interpreted.TStates()) / compiled.TStates() : 0;
      ratios.push_back(ratio);
      char line[300];
      std::snprintf(line, sizeof line,
                    "  %-8s interpreted %9.3f M T-states, compiled %9.3f M T-states, compiled %.2fx as fast; "
                    "results %s\n",
                    loop.name, interpreted.TStates() / 1e6, compiled.TStates() / 1e6, ratio,
                    ok ? "equal, 0 OK" : "WRONG (differ, or not 0 OK)");
      rows += line;
      char ours[48], peer[48], times[16];
      std::snprintf(ours, sizeof ours, "%.3f M T-states", compiled.TStates() / 1e6);
      std::snprintf(peer, sizeof peer, "%.3f M T-states interpreted", interpreted.TStates() / 1e6);
      std::snprintf(times, sizeof times, "%.2fx", ratio);
      // Emulated T-states: counted, the same on every run.
      tableRows += talvoc::bench::RowText({LoopRow(loop), ours, peer, times, talvoc::bench::Exact(ok ? ratio : 0),
                                           talvoc::bench::Over(1, "faster than the interpreter")});
    }
  }
  compiledSummary = "Compiled BASIC against the ROM's interpreter, emulated T-states on the 48K ROM:\n" + rows + tableRows;
  for (size_t i = 0; i < ratios.size(); ++i) state.counters[kLoops[i].name] = ratios[i];
  if (compiledFailed) state.SkipWithError("a run did not end as expected");
}
BENCHMARK(BM_CompiledAgainstInterpretedOnTheRom)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<talvoc::bench::Goal> goals = {
      {"BM_Compile1000Statements", "Compiler: 1,000 statements to assembly text", 20e-3}};
  std::vector<std::string> rows;
  for (const Loop& loop : kLoops) rows.push_back(LoopRow(loop));
  return talvoc::bench::RunWithGoals(argc, argv, goals, &compiledSummary, &compiledFailed, rows);
}
