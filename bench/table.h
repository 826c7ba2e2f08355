// The rows of make bench's final table: every measure that has a goal or a
// peer, with its figure, the peer's, their ratio, the spread of the figure
// the goal is on, the goal and its verdict ("| " lines, which make bench
// gathers from the benches' logs and counts the misses of).
//
// A figure is judged with its spread (Figure, Verdict): a goal is met when
// the whole interval its measurement allows lies within it, missed when it
// lies beyond; when the interval crosses the goal, or lies outside what is
// possible, the figure is NOT MEASURED, which counts as missed too.
//
// A bench of per-iteration timings names its goals and runs through
// RunWithGoals, which times them in rounds and prints their rows after the
// benchmarks; a bench that measures in its own way (interleaved processes,
// a whole program) builds its rows with RowText and names their measures,
// so that a row that did not come (its benchmark missing, renamed or
// filtered out) still shows, as NOT RUN.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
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

// The median (of an even count, the mean of the middle two); 0 when empty.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// --- A figure and its spread ---------------------------------------------------------------

// A measured figure: value is the figure a row judges (the median of its
// samples, or the whole run the row names), low and high the ends of the
// interval its own measurement allows it (MedianFigure, RatioFigure; a
// count that varies not at all has none).
struct Figure {
  double value = 0, low = 0, high = 0;
};

inline Figure Exact(double value) { return {value, value, value}; }

// The chance that a count of n fair coin tosses comes up heads at most k times.
inline double HeadsAtMost(size_t n, size_t k) {
  double term = std::ldexp(1.0, -static_cast<int>(n)), sum = 0;  // C(n, 0) / 2^n
  for (size_t i = 0; i <= k && i <= n; ++i) {
    sum += term;
    term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
  }
  return sum;
}

// The median of the samples and the interval that holds the true median at
// least 95 % of the time, whatever the samples' distribution: from the k-th
// lowest to the k-th highest sample, k as large as that allows (of five
// samples or fewer, the lowest and the highest: 94 % of five).
inline Figure MedianFigure(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  size_t k = 1;  // [k-th, (n+1-k)-th] holds the median with 1 - 2 P(heads <= k - 1)
  while (k < n / 2 && 1 - 2 * HeadsAtMost(n, k) >= 0.95) ++k;
  return {Median(samples), samples[k - 1], samples[n - k]};
}

// The ratios of paired samples (ours[i] / peer[i]: the two timed in the
// same round), as a figure.
inline Figure RatioFigure(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
    if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
  return MedianFigure(ratios);
}

// What a goal asks of a figure: at most, under, at least or over a bound;
// the range a true figure can lie in at all (a cost is not below zero, a run
// with more work is not faster than the same run without it); and, for a
// goal on a difference of a few per cent ("within 2 %"), the widest spread
// that can judge it (as a share of the figure).
struct Aim {
  enum Side { AtMost, Under, AtLeast, Over };
  Side side = AtMost;
  double bound = 0;
  std::string text;  // "at most 1.3", "under 200 ms"
  double lowest = -std::numeric_limits<double>::infinity(), highest = std::numeric_limits<double>::infinity();
  double widest = std::numeric_limits<double>::infinity();
  bool Holds(double v) const {
    return side == AtMost ? v <= bound : side == Under ? v < bound : side == AtLeast ? v >= bound : v > bound;
  }
};

// The verdict on a figure: MET when its whole interval lies within the
// goal, NOT MET when wholly beyond; NOT MEASURED when the interval crosses
// the bound (the measurement cannot tell which side the figure is on), when
// it is wider than the goal allows, or when the figure lies outside what is
// possible by more than its interval (the measurement went wrong). A goal
// NOT MEASURED counts as missed.
inline std::string Verdict(const Figure& f, const Aim& aim) {
  if (f.high < aim.lowest) return "NOT MEASURED (below what is possible)";
  if (f.low > aim.highest) return "NOT MEASURED (above what is possible)";
  if (!(f.low <= f.value && f.value <= f.high)) return "NOT MEASURED (no spread)";
  if ((f.high - f.low) / 2 >= aim.widest * std::abs(f.value)) return "NOT MEASURED (its spread is wider than the goal)";
  const bool low = aim.Holds(f.low), high = aim.Holds(f.high);
  if (low && high) return "MET";
  if (!low && !high) return "NOT MET";
  return "NOT MEASURED (its spread crosses the goal)";
}

// The spread of a figure as the table shows it: half its interval, as a
// share of the figure; of a figure at or below zero, or one of no width
// beside it, in the figure's own terms (format).
inline std::string SpreadText(const Figure& f, const std::function<std::string(double)>& format = {}) {
  if (!std::isfinite(f.low) || !std::isfinite(f.high)) return "unknown";
  const double half = (f.high - f.low) / 2;
  char text[48];
  if (half == 0) return "0 (counted)";
  if (f.value > 0 && half < f.value) {
    std::snprintf(text, sizeof text, "\u00b1%.1f %%", 100 * half / f.value);
    return text;
  }
  if (format) return "\u00b1" + format(half);
  std::snprintf(text, sizeof text, "\u00b1%.3g", half);
  return text;
}

// One row of the table: the measure, our figure, the peer's and their
// ratio as shown, and the figure the goal is on with its spread.
struct Row {
  std::string measure, ours, peer = "-", ratio = "-";
  Figure judged = {};
  Aim aim = {};
  std::function<std::string(double)> format = {};  // the judged figure's terms, for its spread
};

inline std::string RowText(const Row& r) {
  return "| " + r.measure + " | " + r.ours + " | " + r.peer + " | " + r.ratio + " | " + SpreadText(r.judged, r.format) +
         " | " + r.aim.text + ": " + Verdict(r.judged, r.aim) + " |\n";
}

inline Aim AtMost(double bound, std::string text) { return {Aim::AtMost, bound, std::move(text)}; }
inline Aim Under(double bound, std::string text) { return {Aim::Under, bound, std::move(text)}; }
inline Aim AtLeast(double bound, std::string text) { return {Aim::AtLeast, bound, std::move(text)}; }
inline Aim Over(double bound, std::string text) { return {Aim::Over, bound, std::move(text)}; }

// A ratio as the table writes it.
inline std::string RatioOf(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

// A goal on a benchmark's real time per iteration: under limitSeconds; with
// a peer benchmark, its time and the ratio are shown beside (and, when
// peerRatio is set, the goal is at most that ratio instead). Every goal is
// timed in rounds (TimeInRounds): its figure is the median of the rounds,
// its spread theirs.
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

// Keeps the times and prints nothing (the rounds of the goals).
class QuietReporter : public benchmark::BenchmarkReporter, public Times {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override { Take(runs); }
};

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
  return "| " + measure + " | - | - | - | - | " + (filtered ? "NOT RUN (filtered out)" : "NOT RUN") + " |\n";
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

// A benchmark name as a filter that matches it alone.
inline std::string ExactFilter(const std::string& name) {
  std::string spec = "^";
  for (char c : name) {
    if (std::string_view(".[]{}()\\*+?|^$").find(c) != std::string_view::npos) spec += '\\';
    spec += c;
  }
  return spec + "$";
}

// The rounds every goal is timed in: nine give the median's interval from
// the second lowest to the second highest round (96 %), so that one round
// disturbed at either end does not widen it.
inline constexpr int kGoalRounds = 9;

// Each benchmark's seconds per iteration, a sample a round.
using Samples = std::map<std::string, std::vector<double>>;

// Times the goals anew in rounds: a round runs every goal's benchmark once,
// and its peer in turn (which goes first alternates), so that what
// disturbs the machine for a while falls on one round of many goals, not
// on every round of one. Only the benchmarks that ran once already (the
// filter chose them; that run warmed them up). A benchmark that failed in
// a round has fewer samples than rounds.
inline Samples TimeInRounds(const std::vector<Goal>& goals, const std::map<std::string, double>& ran) {
  Samples samples;
  for (int round = 0; round < kGoalRounds; ++round) {
    for (const Goal& g : goals) {
      if (!ran.count(g.benchmark)) continue;
      std::vector<std::string> names = {g.benchmark};
      if (!g.peer.empty() && ran.count(g.peer)) names.insert(round % 2 ? names.begin() : names.end(), g.peer);
      for (const std::string& name : names) {
        auto& mine = samples[name];
        if (mine.size() > static_cast<size_t>(round)) continue;  // the peer of two goals: once a round
        QuietReporter quiet;
        benchmark::RunSpecifiedBenchmarks(&quiet, ExactFilter(name));
        if (auto it = quiet.Seconds.find(name); it != quiet.Seconds.end()) mine.push_back(it->second);
      }
    }
  }
  return samples;
}

// The rows of the goals: each judged on the median of its rounds (or of
// the rounds' ratios to its peer) and their spread. A goal whose rounds did
// not all run has no row (NOT RUN).
inline std::string GoalRows(const std::vector<Goal>& goals, const Samples& samples) {
  std::string rows;
  const auto full = [&](const std::string& name) -> const std::vector<double>* {
    auto it = samples.find(name);
    return it != samples.end() && it->second.size() == kGoalRounds ? &it->second : nullptr;
  };
  for (const Goal& g : goals) {
    const std::vector<double>* ours = full(g.benchmark);
    const std::vector<double>* peer = g.peer.empty() ? nullptr : full(g.peer);
    if (!ours || (g.peerRatio && !peer)) continue;
    Row row;
    row.measure = g.measure;
    row.ours = TimeText(Median(*ours));
    if (peer) {
      row.peer = TimeText(Median(*peer)) + (g.peerName.empty() ? "" : " " + g.peerName);
      row.ratio = RatioOf(RatioFigure(*ours, *peer).value);
    }
    if (g.peerRatio) {
      char goal[48];
      std::snprintf(goal, sizeof goal, "at most %.2f", *g.peerRatio);
      row.judged = RatioFigure(*ours, *peer);
      row.aim = AtMost(*g.peerRatio, goal);
    } else {
      row.judged = MedianFigure(*ours);
      row.aim = Under(g.limitSeconds, "under " + TimeText(g.limitSeconds));
      row.format = TimeText;
    }
    rows += RowText(row);
  }
  return rows;
}

// The time Google Benchmark gives each run of a benchmark unless told
// (--benchmark_min_time): a round is long enough for a figure and short
// enough for the rounds of every goal.
inline constexpr const char* kMinTimeFlag = "--benchmark_min_time=0.1";

// The main of a bench with goals: the benchmarks, the goals timed anew in
// rounds, the summary (read once they ran), then the goals' rows and a
// NOT RUN row for every goal or own row (ownRows: the measures of rows the
// bench prints itself in its summary) that did not come; exit 1 when failed
// was set (a result was wrong).
inline int RunWithGoals(int argc, char** argv, const std::vector<Goal>& goals, const std::string* summary = nullptr,
                        const bool* failed = nullptr, const std::vector<std::string>& ownRows = {}) {
  std::vector<char*> args(argv, argv + argc);
  std::string minTime = kMinTimeFlag;
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::string_view(a).starts_with("--benchmark_min_time"); }))
    args.insert(args.begin() + 1, minTime.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const Samples samples = goals.empty() ? Samples{} : TimeInRounds(goals, reporter.Seconds);
  benchmark::Shutdown();
  if (!samples.empty()) std::printf("Goals timed in %d rounds each (medians, spreads of the rounds).\n", kGoalRounds);
  std::vector<std::string> measures = ownRows;
  for (const Goal& g : goals) measures.push_back(g.measure);
  const std::string rows = (summary ? *summary : "") + GoalRows(goals, samples);
  std::printf("%s", WithRowsNotRun(rows, measures).c_str());
  return failed && *failed ? 1 : 0;
}

}  // namespace talvoc::bench
