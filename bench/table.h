// The rows of make bench's final table: every measure that has a goal or a
// peer, with its figure, the peer's, their ratio, the goal and whether it
// was met ("| " lines, which make bench gathers from the benches' logs and
// counts the misses of).
//
// A bench of per-iteration timings names its goals and runs through
// RunWithGoals, which prints their rows after the benchmarks; a bench that
// measures in its own way (interleaved processes, a whole program) builds
// its rows with RowText and names their measures, so that a row that did
// not come (its benchmark missing, renamed or filtered out) still shows, as
// NOT RUN.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
// peerRatio is set, the goal is at most that ratio instead). A goal with a
// peer is measured in rounds that alternate the two benchmarks (see
// RunWithGoals), so that both see the same machine.
struct Goal {
  std::string benchmark;  // the name Google Benchmark gives it ("BM_Open/bas")
  std::string measure;
  double limitSeconds = 0;
  std::string peer = {};  // a benchmark of the same program
  std::string peerName = {};
  std::optional<double> peerRatio = {};
};

// The real time per iteration and the counters of every run.
struct Times {
  std::map<std::string, double> Seconds;
  std::map<std::string, std::map<std::string, double>> Counters;
  void Take(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
      Seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [name, counter] : run.counters) Counters[run.benchmark_name()][name] = counter.value;
    }
  }
};

// Keeps the times of every run, as it prints them.
class TimesReporter : public benchmark::ConsoleReporter, public Times {
 public:
  // Without colours: the rows that follow start their lines themselves.
  TimesReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    Take(runs);
  }
};

// Keeps the times and prints nothing (the alternating rounds of a goal with a peer).
class QuietReporter : public benchmark::BenchmarkReporter, public Times {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override { Take(runs); }
};

// Rows worked out from the runs (goals on counters, on several runs).
using RowsOf = std::function<std::string(const TimesReporter&)>;

// Whether the run was narrowed to some benchmarks (--benchmark_filter, or
// BENCHMARK_FILTER in the environment); read after benchmark::Initialize.
inline bool FilterGiven() {
  const std::string filter = benchmark::GetBenchmarkFilter();
  return !filter.empty() && filter != "." && filter != ".*" && filter != "all";
}

// The row of a measure whose benchmark did not run. Without a filter that is
// a goal missed (its benchmark is missing, renamed or failed): "NOT RUN",
// which make bench counts with the goals not met. A run narrowed by a filter
// leaves out what it filtered without a miss.
inline std::string NotRunRow(const std::string& measure, bool filtered) {
  return "| " + measure + " | - | - | - | " + (filtered ? "NOT RUN (filtered out)" : "NOT RUN") + " |\n";
}

// Whether text holds the row of measure (a line that starts "| measure |").
inline bool HasRow(const std::string& text, const std::string& measure) {
  const std::string start = "| " + measure + " |";
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
    if (at == 0 || text[at - 1] == '\n') return true;
  return false;
}

// text with a NOT RUN row added for every measure that has no row in it.
inline std::string WithRowsNotRun(std::string text, const std::vector<std::string>& measures) {
  const bool filtered = FilterGiven();
  for (const std::string& m : measures)
    if (!HasRow(text, m)) text += NotRunRow(m, filtered);
  return text;
}

inline std::string GoalRows(const std::vector<Goal>& goals, const std::map<std::string, double>& seconds) {
  std::string rows;
  for (const Goal& g : goals) {
    auto it = seconds.find(g.benchmark);
    if (it == seconds.end()) continue;  // not run: WithRowsNotRun says so
    const double ours = it->second;
    auto peer = g.peer.empty() ? seconds.end() : seconds.find(g.peer);
    const bool hasPeer = peer != seconds.end();
    if (g.peerRatio && !hasPeer) continue;  // a goal on the ratio, without its peer: not run either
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

// A benchmark name as a filter that matches it alone.
inline std::string ExactFilter(const std::string& name) {
  std::string spec = "^";
  for (char c : name) {
    if (std::string_view(".[]{}()\\*+?|^$").find(c) != std::string_view::npos) spec += '\\';
    spec += c;
  }
  return spec + "$";
}

// The median (of an even count, the mean of the middle two); 0 when empty.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of a goal with a peer, each running both benchmarks in turn.
inline constexpr int kPeerRounds = 5;

// Times a goal and its peer anew in rounds that alternate them (which goes
// first alternates too); seconds gets the medians. Both must have run once
// (the user's filter chose them; that run warmed them up).
inline void TimeAlternately(const Goal& g, std::map<std::string, double>& seconds) {
  if (g.peer.empty() || !seconds.count(g.benchmark) || !seconds.count(g.peer)) return;
  std::vector<double> ours, peer;
  for (int round = 0; round < kPeerRounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool oursNow = (turn == 0) == (round % 2 == 0);
      QuietReporter quiet;
      benchmark::RunSpecifiedBenchmarks(&quiet, ExactFilter(oursNow ? g.benchmark : g.peer));
      auto it = quiet.Seconds.find(oursNow ? g.benchmark : g.peer);
      if (it != quiet.Seconds.end()) (oursNow ? ours : peer).push_back(it->second);
    }
  }
  if (ours.size() != kPeerRounds || peer.size() != kPeerRounds) {
    // A round that failed leaves the goal without a figure: NOT RUN.
    seconds.erase(g.benchmark);
    return;
  }
  seconds[g.benchmark] = Median(ours);
  seconds[g.peer] = Median(peer);
  std::printf("%s against %s, medians of %d alternating rounds: %s against %s\n", g.benchmark.c_str(),
              g.peer.c_str(), kPeerRounds, TimeText(seconds[g.benchmark]).c_str(), TimeText(seconds[g.peer]).c_str());
}

// The main of a bench with goals: the benchmarks, the goals with a peer
// timed anew in alternating rounds, the summary (read once they ran), then
// the goals' rows, the rows that more gives, and a NOT RUN row for every goal
// or own row (ownRows: the measures of rows the bench prints itself, in the
// summary or through more) that did not come; exit 1 when failed was set (a
// result was wrong).
inline int RunWithGoals(int argc, char** argv, const std::vector<Goal>& goals, const RowsOf& more = {},
                        const std::string* summary = nullptr, const bool* failed = nullptr,
                        const std::vector<std::string>& ownRows = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::map<std::string, double> seconds = reporter.Seconds;
  for (const Goal& g : goals) TimeAlternately(g, seconds);
  benchmark::Shutdown();
  std::vector<std::string> measures = ownRows;
  for (const Goal& g : goals) measures.push_back(g.measure);
  const std::string rows = (summary ? *summary : "") + GoalRows(goals, seconds) + (more ? more(reporter) : "");
  std::printf("%s", WithRowsNotRun(rows, measures).c_str());
  return failed && *failed ? 1 : 0;
}

}  // namespace talvoc::bench
