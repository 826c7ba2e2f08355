// Assembling a generated 10,000-line source (mixed instructions, 5,000
// labels, forward references to labels, no EQUs, two passes) into a
// buffer. Target: < 10 ms. Beside it pasmo, the reference assembler,
// assembling the same source as a program; its bytes must equal ours, or
// the bench fails.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "interleaved.h"
#include "table.h"

namespace {

using talvoc::AsmText;
using talvoc::TZ80Assembler;
using talvoc::TZ80MemBlock;

AsmText MakeSource() {
  AsmText lines;
  lines.reserve(10000);
  lines.push_back(" ORG 6000H");
  const int labels = 5000;
  for (int i = 0; i < labels; ++i) {
    // A label line with an instruction, then one more instruction that often
    // refers to a label further on (resolved in the second pass).
    const std::string next = "L" + std::to_string(i + 1 < labels ? i + 1 : i);
    const std::string far = "L" + std::to_string(i + 40 < labels ? i + 40 : i);
    std::string label = "L" + std::to_string(i) + ":";
    switch (i % 10) {
      case 0: lines.push_back(label + " LD A,(IX+5)"); lines.push_back(" JR NZ," + next); break;
      case 1: lines.push_back(label + " LD HL," + far); lines.push_back(" ADD A,0FH ; comment"); break;
      case 2: lines.push_back(label + " CALL " + far); lines.push_back(" DJNZ " + label.substr(0, label.size() - 1)); break;
      case 3: lines.push_back(label + " LD (IY-3),$7F"); lines.push_back(" BIT 3,(HL)"); break;
      case 4: lines.push_back(label + " PUSH BC"); lines.push_back(" LD DE,(" + far + "+2)"); break;
      case 5: lines.push_back(label + " DEFB 1,2,\"AB\",%1010"); lines.push_back(" EX DE,HL"); break;
      case 6: lines.push_back(label + " SUB (HL)"); lines.push_back(" JP NC," + far); break;
      case 7: lines.push_back(label + " LD A,'X'+1"); lines.push_back(" OUT (0FEH),A"); break;
      case 8: lines.push_back(label + " DEFW " + far + "," + next); lines.push_back(" RES 7,(IX-2)"); break;
      default: lines.push_back(label + " POP AF"); lines.push_back(" LD (4000H+32),A"); break;
    }
  }
  lines.resize(10000, " NOP");
  return lines;
}

void BM_Assemble10000Lines(benchmark::State& state) {
  const AsmText source = MakeSource();
  std::vector<uint8_t> memory(0xC000, 0);
  int passes = 0;
  for (auto _ : state) {
    TZ80Assembler a;
    a.SetOutputMemory(memory.data());
    passes = 0;
    a.OnPassStart = [&](TZ80Assembler&) { ++passes; };
    int errors = a.Assemble(source, -1, "");
    if (errors != 0 || passes != 2) {
      int32_t line = 0, code = 0;
      std::string message, file;
      a.GetError(0, line, message, code, file);
      std::fprintf(stderr, "unexpected result: %d errors (%s at line %d), %d passes\n", errors,
                   message.c_str(), line, passes);
      std::abort();
    }
    benchmark::DoNotOptimize(memory.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(source.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["passes"] = passes;
}
BENCHMARK(BM_Assemble10000Lines)->Unit(benchmark::kMillisecond);

// Our bytes for the source, from 6000H on.
std::vector<uint8_t> OurBytes(const AsmText& source) {
  std::vector<uint8_t> memory(0xC000, 0);
  TZ80Assembler a;
  a.SetOutputMemory(memory.data());
  a.Assemble(source, -1, "");
  const TZ80MemBlock* out = a.OutputBlock();
  if (out->LowestWritten != 0x6000 || out->HighestWritten <= out->LowestWritten) return {};
  return {memory.begin() + (out->LowestWritten - 0x4000), memory.begin() + (out->HighestWritten - 0x4000)};
}

// The reference assembler on the same source, as a program (its start
// included); its bytes must equal ours, or the bench fails.
void BM_PasmoSameSource(benchmark::State& state) {
  const AsmText source = MakeSource();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("talvoc_bench_asm_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream text(dir / "source.asm");
    for (const std::string& line : source) text << line << "\n";
  }
  const std::string input = (dir / "source.asm").string(), output = (dir / "source.bin").string();
  bool ran = true;
  for (auto _ : state) {
    bool ok = false;
    talvoc::bench::RunProcess({"/usr/bin/pasmo", "--bin", input, output}, &ok);
    ran = ran && ok;
  }
  std::ifstream bin(dir / "source.bin", std::ios::binary);
  const std::vector<uint8_t> theirs{std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>()};
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  const std::vector<uint8_t> ours = OurBytes(source);
  if (ours.empty() || !ran || ours != theirs) {
    std::fprintf(stderr, "the bytes differ from pasmo's: ours %zu bytes, pasmo's %zu bytes%s\n", ours.size(),
                 theirs.size(), ran ? "" : " (pasmo did not run: is it installed?)");
    state.SkipWithError("the bytes differ from pasmo's");
    return;
  }
  state.counters["bytes_equal_to_pasmo"] = static_cast<double>(ours.size());
}
BENCHMARK(BM_PasmoSameSource)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<talvoc::bench::Goal> goals = {{"BM_Assemble10000Lines",
                                                   "Assembler: 10,000 lines, two passes, into a buffer", 10e-3,
                                                   "BM_PasmoSameSource", "pasmo (a process)"}};
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
