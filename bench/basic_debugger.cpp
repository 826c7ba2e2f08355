// The BASIC debugger's cost to a running program, on the real 48K ROM in
// fast mode, measured three ways in the same run, interleaved: with no
// debugger use; with 255 breakpoints on lines the program never runs and
// the windows closed (target: within 2% of the first); and with the Watch
// List open on ten variable, system-variable and memory watches (target:
// under 10 us a statement for all ten); by thread CPU time, the medians of
// the rounds' ratio and difference. Also a cached X>5 breakpoint
// condition (< 100 us), the walk of 1,000 variables (< 1 ms) and the
// listing's variable look-up (< 1 us).
#include <benchmark/benchmark.h>

#include "table.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulation/rom_files.h"
#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"
#include "core/system_variables.h"
#include "debugger/basic_debugger.h"
#include "debugger/variables_view.h"
#include "emulation/headless.h"
#include "emulation/rom.h"
#include "platform/file_io.h"

namespace {

using namespace talvoc;

// A machine whose statement trap reaches a debugger (its own, or one put in
// its place) and counts statements. Its clock moves 1 ms at each look (fast
// mode looks every 20000 T-states), so that a fast-mode slice ends after
// the same instructions in every run: the report's HALT turns for the rest
// of the slice, the same emulated work on every run, not whatever is left
// of 20 ms of the real clock.
class Counted : public HeadlessSpectrum {
 public:
  debugger::BasicDebugger Debugger{[] { return std::string("00:00:00"); }};
  debugger::BasicDebugger* Using = &Debugger;
  uint64_t Statements = 0, Now = 0;
  uint8_t BreakpointAt(uint16_t line, uint8_t statement) override { return Using->BreakpointAt(line, statement); }
  bool CheckBreakpoint(Machine& m, uint8_t slot) override { return Using->CheckBreakpoint(m, slot); }
  bool UpdateWatches(Machine& m) override {
    ++Statements;
    return Using->UpdateWatches(m);
  }
  uint64_t TickCountMs() override { return Now += 1; }
};

std::optional<std::vector<uint8_t>> Rom48() {
  const auto file = Find48kRomFile();
  if (!file) return std::nullopt;
  auto rom = platform::ReadWholeFile(*file, 0x4000);
  if (!rom || rom->size() != 0x4000) return std::nullopt;
  return rom;
}

std::unique_ptr<Counted> Booted() {
  auto zx = std::make_unique<Counted>();
  if (!zx->Init(LoadRomImages(nullptr).value_or(RomImages{}), false, nullptr) || !zx->BootToEditor()) return nullptr;
  return zx;
}

// Puts program lines straight into the program area.
void PutProgram(Machine& m, const std::vector<std::string>& lines) {
  basic::ExactLiteralConverter literals;
  for (const std::string& line : lines) {
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    const int number = std::stoi(line.substr(0, digits));
    std::string body = *basic::InsertHiddenNumbers(basic::TokeniseLine(line.substr(digits)), literals);
    body.push_back('\r');
    std::string record{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF),
                       static_cast<char>(body.size() & 0xFF), static_cast<char>(body.size() >> 8)};
    record += body;
    const uint16_t at = m.GetWord(sysvar::VARS);
    const uint16_t prog = m.GetWord(sysvar::PROG);
    basic::MakeRoom(m, at, static_cast<int32_t>(record.size()));
    m.PutWord(sysvar::PROG, prog);
    std::copy(record.begin(), record.end(), m.Memory.begin() + at);
  }
}

constexpr int kLoops = 10000;

// The CPU time this thread has used: the cost of the emulation itself, not
// of what else the machine runs meanwhile.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the loop program once; the statements it ran and the seconds taken.
std::pair<uint64_t, double> RunLoop(Counted& zx) {
  zx.Statements = 0;
  const double start = ThreadSeconds();
  const bool done = zx.RunDirectCommand("RUN", 100000);
  const double seconds = ThreadSeconds() - start;
  if (!done) return {0, seconds};
  return {zx.Statements, seconds};
}

// The measures of the rows worked out from the interleaved runs.
constexpr const char* kBreakpointsRow = "BASIC loop with 255 breakpoints it never meets, windows closed";
constexpr const char* kWatchesRow = "BASIC loop with the Watch List open on ten watches: time they add";
std::string costSummary;

void BM_BasicLoopStatementsPerSecond(benchmark::State& state) {
  // One machine, its debugger set up three ways and put in turn in its
  // place: three machines would each sit in memory of their own, and how
  // that lies in the caches moves their speeds apart by more than the
  // debugger does.
  auto zx = Booted();
  if (!zx) return state.SkipWithError("48K ROM not found (TALVOC_ROM_DIR)");
  const std::vector<std::string> program = {"10 REM fast", "15 LET a=0", "20 FOR i=1 TO " + std::to_string(kLoops),
                                            "30 LET a=a+1", "40 NEXT i"};
  PutProgram(zx->M(), program);
  const auto clock = [] { return std::string("00:00:00"); };
  debugger::BasicDebugger withBreakpoints{clock}, withWatches{clock};
  for (int line = 1000; line < 1255; ++line) withBreakpoints.Breakpoints.ToggleBreakpoint(line, 1);
  auto& w = withWatches.Watches;
  for (const char* name : {"a", "i", "zz"}) w.AddWatch(true, debugger::wtVariable, 0, 0, 0, "", name, false);
  for (uint8_t row : {19, 20, 23, 48}) w.AddWatch(true, debugger::wtSysVar, 0, row, 0, "", "", false);
  for (uint16_t a : {23552, 32768, 65534}) w.AddWatch(true, debugger::wtMemory, a == 32768 ? 2 : 1, 0, a, "", "", false);
  w.UpdateWatchList();
  withWatches.WatchListShown = true;

  // Seconds a statement with each debugger, a sample a round; which goes
  // first turns round.
  std::vector<double> perStatement[3];
  debugger::BasicDebugger* debuggers[3] = {&zx->Debugger, &withBreakpoints, &withWatches};
  for (auto _ : state) {
    const size_t first = perStatement[0].size() % 3;
    for (size_t turn = 0; turn < 3; ++turn) {
      const size_t k = (first + turn) % 3;
      zx->Using = debuggers[k];
      const auto [n, s] = RunLoop(*zx);
      if (n < 2 * kLoops) return state.SkipWithError("the program did not run to its end");
      perStatement[k].push_back(s / static_cast<double>(n));
    }
  }
  zx->Using = &zx->Debugger;
  using talvoc::bench::Figure;
  // The speed with breakpoints against without, and the time the watches
  // add to a statement, round by round: the breakpoints and the watches
  // only add work, so a faster run with them, or a cost below zero, by
  // more than the spread is a measurement gone wrong.
  const Figure breakpoints = talvoc::bench::RatioFigure(perStatement[0], perStatement[1]);
  std::vector<double> added;
  for (size_t i = 0; i < perStatement[0].size(); ++i) added.push_back((perStatement[2][i] - perStatement[0][i]) * 1e6);
  const Figure watches = talvoc::bench::MedianFigure(added);
  const auto rate = [](const std::vector<double>& v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.0f statements/s", 1 / talvoc::bench::Median(v));
    return std::string(text);
  };
  const auto micro = [](double us) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2f us", us);
    return std::string(text);
  };
  talvoc::bench::Aim within = talvoc::bench::AtLeast(0.98, "within 2 %");
  within.highest = 1;
  within.widest = 0.02;
  talvoc::bench::Aim under = talvoc::bench::Under(10, "under 10 us a statement");
  under.lowest = 0;
  costSummary =
      talvoc::bench::RowText({kBreakpointsRow, rate(perStatement[1]), rate(perStatement[0]) + " without",
                              talvoc::bench::RatioOf(breakpoints.value), breakpoints, within}) +
      talvoc::bench::RowText({kWatchesRow, micro(watches.value) + " a statement", rate(perStatement[0]) + " without",
                              "-", watches, under, micro});
  state.counters["plain_stmts_per_s"] = 1 / talvoc::bench::Median(perStatement[0]);
  state.counters["bp255_vs_plain"] = breakpoints.value;
  state.counters["watch10_extra_us_per_stmt"] = watches.value;
}
BENCHMARK(BM_BasicLoopStatementsPerSecond)->Unit(benchmark::kMillisecond)->Iterations(25);

void BM_CachedConditionXGreaterThan5(benchmark::State& state) {
  auto zx = Booted();
  const auto rom = Rom48();
  if (!zx || !rom) return state.SkipWithError("48K ROM not found (TALVOC_ROM_DIR)");
  basic::ExpressionEvaluator evaluator(*rom);
  zx->Debugger.SetEvaluator(&evaluator);
  zx->RunDirectCommand("LET x=7");
  auto& b = zx->Debugger.Breakpoints;
  b.ToggleBreakpoint(10, 1);
  b.SetCondition(1, "x>5");
  b.At(1).Break = false;
  b.At(1).LogText = "hit";
  for (auto _ : state) benchmark::DoNotOptimize(zx->Debugger.CheckBreakpoint(zx->M(), 1));
  if (zx->Debugger.Log.Lines().size() != std::min<size_t>(state.iterations(), debugger::DebugLog::kMaxLines))
    state.SkipWithError("the condition was not true every time");
}
BENCHMARK(BM_CachedConditionXGreaterThan5)->Unit(benchmark::kMicrosecond);

// A machine whose variables area holds count numbers named v0, v1...
std::unique_ptr<Counted> WithVariables(int count) {
  auto zx = Booted();
  if (!zx) return nullptr;
  zx->RunDirectCommand("CLS");  // the machine leaves its start-up state
  Machine& m = zx->M();
  std::string area;
  for (int i = 0; i < count; ++i) {
    const std::string name = "v" + std::to_string(i);
    area.push_back(static_cast<char>(0xA0 | (name[0] & 0x1F)));
    for (size_t k = 1; k < name.size(); ++k)
      area.push_back(static_cast<char>(name[k] | (k + 1 == name.size() ? 0x80 : 0)));
    area += basic::FloatToSpectrum(i);
  }
  const uint16_t end = static_cast<uint16_t>(m.GetWord(sysvar::E_LINE) - 1);  // the 80h marker
  const uint16_t vars = m.GetWord(sysvar::VARS);
  if (!basic::MakeRoom(m, end, static_cast<int32_t>(area.size()))) return nullptr;
  m.PutWord(sysvar::VARS, vars);  // an empty area starts where it was
  std::copy(area.begin(), area.end(), m.Memory.begin() + end);
  return zx;
}

void BM_Walk1000Variables(benchmark::State& state) {
  auto zx = WithVariables(1000);
  if (!zx) return state.SkipWithError("48K ROM not found (TALVOC_ROM_DIR)");
  for (auto _ : state) {
    const auto rows = debugger::ListVariables(zx->M());
    if (rows.size() != 1000 || rows[999].Contents != "999") {
      const std::string why = "wrong variables: " + std::to_string(rows.size()) + " " +
                              (rows.empty() ? std::string() : rows.back().Name + "=" + rows.back().Contents);
      return state.SkipWithError(why.c_str());
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_Walk1000Variables)->Unit(benchmark::kMicrosecond);

void BM_VarExistsAmong1000(benchmark::State& state) {
  auto zx = WithVariables(1000);
  if (!zx) return state.SkipWithError("48K ROM not found (TALVOC_ROM_DIR)");
  debugger::VariableNames names;
  names.Build(debugger::ListVariables(zx->M()));
  int found = 0;
  const char* asked[] = {"V500", "V999", "W1", "V0"};
  size_t k = 0;
  for (auto _ : state) found += names.Exists(asked[k++ & 3]) ? 1 : 0;
  if (found == 0) state.SkipWithError("nothing found");
}
BENCHMARK(BM_VarExistsAmong1000)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  using talvoc::bench::Goal;
  const std::vector<Goal> goals = {
      {"BM_CachedConditionXGreaterThan5", "Breakpoint condition X>5, cached", 100e-6},
      {"BM_Walk1000Variables", "Variables window: walk of 1,000 variables", 1e-3},
      {"BM_VarExistsAmong1000", "Listing's variable look-up among 1,000", 1e-6},
  };
  return talvoc::bench::RunWithGoals(argc, argv, goals, &costSummary, nullptr, {kBreakpointsRow, kWatchesRow});
}
