// The syntax checker, which runs on every keystroke: time per line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "basic/parser.h"
#include "basic/spectrum_text.h"

using namespace talvoc::basic;

namespace {

// The lines of the checker's test corpus, from the source tree (__FILE__
// may be relative to the build folder).
std::vector<std::string> CorpusLines() {
  const std::filesystem::path file =
      std::filesystem::path(TALVOC_SOURCE_DIR) / "tests" / "basic" / "data" / "syntax_corpus.bas";
  std::vector<std::string> lines;
  std::ifstream in(file);
  // Empty lines and those starting with # are not parsed. A file that can't be opened yields no
  // lines, and BM_ParseCorpus reports the empty list as an error.
  for (std::string text; std::getline(in, text);)
    if (!text.empty() && text[0] != '#') lines.push_back(UnescapeSpectrumText(text));
  return lines;
}

void BM_ParseTypicalLine(benchmark::State& state) {
  SyntaxChecker checker;
  const std::string line = "120 PRINT AT 10,5; INK 2; PAPER 7;\"Score: \";score;TAB 20;\"Lives: \";lives";
  for (auto _ : state) benchmark::DoNotOptimize(checker.ParseLine(line));
}
BENCHMARK(BM_ParseTypicalLine);

void BM_ParseLongLine(benchmark::State& state) {
  SyntaxChecker checker;
  // Whole statements are added until the line has at least 240 characters: 12 to start with and 42
  // for each addition, so six additions make 264.
  std::string line = "9000 LET t=0";
  while (line.size() < 240) line += ": LET t=t+PEEK (23672+n)*256^2-INT (RND*6)";
  for (auto _ : state) benchmark::DoNotOptimize(checker.ParseLine(line));
}
BENCHMARK(BM_ParseLongLine);

void BM_ParseCorpus(benchmark::State& state) {
  SyntaxChecker checker;
  const std::vector<std::string> lines = CorpusLines();
  if (lines.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  // One iteration parses the whole corpus, so the reported time grows with the file; per_line is
  // the figure to compare after lines are added to it.
  for (auto _ : state)
    for (const std::string& line : lines) benchmark::DoNotOptimize(checker.ParseLine(line));
  state.counters["lines"] = static_cast<double>(lines.size());
  // Lines a second, inverted to seconds a line: 500 lines parsed in 1 ms give 2 us.
  state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
