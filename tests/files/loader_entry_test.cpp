// Loaders that enter the ROM's LD-BYTES as the period's programs did, built
// by pasmo and run on the real ROM with standard-speed blocks on the tape:
// by CALL or JP into any instruction of its entry code, with or without
// SA/LD-RET on the stack, interrupts off before and a HALT after; a served
// load held against the unpatched ROM reading the same block as a signal;
// a loader that loads the whole memory and jumps into what it loaded; and
// turbo speed data blocks served exactly when the unpatched ROM reads them,
// at each edge of its timing windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/luts.h"
#include "core/system_variables.h"
#include "emulation/keyboard.h"
#include "emulation/rom.h"
#include "emulation/tape_traps.h"
#include "files/loader_tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "rom_files.h"
#include "rom_signal.h"

using namespace talvoc;
using talvoc::test::LdBytesAsk;
using talvoc::test::LdBytesWay;
using talvoc::test::RomFiles;
namespace results = talvoc::test::loader_results;

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 3));
  return v;
}

std::vector<uint8_t> Peek(const Machine& m, uint16_t at, size_t n) {
  return {m.Memory.begin() + at, m.Memory.begin() + at + static_cast<ptrdiff_t>(n)};
}

void Poke(Machine& m, uint16_t at, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), m.Memory.begin() + at);
}

// The loader of ask, assembled; empty (the test fails) when pasmo refuses it.
std::vector<uint8_t> AssembledLoader(const LdBytesAsk& ask) {
  std::string errors;
  std::vector<uint8_t> code = test::Pasmo(test::LoaderSource(ask), &errors);
  EXPECT_FALSE(code.empty()) << errors;
  return code;
}

// The machine at the loader's return address, as text: the registers but R,
// the interrupts, the border and the last byte written to port FEh, and the
// bytes around the destination.
std::string Ending(const Machine& m, const LdBytesAsk& ask) {
  const TCPUState& c = m.CPU;
  char text[256];
  std::snprintf(text, sizeof text,
                "PC=%04X SP=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X AF'=%04X BC'=%04X DE'=%04X "
                "HL'=%04X IFF=%d/%d border=%u FE=%02X\n",
                c.PC, c.SP, c.AF, c.BC, c.DE, c.HL, c.IX, c.IY, c.AltAF, c.AltBC, c.AltDE, c.AltHL, c.IFF, c.IFF2,
                c.BorderFill & 7, c.LastFE);
  std::string s = text;
  for (uint8_t byte : Peek(m, static_cast<uint16_t>(ask.at - 2), ask.length + 4u)) {
    std::snprintf(text, sizeof text, "%02X", byte);
    s += text;
  }
  return s;
}

// Puts the loader and the destination's bytes in, and the registers given
// with PC at the loader.
void Prepare(Machine& m, const std::vector<uint8_t>& code, const LdBytesAsk& ask, const std::vector<uint8_t>& memory,
             const TCPUState& registers) {
  Poke(m, 32768, code);
  std::fill_n(m.Memory.begin() + ask.at - 2, ask.length + 4, 0);
  Poke(m, ask.at, memory);
  m.CPU = registers;
  m.CPU.PC = 32768;
}

// Runs instruction by instruction until the loader's return address; false
// when it is not reached within limit T-states.
bool RunToBack(Machine& m, uint64_t& now, uint64_t limit) {
  while (m.CPU.PC != results::Back) {
    if (now > limit) return false;
    now += m.ExecuteInstruction();
  }
  return true;
}

}  // namespace

// Every way into LD-BYTES is served with the block on the tape, and returns
// as the ROM does: to the loader's return address with the stack as it was,
// through SA/LD-RET where that was on the stack (interrupts on, so the HALT
// after the call ends at the next frame, and the border back), else with
// interrupts still off and the border in the load's colours.
TEST(LoaderEntries, EveryWayIntoLdBytesLoadsAndReturnsAsTheRom) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  b.zx->Options.Opt_TapeRewind = false;
  const std::vector<uint8_t> data = Pattern(300, 5);
  b.Tapes().ReplaceEntries({*MakeTapBlock(0xFF, data)});
  b.Tapes().RedirectLoad = true;
  const unsigned border = (b.m().Memory[sysvar::BORDCR] & 0x38) >> 3;
  for (const LdBytesWay& way : test::LdBytesWays()) {
    SCOPED_TRACE(test::Describe(way));
    const LdBytesAsk ask{way};
    const std::vector<uint8_t> code = AssembledLoader(ask);
    ASSERT_FALSE(code.empty());
    Machine& m = b.m();
    Poke(m, 32768, code);
    std::fill_n(m.Memory.begin() + ask.at, ask.length + 2, 0);
    std::fill_n(m.Memory.begin() + results::At, 12, 0);
    b.Tapes().TapePosition = 0;
    ASSERT_TRUE(b.Command("RANDOMIZE USR 32768", 100)) << "the loader did not come back";
    EXPECT_EQ(b.Report(), "0 OK, 0:1");
    EXPECT_EQ(Peek(m, ask.at, data.size()), data);
    EXPECT_EQ(m.Memory[ask.at + data.size()], 0) << "the parity byte is no data";
    EXPECT_EQ(m.Memory[results::F] & FlagC, FlagC) << "loaded";
    EXPECT_EQ(m.GetWord(results::IX), ask.at + data.size());
    EXPECT_EQ(m.GetWord(results::DE), 0);
    EXPECT_EQ(m.GetWord(results::SpBack), m.GetWord(results::SpBefore)) << "the stack";
    EXPECT_EQ((m.Memory[results::IffFlags] & FlagPV) != 0, way.romReturn) << "interrupts on";
    EXPECT_EQ(m.Memory[results::WentOn], 1) << "the HALT ended";
    EXPECT_EQ((m.CPU.BorderFill & 7) == border, way.romReturn) << "the border";
    EXPECT_EQ(b.Tapes().TapePosition, 1u);
  }
}

// SPACE held as a served load ends: SA/LD-RET's BREAK test stops the loader
// with report D, the block loaded.
TEST(LoaderEntries, SpaceHeldAsTheLoadEndsBreaksIn) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  const std::vector<uint8_t> data = Pattern(300, 5);
  b.Tapes().ReplaceEntries({*MakeTapBlock(0xFF, data)});
  b.Tapes().RedirectLoad = true;
  const LdBytesAsk ask{{0x0556, true, true}};
  const std::vector<uint8_t> code = AssembledLoader(ask);
  ASSERT_FALSE(code.empty());
  Poke(b.m(), 32768, code);
  b.zx->Zx().Keys.SetMatrixKey(vk::Space, true);
  ASSERT_TRUE(b.Command("RANDOMIZE USR 32768", 100));
  b.zx->Zx().Keys.SetMatrixKey(vk::Space, false);
  EXPECT_EQ(b.Report(), "D BREAK - CONT repeats, 0:1");
  EXPECT_EQ(Peek(b.m(), ask.at, data.size()), data);
}

// A served load leaves the loader what the unpatched ROM's LD-BYTES leaves
// it after reading the same block as a signal: every register, the
// interrupts, the border, the stack and the memory, for blocks that load,
// verify, fail in each of the ways the ROM's loop ends, and for requests set
// by a loader past the entry code's own.
TEST(LoaderEntries, AServedLoadEndsAsTheRomReadingTheSignal) {
  RomFiles trapped;
  REQUIRE_ROM_FILES(trapped);
  auto reference = test::BootWithTheRomsLoader();
  ASSERT_TRUE(reference);
  Machine& r = reference->M();
  IoBus& machineBus = r.Bus();
  trapped.Tapes().RedirectLoad = true;
  const std::vector<uint8_t> data = Pattern(300, 9);
  struct Case {
    const char* what;
    LdBytesAsk ask;
    std::vector<uint8_t> block;   // flag, bytes, parity byte
    std::vector<uint8_t> memory;  // at the destination before
  };
  const auto blockOf = [](uint8_t flag, const std::vector<uint8_t>& bytes) {
    const auto tap = *MakeTapBlock(flag, bytes);
    return std::vector<uint8_t>(tap.begin() + 2, tap.end());
  };
  std::vector<uint8_t> wrongParity = blockOf(0xFF, data);
  wrongParity.back() ^= 0x10;
  std::vector<uint8_t> differing = data;
  differing[123] ^= 1;
  const std::vector<uint8_t> header = Pattern(17, 1);
  const Case cases[] = {
      {"CALL 0556h, loaded", {{0x0556, true, true}}, blockOf(0xFF, data), {}},
      {"JP 0562h, loaded", {{0x0562, false, false}}, blockOf(0xFF, data), {}},
      {"JP 056Ch below SA/LD-RET, loaded", {{0x056C, false, true}}, blockOf(0xFF, data), {}},
      {"CALL 0556h, a header", {{0x0556, true, true}, 0x00, true, true, 40000, 17}, blockOf(0x00, header), {}},
      {"VERIFY, equal", {{0x0556, true, true}, 0xFF, false}, blockOf(0xFF, data), data},
      {"VERIFY, a byte differs", {{0x0559, false, true}, 0xFF, false}, blockOf(0xFF, data), differing},
      {"another flag", {{0x0556, true, true}}, blockOf(0x42, data), {}},
      {"JP 0562h, another flag", {{0x0562, false, false}}, blockOf(0x42, data), {}},
      {"CALL 0562h, another flag", {{0x0562, true, false}}, blockOf(0x00, data), {}},
      {"a wrong parity byte", {{0x0562, true, false}}, wrongParity, {}},
      {"a block shorter than asked", {{0x0556, true, true}}, blockOf(0xFF, Pattern(200, 9)), {}},
      {"the flag taken as data (zero' set)", {{0x0562, false, false}, 0xFF, true, false}, blockOf(0xFF, data), {}},
      {"nothing asked but the flag", {{0x0558, true, true}, 0xFF, true, true, 40000, 0}, blockOf(0xFF, {}), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<uint8_t> code = AssembledLoader(k.ask);
    ASSERT_FALSE(code.empty());
    TCPUState registers = r.CPU;
    registers.SP = 0xF800;
    registers.IFF = registers.IFF2 = 0;

    Prepare(r, code, k.ask, k.memory, registers);
    test::SignalTape tape(machineBus, test::BlockEdges(test::StandardTimings(k.block), k.block, 20000));
    r.SetIoBus(&tape);
    const bool read = RunToBack(r, tape.now, 80'000'000);
    r.SetIoBus(&machineBus);
    ASSERT_TRUE(read) << "the ROM did not come back from the signal";

    Machine& m = trapped.m();
    std::vector<uint8_t> tap = {static_cast<uint8_t>((k.block.size()) & 0xFF), static_cast<uint8_t>(k.block.size() >> 8)};
    tap.insert(tap.end(), k.block.begin(), k.block.end());
    trapped.Tapes().ReplaceEntries({tap});
    Prepare(m, code, k.ask, k.memory, registers);
    uint64_t now = 0;
    ASSERT_TRUE(RunToBack(m, now, 1'000'000)) << "the trap did not come back";
    EXPECT_EQ(Ending(m, k.ask), Ending(r, k.ask));
  }
}

// The loader that loads 5C00h-FFFFh and jumps into it (its own return
// address pushed, LD-BYTES entered at 0562h), opened as File > Open does:
// the whole block lands and the game it held runs, with interrupts on.
TEST(LoaderEntries, AWholeMemoryLoaderRunsWhatItLoaded) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  const test::MemoryLoaderTape t = test::MakeMemoryLoaderTape(Peek(b.m(), 0x5C00, 0xB6));
  ASSERT_EQ(t.entries.size(), 3u) << t.errors;
  ASSERT_TRUE(platform::WriteFileAtomic("game.tap", BuildTapImage(t.entries)));
  EXPECT_FALSE(b.Open((b.dir / "game.tap").string(), 200)) << "the game runs on";
  Machine& m = b.m();
  // The interrupts (on) count the frames in the system variables.
  constexpr size_t kVariables = 0xB6;
  EXPECT_EQ(Peek(m, test::MemoryLoaderTape::kBlockAt + kVariables, t.block.size() - kVariables),
            std::vector<uint8_t>(t.block.begin() + kVariables, t.block.end()));
  EXPECT_EQ(Peek(m, 0x4000, 2048), std::vector<uint8_t>(2048, 0xAA));
  EXPECT_EQ(m.CPU.BorderFill & 7, 4u);
  const uint16_t frames = m.GetWord(sysvar::FRAMES);
  b.zx->RunUntilStopped(5);
  EXPECT_NE(m.GetWord(sysvar::FRAMES), frames) << "interrupts off";
  EXPECT_TRUE(b.ui.messages.empty()) << b.ui.messages[0].text;
}

// A turbo speed data block (ID 11h) is served when the unpatched ROM's
// LD-BYTES reads its pulses, played as a signal with the tape started at
// several points of the loader's sample loop: the blocks of the period with
// the standard timings give or take a tenth, and blocks with shorter pulses
// that the ROM reads all the same, load, and the served load ends as the
// ROM's; a block the ROM cannot read (pulses outside its windows, too short
// a pilot, a last byte not played whole) stays a block that cannot be
// loaded. Every
// pilot here has an odd count of pulses, as the standard ones: the level
// the ROM ends on (bit 5 of C) follows the signal's polarity, which the
// block's bytes do not give.
TEST(LoaderEntries, ATurboBlockLoadsWhenTheRomReadsItsSignal) {
  RomFiles trapped;
  REQUIRE_ROM_FILES(trapped);
  auto reference = test::BootWithTheRomsLoader();
  ASSERT_TRUE(reference);
  Machine& r = reference->M();
  IoBus& machineBus = r.Bus();
  trapped.zx->Options.Opt_TapeRewind = false;
  trapped.Tapes().RedirectLoad = true;
  const std::vector<uint8_t> data = Pattern(40, 3), header = Pattern(17, 1);
  struct Case {
    const char* what;
    test::PulseTimings timings;
    bool loads;
    uint8_t flag = 0xFF;
    uint16_t pause = 1000;
  };
  const Case cases[] = {
      {"standard", {}, true},
      {"short pulses, a header", {2002, 714, 714, 777, 1555}, true, 0x00},
      {"long pulses, no pause", {2949, 714, 714, 856, 1712}, true, 0xFF, 0},
      {"bits of 951 and 1903", {2168, 667, 735, 951, 1903}, true},
      {"a short pilot, a long one after a second try", {1850, 667, 735, 855, 1710, 6001}, true},
      {"short sync pulses and bits", {1900, 510, 490, 650, 1290, 6001}, true},
      {"short sync pulses, a short pilot", {2168, 500, 470, 855, 1710, 3223}, true},
      {"a pilot too short", {1650, 667, 735, 855, 1710}, false},
      {"a pilot too long", {3500, 667, 735, 855, 1710}, false},
      {"too few pilot pulses", {2168, 667, 735, 855, 1710, 1900}, false},
      {"a first sync pulse too long", {2168, 1150, 735, 855, 1710}, false},
      {"a 0 read as 1", {2168, 667, 735, 1300, 2600}, false},
      {"a 1 read as 0", {2168, 667, 735, 600, 1200}, false},
      {"a 1 too long", {2168, 667, 735, 855, 2850}, false},
      {"7 bits of the last byte", {2168, 667, 735, 855, 1710, 3223, 7}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<uint8_t> bytes = k.flag == 0 ? header : data;
    std::vector<uint8_t> block = {k.flag};
    block.insert(block.end(), bytes.begin(), bytes.end());
    block.push_back(XorChecksum(block));
    LdBytesAsk ask{{0x0556, true, true}, k.flag};
    ask.length = static_cast<uint16_t>(bytes.size());
    const std::vector<uint8_t> code = AssembledLoader(ask);
    ASSERT_FALSE(code.empty());
    TCPUState registers = r.CPU;
    registers.SP = 0xF800;
    registers.IFF = registers.IFF2 = 0;

    // What the tape's reader makes of the block, and the trap of that.
    std::vector<uint8_t> tzx = test::TzxStart();
    const std::vector<uint8_t> turbo = test::TzxTurboBlock(k.timings, block, k.pause);
    tzx.insert(tzx.end(), turbo.begin(), turbo.end());
    const std::vector<TTapeEntry> entries = ReadTzxImage(tzx).Entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(EntryKind(entries[0]) != TapeEntryKind::Unreadable, k.loads);
    trapped.Tapes().ReplaceEntries(entries);
    Machine& m = trapped.m();
    Prepare(m, code, ask, {}, registers);
    uint64_t now = 0;
    ASSERT_TRUE(RunToBack(m, now, 1'000'000)) << "the trap did not come back";
    EXPECT_EQ((m.CPU.F & FlagC) != 0, k.loads);

    for (uint64_t start : {20'000u, 20'029u, 71'047u}) {
      SCOPED_TRACE(start);
      Prepare(r, code, ask, {}, registers);
      test::SignalTape tape(machineBus, test::BlockEdges(k.timings, block, start));
      r.SetIoBus(&tape);
      const bool back = RunToBack(r, tape.now, tape.End() + 2'000'000);
      r.SetIoBus(&machineBus);
      const bool read = back && (r.CPU.F & FlagC) && Peek(r, ask.at, bytes.size()) == bytes;
      EXPECT_EQ(read, k.loads) << "the ROM " << (back ? "came back" : "did not come back");
      if (read && k.loads) {
        EXPECT_EQ(Ending(m, ask), Ending(r, ask));
      }
    }
  }
}

// The turbo speed data blocks at each end of every window of LD-BYTES, and
// one T-state (or one pilot pulse) beyond it: the block at the edge is
// served and loads, and the unpatched ROM loads it with its first edge seen
// at each of the 59 T-states up to a sample of LD-START's loop; the block
// beyond is refused by the tape's reader, and the ROM fails it at one of
// those starts at least. The sample is that of the pass that leaves B at
// the value given: the one-second wait after it is longer the higher B, and
// with the edge's lag sets where the pilot stands when the leader starts;
// the 59 lags put the sync and every bit after it at each phase of the
// sample loop. The windows depend on each other: the second sync pulse's
// longest on the first's, the pilot pulses needed on the pilot's length (a
// short pilot sends the leader back to LD-START at some starts, and the
// second try needs a longer pilot), the shortest 0 on a run of 0 bytes.
// With the standard 3223 pilot pulses the pulses run out before the
// leader's own window binds; with 8000 its edges show (1716 and 3368).
TEST(LoaderEntries, ATurboBlockLoadsToEachEdgeOfTheRomsWindowsAndNoFurther) {
  RomFiles trapped;
  REQUIRE_ROM_FILES(trapped);
  const std::vector<uint8_t> block = test::WindowBlock();
  const uint16_t length = static_cast<uint16_t>(block.size() - 2);
  test::RomSignalReader rom(length);
  ASSERT_TRUE(rom.Ready());
  trapped.zx->Options.Opt_TapeRewind = false;
  trapped.Tapes().RedirectLoad = true;
  LdBytesAsk ask{{0x0556, true, true}, 0xFF};
  ask.length = length;
  const std::vector<uint8_t> code = AssembledLoader(ask);
  ASSERT_FALSE(code.empty());
  TCPUState registers = trapped.m().CPU;
  registers.SP = 0xF800;
  registers.IFF = registers.IFF2 = 0;
  const std::vector<uint8_t> bytes(block.begin() + 1, block.end() - 1);

  struct Edge {
    const char* what;
    test::PulseTimings at, beyond;
    int pass = 255;
  };
  const Edge edges[] = {
      {"the shortest pilot", {1904}, {1903}, 60},
      {"the longest pilot", {3355}, {3356}},
      {"the shortest pilot of pulses enough", {1716, 667, 735, 855, 1710, 8000}, {1715, 667, 735, 855, 1710, 8000}},
      {"the longest pilot of pulses enough", {3368, 667, 735, 855, 1710, 8000}, {3369, 667, 735, 855, 1710, 8000}},
      {"the fewest pilot pulses", {2168, 667, 735, 855, 1710, 2129}, {2168, 667, 735, 855, 1710, 2128}},
      {"the fewest pulses of a pilot read at a second try", {1850, 667, 735, 855, 1710, 4300},
       {1850, 667, 735, 855, 1710, 4299}, 250},
      {"the shortest first sync pulse", {2168, 59}, {2168, 58}},
      {"the longest first sync pulse", {2168, 1048}, {2168, 1049}},
      {"the shortest second sync pulse", {2168, 667, 59}, {2168, 667, 58}},
      {"the longest second sync pulse", {2168, 667, 3423}, {2168, 667, 3424}},
      {"the longest second sync pulse after the longest first", {2168, 1048, 3042}, {2168, 1048, 3043}},
      {"the shortest 0", {2168, 667, 735, 511}, {2168, 667, 735, 510}},
      {"the longest 0", {2168, 667, 735, 1239}, {2168, 667, 735, 1240}},
      {"the shortest 1", {2168, 667, 735, 855, 1276}, {2168, 667, 735, 855, 1275}},
      {"the longest 1", {2168, 667, 735, 855, 2773}, {2168, 667, 735, 855, 2774}},
  };
  const std::vector<uint64_t> samples = rom.SamplesOfATurn();
  for (const Edge& k : edges) {
    SCOPED_TRACE(k.what);
    const uint64_t sample = samples[k.pass];
    ASSERT_NE(sample, 0u);
    for (bool beyond : {false, true}) {
      SCOPED_TRACE(beyond ? "one beyond" : "at the edge");
      const test::PulseTimings& timings = beyond ? k.beyond : k.at;
      const std::vector<TTapeEntry> entries = ReadTzxImage(test::TurboTzx(timings, block)).Entries;
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(EntryKind(entries[0]) == TapeEntryKind::Unreadable, beyond);
      trapped.Tapes().ReplaceEntries(entries);
      Machine& m = trapped.m();
      Prepare(m, code, ask, {}, registers);
      uint64_t now = 0;
      ASSERT_TRUE(RunToBack(m, now, 1'000'000)) << "the trap did not come back";
      EXPECT_EQ((m.CPU.F & FlagC) != 0 && Peek(m, ask.at, bytes.size()) == bytes, !beyond) << "served";

      int failedAt = -1;
      for (int lag = 0; lag < 59 && failedAt < 0; ++lag)
        if (!rom.Loads(timings, block, sample - lag)) failedAt = lag;
      if (beyond)
        EXPECT_GE(failedAt, 0) << "the ROM loads it at every start";
      else
        EXPECT_LT(failedAt, 0) << "the ROM fails it with its first edge " << failedAt << " T-states before the sample";
    }
  }
}
