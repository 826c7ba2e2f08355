// Tapes whose loader reads blocks without a header through the ROM's
// LD-BYTES, opened as File > Open does and attached for LOAD "", on the real
// ROM: the BASIC loader runs to its end and each block lands at its address.
#include <gtest/gtest.h>

#include "files/loader_tape.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "rom_files.h"

using namespace talvoc;
using talvoc::test::LoaderTape;
using talvoc::test::RomFiles;

namespace {

std::vector<uint8_t> MemoryAt(Machine& m, uint16_t at, size_t n) {
  return {m.Memory.begin() + at, m.Memory.begin() + at + static_cast<ptrdiff_t>(n)};
}

// The loader ran to its end: the code's blocks and results are in memory.
void ExpectLoaded(RomFiles& b, const LoaderTape& t, bool turbo) {
  EXPECT_EQ(b.Report(), "0 OK, 10:2");
  EXPECT_EQ(MemoryAt(b.m(), LoaderTape::kCodeAt, t.code.size()), t.code);
  EXPECT_EQ(MemoryAt(b.m(), LoaderTape::kFirstAt, t.first.size()), t.first);
  EXPECT_EQ(b.m().Memory[LoaderTape::kResults], 1) << "the first call's carry";
  EXPECT_EQ(b.m().Memory[LoaderTape::kResults + 1], 'E') << "the second call failed";
  if (turbo) {
    // The second call met the turbo block: nothing of the last block loaded.
    EXPECT_EQ(MemoryAt(b.m(), LoaderTape::kSecondAt, 4), std::vector<uint8_t>(4, 0));
    ASSERT_EQ(b.ui.messages.size(), 1u);
    EXPECT_EQ(b.ui.messages[0].caption, "Tape Loading");
    EXPECT_EQ(b.ui.messages[0].text.rfind("Block 4 of the tape cannot be loaded: it is a turbo speed data block of "
                                          "300 bytes, and only blocks at the ROM's own timings are read.", 0),
              0u)
        << b.ui.messages[0].text;
  } else {
    // The 20 bytes the block holds and its checksum, asked for 24.
    std::vector<uint8_t> second = t.second;
    second.push_back(XorChecksum(t.second, 0x42));
    EXPECT_EQ(MemoryAt(b.m(), LoaderTape::kSecondAt, second.size()), second);
    EXPECT_EQ(b.m().Memory[LoaderTape::kSecondAt + second.size()], 0);
    EXPECT_TRUE(b.ui.messages.empty()) << b.ui.messages[0].text;
  }
}

}  // namespace

TEST(LoaderTapes, HeaderlessBlocksReachTheLoaderThatReadsThem) {
  const LoaderTape t = test::MakeLoaderTape();
  ASSERT_EQ(t.blocks.size(), 6u) << "the loader's code did not assemble";
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    bool turbo;
  } tapes[] = {{"loader.tap", t.Tap(), false}, {"loader.tzx", t.Tzx(), false}, {"turbo.tzx", t.Tzx(true), true}};
  for (const auto& tape : tapes) {
    SCOPED_TRACE(tape.file);
    for (bool opened : {true, false}) {
      SCOPED_TRACE(opened ? "File > Open" : "LOAD \"\"");
      RomFiles b;
      REQUIRE_ROM_FILES(b);
      b.zx->Options.Opt_TapeRewind = false;
      ASSERT_TRUE(platform::WriteFileAtomic(tape.file, tape.bytes));
      if (opened) {
        ASSERT_TRUE(b.Open((b.dir / tape.file).string()));
      } else {
        auto entries = ReadTapeImageFile(b.ui, tape.file, tape.bytes);
        ASSERT_TRUE(entries);
        b.Tapes().ReplaceEntries(std::move(*entries));
        b.Tapes().RedirectLoad = true;
        ASSERT_TRUE(b.Command("LOAD \"\""));
      }
      ExpectLoaded(b, t, tape.turbo);
      // Every block is on the tape, in order, a block without a header as one.
      std::vector<std::string> rows;
      for (const TTapeEntry& e : b.Tapes().TapeEntries) rows.push_back(TapeEntryText(e));
      std::vector<std::string> want = {"Program: loader LINE 10", "Bytes: code CODE 32768," + std::to_string(t.code.size()),
                                       "Headerless: 200 bytes", "Headerless: 20 bytes, flag 42h"};
      if (tape.turbo) want.insert(want.begin() + 3, "Turbo speed data block of 300 bytes (cannot be loaded)");
      EXPECT_EQ(rows, want);
      // Past the last block read (with the turbo block, the one it hides).
      EXPECT_EQ(b.Tapes().TapePosition, 4u);
    }
  }
}

// LOAD "" looking for a header passes over the blocks that are none, as on
// the machine: with the tape at its headerless blocks, the ROM's search
// comes round to the loader (rewind on) and the loader runs again.
TEST(LoaderTapes, LoadPassesOverBlocksWithoutAHeader) {
  RomFiles b;
  REQUIRE_ROM_FILES(b);
  const LoaderTape t = test::MakeLoaderTape();
  ASSERT_EQ(t.blocks.size(), 6u);
  b.Tapes().ReplaceEntries(ReadTapImage(t.Tap()));
  b.Tapes().RedirectLoad = true;
  b.Tapes().TapePosition = 2;
  ASSERT_TRUE(b.Command("LOAD \"\""));
  ExpectLoaded(b, t, false);
}

// The loader's headerless blocks held in turbo speed data blocks at timings
// the ROM's LD-BYTES reads from every start though short of the standard
// (short sync pulses and bits, a short pilot read at a second try, the
// longest pilot, a second sync pulse as long as the first leaves room for),
// opened as File > Open does and attached for LOAD "": they load as the
// standard-speed blocks do.
TEST(LoaderTapes, TurboBlocksAtTheRomsOwnTimingsLoad) {
  const LoaderTape t = test::MakeLoaderTape();
  ASSERT_EQ(t.blocks.size(), 6u) << "the loader's code did not assemble";
  const test::PulseTimings timings[] = {{1900, 510, 490, 650, 1290, 6001},
                                        {2168, 500, 470, 855, 1710, 3223},
                                        {1850, 667, 735, 855, 1710, 4301},
                                        {3355, 1000, 3090, 855, 1710, 2603}};
  for (const test::PulseTimings& k : timings) {
    SCOPED_TRACE(k.pilot);
    std::vector<uint8_t> tzx = test::TzxStart();
    for (size_t i = 0; i < t.blocks.size(); ++i) {
      if (i < 4) {
        tzx.insert(tzx.end(), {0x10, 0xE8, 0x03});
        tzx.insert(tzx.end(), t.blocks[i].begin(), t.blocks[i].end());
      } else {
        const std::vector<uint8_t> turbo = test::TzxTurboBlock(k, std::span(t.blocks[i]).subspan(2));
        tzx.insert(tzx.end(), turbo.begin(), turbo.end());
      }
    }
    for (bool opened : {true, false}) {
      SCOPED_TRACE(opened ? "File > Open" : "LOAD \"\"");
      RomFiles b;
      REQUIRE_ROM_FILES(b);
      b.zx->Options.Opt_TapeRewind = false;
      ASSERT_TRUE(platform::WriteFileAtomic("turbo.tzx", tzx));
      if (opened) {
        ASSERT_TRUE(b.Open((b.dir / "turbo.tzx").string()));
      } else {
        auto entries = ReadTapeImageFile(b.ui, "turbo.tzx", tzx);
        ASSERT_TRUE(entries);
        b.Tapes().ReplaceEntries(std::move(*entries));
        b.Tapes().RedirectLoad = true;
        ASSERT_TRUE(b.Command("LOAD \"\""));
      }
      ExpectLoaded(b, t, false);
      EXPECT_EQ(b.Tapes().TapeEntries.size(), 4u);
    }
  }
}
