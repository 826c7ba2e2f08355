#include "files/archive.h"

#include <gtest/gtest.h>

#include <random>

#include "test_util.h"

using namespace talvoc;

TEST(RleCompress, RunsOfSixOrMoreAndEveryEscapeByteBecomeRunItems) {
  // Six equal bytes: one 6-byte item. Escape is 1 (0 occurs, 1 does not).
  std::vector<uint8_t> six(6, 0);
  EXPECT_EQ(RleCompress(six), (std::vector<uint8_t>{6, 0, 0, 0, 1, 1, 0, 6, 0, 0, 0}));
  // Five equal bytes are stored plainly.
  std::vector<uint8_t> five(5, 7);
  EXPECT_EQ(RleCompress(five), (std::vector<uint8_t>{5, 0, 0, 0, 0, 7, 7, 7, 7, 7}));
  // One byte: length 1, escape 0 (or 1 for a zero byte), the byte.
  EXPECT_EQ(RleCompress(std::vector<uint8_t>{9}), (std::vector<uint8_t>{1, 0, 0, 0, 0, 9}));
  EXPECT_EQ(RleCompress(std::vector<uint8_t>{0}), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0}));
  // Every value present: the least frequent one escapes, each occurrence a run item.
  std::vector<uint8_t> all;
  for (int v = 0; v < 256; ++v) all.insert(all.end(), v == 77 ? 1 : 2, static_cast<uint8_t>(v));
  std::vector<uint8_t> packed = RleCompress(all);
  EXPECT_EQ(packed[4], 77);
  EXPECT_EQ(packed.size(), 5 + (all.size() - 1) + 6);
}

TEST(Archive, EntriesRoundTripAndAreFoundByCaseBlindPrefix) {
  std::mt19937 rng(7);
  std::vector<uint8_t> noisy(70000);
  for (auto& b : noisy) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0);
  std::vector<ArchiveEntry> entries = {
      {"LOAD.sna", std::vector<uint8_t>(49179, 0x55)}, {"Session", noisy}, {"Empty", {}}};
  std::vector<uint8_t> archive = BuildArchive(entries);
  EXPECT_EQ(archive[0], 3);
  EXPECT_EQ(std::string(archive.begin() + 15, archive.begin() + 25), "Session   ");
  EXPECT_EQ(ReadArchiveEntry(archive, "load.SNA"), entries[0].Data);
  EXPECT_EQ(ReadArchiveEntry(archive, "Sess"), noisy);
  EXPECT_EQ(ReadArchiveEntry(archive, "Empty"), std::vector<uint8_t>{});
  EXPECT_FALSE(ReadArchiveEntry(archive, "Missing"));
  // Bytes after the last entry (a session file's CR LF) are ignored.
  archive.push_back('\r');
  archive.push_back('\n');
  EXPECT_EQ(ReadArchiveEntry(archive, "Session"), noisy);
}

TEST(Archive, HostileLengthsAreBounded) {
  // A tiny entry claiming a 4 GB raw length, and a run that would pass the raw length.
  std::vector<uint8_t> huge = {1, 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 11, 0, 0, 0,
                               0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(ReadArchiveEntry(huge, "A"));
  std::vector<uint8_t> overrun = huge;
  overrun[15] = 10;  overrun[16] = overrun[17] = overrun[18] = 0;
  auto raw = ReadArchiveEntry(overrun, "A");
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, std::vector<uint8_t>(10, 9));
  // A directory longer than the file, an entry past the end, a cut run item.
  EXPECT_FALSE(ReadArchiveEntry(std::vector<uint8_t>{5, 'A'}, "A"));
  std::vector<uint8_t> cut(overrun.begin(), overrun.end() - 3);
  EXPECT_EQ(ReadArchiveEntry(cut, "A"), std::vector<uint8_t>{});
}

TEST(ArchiveFuzz, DamagedArchivesNeverReadOutsideTheBuffer) {
  std::vector<ArchiveEntry> entries = {{"LOAD.sna", std::vector<uint8_t>(3000, 0)},
                                       {"Session", {1, 2, 3, 3, 3, 3, 3, 3, 3, 4}}};
  std::vector<uint8_t> base = BuildArchive(entries);
  std::mt19937 rng(99);
  for (int round = 0, n = talvoc::test::FuzzRounds(5000); round < n; ++round) {
    std::vector<uint8_t> bytes = talvoc::test::Mutate(base, rng);
    for (const char* name : {"LOAD.sna", "Session", ""}) {
      auto raw = ReadArchiveEntry(bytes, name);
      if (raw) {
        ASSERT_LE(raw->size(), kMaxArchiveEntryBytes);
      }
    }
  }
}
