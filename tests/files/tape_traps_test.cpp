// The tape traps on a bare machine (register-level behaviour) and on the
// real ROM (the commands around them).
#include "emulation/tape_traps.h"

#include <gtest/gtest.h>

#include <functional>

#include "basic/bas_format.h"
#include "basic/program_area.h"
#include "basic/spectrum_number.h"
#include "core/system_variables.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "rom_files.h"

using namespace talvoc;
using talvoc::test::RomFiles;

namespace {

constexpr uint8_t kCarry = 1;

// A bare machine with the traps over a transfer state and tape of its own.
struct TrapBench : test::BackEndBench {
  TapeTraps traps{settings, transfer, tape};
  static constexpr uint16_t kReturn = 0x1234;

  TrapBench() {
    traps.SetUi(&ui);
    traps.SetHost(&host);
    m.CPU.SP = 0xFF00;
  }
  // Enters a trap as the CPU does (PC past the ED 00), called from from.
  void Trap(uint16_t address, uint16_t from = kReturn) {
    m.PushWord(from);
    m.CPU.PC = static_cast<uint16_t>(address + 1);
    ASSERT_TRUE(traps.DoTapeTrap(m, address));
  }
  void Command(uint8_t tAddr) { m.Memory[sysvar::T_ADDR] = tAddr; }
  // LD-BYTES called from from, as its entry code leaves it at LD-START:
  // flag, destination, length; carry set for LOAD; SA/LD-RET pushed. The
  // load returns through SA/LD-RET's RET.
  void LdBytes(uint8_t flag, uint16_t ix, uint16_t de, bool carry = true, uint16_t from = kReturn) {
    m.CPU.AltA = flag;
    m.CPU.AltF = carry ? kCarry : 0;
    m.CPU.IX = ix;
    m.CPU.DE = de;
    m.PushWord(from);
    Trap(TapeTraps::LoadBytesTrap, TapeTraps::SaLdReturn);
    if (m.CPU.PC == TapeTraps::SaLdReturn) m.PopPC();
  }
  void SaBytes(uint8_t flag, uint16_t ix, uint16_t de) {
    m.CPU.A = flag;
    m.CPU.IX = ix;
    m.CPU.DE = de;
    Trap(TapeTraps::SaveBytesTrap);
  }
  // A header request of the ROM's LOAD (the request at IX - 17), from its
  // loop that looks for a header.
  void HeaderRequest(uint8_t type) {
    Request(type, "", 0, 0);
    LdBytes(0, kRequest + 17, 17, true, TapeTraps::LdLookHReturn);
  }
  bool Carry() const { return m.CPU.F & kCarry; }
};

std::vector<uint8_t> Counting(size_t n, uint8_t from = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
  return v;
}

TTapeEntry CodeEntry(std::string_view name, uint16_t start, const std::vector<uint8_t>& data) {
  return *MakeCodeTapeEntry(name, start, data);
}

}  // namespace

// --- The file name ------------------------------------------------------------------

TEST(FileNameTrap, WhereTheRomGoesOn) {
  struct Case {
    uint8_t command;
    bool redirected;
    const char* name;
    uint16_t pc, bc;
  } cases[] = {
      // LOAD, VERIFY, MERGE: a name of 1-10 characters is copied as typed,
      // others go through the ROM's checks (cut to ten, or blank).
      {1, false, "ab", 0x064B, 2},
      {1, false, "", 0x063C, 0},
      {1, false, "a_long_file_name", 0x063C, 16},
      {2, true, "ab", 0x064B, 2},
      {3, false, "ab", 0x064B, 2},
      // SAVE to a file: any name, only ten characters to the header.
      {0, false, "abc", 0x064B, 3},
      {0, false, "a_long_file_name.bas", 0x064B, 10},
      {0, false, "", 0x0644, 0},
      // SAVE to the tape: the ROM's own rules.
      {0, true, "a_long_file_name", 0x063C, 16},
      {0, true, "ab", 0x064B, 2},
  };
  for (const Case& k : cases) {
    TrapBench b;
    b.Command(k.command);
    b.tape.RedirectLoad = b.tape.RedirectSave = k.redirected;
    const std::string name = k.name;
    std::copy(name.begin(), name.end(), b.m.Memory.begin() + 0x7000);
    b.m.Memory[0x7000 + name.size()] = 'J';  // junk after the name
    b.m.CPU.DE = 0x7000;
    b.m.CPU.BC = static_cast<uint16_t>(name.size());
    b.m.CPU.F = (name.empty() || name.size() > 10) ? kCarry : 0;
    b.Trap(TapeTraps::FileNameTrap);
    EXPECT_EQ(b.m.CPU.PC, k.pc) << k.name << " " << int(k.command);
    EXPECT_EQ(b.m.CPU.BC, k.bc) << k.name << " " << int(k.command);
    EXPECT_EQ(b.transfer.TransferFileName, name) << "the whole name is kept";
  }
}

TEST(FileNameTrap, OpeningKeepsTheChosenFile) {
  TrapBench b;
  b.Command(1);
  b.transfer.TransferFileName = "/home/u/game.tap";
  b.m.OpenFilePending = 1;
  b.m.CPU.BC = 0;
  b.m.CPU.F = kCarry;
  b.Trap(TapeTraps::FileNameTrap);
  EXPECT_EQ(b.transfer.TransferFileName, "/home/u/game.tap");
  EXPECT_EQ(b.m.CPU.PC, 0x063C);
}

// --- SA-BYTES ----------------------------------------------------------------------

TEST(SaveBytesTrap, RedirectedSaveAddsOneEntry) {
  TrapBench b;
  b.tape.RedirectSave = true;
  TTapeHeader h;
  h.Type = 3;
  h.Name = TapeName("blk");
  h.Length = 5;
  h.Param1 = 0x8000;
  const auto hb = h.ToBytes();
  std::copy(hb.begin(), hb.end(), b.m.Memory.begin() + 0x7000);
  const std::vector<uint8_t> data = {9, 8, 7, 6, 5};
  std::copy(data.begin(), data.end(), b.m.Memory.begin() + 0x8000);
  b.SaBytes(0, 0x7000, 17);
  EXPECT_EQ(b.m.CPU.PC, 0x053F);
  EXPECT_TRUE(b.tape.TapeEntries.empty()) << "nothing is written for the header";
  b.SaBytes(0xFF, 0x8000, 5);
  EXPECT_EQ(b.m.CPU.PC, 0x053F);
  ASSERT_EQ(b.tape.TapeEntries.size(), 1u);
  const TTapeEntry& e = b.tape.TapeEntries[0];
  ASSERT_EQ(e.size(), 21u + 5 + 4);
  EXPECT_EQ(e[20], XorChecksum(std::span(hb)));
  EXPECT_EQ(e.back(), XorChecksum(data, 0xFF));
  EXPECT_EQ(e, CodeEntry("blk", 0x8000, data));
}

// Machine code calling SA-BYTES with no header of its own stores a lone data
// block, never the header of an earlier SAVE.
TEST(SaveBytesTrap, HeaderlessSaveStoresALoneBlock) {
  for (bool redirected : {true, false}) {
    TrapBench b;
    b.tape.RedirectSave = redirected;
    b.transfer.TransferHeader = std::vector<uint8_t>(17, 3);  // an earlier SAVE's header
    std::fill_n(b.m.Memory.begin() + 0x9000, 4, 0x55);
    b.SaBytes(0x42, 0x9000, 4);
    ASSERT_EQ(b.tape.TapeEntries.size(), 1u);
    EXPECT_EQ(b.tape.TapeEntries[0], *MakeTapBlock(0x42, std::vector<uint8_t>(4, 0x55)));
    EXPECT_EQ(b.m.CPU.PC, 0x053F);
  }
}

TEST(SaveBytesTrap, BlockTooLargeForTheTapeIsRefused) {
  TrapBench b;
  b.tape.RedirectSave = true;
  b.SaBytes(0xFF, 0, 65535);
  EXPECT_TRUE(b.tape.TapeEntries.empty());
  EXPECT_EQ(b.m.CPU.PC, 0x0806);
}

// A SAVE whose file could not be written stops with its report instead of
// ending as if it had worked.
TEST(SaveBytesTrap, FailedBackEndStopsTheSave) {
  TrapBench b;
  TTapeHeader h;
  h.Type = 3;
  h.Length = 4;
  h.Param1 = 0x8000;
  const auto hb = h.ToBytes();
  std::copy(hb.begin(), hb.end(), b.m.Memory.begin() + 0x7000);
  b.transfer.TransferFileName = "/nonexistent-folder/x.tvc";
  b.SaBytes(0, 0x7000, 17);
  b.SaBytes(0xFF, 0x8000, 4);
  EXPECT_EQ(b.m.CPU.PC, 0x0806);
  EXPECT_EQ(test::BackEndBench::ReportTextOf(b.m), "Save Failed");
}

// --- LD-BYTES -------------------------------------------------------------------------

TEST(LoadBytesTrap, DataWithoutHeaderOrTapeRunsTheRomsReader) {
  TrapBench b;
  b.m.CPU.AltAF = 0xFF01;
  b.m.CPU.DE = 0x0F00;
  b.m.PushWord(TapeTraps::SaLdReturn);
  b.m.CPU.PC = TapeTraps::LoadBytesTrap + 1;
  const TCPUState before = b.m.CPU;
  ASSERT_TRUE(b.traps.DoTapeTrap(b.m, TapeTraps::LoadBytesTrap));
  EXPECT_EQ(b.m.CPU.PC, TapeTraps::LdEdge1) << "the ROM's own reader listens";
  EXPECT_EQ(b.m.CPU.SP, before.SP - 2);
  EXPECT_EQ(b.m.GetWord(b.m.CPU.SP), 0x056F) << "CALL LD-EDGE-1 done";
  EXPECT_EQ(b.m.CPU.AltAF, before.AltAF);
  EXPECT_EQ(b.m.CPU.AF, before.AF);
  EXPECT_EQ(b.m.CPU.DE, before.DE);
}

// A block of the tape ends as the ROM's LD-BYTES reads it: the bytes asked
// for, then the next byte as the parity byte, which must leave the XOR of
// flag and bytes at 0; a block that ends first runs out; another flag ends
// at once. The ROM is never written; addresses wrap at 64 KB.
TEST(LoadBytesTrap, ABlockEndsAsTheRomReadsIt) {
  const std::vector<uint8_t> data = {1, 2, 3, 0x42, 9, 10, 11, 12};
  std::vector<uint8_t> onTape = data;  // the block's bytes after the flag
  onTape.push_back(XorChecksum(data, 0x42));
  struct Case {
    const char* what;
    uint8_t flag;
    uint16_t ix, de;
    bool carry;
    size_t taken;  // bytes of onTape read to memory
  } cases[] = {
      {"as saved", 0x42, 0x8000, 8, true, 8},
      {"longer: the checksum byte is loaded too, then the block runs out", 0x42, 0x8000, 12, false, 9},
      {"shorter: byte 5 is taken as the parity byte", 0x42, 0x8000, 4, false, 4},
      {"shorter where byte 4 squares the parity", 0x42, 0x8000, 3, true, 3},
      {"another flag", 0xFF, 0x8000, 8, false, 0},
      {"into the ROM", 0x42, 0x3FFC, 8, true, 8},
      {"round the top", 0x42, 0xFFFC, 8, true, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TrapBench b;
    b.settings.Opt_TapeRewind = false;
    b.tape.RedirectLoad = true;
    b.tape.TapeEntries = {*MakeTapBlock(0x42, data)};
    b.m.Memory.fill(0);
    b.LdBytes(k.flag, k.ix, k.de);
    EXPECT_EQ(b.Carry(), k.carry);
    EXPECT_EQ(b.m.CPU.PC, TrapBench::kReturn);
    EXPECT_EQ(b.m.CPU.IX, static_cast<uint16_t>(k.ix + k.taken));
    EXPECT_EQ(b.m.CPU.DE, static_cast<uint16_t>(k.de - std::min<size_t>(k.de, k.taken)));
    for (size_t i = 0; i < onTape.size() + 1; ++i) {
      const uint16_t at = static_cast<uint16_t>(k.ix + i);
      const uint8_t want = (i < k.taken && at >= 0x4000) ? onTape[i] : 0;
      EXPECT_EQ(b.m.Memory[at], want) << "+" << i;
    }
    EXPECT_EQ(b.tape.TapePosition, 1u) << "the block has passed";
  }
  // A checksum that does not match: loaded, and refused.
  TrapBench b;
  b.tape.RedirectLoad = true;
  b.tape.TapeEntries = {*MakeTapBlock(0x42, data)};
  b.tape.TapeEntries[0].back() ^= 1;
  b.LdBytes(0x42, 0x8000, 8);
  EXPECT_FALSE(b.Carry());
  EXPECT_EQ(b.m.Memory[0x8007], 12);
}

// VERIFY compares and writes nothing; the first byte that differs ends it.
TEST(LoadBytesTrap, VerifyComparesAndWritesNothing) {
  for (bool same : {true, false}) {
    TrapBench b;
    b.tape.RedirectLoad = true;
    b.tape.TapeEntries = {CodeEntry("c", 0x8000, Counting(8))};
    std::vector<uint8_t> memory = Counting(8);
    if (!same) memory[5] = 0;
    std::copy(memory.begin(), memory.end(), b.m.Memory.begin() + 0x8000);
    b.HeaderRequest(3);
    b.LdBytes(0xFF, 0x8000, 8, false);
    EXPECT_EQ(b.Carry(), same);
    EXPECT_EQ(b.m.CPU.IX, same ? 0x8008 : 0x8005);
    EXPECT_EQ(std::vector<uint8_t>(b.m.Memory.begin() + 0x8000, b.m.Memory.begin() + 0x8008), memory);
  }
}

// The LOAD command's search for a header passes over the blocks that are
// none (lone blocks, a header block whose parity fails, a block that cannot
// load); the last entry loads with rewind off; rewind on starts again.
TEST(LoadBytesTrap, TheLoadCommandPassesOverBlocksThatAreNoHeader) {
  std::vector<uint8_t> turbo(18, 0);
  for (bool rewind : {false, true}) {
    TrapBench b;
    b.settings.Opt_TapeRewind = rewind;
    b.tape.RedirectLoad = true;
    TTapeEntry badHeader = CodeEntry("bad", 0x8000, Counting(4, 30));
    badHeader[tape_entry::HeaderChecksum] ^= 1;
    b.tape.TapeEntries = {*MakeTapBlock(0xFF, Counting(3)), CodeEntry("one", 0x8000, Counting(4, 10)),
                          MakeUnreadableTapeEntry(0x11, turbo), badHeader,
                          *MakeTapBlock(0x42, Counting(3)), CodeEntry("two", 0x8000, Counting(4, 20))};
    for (uint8_t first : {10, 20}) {
      b.HeaderRequest(3);
      ASSERT_EQ(b.m.CPU.PC, TapeTraps::LdLookHReturn);
      b.LdBytes(0xFF, 0x8000, 4, true, 0x0805);
      EXPECT_TRUE(b.Carry());
      EXPECT_EQ(b.m.Memory[0x8000], first);
    }
    EXPECT_EQ(b.tape.TapePosition, rewind ? 0u : 6u);
    EXPECT_GE(b.host.tapeShown, 2);
    ASSERT_EQ(b.ui.messages.size(), 1u) << "the block that cannot load is named";
    EXPECT_EQ(b.ui.messages[0].text.rfind("Block 3 of the tape cannot be loaded: it is a turbo speed data block", 0), 0u)
        << b.ui.messages[0].text;
  }
}

// Every other call of LD-BYTES (a program's own loader, for any flag) takes
// the tape's blocks one after the other, the data block of an entry after
// its header block: a block that does not answer the call passes all the
// same; a block that cannot load is named, once, and fails; the end of the
// tape gives nothing.
TEST(LoadBytesTrap, ALoadersCallsTakeTheBlocksAsTheyCome) {
  std::vector<uint8_t> turbo(18 + 2, 0);
  turbo[15] = 2;
  TrapBench b;
  b.settings.Opt_TapeRewind = false;
  b.tape.RedirectLoad = true;
  b.tape.TapeEntries = {CodeEntry("code", 0x8000, Counting(4, 10)), *MakeTapBlock(0xFF, Counting(6, 20)),
                        *MakeTapBlock(0x42, Counting(5, 30)), MakeUnreadableTapeEntry(0x11, turbo),
                        *MakeTapBlock(0xFF, Counting(2, 40))};
  const struct {
    uint8_t flag;
    uint16_t de;
    bool carry;
    uint8_t first;  // at 9000h after the call
    uint32_t position;
  } calls[] = {
      {0xFF, 4, false, 0, 1},   // the header block of the first entry
      {0xFF, 4, true, 10, 1},   // its data block
      {0xFF, 6, true, 20, 2},   // headerless
      {0x42, 4, false, 30, 3},  // asked for fewer bytes than the block holds
      {0xFF, 2, false, 0, 4},   // the turbo block
      {0x10, 2, false, 0, 5},   // another flag
      {0xFF, 2, false, 0, 5},   // the end of the tape
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.position);
    b.m.Memory[0x9000] = 0;
    b.LdBytes(call.flag, 0x9000, call.de);
    EXPECT_EQ(b.m.CPU.PC, TrapBench::kReturn);
    EXPECT_EQ(b.Carry(), call.carry);
    EXPECT_EQ(b.m.Memory[0x9000], call.first);
    EXPECT_EQ(b.tape.TapePosition, call.position);
  }
  ASSERT_EQ(b.ui.messages.size(), 1u);
  EXPECT_EQ(b.ui.messages[0].caption, "Tape Loading");
  EXPECT_EQ(b.ui.messages[0].text, "Block 4 of the tape cannot be loaded: it is a turbo speed data block of 2 bytes, "
                                   "and only blocks at the ROM's own timings are read.\rThe loader goes on as if the block "
                                   "had not loaded.");
  b.tape.TapePosition = 3;
  b.LdBytes(0xFF, 0x9000, 2);
  EXPECT_EQ(b.ui.messages.size(), 1u) << "named once while the program runs";
  // Without the tape, the ROM's own reader runs.
  b.tape.RedirectLoad = false;
  b.m.CPU.SP = 0xFF00;
  b.m.CPU.AltA = 0;
  b.m.CPU.PC = TapeTraps::LoadBytesTrap + 1;
  ASSERT_TRUE(b.traps.DoTapeTrap(b.m, TapeTraps::LoadBytesTrap));
  EXPECT_EQ(b.m.CPU.PC, TapeTraps::LdEdge1);
}

// The data block of an entry whose header a loader read comes next only
// while the tape stands where the header left it: once the user winds the
// tape by hand (in the tape window: on, back to the entry whose header was
// read, or to where it already stood), the entry is cut from the tape, or
// another tape is put in where the rewind brought the last one back, the
// next block is the header block of the entry the tape stands at (no data
// for a data request), then that entry's data.
TEST(LoadBytesTrap, TheDataAfterAHeaderWaitsOnlyWhileTheTapeStandsThere) {
  const std::vector<TTapeEntry> three = {CodeEntry("one", 0x8000, Counting(4, 10)),
                                         CodeEntry("two", 0x8000, Counting(4, 20)),
                                         CodeEntry("three", 0x8000, Counting(4, 30))};
  const struct {
    const char* what;
    std::vector<TTapeEntry> tape;
    std::function<void(TapeList&)> between;
    bool firstLoads;
    uint8_t loaded;  // the first data byte the loader ends with
  } cases[] = {
      {"the tape left alone", three, [](TapeList&) {}, true, 10},
      {"wound on to three", three, [](TapeList& tape) { tape.WindTo(2); }, false, 30},
      {"wound back to one", three, [](TapeList& tape) { tape.WindTo(0); }, false, 10},
      {"wound to two, where it stood", three, [](TapeList& tape) { tape.WindTo(1); }, false, 20},
      {"the entry cut", three, [](TapeList& tape) { CutTapeEntry(tape, 0); }, false, 30},
      {"another tape put in", {three[0]},
       [](TapeList& tape) { tape.ReplaceEntries({CodeEntry("four", 0x8000, Counting(4, 40))}); }, false, 40},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TrapBench b;
    b.settings.Opt_TapeRewind = true;
    b.tape.RedirectLoad = true;
    b.tape.TapeEntries = k.tape;
    b.LdBytes(0, 0x7000, 17);
    ASSERT_TRUE(b.Carry()) << "the header of one";
    k.between(b.tape);
    b.m.Memory[0x9000] = 0;
    b.LdBytes(0xFF, 0x9000, 4);
    EXPECT_EQ(b.Carry(), k.firstLoads);
    if (!k.firstLoads) b.LdBytes(0xFF, 0x9000, 4);
    EXPECT_TRUE(b.Carry());
    EXPECT_EQ(b.m.Memory[0x9000], k.loaded);
  }
}

// --- On the ROM ------------------------------------------------------------------------

namespace {

void Fill(Machine& m, uint16_t at, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), m.Memory.begin() + at);
}
std::vector<uint8_t> Peek(Machine& m, uint16_t at, size_t n) {
  return {m.Memory.begin() + at, m.Memory.begin() + at + static_cast<ptrdiff_t>(n)};
}

}  // namespace

TEST(RomTape, CodeAndScreenRoundTrips) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  Fill(b.m(), 40000, Counting(200));
  ASSERT_TRUE(b.Command("SAVE \"block\" CODE 40000,200"));
  EXPECT_EQ(b.Report(), "0 OK, 0:1");
  ASSERT_TRUE(std::filesystem::exists("block.tvc"));
  Fill(b.m(), 40000, std::vector<uint8_t>(200, 0));
  ASSERT_TRUE(b.Command("LOAD \"block\" CODE"));
  EXPECT_EQ(b.Report(), "0 OK, 0:1");
  EXPECT_EQ(Peek(b.m(), 40000, 200), Counting(200));
  ASSERT_TRUE(b.Command("LOAD \"block\" CODE 50000,100"));
  EXPECT_EQ(Peek(b.m(), 50000, 100), Counting(100));

  // The screen: top third written, saved raw, cleared, loaded back.
  ASSERT_TRUE(b.Command("CLS: PRINT \"top line\""));
  const std::vector<uint8_t> top = Peek(b.m(), 16384, 2048);
  ASSERT_TRUE(b.Command("SAVE \"shot.scr\" SCREEN$"));
  auto file = platform::ReadWholeFile("shot.scr");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 6912u);
  ASSERT_TRUE(b.Command("CLS"));
  ASSERT_NE(Peek(b.m(), 16384, 2048), top);
  ASSERT_TRUE(b.Command("LOAD \"shot.scr\" SCREEN$"));
  EXPECT_EQ(Peek(b.m(), 16384, 2048), top);
  EXPECT_EQ(b.Report(), "0 OK, 0:1");
}

TEST(RomTape, VerifyEqualAndDifferentData) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  Fill(b.m(), 40000, Counting(50));
  ASSERT_TRUE(b.Command("SAVE \"v\" CODE 40000,50"));
  ASSERT_TRUE(b.Command("VERIFY \"v\" CODE"));
  EXPECT_EQ(b.Report(), "0 OK, 0:1");
  b.m().Memory[40010] = 0;
  ASSERT_TRUE(b.Command("VERIFY \"v\" CODE"));
  EXPECT_EQ(b.Report(), "R Tape loading error, 0:1");
  EXPECT_EQ(b.m().Memory[40010], 0) << "VERIFY writes nothing";
}

// LOAD and SAVE streamed through the tape list.
TEST(RomTape, StreamingThroughTheTapeList) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  b.Tapes().RedirectSave = true;
  Fill(b.m(), 40000, Counting(10, 1));
  ASSERT_TRUE(b.Command("SAVE \"first\" CODE 40000,10"));
  Fill(b.m(), 40000, Counting(10, 100));
  ASSERT_TRUE(b.Command("SAVE \"second\" CODE 40000,10"));
  ASSERT_EQ(b.Tapes().TapeEntries.size(), 2u);
  EXPECT_TRUE(b.ui.dialogs.empty());
  // The ROM's header (its last word is the ROM's own) and the data block.
  const TTapeEntry want = CodeEntry("first", 40000, Counting(10, 1));
  const TTapeEntry& got = b.Tapes().TapeEntries[0];
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 18, want.begin()));
  EXPECT_TRUE(std::equal(got.begin() + 21, got.end(), want.begin() + 21));

  b.Tapes().RedirectLoad = true;
  ASSERT_TRUE(b.Command("LOAD \"\" CODE 50000"));
  EXPECT_EQ(Peek(b.m(), 50000, 10), Counting(10, 1));
  ASSERT_TRUE(b.Command("LOAD \"\" CODE 50000"));
  EXPECT_EQ(Peek(b.m(), 50000, 10), Counting(10, 100));
  // Looking for a name: the ROM passes over the other block.
  ASSERT_TRUE(b.Command("LOAD \"second\" CODE 60000"));
  EXPECT_EQ(Peek(b.m(), 60000, 10), Counting(10, 100));
  EXPECT_TRUE(b.ui.dialogs.empty());
}

// A 128K program that keeps 48K BASIC's ROM (bit 4 of its OUT) loads its
// code into the bank it paged, as "30 OUT 32765,17: LOAD "" CODE" does.
TEST(RomTape, LoadAfterAProgramPagesABankFillsThatBank) {
  RomFiles b(true);
  REQUIRE_ROM_FILES(b);
  b.Tapes().RedirectSave = true;
  Fill(b.m(), 40000, Counting(10, 1));
  ASSERT_TRUE(b.Command("SAVE \"bank\" CODE 40000,10"));
  b.Tapes().RedirectLoad = true;
  testing_rom::PutProgram(b.m(), {"10 CLEAR 49151: OUT 32765,17: LOAD \"\" CODE 49152: OUT 32765,16"});
  ASSERT_TRUE(b.Command("RUN", 500)) << "the program ends";
  EXPECT_EQ(b.Report(), "0 OK, 10:4");
  EXPECT_EQ(b.m().CPU.RamBank, 0);
  EXPECT_EQ(std::vector<uint8_t>(b.m().Bank(1), b.m().Bank(1) + 10), Counting(10, 1));
  EXPECT_EQ(Peek(b.m(), 49152, 10), std::vector<uint8_t>(10, 0)) << "bank 0";
}

// A DATA LOAD by the name the array was saved under finishes; a typed name
// differing from the file's own is answered by the file's.
TEST(RomTape, ArraysByNameAndByFile) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(b.Command("DIM n(3): LET n(2)=7: DIM s$(2): LET s$=\"ok\""));
  ASSERT_TRUE(b.Command("SAVE \"nums\" DATA n()"));
  ASSERT_TRUE(b.Command("SAVE \"strs\" DATA s$()"));
  ASSERT_TRUE(std::filesystem::exists("nums.tvd"));
  std::filesystem::copy_file("nums.tvd", "other.tvd");
  ASSERT_TRUE(b.Command("CLEAR"));
  ASSERT_TRUE(b.Command("LOAD \"nums\" DATA n()", 200)) << "the LOAD ends";
  ASSERT_TRUE(b.Command("LOAD \"other.tvd\" DATA m()", 200));
  ASSERT_TRUE(b.Command("LOAD \"strs\" DATA t$()", 200));
  ASSERT_TRUE(b.Command("CLS: PRINT n(2);m(2);t$"));
  EXPECT_EQ(b.zx->ScreenRow(0), "77ok");
  ASSERT_TRUE(b.Command("LOAD \"strs\" DATA n()", 200));
  EXPECT_EQ(b.Report(), "R Wrong Var Type, 0:1");
}

// A LOAD naming a tape image loads from that tape the first block of the
// requested kind, as LOAD "" would: no header carries the file's name.
TEST(RomTape, LoadNamingATapeImageLoadsFromIt) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  const std::vector<uint8_t> line = {0x00, 0x0A, 0x03, 0x00, 0xEA, 'x', 0x0D};  // 10 REM x
  const std::vector<TTapeEntry> entries = {
      *MakeProgramTapeEntry("prog", 65535, line, static_cast<uint16_t>(line.size())),
      CodeEntry("first", 40000, Counting(10, 1)), CodeEntry("second", 40000, Counting(10, 100))};
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> images = {
      {"game.tap", BuildTapImage(entries)}, {"game.tzx", BuildTzxImage(entries)}};
  for (const auto& [name, image] : images) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(platform::WriteFileAtomic(name, image));
    Fill(b.m(), 50000, std::vector<uint8_t>(10, 0));
    ASSERT_TRUE(b.Command("LOAD \"" + name + "\" CODE 50000", 300)) << "the LOAD ends";
    EXPECT_EQ(b.Report(), "0 OK, 0:1");
    EXPECT_EQ(Peek(b.m(), 50000, 10), Counting(10, 1));
    ASSERT_TRUE(b.Command("NEW", 300));
    ASSERT_TRUE(b.Command("LOAD \"" + name + "\"", 300)) << "the LOAD ends";
    EXPECT_EQ(b.Program(), std::string(line.begin(), line.end()));
  }
  EXPECT_TRUE(b.ui.dialogs.empty());
}

// SAVE with a name longer than ten characters: the file takes the whole
// name, the header ten characters, and the ROM's work area stays intact.
TEST(RomTape, LongSaveName) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(b.Command("10 PRINT 1"));
  ASSERT_TRUE(b.Command("SAVE \"a_rather_long_name.bas\""));
  EXPECT_EQ(b.Report(), "0 OK, 0:1");
  EXPECT_TRUE(std::filesystem::exists("a_rather_long_name.bas"));
  ASSERT_TRUE(b.Command("SAVE \"shot_of_the_screen\" CODE 16384,10"));
  auto file = platform::ReadWholeFile("shot_of_the_screen.tvc");
  ASSERT_TRUE(file);
  EXPECT_EQ(std::string(file->begin() + 1, file->begin() + 11), "shot_of_th");
}

TEST(RomTape, FailedSaveStopsWithItsReport) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(b.Command("SAVE \"nodir/x\" CODE 16384,10"));
  EXPECT_EQ(b.Report(), "R Save Failed, 0:1");
}

// A .bas file too large for the memory left loads the lines that fit and
// says how many it lost, where the ROM would refuse the whole program ("4
// Out of memory") after it had already reclaimed the one in memory. The cut
// is at the ROM's own limit: the same two lines from the tape list, which
// are not cut, load with the last byte that fits and are refused one byte
// over it. Each LOAD starts from the same small program in memory (a
// program that fills the memory leaves no room for the next LOAD's own
// workspace).
TEST(RomTape, ABasFileTooLargeForMemoryLoadsWhatFits) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  const auto text = [](size_t tail) {
    return "10 REM " + std::string(30000, 'a') + "\r\n20 REM " + std::string(tail, 'b') + "\r\n";
  };
  const auto small = [&] {
    Machine& m = b.m();
    ASSERT_TRUE(basic::ReplaceProgramBytes(m, m.GetWord(sysvar::PROG), m.GetWord(sysvar::E_LINE) - 1u, ""));
    testing_rom::PutProgram(m, {"10 PRINT 1"});
  };
  // The lines lost by a LOAD of the text with that tail; -1 for a LOAD that
  // did not end with "0 OK".
  const auto load = [&](size_t tail) {
    EXPECT_TRUE(platform::WriteFileAtomic("x.bas", text(tail)));
    small();
    b.ui.messages.clear();
    if (!b.Command("LOAD \"x\"") || b.Report() != "0 OK, 0:1") return -1;
    const bool whole = basic::FindLineAddress(b.m(), 20) >= 0;
    EXPECT_EQ(b.ui.messages.empty(), whole);
    EXPECT_GE(basic::FindLineAddress(b.m(), 10), 0);
    return whole ? 0 : 1;
  };
  size_t fits = 0, over = 20000;
  ASSERT_EQ(load(fits), 0);
  ASSERT_EQ(load(over), 1);
  while (over - fits > 1) {
    const size_t mid = (fits + over) / 2;
    const int lost = load(mid);
    ASSERT_NE(lost, -1) << b.Report();
    (lost == 0 ? fits : over) = mid;
  }
  ASSERT_EQ(load(over), 1);
  ASSERT_EQ(b.ui.messages.size(), 1u);
  EXPECT_EQ(b.ui.messages[0].text, "1 line of x.bas could not be loaded; the Log Window lists it.\r"
                                   "Save asks for a file name, so that x.bas is not written over without it.");
  ASSERT_FALSE(b.host.namesWithoutFile.empty());
  EXPECT_EQ(FileNamePart(b.host.namesWithoutFile.back()), "x.bas");

  const auto fromTape = [&](size_t tail) {
    basic::ExactLiteralConverter exact;
    basic::BasReadOptions read;
    read.numbers = &exact;
    const basic::BasLoad bas = basic::ParseBasFile(text(tail), read);
    const auto entry = MakeProgramTapeEntry("x", 32768, std::span(reinterpret_cast<const uint8_t*>(bas.program.data()),
                                                                   bas.program.size()),
                                            static_cast<uint16_t>(bas.program.size()));
    EXPECT_TRUE(entry);
    small();
    b.Tapes().TapeEntries = {*entry};
    b.Tapes().TapePosition = 0;
    b.Tapes().RedirectLoad = true;
    EXPECT_TRUE(b.Command("LOAD \"x\""));
    b.Tapes().RedirectLoad = false;
    return b.Report();
  };
  EXPECT_EQ(fromTape(fits), "0 OK, 0:1");
  EXPECT_EQ(fromTape(over), "4 Out of memory, 0:1");
}
