// Blocks played as a signal into the unpatched ROM's LD-BYTES on our Z80,
// the reference the tape reader's verdict on a turbo speed data block is
// held to: a loader (pasmo) that calls LD-BYTES, the tape started so that
// its first edge is seen by a chosen sample of LD-START's loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/booted_spectrum.h"
#include "core/luts.h"
#include "emulation/rom.h"
#include "emulation/tape_traps.h"
#include "files/loader_tape.h"
#include "files/tape_image.h"

namespace talvoc::test {

// A block (flag FFh, bytes, parity byte) for the timing windows: a long run
// of 0 bytes (a 0 shorter than the wait after a byte leaves each byte's first
// edge seen later than the one before), FFh bytes, then a mixed pattern.
inline std::vector<uint8_t> WindowBlock() {
  std::vector<uint8_t> block = {0xFF};
  block.insert(block.end(), 120, 0x00);
  block.insert(block.end(), 8, 0xFF);
  for (int i = 0; i < 24; ++i) block.push_back(static_cast<uint8_t>(3 + i * 37 + (i >> 2)));
  block.push_back(XorChecksum(block));
  return block;
}

// A TZX file of one turbo speed data block holding block.
inline std::vector<uint8_t> TurboTzx(const PulseTimings& timings, std::span<const uint8_t> block) {
  std::vector<uint8_t> tzx = TzxStart();
  const std::vector<uint8_t> turbo = TzxTurboBlock(timings, block);
  tzx.insert(tzx.end(), turbo.begin(), turbo.end());
  return tzx;
}

// A booted machine whose LD-BYTES is the ROM's own (its trap taken out),
// reading the tape's signal as a Spectrum does: the reference a served load
// is held to. Null without the ROM images.
inline std::unique_ptr<HeadlessSpectrum> BootWithTheRomsLoader() {
  auto reference = testing_rom::Boot();
  if (reference) {
    Machine& r = reference->M();
    for (const RomPatch& p : Rom48Patches())
      if (p.Address == TapeTraps::LoadBytesTrap) std::copy_n(p.Original.begin(), p.Length, r.Memory.begin() + p.Address);
  }
  return reference;
}

// That machine running a loader that calls LD-BYTES (0556h) with interrupts
// off for the bytes of a block, and the block played as a signal.
class RomSignalReader {
 public:
  // A loader for length bytes of flag FFh at 40000.
  explicit RomSignalReader(uint16_t length) : ask_{{0x0556, true, true}, 0xFF} {
    ask_.length = length;
    zx_ = BootWithTheRomsLoader();
    if (!zx_) return;
    Machine& r = zx_->M();
    std::string errors;
    code_ = Pasmo(LoaderSource(ask_), &errors);
    EXPECT_FALSE(code_.empty()) << errors;
    registers_ = r.CPU;
    registers_.SP = 0xF800;
    registers_.IFF = registers_.IFF2 = 0;
  }
  bool Ready() const { return zx_ && !code_.empty(); }
  Machine& M() { return zx_->M(); }

  // The times (from the loader's start) of the samples in LD-START's loop,
  // waiting on a silent tape, by the value B is counted up to there (1-255),
  // in the loop's second turn (the first starts from the loader's B).
  std::vector<uint64_t> SamplesOfATurn() {
    std::vector<std::pair<uint64_t, int>> samples;
    Play({}, 2 * 15452 + 2000, &samples);
    std::vector<uint64_t> turn(256);
    int turns = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
      if (samples[i].second < samples[i - 1].second) ++turns;
      if (turns == 1) turn[samples[i].second] = samples[i].first;
    }
    for (int b = 1; b < 256; ++b)
      if (turn[b] == 0) ADD_FAILURE() << "LD-START's loop did not count B up to " << b;
    return turn;
  }

  // True when the ROM loads block played with timings, its first edge at
  // firstEdge: back at the loader with carry set and the bytes in place.
  bool Loads(const PulseTimings& timings, std::span<const uint8_t> block, uint64_t firstEdge) {
    return PlayBlock(timings, block, firstEdge, loader_results::Back) && (M().CPU.F & FlagC) &&
           std::equal(block.begin() + 1, block.end() - 1, M().Memory.begin() + ask_.at);
  }
  // The time, from firstEdge, at which the ROM first reaches address on
  // the same signal, stopped there (M() as it is then); none when it is back
  // at the loader first or never gets there.
  std::optional<uint64_t> Reaches(const PulseTimings& timings, std::span<const uint8_t> block, uint64_t firstEdge,
                                  uint16_t address) {
    if (!PlayBlock(timings, block, firstEdge, address)) return std::nullopt;
    return stoppedAt_ - firstEdge;
  }

 private:
  // The block's signal, its first edge at firstEdge, played as Play does,
  // with the time allowed after the last edge for the loader to be back.
  bool PlayBlock(const PulseTimings& timings, std::span<const uint8_t> block, uint64_t firstEdge, uint16_t until) {
    std::vector<uint64_t> edges = BlockEdges(timings, block, firstEdge - timings.pilot);
    const uint64_t end = edges.back() + 2'000'000;
    return Play(std::move(edges), end, nullptr, until);
  }
  // Runs the loader from its start on the signal of edges until the PC is
  // at until (by default back at the loader), false when the loader is
  // back first or limit T-states pass; samples gets LD-SAMPLE's reads of
  // the EAR bit.
  bool Play(std::vector<uint64_t> edges, uint64_t limit, std::vector<std::pair<uint64_t, int>>* samples,
            uint16_t until = loader_results::Back) {
    Machine& r = M();
    std::copy(code_.begin(), code_.end(), r.Memory.begin() + 32768);
    std::fill_n(r.Memory.begin() + ask_.at - 2, ask_.length + 4, 0);
    r.CPU = registers_;
    r.CPU.PC = 32768;
    IoBus& machineBus = r.Bus();
    SampleLog tape(machineBus, std::move(edges), samples);
    r.SetIoBus(&tape);
    while (r.CPU.PC != until && r.CPU.PC != loader_results::Back && tape.now <= limit)
      tape.now += r.ExecuteInstruction();
    r.SetIoBus(&machineBus);
    stoppedAt_ = tape.now;
    return r.CPU.PC == until;
  }
  // The signal, noting the time of each read of port FEh and B then (LD-SAMPLE
  // reads it with B just counted).
  class SampleLog : public SignalTape {
   public:
    SampleLog(IoBus& bus, std::vector<uint64_t> edges, std::vector<std::pair<uint64_t, int>>* samples)
        : SignalTape(bus, std::move(edges)), samples_(samples) {}
    uint8_t PortIn(Machine& m, uint16_t port) override {
      if (samples_ && !(port & 1)) samples_->emplace_back(now, m.CPU.BC >> 8);
      return SignalTape::PortIn(m, port);
    }

   private:
    std::vector<std::pair<uint64_t, int>>* samples_;
  };

  LdBytesAsk ask_;
  std::unique_ptr<HeadlessSpectrum> zx_;
  std::vector<uint8_t> code_;
  TCPUState registers_;
  uint64_t stoppedAt_ = 0;  // when the last play stopped, from the loader's start
};

}  // namespace talvoc::test
