// A tape made as the period's loaders were, built when the test runs: a
// BASIC loader that loads its machine code with LOAD "" CODE and runs it,
// the code, then two blocks without a header that the code reads itself
// through the ROM's LD-BYTES (0556h): one of flag FFh as it asks for it, and
// one of flag 42h that holds fewer bytes than it asks for, so that its call
// ends with carry clear and the code takes its own error path. The code
// leaves what the calls gave at kResults: the first call's carry (1 or 0),
// then "G" when the second call succeeded or "E" when it failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "basic/program_fixture.h"
#include "files/tape.h"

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

}  // namespace talvoc::test
