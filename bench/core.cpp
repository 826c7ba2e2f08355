// Emulated speed of the Z80 core against libz80ex on the whole of zexdoc,
// with our access-map marking on (the ROM guard off, as zexdoc needs).
//
// Three runs of the whole exerciser go side by side, interleaved in slices
// of the same T-states: our core in its frame loop, our core driven one
// instruction at a time (as the peer is driven), and libz80ex. Each run must
// end at the warm-boot address with all 67 groups reporting OK. Printed:
// each run's emulated MHz over the whole exerciser, the ratios of the whole
// runs, and the median of the ratios slice by slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
  std::vector<double> sliceMHz;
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
constexpr const char* kZexdocRow = "Z80 core, whole zexdoc (median of interleaved slices)";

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
    // Our core in its frame loop.
    auto frame = std::make_unique<talvoc::Machine>();
    talvoc::test::CpmBdos frameBdos;
    talvoc::test::LoadCpmProgram(*frame, frameBdos, *program);
    // Our core one instruction at a time.
    auto step = std::make_unique<talvoc::Machine>();
    talvoc::test::CpmBdos stepBdos;
    talvoc::test::LoadCpmProgram(*step, stepBdos, *program);
    // The peer.
    auto p = std::make_unique<PeerMachine>();
    std::memset(p->mem, 0, sizeof p->mem);
    std::memcpy(p->mem + 0x100, program->data(), std::min<size_t>(program->size(), 0xFE00));
    p->mem[5] = 0xC9;  // RET
    p->mem[6] = 0x00;
    p->mem[7] = 0xF0;  // top of memory F000h
    Z80EX_CONTEXT* cpu = z80ex_create(PeerRead, p.get(), PeerWrite, p.get(), PeerPortIn, p.get(),
                                      PeerPortOut, p.get(), PeerIntRead, p.get());
    z80ex_reset(cpu);
    z80ex_set_reg(cpu, regPC, 0x100);

    std::vector<Run> runs = {
        {"our core, frame loop",
         [&](uint64_t n) { return talvoc::test::RunCpmProgram(*frame, n); },
         [&] { return frameBdos.finished; }, [&] { return frameBdos.output; }, 0, 0, {}},
        {"our core, one instruction at a time",
         [&](uint64_t n) {
           uint64_t t = 0;
           while (!stepBdos.finished && t < n) t += step->ExecuteInstruction();
           return t;
         },
         [&] { return stepBdos.finished; }, [&] { return stepBdos.output; }, 0, 0, {}},
        {"libz80ex, one instruction at a time",
         [&](uint64_t n) {
           uint64_t t = 0;
           while (!p->done && t < n) t += z80ex_step(cpu);
           return t;
         },
         [&] { return p->done; }, [&] { return p->output; }, 0, 0, {}},
    };
    for (bool any = true; any;) {
      any = false;
      for (Run& r : runs) {
        if (r.done() || r.tstates >= kLimit) continue;
        any = true;
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t t = r.advance(kSlice);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.tstates += t;
        r.seconds += s;
        // A full slice only: the last, short one says little.
        if (t >= kSlice && s > 0) r.sliceMHz.push_back(t / s / 1e6);
      }
    }
    z80ex_destroy(cpu);

    char line[256];
    summary = "whole zexdoc, interleaved:\n";
    for (const Run& r : runs) {
      const bool ok = r.done() && AllGroupsOk(r.output());
      if (!ok) failed = true;
      std::snprintf(line, sizeof line, "  %-36s %6.0f emulated MHz over %.1fG T-states%s\n", r.name, r.MHz(),
                    r.tstates / 1e9, ok ? ", all 67 groups OK" : ", NOT ALL GROUPS OK");
      summary += line;
    }
    std::vector<double> frameRatios, stepRatios;
    for (size_t i = 0; i < runs[2].sliceMHz.size(); ++i) {
      if (i < runs[0].sliceMHz.size()) frameRatios.push_back(runs[0].sliceMHz[i] / runs[2].sliceMHz[i]);
      if (i < runs[1].sliceMHz.size()) stepRatios.push_back(runs[1].sliceMHz[i] / runs[2].sliceMHz[i]);
    }
    std::snprintf(line, sizeof line,
                  "  ratio to libz80ex, whole runs: frame loop %.2f, one instruction at a time %.2f\n"
                  "  ratio to libz80ex, median of %zu interleaved slices: frame loop %.2f, one at a time %.2f\n"
                  "  target: frame loop at least 6.5x libz80ex: %s\n",
                  runs[0].MHz() / runs[2].MHz(), runs[1].MHz() / runs[2].MHz(), frameRatios.size(),
                  Median(frameRatios), Median(stepRatios), Median(frameRatios) >= 6.5 ? "met" : "NOT MET");
    summary += line;
    char ours[32], peer[32], ratio[16];
    std::snprintf(ours, sizeof ours, "%.0f MHz", runs[0].MHz());
    std::snprintf(peer, sizeof peer, "%.0f MHz libz80ex", runs[2].MHz());
    std::snprintf(ratio, sizeof ratio, "%.2f", Median(frameRatios));
    summary += talvoc::bench::RowText(kZexdocRow, ours, peer, ratio,
                                      "at least 6.5", Median(frameRatios) >= 6.5);
    state.counters["our_MHz"] = runs[0].MHz();
    state.counters["our_step_MHz"] = runs[1].MHz();
    state.counters["libz80ex_MHz"] = runs[2].MHz();
    state.counters["ratio"] = Median(frameRatios);
    if (failed) state.SkipWithError("zexdoc did not pass on every core");
  }
}

BENCHMARK(BM_WholeZexdocInterleaved)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return talvoc::bench::RunWithSummary(argc, argv, summary, failed, {kZexdocRow});
}
