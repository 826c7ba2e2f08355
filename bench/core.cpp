// Emulated speed of the Z80 core against libz80ex on the whole of zexdoc,
// with our access-map marking on (the ROM guard off, as zexdoc needs).
//
// Three runs of the whole exerciser go side by side, interleaved in slices
// of the same T-states: our core in its frame loop, our core driven one
// instruction at a time (as the peer is driven), and libz80ex; then the
// frame loop and libz80ex once more. Each run must end at the warm-boot
// address with all 67 groups reporting OK. Printed: each run's emulated MHz
// over the whole exerciser, the ratios of the whole runs (the row judges
// the frame loop's over both passes, its spread from how each slice moved
// between them), and the median of the ratios slice by slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <z80ex/z80ex.h>
}

#include "../tests/core/cpm_harness.h"
#include "interleaved.h"
#include "table.h"
#include "platform/file_io.h"

namespace {

constexpr uint64_t kSlice = 2'000'000'000;      // T-states per slice
constexpr uint64_t kLimit = 200'000'000'000;   // far beyond the whole exerciser
constexpr size_t kGroups = 67;
// The frame loop's whole run against libz80ex's, at least (see the README).
constexpr double kZexdocRatio = 5.0;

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

// One run of the exerciser that can be advanced slice by slice.
struct Run {
  const char* name;
  std::function<uint64_t(uint64_t)> advance;  // runs about n T-states; returns those run
  std::function<bool()> done;
  std::function<std::string()> output;
  uint64_t tstates = 0;
  double seconds = 0;
  std::vector<double> sliceMHz = {};
  std::vector<double> sliceSeconds = {};  // every slice's, the last short one too
  double MHz() const { return seconds > 0 ? tstates / seconds / 1e6 : 0; }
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
constexpr const char* kZexdocRow = "Z80 core, whole zexdoc run twice (whole runs, interleaved in slices)";

// The exerciser on the cores side by side, interleaved in slices of the
// same T-states: our core in its frame loop, our core one instruction at a
// time (when asked for: it is compared, not judged) and libz80ex.
class Pass {
 public:
  Pass(const std::vector<uint8_t>& program, bool withSteps) {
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
    if (withSteps)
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
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t t = r.advance(kSlice);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.tstates += t;
        r.seconds += s;
        r.sliceSeconds.push_back(s);
        // A full slice only: the last, short one says little.
        if (t >= kSlice && s > 0) r.sliceMHz.push_back(t / s / 1e6);
      }
    }
  }
  const Run& Frame() const { return Runs.front(); }
  const Run& Peer() const { return Runs.back(); }

  std::vector<Run> Runs;

 private:
  std::unique_ptr<talvoc::Machine> frame_ = std::make_unique<talvoc::Machine>();
  std::unique_ptr<talvoc::Machine> step_ = std::make_unique<talvoc::Machine>();
  talvoc::test::CpmBdos frameBdos_, stepBdos_;
  std::unique_ptr<PeerMachine> peer_ = std::make_unique<PeerMachine>();
  Z80EX_CONTEXT* cpu_ = nullptr;
};

// The ratio of our frame loop's emulated speed to libz80ex's over the whole
// exerciser run twice (both passes' T-states over both passes' seconds),
// with its spread. The same slice of the two passes is the same work, so
// what moves its ratio from one pass to the other is the measurement's
// noise: its size (the root mean square of the slices' log-ratio changes,
// over the square root of two) weighed by each slice's share of the
// peer's time gives the whole ratio's standard error; the interval is two
// of them either side.
talvoc::bench::Figure WholeRatio(const Pass& a, const Pass& b) {
  const auto mhz = [](double t, double s) { return s > 0 ? t / s : 0; };
  const double ours = mhz(static_cast<double>(a.Frame().tstates + b.Frame().tstates), a.Frame().seconds + b.Frame().seconds);
  const double peer = mhz(static_cast<double>(a.Peer().tstates + b.Peer().tstates), a.Peer().seconds + b.Peer().seconds);
  const double value = peer > 0 ? ours / peer : 0;
  const size_t slices = std::min({a.Frame().sliceMHz.size(), a.Peer().sliceMHz.size(), b.Frame().sliceMHz.size(),
                                  b.Peer().sliceMHz.size()});
  if (slices < 2 || value <= 0) return {value, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double squares = 0;
  for (size_t i = 0; i < slices; ++i) {
    const double moved = std::log((a.Frame().sliceMHz[i] / a.Peer().sliceMHz[i]) / (b.Frame().sliceMHz[i] / b.Peer().sliceMHz[i]));
    squares += moved * moved;
  }
  const double noise = std::sqrt(squares / static_cast<double>(slices) / 2);
  const double peerSeconds = a.Peer().seconds + b.Peer().seconds;
  double shares = 0;
  for (const Pass* pass : {&a, &b})
    for (double s : pass->Peer().sliceSeconds) shares += (s / peerSeconds) * (s / peerSeconds);
  const double error = noise * std::sqrt(shares);
  return {value, value * std::exp(-2 * error), value * std::exp(2 * error)};
}

bool failed = false;
std::string summary;

void BM_WholeZexdocInterleaved(benchmark::State& state) {
  auto program = Zexdoc();
  if (!program) {
    state.SkipWithError("zexdoc.bin not found (TALVOC_TESTDATA_DIR)");
    failed = true;
    return;
  }
  for (auto _ : state) {
    // Twice: the second pass gives the first's noise (and the frame loop's
    // and the peer's figures are of both).
    Pass first(*program, true), second(*program, false);
    first.RunToTheEnd();
    second.RunToTheEnd();

    char line[512];
    summary = "whole zexdoc, interleaved, run twice:\n";
    for (const Pass* pass : {&first, &second}) {
      for (const Run& r : pass->Runs) {
        const bool ok = r.done() && AllGroupsOk(r.output());
        if (!ok) failed = true;
        std::snprintf(line, sizeof line, "  %-36s %6.0f emulated MHz over %.1fG T-states%s\n", r.name, r.MHz(),
                      r.tstates / 1e9, ok ? ", all 67 groups OK" : ", NOT ALL GROUPS OK");
        summary += line;
      }
    }
    const std::vector<Run>& runs = first.Runs;
    std::vector<double> frameRatios, stepRatios;
    for (size_t i = 0; i < runs[2].sliceMHz.size(); ++i) {
      if (i < runs[0].sliceMHz.size()) frameRatios.push_back(runs[0].sliceMHz[i] / runs[2].sliceMHz[i]);
      if (i < runs[1].sliceMHz.size()) stepRatios.push_back(runs[1].sliceMHz[i] / runs[2].sliceMHz[i]);
    }
    const talvoc::bench::Figure frameLoop = WholeRatio(first, second);
    const talvoc::bench::Aim aim = talvoc::bench::AtLeast(kZexdocRatio, "at least " + talvoc::bench::RatioOf(kZexdocRatio));
    std::snprintf(line, sizeof line,
                  "  ratio to libz80ex, whole runs of both passes: frame loop %.2f (%.2f-%.2f); first pass: frame "
                  "loop %.2f, one instruction at a time %.2f, second pass: frame loop %.2f\n"
                  "  ratio to libz80ex, median of %zu interleaved slices of the first pass: frame loop %.2f, one at "
                  "a time %.2f\n"
                  "  target: frame loop's whole run at least %.2fx libz80ex: %s\n",
                  frameLoop.value, frameLoop.low, frameLoop.high, runs[0].MHz() / runs[2].MHz(),
                  runs[1].MHz() / runs[2].MHz(), second.Frame().MHz() / second.Peer().MHz(), frameRatios.size(),
                  Median(frameRatios), Median(stepRatios), kZexdocRatio, talvoc::bench::Verdict(frameLoop, aim).c_str());
    summary += line;
    const double ourMHz = (first.Frame().tstates + second.Frame().tstates) / (first.Frame().seconds + second.Frame().seconds) / 1e6;
    const double peerMHz = (first.Peer().tstates + second.Peer().tstates) / (first.Peer().seconds + second.Peer().seconds) / 1e6;
    char ours[32], peer[32];
    std::snprintf(ours, sizeof ours, "%.0f MHz", ourMHz);
    std::snprintf(peer, sizeof peer, "%.0f MHz libz80ex", peerMHz);
    summary += talvoc::bench::RowText({kZexdocRow, ours, peer, talvoc::bench::RatioOf(frameLoop.value), frameLoop, aim});
    state.counters["our_MHz"] = ourMHz;
    state.counters["our_step_MHz"] = runs[1].MHz();
    state.counters["libz80ex_MHz"] = peerMHz;
    state.counters["ratio"] = frameLoop.value;
    if (failed) state.SkipWithError("zexdoc did not pass on every core");
  }
}

BENCHMARK(BM_WholeZexdocInterleaved)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return talvoc::bench::RunWithSummary(argc, argv, summary, failed, {kZexdocRow});
}
