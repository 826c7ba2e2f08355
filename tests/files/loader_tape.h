// A tape made as the period's loaders were, built when the test runs: a
// BASIC loader that loads its machine code with LOAD "" CODE and runs it,
// the code, then two blocks without a header that the code reads itself
// through the ROM's LD-BYTES (0556h): one of flag FFh as it asks for it, and
// one of flag 42h that holds fewer bytes than it asks for, so that its call
// ends with carry clear and the code takes its own error path. The code
// leaves what the calls gave at kResults: the first call's carry (1 or 0),
// then "G" when the second call succeeded or "E" when it failed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "basic/program_fixture.h"
#include "core/machine.h"
#include "files/tape.h"
#include "files/test_util.h"
#include "platform/file_io.h"

namespace talvoc::test {

struct LoaderTape {
  static constexpr uint16_t kCodeAt = 32768, kFirstAt = 40000, kSecondAt = 41000, kResults = 50000;
  static constexpr uint16_t kSecondAsked = 24;  // the second block holds 20
  std::vector<uint8_t> code, first, second;
  std::vector<std::vector<uint8_t>> blocks;  // in TAP form, in tape order

  // The blocks one after the other.
  std::vector<uint8_t> Tap() const {
    std::vector<uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
  }
  // Each block as a standard-speed block (ID 10h, 1000 ms pause); with
  // turbo, a turbo speed data block (ID 11h) of 300 bytes stands before the
  // second headerless block, where the code's second call meets it.
  std::vector<uint8_t> Tzx(bool turbo = false) const {
    std::vector<uint8_t> out = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (turbo && i + 1 == blocks.size()) {
        // Pulse lengths of a faster loader, then the 24-bit data length.
        const uint8_t timing[] = {0x11, 0x40, 0x06, 0x40, 0x01, 0x60, 0x01, 0x50, 0x02, 0xA0, 0x04,
                                  0x97, 0x0C, 8,    0xE8, 0x03, 0x2C, 0x01, 0x00};
        out.insert(out.end(), std::begin(timing), std::end(timing));
        out.insert(out.end(), 300, 0x55);
      }
      out.insert(out.end(), {0x10, 0xE8, 0x03});
      out.insert(out.end(), blocks[i].begin(), blocks[i].end());
    }
    return out;
  }
};

inline LoaderTape MakeLoaderTape() {
  LoaderTape t;
  const AsmText source = {
      "        ORG 32768",
      "        LD IX,40000",
      "        LD DE,200",
      "        LD A,0FFH",
      "        SCF",
      "        CALL 0556H",
      "        LD A,0",
      "        RLA",
      "        LD (50000),A",
      "        LD IX,41000",
      "        LD DE,24",
      "        LD A,42H",
      "        SCF",
      "        CALL 0556H",
      "        LD A,'G'",
      "        JR C,DONE",
      "        LD A,'E'",
      "DONE:   LD (50001),A",
      "        RET",
  };
  std::vector<uint8_t> memory(0xC000);
  TZ80Assembler assembler;
  assembler.SetOutputMemory(memory.data());
  if (assembler.Assemble(source, -1, "") != 0 || assembler.ErrorCount() != 0 || !assembler.OutputBlock()) return t;
  const TZ80MemBlock& written = *assembler.OutputBlock();
  t.code.assign(memory.begin() + (written.LowestWritten - 0x4000), memory.begin() + (written.HighestWritten - 0x4000));
  for (int i = 0; i < 200; ++i) t.first.push_back(static_cast<uint8_t>(i * 7 + 3));
  for (int i = 0; i < 20; ++i) t.second.push_back(static_cast<uint8_t>(200 - i));

  const std::string line = testing::TypedLine(10, "LOAD \"\" CODE : RANDOMIZE USR 32768");
  const std::vector<uint8_t> program(line.begin(), line.end());
  const TTapeEntry loader = *MakeProgramTapeEntry("loader", 10, program, static_cast<uint16_t>(program.size()));
  const TTapeEntry code = *MakeCodeTapeEntry("code", LoaderTape::kCodeAt, t.code);
  for (const TTapeEntry* e : {&loader, &code}) {
    t.blocks.emplace_back(e->begin(), e->begin() + 21);
    t.blocks.emplace_back(e->begin() + 21, e->end());
  }
  t.blocks.push_back(*MakeTapBlock(0xFF, t.first));
  t.blocks.push_back(*MakeTapBlock(0x42, t.second));
  return t;
}

// --- Loaders that enter LD-BYTES past its first instruction ---------------------

// Machine code assembled by pasmo (its --bin output: the bytes from the
// lowest address written); empty, with pasmo's messages in *errors, when
// pasmo is missing or refuses the source.
inline std::vector<uint8_t> Pasmo(const std::string& source, std::string* errors = nullptr) {
  const std::string pasmo = FindTool("pasmo");
  if (pasmo.empty()) {
    if (errors) *errors = "pasmo is not installed (make setup installs it)";
    return {};
  }
  TempDir dir;
  std::ofstream(dir / "code.asm") << source;
  const int status =
      RunProgram({pasmo, "--bin", (dir / "code.asm").string(), (dir / "code.bin").string()}, dir / "out", dir / "err");
  auto bytes = platform::ReadWholeFile(dir / "code.bin");
  if (status != 0 || !bytes) {
    const auto said = platform::ReadWholeFile(dir / "err").value_or(std::vector<uint8_t>{});
    if (errors) *errors = std::string(said.begin(), said.end()) + "\n" + source;
    return {};
  }
  return *bytes;
}

// How a loader enters LD-BYTES: at an instruction of its entry code, from
// 0556h to LD-START at 056Ch, by CALL or by JP with its own return address
// pushed, with SA/LD-RET (053Fh) on the stack above that return or not. The
// entry code pushes SA/LD-RET when entered at 055Eh or before; its PUSH HL at
// 0561h pushes the loader's HL; past that the loader may push it itself.
struct LdBytesWay {
  uint16_t entry = 0x0556;
  bool call = true;
  bool romReturn = true;
};

inline std::string Describe(const LdBytesWay& w) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %04Xh%s", w.call ? "CALL" : "JP", w.entry,
                w.romReturn ? ", SA/LD-RET on the stack" : "");
  return text;
}

// Every way into LD-BYTES a loader takes, at each instruction of the entry
// code.
inline std::vector<LdBytesWay> LdBytesWays() {
  std::vector<LdBytesWay> ways;
  for (uint16_t entry : {0x0556, 0x0557, 0x0558, 0x0559, 0x055A, 0x055C, 0x055E, 0x0561, 0x0562, 0x0564, 0x0565,
                         0x0567, 0x0569, 0x056A, 0x056B, 0x056C}) {
    if (entry <= 0x055E) {
      ways.push_back({entry, true, true});
      ways.push_back({entry, false, true});
    } else if (entry == 0x0561) {
      ways.push_back({entry, true, true});  // HL = 053Fh
      ways.push_back({entry, false, true});
      ways.push_back({entry, false, false});  // HL = the loader's return
    } else {
      ways.push_back({entry, true, false});
      ways.push_back({entry, false, false});
      ways.push_back({entry, false, true});
    }
  }
  return ways;
}

// What a loader asks of LD-BYTES.
struct LdBytesAsk {
  LdBytesWay way;
  uint8_t flag = 0xFF;
  bool load = true;          // else VERIFY
  bool flagCompared = true;  // zero' clear: the first byte is the flag
  uint16_t at = 40000, length = 300;
};

// What the loader of LoaderSource keeps at its return address (BACK).
namespace loader_results {
inline constexpr uint16_t Back = 32832;  // the return address, BACK
inline constexpr uint16_t At = 60000;
inline constexpr uint16_t F = At, A = At + 1, IffFlags = At + 2,  // the flags of LD A,I: P/V = IFF2
    IX = At + 3, DE = At + 5, SpBack = At + 7, SpBefore = At + 9, WentOn = At + 11;  // 1 once HALT ended
}  // namespace loader_results

// A loader at 32768 (RANDOMIZE USR 32768) that reads one block the way and
// with the request given, as the period's loaders did: interrupts off first,
// the request set as the entry needs it (the loader's own EX AF,AF' once the
// entry is past LD-BYTES' one, D one higher where DEC D runs without INC D,
// zero set for the RET NZ at 056Bh). At its return address BACK it keeps
// what LD-BYTES left at loader_results::At, waits for the next frame with
// HALT (with EI before it where SA/LD-RET did not run), and returns.
inline std::string LoaderSource(const LdBytesAsk& ask) {
  const LdBytesWay& w = ask.way;
  char head[512];
  std::snprintf(head, sizeof head,
                "RESULTS EQU %u\n"
                "        ORG 32768\n"
                "START:  DI\n"
                "        LD (RESULTS+9),SP\n"
                "        LD IX,%u\n"
                "        LD DE,%u\n"
                "%s"
                "        LD A,%u\n"
                "%s",
                loader_results::At, ask.at, ask.length + (w.entry == 0x0557 || w.entry == 0x0558 ? 256u : 0u),
                ask.flagCompared ? "        LD A,1\n        AND A\n" : "        XOR A\n", ask.flag,
                ask.load ? "        SCF\n" : "");
  std::string s = head;
  if (w.entry >= 0x0558) s += "        EX AF,AF'\n        XOR A\n";
  char at[16];
  std::snprintf(at, sizeof at, "0%04XH", w.entry);
  if (w.call) {
    if (w.entry == 0x0561) s += "        LD HL,053FH\n";
    s += std::string("        CALL ") + at + "\n";
  } else {
    s += "        LD HL,BACK\n";
    if (w.entry != 0x0561 || w.romReturn) s += "        PUSH HL\n";
    if (w.entry >= 0x0561 && w.romReturn) s += "        LD HL,053FH\n";
    if (w.entry >= 0x0562 && w.romReturn) s += "        PUSH HL\n";
    s += std::string("        JP ") + at + "\n";
  }
  s += "        DEFS " + std::to_string(loader_results::Back) + "-$\n";
  s += "BACK:   LD (RESULTS+7),SP\n"
       "        PUSH AF\n"
       "        LD A,I\n"
       "        PUSH AF\n"
       "        POP BC\n"
       "        LD A,C\n"
       "        LD (RESULTS+2),A\n"
       "        POP HL\n"
       "        LD (RESULTS),HL\n"
       "        LD (RESULTS+3),IX\n"
       "        LD (RESULTS+5),DE\n";
  if (!w.romReturn) s += "        EI\n";
  s += "        HALT\n"
       "        LD A,1\n"
       "        LD (RESULTS+11),A\n"
       "        RET\n";
  return s;
}

// A tape of a loader that loads the whole memory above the printer buffer,
// as the period's games did: a BASIC loader, its machine code (LOAD "" CODE
// at 32768, then RANDOMIZE USR 32768), and one block of A400h bytes without
// a header for 5C00h-FFFFh, read by LD-BYTES entered at 0562h with the
// loader's own return address (the game's start) pushed:
//   DI; LD IX,5C00h; LD DE,A400h; LD A,FFh; AND A; CCF; EX AF,AF';
//   LD SP,5BF0h; LD HL,9700h; PUSH HL; JP 0562h
// The block holds the system variables given at its start and at 9700h the
// game: it fills the top third of the screen with AAh, makes the border
// green and waits for each frame, interrupts on.
struct MemoryLoaderTape {
  static constexpr uint16_t kBlockAt = 0x5C00, kGameAt = 0x9700;
  std::vector<uint8_t> block;  // the bytes for 5C00h-FFFFh
  std::vector<TTapeEntry> entries;
  std::string errors;
};

inline MemoryLoaderTape MakeMemoryLoaderTape(std::span<const uint8_t> systemVariables) {
  MemoryLoaderTape t;
  const std::vector<uint8_t> loader = Pasmo(
      "        ORG 32768\n"
      "        DI\n"
      "        LD IX,5C00H\n"
      "        LD DE,0A400H\n"
      "        LD A,0FFH\n"
      "        AND A\n"
      "        CCF\n"
      "        EX AF,AF'\n"
      "        LD SP,5BF0H\n"
      "        LD HL,9700H\n"
      "        PUSH HL\n"
      "        JP 0562H\n",
      &t.errors);
  const std::vector<uint8_t> game = Pasmo(
      "        ORG 9700H\n"
      "        LD HL,4000H\n"
      "        LD DE,4001H\n"
      "        LD BC,2047\n"
      "        LD (HL),0AAH\n"
      "        LDIR\n"
      "        LD A,4\n"
      "        OUT (0FEH),A\n"
      "        EI\n"
      "FRAME:  HALT\n"
      "        JR FRAME\n",
      &t.errors);
  if (loader.empty() || game.empty()) return t;
  t.block.assign(0x10000 - MemoryLoaderTape::kBlockAt, 0);
  std::copy(systemVariables.begin(), systemVariables.end(), t.block.begin());
  std::copy(game.begin(), game.end(), t.block.begin() + (MemoryLoaderTape::kGameAt - MemoryLoaderTape::kBlockAt));
  const std::string line = testing::TypedLine(10, "LOAD \"\" CODE : RANDOMIZE USR 32768");
  const std::vector<uint8_t> program(line.begin(), line.end());
  t.entries = {*MakeProgramTapeEntry("loader", 10, program, static_cast<uint16_t>(program.size())),
               *MakeCodeTapeEntry("code", 32768, loader), *MakeTapBlock(0xFF, t.block)};
  return t;
}

// --- Blocks played as a signal --------------------------------------------------

// The pulse lengths (T-states) a block is played with, as a TZX turbo speed
// data block gives them: pilot, the two sync pulses, the two pulses of a 0
// and of a 1 bit, the pilot's pulse count and the bits played of the last
// byte (from its highest).
struct PulseTimings {
  uint16_t pilot = 2168, sync1 = 667, sync2 = 735, zero = 855, one = 1710, pilotPulses = 3223;
  uint8_t usedBits = 8;
};
// A standard-speed block's: a pilot of 8063 pulses before a flag below 80h
// (a header), 3223 before the others.
inline PulseTimings StandardTimings(std::span<const uint8_t> bytes) {
  PulseTimings t;
  if (!bytes.empty() && bytes[0] < 0x80) t.pilotPulses = 8063;
  return t;
}

// The edges of a block (flag, bytes, parity byte) played with those timings
// after start T-states of silence: each pulse ends with an edge.
inline std::vector<uint64_t> BlockEdges(const PulseTimings& timings, std::span<const uint8_t> bytes, uint64_t start) {
  std::vector<uint64_t> edges;
  edges.reserve(timings.pilotPulses + 2 + 16 * bytes.size());
  uint64_t t = start;
  const auto pulse = [&](uint32_t length) {
    t += length;
    edges.push_back(t);
  };
  for (int i = 0; i < timings.pilotPulses; ++i) pulse(timings.pilot);
  pulse(timings.sync1);
  pulse(timings.sync2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int last = i + 1 == bytes.size() ? 8 - timings.usedBits : 0;
    for (int bit = 7; bit >= last; --bit) {
      const uint16_t length = (bytes[i] >> bit) & 1 ? timings.one : timings.zero;
      pulse(length);
      pulse(length);
    }
  }
  return edges;
}

// A turbo speed data block (ID 11h) of those timings holding block (flag,
// bytes, parity byte), with the pause after it (ms).
inline std::vector<uint8_t> TzxTurboBlock(const PulseTimings& t, std::span<const uint8_t> block, uint16_t pause = 1000) {
  std::vector<uint8_t> out = {0x11};
  for (uint16_t word : {t.pilot, t.sync1, t.sync2, t.zero, t.one, t.pilotPulses}) {
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>(word >> 8));
  }
  out.push_back(t.usedBits);
  out.push_back(static_cast<uint8_t>(pause & 0xFF));
  out.push_back(static_cast<uint8_t>(pause >> 8));
  for (int shift : {0, 8, 16}) out.push_back(static_cast<uint8_t>(block.size() >> shift));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}
// The start of a TZX file, version 1.20.
inline std::vector<uint8_t> TzxStart() { return {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}; }

// The EAR bit (6 of port FEh) of a tape played as a signal, on the bus of a
// machine that the test runs instruction by instruction, counting its
// T-states in now: low until the first edge, and flipped at each.
class SignalTape : public IoBus {
 public:
  SignalTape(IoBus& bus, std::vector<uint64_t> edges) : bus_(bus), edges_(std::move(edges)) {}
  uint64_t now = 0;  // T-states since the tape started

  uint64_t End() const { return edges_.empty() ? 0 : edges_.back(); }
  uint8_t PortIn(Machine& m, uint16_t port) override {
    const uint8_t v = bus_.PortIn(m, port);
    if (port & 1) return v;
    const bool high = (std::upper_bound(edges_.begin(), edges_.end(), now) - edges_.begin()) & 1;
    return static_cast<uint8_t>((v & ~0x40) | (high ? 0x40 : 0));
  }
  void PortOut(Machine& m, uint16_t port, uint8_t value) override { bus_.PortOut(m, port, value); }

 private:
  IoBus& bus_;
  std::vector<uint64_t> edges_;
};

}  // namespace talvoc::test
