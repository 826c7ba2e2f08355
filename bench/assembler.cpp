// Assembling a generated 10,000-line source (mixed instructions, 5,000
// labels, forward references to labels, no EQUs, two passes) into a
// buffer. Target: < 10 ms. Then the same source as a file, assembled to a
// binary file by our assembler as a program and by pasmo, the reference
// assembler, process against process; the bytes must be the same, or the
// bench fails.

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

std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string summary;
bool failed = false;
// The measure of its row.
constexpr const char* kProcessRow = "Assembler: 10,000-line file to a binary, whole process against whole process";

// Like with like: the same source file assembled into a binary file by our
// assembler as a program (asm_to_binary, beside this bench) and by pasmo,
// the reference assembler, each process from its start to its end, in
// alternating runs. The bytes of both must equal what the assembler makes
// in a buffer, or the bench fails.
void BM_WholeProcessAgainstPasmo(benchmark::State& state) {
  namespace fs = std::filesystem;
  const AsmText source = MakeSource();
  const fs::path dir = fs::temp_directory_path() / ("talvoc_bench_asm_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream text(dir / "source.asm");
    for (const std::string& line : source) text << line << "\n";
  }
  const std::string input = (dir / "source.asm").string(), ourOutput = (dir / "ours.bin").string(),
                    pasmoOutput = (dir / "pasmo.bin").string();
  const std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "asm_to_binary").string();
  std::vector<double> ours, pasmo;
  bool ran = true;
  for (auto _ : state) {
    for (int round = 0; round < 15; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        bool ok = false;
        if ((turn == 0) == (round % 2 == 0)) {
          ours.push_back(talvoc::bench::RunProcess({driver, input, ourOutput}, &ok));
        } else {
          pasmo.push_back(talvoc::bench::RunProcess({"/usr/bin/pasmo", "--bin", input, pasmoOutput}, &ok));
        }
        ran = ran && ok;
      }
    }
  }
  const std::vector<uint8_t> inBuffer = OurBytes(source), fromOurs = FileBytes(ourOutput),
                             fromPasmo = FileBytes(pasmoOutput);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ran || inBuffer.empty() || fromOurs != inBuffer || fromPasmo != inBuffer) {
    std::fprintf(stderr, "the bytes differ: in a buffer %zu bytes, asm_to_binary's file %zu, pasmo's %zu%s\n",
                 inBuffer.size(), fromOurs.size(), fromPasmo.size(),
                 ran ? "" : " (a process failed: is pasmo installed?)");
    failed = true;
    state.SkipWithError("the bytes differ from pasmo's");
    return;
  }
  using talvoc::bench::Median;
  using talvoc::bench::TimeText;
  const double o = Median(ours), p = Median(pasmo);
  const talvoc::bench::Figure ratio = talvoc::bench::RatioFigure(ours, pasmo);
  char line[300];
  std::snprintf(line, sizeof line,
                "10,000-line source file to a binary file, whole processes, medians of %zu alternating runs: "
                "asm_to_binary %.2f ms, pasmo %.2f ms, ours/pasmo %.2f (%.2f-%.2f); %zu bytes, equal to pasmo's\n",
                ours.size(), o * 1e3, p * 1e3, ratio.value, ratio.low, ratio.high, inBuffer.size());
  summary = line;
  talvoc::bench::Row row{kProcessRow, TimeText(o), TimeText(p) + " pasmo"};
  row.judged = ratio;
  row.ratio = talvoc::bench::RatioOf(ratio.value);
  row.aim = talvoc::bench::AtMost(1, "at most 1");
  summary += talvoc::bench::RowText(row);
  state.counters["ours_ms"] = o * 1e3;
  state.counters["pasmo_ms"] = p * 1e3;
  state.counters["bytes_equal_to_pasmo"] = static_cast<double>(inBuffer.size());
}
BENCHMARK(BM_WholeProcessAgainstPasmo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const std::vector<talvoc::bench::Goal> goals = {
      {"BM_Assemble10000Lines", "Assembler: 10,000 lines, two passes, into a buffer", 10e-3}};
  return talvoc::bench::RunWithGoals(argc, argv, goals, &summary, &failed, {kProcessRow});
}
