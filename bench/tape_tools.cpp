// The tape builder's list, the font folder walk and the memory ruler, each
// checked against its budget: the texts of a 2,000-entry tape (the list's
// rebuild) under 20 ms, GatherFonts over 2,000 files in 100 folders under
// 150 ms, and one ruler drawn under 1 ms.
#include <benchmark/benchmark.h>

#include "table.h"

#include <chrono>
#include <filesystem>

#include "files/font_files.h"
#include "files/tape.h"
#include "files/tape_edit.h"
#include "ide/mem_blocks.h"
#include "platform/file_io.h"

using namespace talvoc;

namespace {

// The mean time of the timed part per iteration, beside its budget (the
// table's row says whether it was kept).
void CheckBudget(benchmark::State& s, std::chrono::steady_clock::duration total, double budgetMs) {
  // Total holds only the spans between the two clock readings, so checks and clean-up in the loop
  // body stay out of the mean: 40 ms over 4 iterations gives 10. Call it after the loop, when the
  // iteration count is complete.
  const double ms = std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(s.iterations());
  s.counters["ms"] = ms;
  s.counters["budget_ms"] = budgetMs;
}

// Alternates the two kinds of entry, programs at even indexes and CODE blocks at odd ones, so both
// forms of text are built. A CODE block's start address is its index.
TapeList BigTape() {
  TapeList t;
  const std::vector<uint8_t> data(100, 7);
  for (int i = 0; i < 2000; ++i) {
    if (i % 2) t.AddTapeEntry(*MakeCodeTapeEntry("block" + std::to_string(i), static_cast<uint16_t>(i), data));
    else t.AddTapeEntry(*MakeProgramTapeEntry("prog" + std::to_string(i), 10, data, 100));
  }
  return t;
}

void BM_TapeListTexts(benchmark::State& s) {
  const TapeList t = BigTape();
  std::chrono::steady_clock::duration total{};
  for (auto _ : s) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> rows;
    // Room is taken once, so the timed part doesn't include moving strings as the vector grows.
    rows.reserve(t.TapeEntries.size());
    for (const TTapeEntry& e : t.TapeEntries) rows.push_back(TapeEntryText(e));
    total += std::chrono::steady_clock::now() - start;
    // Entry 1 is odd, so it is a CODE block with start 1 and the 100 data bytes, hence "1,100".
    if (rows.size() != 2000 || rows[1] != "Bytes: block1 CODE 1,100") s.SkipWithError("wrong list texts");
    benchmark::DoNotOptimize(rows);
  }
  CheckBudget(s, total, 20);
}

void BM_GatherFonts(benchmark::State& s) {
  namespace fs = std::filesystem;
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("talvoc_bench_fonts_" + std::to_string(::getpid()));
  // 768 bytes is 96 characters of 8 bytes. Both kinds get the same extension, so names don't tell
  // them apart.
  const std::vector<uint8_t> font(768, 0x3C), other(1000, 1);
  for (int f = 0; f < 100; ++f) {
    fs::create_directories(root / ("folder" + std::to_string(f)));
    for (int i = 0; i < 20; ++i)
      platform::WriteFileAtomic(root / ("folder" + std::to_string(f)) / ("file" + std::to_string(i) + ".chr"),
                                i % 2 ? font : other);
  }
  std::chrono::steady_clock::duration total{};
  for (auto _ : s) {
    const auto start = std::chrono::steady_clock::now();
    FontTree tree = GatherFonts(root);
    total += std::chrono::steady_clock::now() - start;
    // Odd files are the fonts: 10 in each of 100 folders makes 1000, and the check expects one
    // entry more.
    if (tree.FontFileList.size() != 1001) s.SkipWithError("wrong font count");
    benchmark::DoNotOptimize(tree);
  }
  CheckBudget(s, total, 150);
  std::error_code ec;
  // With an error code, a failed removal doesn't throw and end the run.
  fs::remove_all(root, ec);
}

void BM_DrawRuler(benchmark::State& s) {
  platform::TFastDIB image(537, 80, 24);
  std::chrono::steady_clock::duration total{};
  for (auto _ : s) {
    const auto start = std::chrono::steady_clock::now();
    ide::DrawRuler(image, 23755, 24000, 1, 200);
    total += std::chrono::steady_clock::now() - start;
    // Column 200 is the last argument given to DrawRuler, so the two must change together.
    if (image.ColorAt(200, 40) != platform::Rgb(130, 0, 0)) s.SkipWithError("no mouse line");
  }
  CheckBudget(s, total, 1);
}

}  // namespace

BENCHMARK(BM_TapeListTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherFonts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRuler)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  // Budgets here are in seconds, but CheckBudget takes milliseconds: 20e-3 here is 20 there.
  // Change both together, and keep each name equal to its registered function.
  const std::vector<Goal> goals = {
      {"BM_TapeListTexts", "Tape builder: texts of a 2,000-entry tape", 20e-3},
      {"BM_GatherFonts", "Font folder walk over 2,000 files in 100 folders", 150e-3},
      {"BM_DrawRuler", "Memory ruler drawn", 1e-3},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals);
}
