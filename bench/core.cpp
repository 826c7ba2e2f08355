// Emulated speed of the Z80 core's frame loop against the same core driven
// one instruction at a time, and against libz80ex, on the whole of zexdoc,
// with our access-map marking on (the ROM guard off, as zexdoc needs).
//
// The whole exerciser runs five times, each time in a process of its own
// (this program started again with --whole-run), one after the other. Every
// process runs the same three runs side by side, interleaved in slices of
// the same T-states: our core in its frame loop, our core one instruction at
// a time (as the peer is driven) and libz80ex. Each run must end at the
// warm-boot address with all 67 groups reporting OK. Each process gives one
// figure, the frame loop's emulated speed (in T-states per second of
// processor time) against the one-at-a-time core's, the median over the
// rounds of the two slices of a round (libz80ex's whole run is shown beside
// it); the row judges the median of the five, its interval from the lowest
// to the highest. Every process is laid out alike in memory (no address
// randomisation). The ratio still moves from one process to the next with
// the host's state, by more than between the rounds of one run, so only
// whole runs in processes of their own tell its spread; against our own core
// it moves far less than against libz80ex, whose speed moves with the host
// apart from ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/personality.h>
#include <time.h>

extern "C" {
#include <z80ex/z80ex.h>
}

#include "../tests/core/cpm_harness.h"
#include "interleaved.h"
#include "table.h"
#include "platform/file_io.h"

namespace {

constexpr uint64_t kSlice = 500'000'000;        // T-states per slice
constexpr uint64_t kLimit = 200'000'000'000;   // far beyond the whole exerciser
constexpr size_t kGroups = 67;
// The frame loop's whole run against the one-at-a-time core's, at least
// (see the README).
constexpr double kStepRatio = 2.45;
// The processes that each run the whole exerciser: of five, the median's
// interval runs from the lowest to the highest (94 %).
constexpr int kWholeRuns = 5;
// The option that makes this program one of those processes.
constexpr std::string_view kWholeRunOption = "--whole-run";

std::optional<std::vector<uint8_t>> Zexdoc() {
  const char* env = std::getenv("TALVOC_TESTDATA_DIR");
  std::filesystem::path dir = env && *env ? env : TALVOC_TESTDATA_DIR;
  return talvoc::platform::ReadWholeFile(dir / "z80/zex/zexdoc.bin");
}

// Whether the exerciser's output shows every group passed.
bool AllGroupsOk(const std::string& output) {
  if (output.find("ERROR") != std::string::npos) return false;
  size_t ok = 0;
  for (size_t at = output.find("OK"); at != std::string::npos; at = output.find("OK", at + 2)) ++ok;
  return ok == kGroups;
}

// The processor time this thread has used: a run's time is that of its
// slices, so that time the process waited for a processor on a busy host
// counts for none of the runs.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One run of the exerciser that can be advanced slice by slice.
struct Run {
  const char* name;
  std::function<uint64_t(uint64_t)> advance;  // runs about n T-states; returns those run
  std::function<bool()> done;
  std::function<std::string()> output;
  uint64_t tstates = 0;
  double seconds = 0;
  std::vector<double> rates{};  // T-states per second of each slice
};

// libz80ex on a flat 64 KB memory; the BDOS is served when the CPU fetches
// the opcode at 0005h (a RET there returns), the run ends at 0000h.
struct PeerMachine {
  uint8_t mem[0x10000];
  bool done = false;
  std::string output;
};

Z80EX_BYTE PeerRead(Z80EX_CONTEXT* cpu, Z80EX_WORD addr, int m1, void* data) {
  auto* p = static_cast<PeerMachine*>(data);
  if (m1 && addr < 8) {
    if (addr == 0) {
      p->done = true;
    } else if (addr == 5) {
      uint16_t bc = z80ex_get_reg(cpu, regBC), de = z80ex_get_reg(cpu, regDE);
      if ((bc & 0xFF) == 2) p->output += static_cast<char>(de & 0xFF);
      if ((bc & 0xFF) == 9)
        for (uint16_t a = de; p->mem[a] != '$'; ++a) p->output += static_cast<char>(p->mem[a]);
    }
  }
  return p->mem[addr];
}
void PeerWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data) {
  static_cast<PeerMachine*>(data)->mem[addr] = value;
}
Z80EX_BYTE PeerPortIn(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void PeerPortOut(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE PeerIntRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

using talvoc::bench::Median;

// The measure of the row this bench prints.
constexpr const char* kZexdocRow =
    "Z80 core, frame loop against one instruction at a time, whole zexdoc run in 5 processes (each interleaved in slices)";

// The exerciser on the cores side by side, interleaved in slices of the
// same T-states: our core in its frame loop, our core one instruction at a
// time and libz80ex.
class Pass {
 public:
  explicit Pass(const std::vector<uint8_t>& program) {
    talvoc::test::LoadCpmProgram(*frame_, frameBdos_, program);
    talvoc::test::LoadCpmProgram(*step_, stepBdos_, program);
    std::memset(peer_->mem, 0, sizeof peer_->mem);
    std::memcpy(peer_->mem + 0x100, program.data(), std::min<size_t>(program.size(), 0xFE00));
    peer_->mem[5] = 0xC9;  // RET
    peer_->mem[6] = 0x00;
    peer_->mem[7] = 0xF0;  // top of memory F000h
    PeerMachine* p = peer_.get();
    cpu_ = z80ex_create(PeerRead, p, PeerWrite, p, PeerPortIn, p, PeerPortOut, p, PeerIntRead, p);
    z80ex_reset(cpu_);
    z80ex_set_reg(cpu_, regPC, 0x100);
    Runs.push_back({"our core, frame loop", [this](uint64_t n) { return talvoc::test::RunCpmProgram(*frame_, n); },
                    [this] { return frameBdos_.finished; }, [this] { return frameBdos_.output; }});
    Runs.push_back({"our core, one instruction at a time",
                    [this](uint64_t n) {
                      uint64_t t = 0;
                      while (!stepBdos_.finished && t < n) t += step_->ExecuteInstruction();
                      return t;
                    },
                    [this] { return stepBdos_.finished; }, [this] { return stepBdos_.output; }});
    Runs.push_back({"libz80ex, one instruction at a time",
                    [this](uint64_t n) {
                      uint64_t t = 0;
                      while (!peer_->done && t < n) t += z80ex_step(cpu_);
                      return t;
                    },
                    [this] { return peer_->done; }, [this] { return peer_->output; }});
  }
  ~Pass() { z80ex_destroy(cpu_); }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  // Every run to its end, a slice of each in turn.
  void RunToTheEnd() {
    for (bool any = true; any;) {
      any = false;
      for (Run& r : Runs) {
        if (r.done() || r.tstates >= kLimit) continue;
        any = true;
        const double t0 = ThreadSeconds();
        const uint64_t t = r.advance(kSlice);
        const double s = ThreadSeconds() - t0;
        r.tstates += t;
        r.seconds += s;
        if (s > 0) r.rates.push_back(static_cast<double>(t) / s);
      }
    }
  }
  std::vector<Run> Runs;

 private:
  std::unique_ptr<talvoc::Machine> frame_ = std::make_unique<talvoc::Machine>();
  std::unique_ptr<talvoc::Machine> step_ = std::make_unique<talvoc::Machine>();
  talvoc::test::CpmBdos frameBdos_, stepBdos_;
  std::unique_ptr<PeerMachine> peer_ = std::make_unique<PeerMachine>();
  Z80EX_CONTEXT* cpu_ = nullptr;
};

// The whole exerciser in this process (--whole-run): one line a run,
// "name|T-states|seconds|ok", on standard output, then the frame loop's
// speed against the one-at-a-time core's, "rounds|ratio": the median over
// the rounds of the two slices' ratio, each round's two slices run one
// after the other on the same stretch of the exerciser, so that a moment
// the host ran slower counts as one round, not in the whole run's sums.
int WholeRunProcess() {
  auto program = Zexdoc();
  if (!program) {
    std::fprintf(stderr, "zexdoc.bin not found (TALVOC_TESTDATA_DIR)\n");
    return 1;
  }
  Pass pass(*program);
  pass.RunToTheEnd();
  for (const Run& r : pass.Runs)
    std::printf("%s|%llu|%.9f|%d\n", r.name, static_cast<unsigned long long>(r.tstates), r.seconds,
                r.done() && AllGroupsOk(r.output()) ? 1 : 0);
  const std::vector<double>&frame = pass.Runs[0].rates, &step = pass.Runs[1].rates;
  std::vector<double> rounds;
  for (size_t i = 0; i < frame.size() && i < step.size(); ++i)
    if (step[i] > 0) rounds.push_back(frame[i] / step[i]);
  std::printf("rounds|%.6f\n", Median(rounds));
  return 0;
}

// A run as a process of its own reported it.
struct RunResult {
  std::string name;
  uint64_t tstates = 0;
  double seconds = 0;
  bool ok = false;
  double MHz() const { return seconds > 0 ? tstates / seconds / 1e6 : 0; }
};

// Starts this program again for one whole run of the exerciser and reads
// what it reported: the frame loop's run, the one-at-a-time core's and
// libz80ex's, and the frame loop's ratio over the rounds. Empty when the
// process failed.
std::vector<RunResult> WholeRunInAProcess(double& rounds) {
  // Every process laid out alike in memory: where the machines' memory and
  // the stack fall moves the cores' speeds apart from one start to the next.
  personality(static_cast<unsigned long>(personality(0xFFFFFFFF)) | ADDR_NO_RANDOMIZE);
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " " +
                              std::string(kWholeRunOption);
  std::vector<RunResult> runs;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return {};
  char line[256];
  while (std::fgets(line, sizeof line, out)) {
    RunResult r;
    char name[128];
    unsigned long long tstates = 0;
    int ok = 0;
    if (std::sscanf(line, "rounds|%lf", &rounds) == 1) continue;
    if (std::sscanf(line, "%127[^|]|%llu|%lf|%d", name, &tstates, &r.seconds, &ok) != 4) continue;
    r.name = name;
    r.tstates = tstates;
    r.ok = ok != 0;
    runs.push_back(r);
  }
  if (pclose(out) != 0 || runs.size() != 3 || !(rounds > 0)) return {};
  return runs;
}

bool failed = false;
std::string summary;

void BM_WholeZexdocInterleaved(benchmark::State& state) {
  for (auto _ : state) {
    char line[512];
    summary = "whole zexdoc, interleaved in slices, in " + std::to_string(kWholeRuns) + " processes one after another:\n";
    std::vector<double> ratios, wholeRatios, peerRatios, ourMHz, stepMHz, peerMHz;
    for (int process = 0; process < kWholeRuns; ++process) {
      double rounds = 0;
      const std::vector<RunResult> runs = WholeRunInAProcess(rounds);
      if (runs.empty()) {
        failed = true;
        summary += "  a process for the whole run failed\n";
        break;
      }
      for (const RunResult& r : runs) {
        if (!r.ok) failed = true;
        std::snprintf(line, sizeof line, "  %d: %-36s %6.0f emulated MHz over %.1fG T-states%s\n", process + 1,
                      r.name.c_str(), r.MHz(), r.tstates / 1e9, r.ok ? ", all 67 groups OK" : ", NOT ALL GROUPS OK");
        summary += line;
      }
      const RunResult &frame = runs[0], &step = runs[1], &peer = runs[2];
      if (step.MHz() <= 0 || peer.MHz() <= 0) continue;
      ratios.push_back(rounds);
      wholeRatios.push_back(frame.MHz() / step.MHz());
      peerRatios.push_back(frame.MHz() / peer.MHz());
      ourMHz.push_back(frame.MHz());
      stepMHz.push_back(step.MHz());
      peerMHz.push_back(peer.MHz());
    }
    if (failed || ratios.size() != static_cast<size_t>(kWholeRuns)) {
      failed = true;
      state.SkipWithError("zexdoc did not pass on every core");
      return;
    }
    const talvoc::bench::Figure frameLoop = talvoc::bench::MedianFigure(ratios);
    const talvoc::bench::Figure againstPeer = talvoc::bench::MedianFigure(peerRatios);
    const talvoc::bench::Aim aim = talvoc::bench::AtLeast(kStepRatio, "at least " + talvoc::bench::RatioOf(kStepRatio));
    const auto each = [](const std::vector<double>& v) {
      std::string text;
      for (double r : v) text += (text.empty() ? "" : ", ") + talvoc::bench::RatioOf(r);
      return text;
    };
    std::snprintf(line, sizeof line,
                  "  ratio of the frame loop to the one-at-a-time core, each process's median over its rounds: %s; "
                  "median %.2f (%.2f-%.2f)\n"
                  "  the same over each process's whole runs: %s\n"
                  "  ratio of the frame loop's whole run to libz80ex's, each process: %s; median %.2f (%.2f-%.2f)\n"
                  "  target: frame loop at least %.2fx the one-at-a-time core: %s\n",
                  each(ratios).c_str(), frameLoop.value, frameLoop.low, frameLoop.high, each(wholeRatios).c_str(),
                  each(peerRatios).c_str(),
                  againstPeer.value, againstPeer.low, againstPeer.high, kStepRatio,
                  talvoc::bench::Verdict(frameLoop, aim).c_str());
    summary += line;
    char ours[32], peer[96];
    std::snprintf(ours, sizeof ours, "%.0f MHz", Median(ourMHz));
    std::snprintf(peer, sizeof peer, "%.0f MHz one at a time (libz80ex %.0f MHz, ratio %.2f)", Median(stepMHz),
                  Median(peerMHz), againstPeer.value);
    summary += talvoc::bench::RowText({kZexdocRow, ours, peer, talvoc::bench::RatioOf(frameLoop.value), frameLoop, aim});
    state.counters["our_MHz"] = Median(ourMHz);
    state.counters["one_at_a_time_MHz"] = Median(stepMHz);
    state.counters["libz80ex_MHz"] = Median(peerMHz);
    state.counters["ratio"] = frameLoop.value;
  }
}

BENCHMARK(BM_WholeZexdocInterleaved)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && argv[1] == kWholeRunOption) return WholeRunProcess();
  return talvoc::bench::RunWithSummary(argc, argv, summary, failed, {kZexdocRow});
}
