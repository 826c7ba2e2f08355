#include <gtest/gtest.h>

#include <random>

#include "files/tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "test_util.h"
#include "core/testdata.h"

using namespace talvoc;
using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

namespace {

std::vector<uint8_t> Block(uint8_t flag, std::vector<uint8_t> data) { return *MakeTapBlock(flag, data); }

std::vector<uint8_t> HeaderBlock(uint8_t type, std::string_view name, uint16_t length) {
  TTapeHeader h;
  h.Type = type;
  h.Name = TapeName(name);
  h.Length = length;
  auto bytes = h.ToBytes();
  return Block(0, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A block (TAP form) with bytes after its checksum, its length word counting them.
std::vector<uint8_t> RunningOn(std::vector<uint8_t> block, std::vector<uint8_t> more) {
  block.insert(block.end(), more.begin(), more.end());
  PutWord(block.data(), static_cast<uint16_t>(block.size() - 2));
  return block;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> TzxStart(uint8_t major = 1, uint8_t minor = 13) {
  std::vector<uint8_t> out = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, major, minor};
  return out;
}
std::vector<uint8_t> Tzx10(const std::vector<uint8_t>& tapBlock) {
  return Concat({{0x10, 0xE8, 0x03}, tapBlock});
}

// A tape with one entry of each kind (program, CODE, both arrays).
std::vector<TTapeEntry> SampleEntries() {
  std::vector<uint8_t> prog = {0, 10, 5, 0, 0xEA, 'h', 'i', 0x0D, 0x80};
  std::vector<uint8_t> code(6912);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 7);
  return {*MakeProgramTapeEntry("hello", 10, prog, 8),
          *MakeCodeTapeEntry("screen", 16384, code),
          *MakeArrayTapeEntry("nums", 0x81, 1, std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}),
          *MakeArrayTapeEntry("chars", 0xC2, 2, std::vector<uint8_t>{2, 0, 'a', 'b'})};
}

}  // namespace

TEST(TapeEntry, BuildersLayTheEntryOutAtItsFixedOffsets) {
  std::vector<uint8_t> data = {1, 2, 3};
  TTapeEntry e = *MakeCodeTapeEntry("averylongname", 40000, data);
  ASSERT_EQ(e.size(), 3u + 25);
  EXPECT_EQ(e[0], 19);
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(e[tape_entry::FirstFlag], 0);
  EXPECT_EQ(e[tape_entry::Type], 3);
  EXPECT_EQ(std::string(e.begin() + 4, e.begin() + 14), "averylongn");
  EXPECT_EQ(e[tape_entry::Length] | (e[15] << 8), 3);
  EXPECT_EQ(e[tape_entry::Param1] | (e[17] << 8), 40000);
  EXPECT_EQ(e[tape_entry::Param2] | (e[19] << 8), 0);
  uint8_t x = 0;
  for (int i = 3; i <= 19; ++i) x ^= e[i];
  EXPECT_EQ(e[tape_entry::HeaderChecksum], x);
  EXPECT_EQ(e[21] | (e[22] << 8), 5);
  EXPECT_EQ(e[23], 255);  // the data block's flag
  EXPECT_EQ(e.back(), 255 ^ 1 ^ 2 ^ 3);
  // No autostart given as 65535 is stored as 32768; short names are padded.
  TTapeEntry p = *MakeProgramTapeEntry("p", 0xFFFF, data, 2);
  EXPECT_EQ(p[16] | (p[17] << 8), 32768);
  EXPECT_EQ(std::string(p.begin() + 4, p.begin() + 14), "p         ");
  TTapeEntry a = *MakeArrayTapeEntry("a", 0xC1, 2, data);
  EXPECT_EQ(a[16], 0);
  EXPECT_EQ(a[17], 0xC1);
  // Data larger than one block can hold are refused.
  EXPECT_FALSE(MakeCodeTapeEntry("big", 0, std::vector<uint8_t>(65534)));
  EXPECT_TRUE(MakeCodeTapeEntry("max", 0, std::vector<uint8_t>(65533)));
}

TEST(TapeEntry, HeaderChecksumIsRecomputedAfterAnEdit) {
  TapeList tape;
  tape.AddTapeEntry(*MakeCodeTapeEntry("x", 1, std::vector<uint8_t>{9}));
  tape.TapeEntries[0][tape_entry::Name] = 'y';
  tape.UpdateHeaderChecksum(0);
  uint8_t x = 0;
  for (int i = 3; i <= 19; ++i) x ^= tape.TapeEntries[0][i];
  EXPECT_EQ(tape.TapeEntries[0][20], x);
  tape.UpdateHeaderChecksum(5);  // no such entry: nothing happens
  tape.TapePosition = 1;
  tape.ReplaceEntries({});
  EXPECT_EQ(tape.TapePosition, 0u);
}

// Every block is on the tape, in tape order: a header and the data block
// right after it make one entry, any other block an entry of its own.
TEST(TapImage, EveryBlockIsKeptInTapeOrder) {
  auto h1 = HeaderBlock(3, "one", 2), h2 = HeaderBlock(3, "two", 2);
  auto d = Block(255, {7, 8}), other = Block(1, {7, 8}), short0 = Block(0, {1, 2, 3});
  auto cut = Concat({h1, d});
  cut.pop_back();  // the data block runs past the end, which ends the tape
  auto bad = Concat({h1, d});
  bad.back() ^= 0xFF;  // checksums are copied, not checked
  // A header block of 20 bytes that LD-BYTES takes for a header (its checksum
  // right over the first 19), and one it does not (the checksum over all 20).
  auto longer = RunningOn(h1, {0x5A}), longerNoHeader = longer;
  longerNoHeader[longerNoHeader.size() - 2] ^= 0x5A;
  const struct {
    std::vector<uint8_t> file;
    std::vector<TTapeEntry> entries;
  } cases[] = {
      {Concat({h1, h2, d}), {h1, Concat({h2, d})}},
      {Concat({h1, other}), {h1, other}},
      {h1, {h1}},
      {Concat({d, h1, d, d}), {d, Concat({h1, d}), d}},
      // A flag-0 block shorter than 19 bytes is no header, nor a longer one
      // whose first 19 do not load as one.
      {Concat({short0, d}), {short0, d}},
      {Concat({longer, d}), {Concat({longer, d})}},
      {Concat({longerNoHeader, d}), {longerNoHeader, d}},
      {cut, {h1}},
      {bad, {bad}},
      // A block of length 0 holds no flag: nothing.
      {Concat({{0, 0}, d}), {d}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTapImage(c.file), c.entries);
}

// What LOAD "" finds of a program on a tape, in tape order: the first
// program header that loads, then the block after it read as the ROM reads
// it (flag, the bytes the header asks for, the checksum).
TEST(TapeProgram, TheMissingOrDamagedBlockIsNamed) {
  const auto prog = HeaderBlock(0, "game", 3), data = Block(255, {1, 2, 3});
  auto longer = Block(255, {1, 2, 3, 3});  // checksum right after the third byte; one more byte follows
  longer[longer.size() - 2] = XorChecksum(std::vector<uint8_t>{255, 1, 2, 3});
  auto damaged = data;
  damaged[4] ^= 0x10;
  const std::string named = "The data block of program \"game\" ";
  std::vector<uint8_t> turbo(18, 0);  // a turbo speed block's body: its length at 15
  turbo[15] = 300 & 0xFF;
  turbo[16] = 300 >> 8;
  // The program's header held in a turbo speed block (11h), and in a pure
  // data block (14h): its length at 7.
  std::vector<uint8_t> turboHeader = turbo, pureHeader(10, 0);
  turboHeader[15] = pureHeader[7] = 19;
  turboHeader[16] = 0;
  for (auto* body : {&turboHeader, &pureHeader}) body->insert(body->end(), prog.begin() + 2, prog.end());
  const std::string header = "The header of program \"game\" cannot be loaded: it is a ";
  // A header block of 20 bytes with its checksum over all 20: LD-BYTES,
  // reading 19, finds it damaged.
  auto wholeChecksum = RunningOn(prog, {0x5A});
  wholeChecksum[wholeChecksum.size() - 2] ^= 0x5A;
  const struct {
    std::vector<TTapeEntry> tape;
    std::string fault;
  } cases[] = {
      {{Concat({prog, data})}, ""},
      {{MakeUnreadableTapeEntry(0x11, turboHeader), data},
       header + "turbo speed data block of 19 bytes, and only blocks at the ROM's own timings are read."},
      {{MakeUnreadableTapeEntry(0x14, pureHeader), data},
       header + "pure data block of 19 bytes, and only blocks at the ROM's own timings are read."},
      {{MakeUnreadableTapeEntry(0x11, turboHeader), Concat({prog, data})}, ""},
      {{Concat({HeaderBlock(3, "code", 3), data}), Concat({prog, data})}, ""},
      {{Concat({prog, longer})}, ""},
      // A header block that runs on past the 19 bytes LD-BYTES reads.
      {{Concat({RunningOn(prog, {7, 7, 0x5A, 1}), longer})}, ""},
      {{RunningOn(prog, {7})}, named + "is missing: the tape ends after its header."},
      {{Concat({RunningOn(prog, {7}), Block(255, {1, 2})})}, named + "is cut short: it holds 2 bytes where its header asks for 3."},
      {{Concat({wholeChecksum, data})}, "The tape holds no program."},
      {{Concat({HeaderBlock(3, "code", 3), data})}, "The tape holds no program."},
      {{prog}, named + "is missing: the tape ends after its header."},
      {{prog, MakeUnreadableTapeEntry(0x11, turbo)},
       named + "cannot be loaded: it is a turbo speed data block of 300 bytes, and only blocks at the ROM's own timings are read."},
      {{Concat({prog, Block(0x42, {1, 2, 3})})}, named + "is missing: the block after its header is not a data block."},
      {{Concat({prog, Block(255, {1, 2})})}, named + "is cut short: it holds 2 bytes where its header asks for 3."},
      {{Concat({prog, damaged})}, named + "is damaged: its checksum does not agree with its bytes."},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(TapeProgramFault(cases[i].tape), cases[i].fault) << i;
}

TEST(TzxImage, StandardSpeedBlocksAreReadSignalBlocksKeptOthersSkippedByLength) {
  auto h = HeaderBlock(0, "prog", 2);
  auto d = Block(255, {1, 2});
  // A pause (20h), a group start (21h) and a call sequence (26h, 3 calls: 8-byte body)
  // between header and data.
  auto bytes = Concat({TzxStart(), Tzx10(h), {0x20, 0, 0}, {0x21, 3, 'g', 'r', 'p'},
                       {0x26, 3, 0, 1, 0, 2, 0, 3, 0}, Tzx10(d)});
  TzxReadResult r = ReadTzxImage(bytes);
  EXPECT_TRUE(r.Valid);
  EXPECT_FALSE(r.NewerVersion);
  ASSERT_EQ(r.Entries.size(), 1u);
  EXPECT_EQ(r.Entries[0], Concat({h, d}));
  EXPECT_EQ(GetTZXBlockLen(0x26, std::vector<uint8_t>{3, 0}, 0), 8u);
  // A turbo block (11h) between them is a block of the tape that cannot be
  // loaded: the header stands alone; an unknown extension block is skipped.
  std::vector<uint8_t> turbo(18, 0);
  turbo[15] = 3;
  turbo.insert(turbo.end(), {1, 2, 3});
  bytes = Concat({TzxStart(), Tzx10(h), {0x11}, turbo, {0x7F, 2, 0, 0, 0, 9, 9}, Tzx10(d)});
  EXPECT_EQ(ReadTzxImage(bytes).Entries, (std::vector<TTapeEntry>{h, MakeUnreadableTapeEntry(0x11, turbo), d}));
  // A custom block: pure tone (12h), pulse sequence (13h), pure data (14h).
  const std::vector<uint8_t> tone = {0x78, 0x08, 0x10, 0x00}, pulses = {2, 0x9B, 0x02, 0xDF, 0x02},
                             pure = {0x57, 0x03, 0xAE, 0x06, 8, 0xE8, 0x03, 2, 0, 0, 0xFF, 0xFF};
  bytes = Concat({TzxStart(), {0x12}, tone, {0x13}, pulses, {0x14}, pure, Tzx10(d)});
  EXPECT_EQ(ReadTzxImage(bytes).Entries,
            (std::vector<TTapeEntry>{MakeUnreadableTapeEntry(0x12, tone), MakeUnreadableTapeEntry(0x13, pulses),
                                     MakeUnreadableTapeEntry(0x14, pure), d}));
  // A standard-speed block of length 0 holds no flag and is passed over.
  bytes = Concat({TzxStart(), Tzx10(h), {0x10, 0, 0, 0, 0}, Tzx10(d)});
  EXPECT_EQ(ReadTzxImage(bytes).Entries.size(), 1u);
  // A snapshot block (40h): type byte, 3-byte length, then that many bytes.
  bytes = Concat({TzxStart(), {0x40, 0, 3, 0, 0, 7, 8, 9}, Tzx10(h), Tzx10(d)});
  r = ReadTzxImage(bytes);
  ASSERT_EQ(r.Entries.size(), 1u);
  EXPECT_EQ(r.Entries[0], Concat({h, d}));
  EXPECT_EQ(GetTZXBlockLen(0x40, std::vector<uint8_t>{0, 3, 0, 0}, 0), 7u);
}

// Every block of the format up to its version 1.20 is known to the reader:
// only a later version is warned of (and read all the same).
TEST(TzxImage, SignatureAndVersionAreChecked) {
  auto entryBlocks = Concat({Tzx10(HeaderBlock(3, "c", 1)), Tzx10(Block(255, {5}))});
  const struct {
    uint8_t major, minor;
    bool warned;
  } versions[] = {{1, 10, false}, {1, 13, false}, {1, 20, false}, {1, 21, true}, {2, 0, true}};
  for (const auto& v : versions) {
    SCOPED_TRACE(std::to_string(v.major) + "." + std::to_string(v.minor));
    RecordingUi ui;
    auto entries = ReadTapeImageFile(ui, "new.tzx", Concat({TzxStart(v.major, v.minor), entryBlocks}));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 1u);
    ASSERT_EQ(ui.messages.size(), v.warned ? 1u : 0u);
    if (!v.warned) continue;
    EXPECT_EQ(ui.messages[0].caption, "Unknown Tape File");
    EXPECT_EQ(ui.messages[0].text,
              "The file 'new.tzx'\ris of a newer TZX version than TalvoC\rrecognises. There may be problems "
              "extracting from it.");
  }
  RecordingUi ui;
  auto wrong = Concat({TzxStart(1, 20), entryBlocks});
  wrong[7] = 0x1B;
  EXPECT_FALSE(ReadTapeImageFile(ui, "bad.tzx", wrong));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "The file 'bad.tzx'\rdoes not appear to be a valid TZX File.");
  EXPECT_FALSE(ReadTzxImage(std::vector<uint8_t>{'Z', 'X'}).Valid);
}

TEST(TapeImageWriter, EmptyTzxHoldsSignatureVersionAndDescriptionOnly) {
  std::vector<uint8_t> tzx = BuildTzxImage({});
  std::string text = "Created with TalvoC v1.78";
  auto expected = Concat({TzxStart(), {0x30, static_cast<uint8_t>(text.size())},
                          std::vector<uint8_t>(text.begin(), text.end())});
  EXPECT_EQ(tzx, expected);
  auto entries = SampleEntries();
  EXPECT_EQ(ReadTzxImage(BuildTzxImage(entries)).Entries, entries);
  EXPECT_EQ(ReadTapImage(BuildTapImage(entries)), entries);
}

// Blocks alone go out as they came in; a block that cannot be loaded is
// written back to a TZX file as it was read, and left out of a TAP file,
// which says so.
TEST(TapeImageWriter, LoneAndUnreadableBlocksAreWrittenBack) {
  std::vector<uint8_t> turbo(18, 0);
  turbo[15] = 2;
  turbo.insert(turbo.end(), {0x42, 0x42});
  const auto sample = SampleEntries();
  const std::vector<TTapeEntry> entries = {sample[0], Block(0x42, {1, 2, 3}), MakeUnreadableTapeEntry(0x11, turbo),
                                           Block(0xFF, {4}), TTapeEntry(sample[1].begin(), sample[1].begin() + 21)};
  EXPECT_EQ(ReadTzxImage(BuildTzxImage(entries)).Entries, entries);
  std::vector<TTapeEntry> tap = entries;
  tap.erase(tap.begin() + 2);
  EXPECT_EQ(ReadTapImage(BuildTapImage(entries)), tap);

  TempDir dir;
  RecordingUi ui;
  ASSERT_TRUE(SaveTapeImage(ui, (dir / "t.tzx").string(), entries));
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_TRUE(SaveTapeImage(ui, (dir / "t.tap").string(), entries));
  EXPECT_EQ(*platform::ReadWholeFile(dir / "t.tap"), BuildTapImage(entries));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Blocks not kept");
  EXPECT_EQ(ui.messages[0].text, "t.tap was saved without 1 block of the tape: a .tap file holds standard-speed "
                                 "blocks only.\rSave as .tzx to keep every block.");
}

TEST(TapeImageWriter, OtherExtensionsAreRefusedAndTheFileLeftAlone) {
  TempDir dir;
  RecordingUi ui;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "keep.txt", std::string_view("mine")));
  EXPECT_FALSE(SaveTapeImage(ui, (dir / "keep.txt").string(), SampleEntries()));
  EXPECT_EQ(platform::ReadWholeFile(dir / "keep.txt")->size(), 4u);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Save Error");
  EXPECT_TRUE(SaveTapeImage(ui, (dir / "t.TAP").string(), SampleEntries()));
  EXPECT_EQ(*platform::ReadWholeFile(dir / "t.TAP"), BuildTapImage(SampleEntries()));
}

// The outside tools list exactly the blocks we meant, with passing checksums,
// and converting with them gives back the same entries.
TEST(TapeImageTools, TzxlistAndTapeconvReadWhatWeWrite) {
  using talvoc::test::CountOf;
  using talvoc::test::RunTool;
  if (!talvoc::test::HaveTool("tzxlist") || !talvoc::test::HaveTool("tapeconv"))
    MISSING_TEST_INPUT() << "tzxlist/tapeconv (fuse-emulator-utils) not installed";
  TempDir dir;
  auto entries = SampleEntries();
  RecordingUi ui;
  for (std::string name : {"t.tap", "t.tzx"}) {
    std::string path = (dir / name).string();
    ASSERT_TRUE(SaveTapeImage(ui, path, entries));
    auto list = RunTool("tzxlist " + path);
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(CountOf(list.out, "Block type 0x10 (Standard Speed Data)"), 8u) << list.out;
    EXPECT_EQ(CountOf(list.out, "(PASS)"), 8u) << list.out;
    EXPECT_EQ(CountOf(list.out, "FAIL"), 0u);
    for (const char* line :
         {"Program: \"hello     \" LINE 10", "Bytes: \"screen    \" SCREEN$  16384, 6912",
          "Datablock length: 6912", "Number Array: \"nums      \" DATA A()",
          "Character Array: \"chars     \" DATA B$()"})
      EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
    if (name == "t.tzx") {
      EXPECT_NE(list.out.find("Block type 0x30"), std::string::npos);
      EXPECT_NE(list.out.find("Created with TalvoC v1.78"), std::string::npos);
    }
  }
  // Converted by tapeconv both ways and read back by us.
  ASSERT_EQ(RunTool("tapeconv " + (dir / "t.tap").string() + " " + (dir / "c.tzx").string()).status, 0);
  ASSERT_EQ(RunTool("tapeconv " + (dir / "t.tzx").string() + " " + (dir / "c.tap").string()).status, 0);
  EXPECT_EQ(ReadTzxImage(*platform::ReadWholeFile(dir / "c.tzx")).Entries, entries);
  EXPECT_EQ(ReadTapImage(*platform::ReadWholeFile(dir / "c.tap")), entries);
}

TEST(TapeImageFuzz, DamagedImagesNeverReadOutsideTheBuffer) {
  auto entries = SampleEntries();
  entries.erase(entries.begin() + 1);  // keep the inputs small
  std::vector<uint8_t> tap = BuildTapImage(entries), tzx = BuildTzxImage(entries);
  tzx.insert(tzx.end(), {0x21, 2, 'a', 'b', 0x26, 1, 0, 5, 0, 0x35, 0});
  std::mt19937 rng(2024);
  // Each entry is whole: its blocks fill it exactly, a header block first
  // when there are two.
  const auto whole = [](const TTapeEntry& e) {
    if (EntryKind(e) == TapeEntryKind::Unreadable) return e.size() >= 3;
    const auto blocks = TapBlocks(e);
    size_t size = 0;
    for (auto b : blocks) size += b.size();
    const bool pair = EntryKind(e) == TapeEntryKind::Pair;
    return size == e.size() && blocks.size() == (pair ? 2u : 1u) && blocks[0].size() >= 3 &&
           (!pair || blocks[1].size() >= 4);
  };
  for (int round = 0, n = talvoc::test::FuzzRounds(5000); round < n; ++round) {
    for (const auto& entry : ReadTapImage(talvoc::test::Mutate(tap, rng))) ASSERT_TRUE(whole(entry));
    for (const auto& entry : ReadTzxImage(talvoc::test::Mutate(tzx, rng)).Entries) ASSERT_TRUE(whole(entry));
  }
}
