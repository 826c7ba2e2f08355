// The rows of make bench's final table: every measure that has a goal or a
// peer, with its figure, the peer's, their ratio, the goal and whether it
// was met ("| " lines, which make bench gathers from the benches' logs and
// counts the misses of).
//
// A bench of per-iteration timings names its goals and runs through
// RunWithGoals, which prints their rows after the benchmarks; a bench that
// measures in its own way (interleaved processes, a whole program) builds
// its rows with RowText.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvoc::bench {

// A time for the table, in the unit that suits it.
inline std::string TimeText(double seconds) {
  char text[32];
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 10e-3) std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else if (seconds >= 10e-6) std::snprintf(text, sizeof text, "%.0f us", seconds * 1e6);
  else std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  return text;
}

inline std::string RatioText(double ours, double peer) {
  if (peer <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ours / peer);
  return text;
}

// One row: measure, our figure, the peer's ("-" without one), the ratio
// ("-"), and the goal with MET or NOT MET.
inline std::string RowText(const std::string& measure, const std::string& ours, const std::string& peer,
                           const std::string& ratio, const std::string& goal, bool met) {
  return "| " + measure + " | " + ours + " | " + peer + " | " + ratio + " | " + goal + ": " +
         (met ? "MET" : "NOT MET") + " |\n";
}

// A goal on a benchmark's real time per iteration: under limitSeconds; with
// a peer benchmark, its time and the ratio are shown beside (and, when
// peerRatio is set, the goal is at most that ratio instead).
struct Goal {
  std::string benchmark;  // the name Google Benchmark gives it ("BM_Open/bas")
  std::string measure;
  double limitSeconds = 0;
  std::string peer = {};  // a benchmark of the same program
  std::string peerName = {};
  std::optional<double> peerRatio = {};
};

// Keeps the real time per iteration and the counters of every run, as it
// prints them.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  // Without colours: the rows that follow start their lines themselves.
  TimesReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> Seconds;
  std::map<std::string, std::map<std::string, double>> Counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [name, counter] : run.counters) Counters[run.benchmark_name()][name] = counter.value;
    }
  }
};

// Rows worked out from the runs (goals on counters, on several runs).
using RowsOf = std::function<std::string(const TimesReporter&)>;

inline std::string GoalRows(const std::vector<Goal>& goals, const std::map<std::string, double>& seconds) {
  std::string rows;
  for (const Goal& g : goals) {
    auto it = seconds.find(g.benchmark);
    if (it == seconds.end()) continue;  // not run (filtered out, or it failed)
    const double ours = it->second;
    auto peer = g.peer.empty() ? seconds.end() : seconds.find(g.peer);
    const bool hasPeer = peer != seconds.end();
    const std::string peerText = hasPeer ? TimeText(peer->second) + (g.peerName.empty() ? "" : " " + g.peerName) : "-";
    const std::string ratio = hasPeer ? RatioText(ours, peer->second) : "-";
    if (g.peerRatio && hasPeer) {
      char goal[48];
      std::snprintf(goal, sizeof goal, "at most %.2f", *g.peerRatio);
      rows += RowText(g.measure, TimeText(ours), peerText, ratio, goal, ours <= *g.peerRatio * peer->second);
    } else {
      rows += RowText(g.measure, TimeText(ours), peerText, ratio, "under " + TimeText(g.limitSeconds),
                      ours < g.limitSeconds);
    }
  }
  return rows;
}

// The main of a bench with goals: the benchmarks, the summary (read once
// they ran), then the goals' rows and the rows that more gives; exit 1 when
// failed was set (a result was wrong).
inline int RunWithGoals(int argc, char** argv, const std::vector<Goal>& goals, const RowsOf& more = {},
                        const std::string* summary = nullptr, const bool* failed = nullptr) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("%s%s%s", summary ? summary->c_str() : "", GoalRows(goals, reporter.Seconds).c_str(),
              more ? more(reporter).c_str() : "");
  return failed && *failed ? 1 : 0;
}

}  // namespace talvoc::bench
