// Emulated speed of the Z80 core against libz80ex on the same workload: the
// first T-states of zexdoc, with our access-map marking on (the ROM guard
// off, as zexdoc needs). Prints both figures in emulated MHz and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <z80ex/z80ex.h>
}

#include "../tests/core/cpm_harness.h"
#include "platform/file_io.h"

namespace {

constexpr uint64_t kBudget = 1'000'000'000;  // T-states per run

std::optional<std::vector<uint8_t>> Zexdoc() {
  const char* env = std::getenv("TALVOC_TESTDATA_DIR");
  std::filesystem::path dir = env && *env ? env : TALVOC_TESTDATA_DIR;
  return talvoc::platform::ReadWholeFile(dir / "z80/zex/zexdoc.bin");
}

struct Result {
  uint64_t tstates = 0;
  double seconds = 0;
  double MHz() const { return seconds > 0 ? tstates / seconds / 1e6 : 0; }
};
Result ours, peer;

void BM_TalvocCore(benchmark::State& state) {
  auto program = Zexdoc();
  if (!program) {
    state.SkipWithError("zexdoc.bin not found (TALVOC_TESTDATA_DIR)");
    return;
  }
  auto m = std::make_unique<talvoc::Machine>();
  talvoc::test::CpmBdos bdos;
  for (auto _ : state) {
    talvoc::test::LoadCpmProgram(*m, bdos, *program);
    auto t0 = std::chrono::steady_clock::now();
    uint64_t t = talvoc::test::RunCpmProgram(*m, kBudget);
    ours.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ours.tstates += t;
  }
  state.counters["emulated_MHz"] = ours.MHz();
}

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

void BM_Libz80ex(benchmark::State& state) {
  auto program = Zexdoc();
  if (!program) {
    state.SkipWithError("zexdoc.bin not found (TALVOC_TESTDATA_DIR)");
    return;
  }
  auto p = std::make_unique<PeerMachine>();
  Z80EX_CONTEXT* cpu = z80ex_create(PeerRead, p.get(), PeerWrite, p.get(), PeerPortIn, p.get(),
                                    PeerPortOut, p.get(), PeerIntRead, p.get());
  for (auto _ : state) {
    std::memset(p->mem, 0, sizeof p->mem);
    std::memcpy(p->mem + 0x100, program->data(), std::min<size_t>(program->size(), 0xFE00));
    p->mem[5] = 0xC9;  // RET
    p->mem[6] = 0x00;
    p->mem[7] = 0xF0;  // top of memory F000h
    p->done = false;
    z80ex_reset(cpu);
    z80ex_set_reg(cpu, regPC, 0x100);
    auto t0 = std::chrono::steady_clock::now();
    uint64_t t = 0;
    while (!p->done && t < kBudget) t += z80ex_step(cpu);
    peer.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peer.tstates += t;
  }
  z80ex_destroy(cpu);
  state.counters["emulated_MHz"] = peer.MHz();
}

BENCHMARK(BM_TalvocCore)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libz80ex)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ours.tstates && peer.tstates)
    std::printf("zexdoc workload: our core %.0f emulated MHz, libz80ex %.0f emulated MHz, ratio %.2f\n",
                ours.MHz(), peer.MHz(), ours.MHz() / peer.MHz());
  return 0;
}
