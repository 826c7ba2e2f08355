#include "files/snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/booted_spectrum.h"
#include "core/machine.h"
#include "core/page_away.h"
#include "emulation/rom_files.h"
#include "emulation/snapshot_template.h"
#include "files/transfer.h"
#include "platform/file_io.h"
#include "test_util.h"
#include "core/testdata.h"

using namespace talvoc;
using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

namespace {

constexpr size_t kBank = 0x4000;

// Memory that exercises the run coder: noise, long zero runs, runs of ED
// longer than 255, lone EDs before runs, ED ED pairs.
void FillTricky(uint8_t* p, size_t n, std::mt19937& rng) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
  auto put = [&](size_t at, std::vector<uint8_t> bytes) {
    for (size_t k = 0; k < bytes.size() && at + k < n; ++k) p[at + k] = bytes[k];
  };
  put(100, std::vector<uint8_t>(600, 0xED));
  put(800, std::vector<uint8_t>(2000, 0));
  put(3000, {0xED, 5, 5, 5, 5, 5, 5, 5});
  put(3100, {0xED, 0xED, 1, 0xED, 0xED, 0xED, 7});
  put(n - 300, std::vector<uint8_t>(300, 0xED));
}

std::unique_ptr<Machine> MakeMachine(uint32_t seed) {
  auto m = std::make_unique<Machine>();
  std::mt19937 rng(seed);
  FillTricky(m->Memory.data() + 0x4000, 0xC000, rng);
  FillTricky(m->RamBanks.data(), m->RamBanks.size(), rng);
  TCPUState& c = m->CPU;
  c.AF = 0x1234; c.BC = 0x2345; c.DE = 0x3456; c.HL = 0x4567;
  c.AltAF = 0x5678; c.AltBC = 0x6789; c.AltDE = 0x789A; c.AltHL = 0x89AB;
  c.IX = 0x9ABC; c.IY = 0xABCD; c.SP = 0xF000; c.PC = 0x1234;
  c.I = 0x3F; c.R = 0x25; c.RBit7 = 0x80; c.IntMode = 2; c.IFF = 1; c.IFF2 = 0;
  c.LastFE = 0x1D;  // border 5 with the sound bits set
  c.BorderFill = 0x05050505;
  // Keep the BASIC pointers sane for the program tests.
  m->PutWord(23635, 0x5CCB);
  m->PutWord(23627, 0x5D00);
  m->PutWord(23641, 0x5D10);
  m->Memory[0x5D0F] = 0x80;
  return m;
}

}  // namespace

TEST(Sna, Written48KRestoresEveryRegisterMemoryAndBorder) {
  auto m = MakeMachine(1);
  std::vector<uint8_t> sna = BuildSna48(*m);
  ASSERT_EQ(sna.size(), kSna48Size);
  EXPECT_EQ(sna[26], 5);  // the border colour alone, not the port's sound bits
  EXPECT_EQ(sna[19], 4);
  EXPECT_EQ(GetWord(&sna[23]), 0xEFFE);
  EXPECT_EQ(GetWord(&sna[kSnaHeaderSize + 0xEFFE - 0x4000]), 0x1234);  // PC on the stack
  EXPECT_EQ(m->CPU.SP, 0xF000);  // the machine is not changed

  auto r = std::make_unique<Machine>();
  ASSERT_TRUE(RestoreSnaSnapshot(*r, sna));
  const TCPUState &a = m->CPU, &b = r->CPU;
  EXPECT_EQ(b.AF, a.AF); EXPECT_EQ(b.BC, a.BC); EXPECT_EQ(b.DE, a.DE); EXPECT_EQ(b.HL, a.HL);
  EXPECT_EQ(b.AltAF, a.AltAF); EXPECT_EQ(b.AltBC, a.AltBC);
  EXPECT_EQ(b.AltDE, a.AltDE); EXPECT_EQ(b.AltHL, a.AltHL);
  EXPECT_EQ(b.IX, a.IX); EXPECT_EQ(b.IY, a.IY); EXPECT_EQ(b.SP, a.SP); EXPECT_EQ(b.PC, a.PC);
  EXPECT_EQ(b.I, a.I); EXPECT_EQ(b.RValue(), a.RValue()); EXPECT_EQ(b.IntMode, a.IntMode);
  EXPECT_EQ(b.IFF, 1); EXPECT_EQ(b.BorderFill & 7, 5u);
  EXPECT_EQ(r->GetWord(0xEFFE), 0);  // the popped word is cleared
  std::vector<uint8_t> expected(m->Memory.begin() + 0x4000, m->Memory.end());
  expected[0xEFFE - 0x4000] = expected[0xEFFF - 0x4000] = 0;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r->Memory.begin() + 0x4000));
  EXPECT_FALSE(RestoreSnaSnapshot(*r, std::span<const uint8_t>(sna).first(kSna48Size - 1)));
}

TEST(Sna, StackBelowRamNeverWritesTheRom) {
  auto m = MakeMachine(2);
  m->CPU.SP = 0x4001;  // the pushed PC straddles 3FFFh/4000h
  std::vector<uint8_t> sna = BuildSna48(*m);
  EXPECT_EQ(GetWord(&sna[23]), 0x3FFF);
  EXPECT_EQ(sna[kSnaHeaderSize], 0x12);  // the high byte, at 4000h
  auto r = std::make_unique<Machine>();
  r->Memory[0x3FFF] = 0xAA;
  ASSERT_TRUE(RestoreSnaSnapshot(*r, sna));
  EXPECT_EQ(r->Memory[0x3FFF], 0xAA);
  EXPECT_EQ(r->CPU.SP, 0x4001);
}

// The template is taken from the 128K ROM pair booted to its start-up menu:
// the ROM's paging routines in page 5B00h, bank 7 paged (BANKM), and the
// menu on the screen (its black title bar and a box of other attributes).
TEST(Sna, The128KTemplateIsTheRomsStartUpMenu) {
  const auto files = Find128kRomFiles();
  if (!files) MISSING_TEST_INPUT() << "no 128K ROM images (set TALVOC_ROM_DIR)";
  std::vector<uint8_t> rom0;
  for (const auto& f : *files) {
    auto bytes = platform::ReadWholeFile(f, 1u << 20);
    ASSERT_TRUE(bytes);
    rom0.insert(rom0.end(), bytes->begin(), bytes->end());
  }
  const std::vector<uint8_t> tmpl = BootSnapshot128Template(rom0);
  ASSERT_EQ(tmpl.size(), kSnapshot128TemplateSize);
  auto at = [&](uint16_t addr) { return tmpl[kSnaHeaderSize + addr - 0x4000]; };
  EXPECT_EQ(at(0x5B5C) & 7, 7) << "BANKM";
  for (uint16_t i = 0; i < 0x10; ++i) EXPECT_EQ(at(0x5B00 + i), rom0[0x006B + i]) << i;
  // The menu: a black title bar and lit pixels inside the box's rows.
  int blackCells = 0, litBytes = 0;
  for (uint16_t a = 0x5800; a < 0x5B00; ++a) blackCells += (at(a) & 0x38) == 0;  // black paper
  for (uint16_t a = 0x4000; a < 0x5800; ++a) litBytes += at(a) != 0;
  EXPECT_GE(blackCells, 8);
  EXPECT_GE(litBytes, 100);
  EXPECT_EQ(tmpl[19], 4);     // the fixed header stays
  EXPECT_EQ(tmpl[1], 0xFF);
}

TEST(Sna, The128KSnapshotIsTheMenuTemplateWithTheUsersMemory) {
  auto m = MakeMachine(3);
  m->CPU.RamBank = 3;
  m->Rom128Loaded = 1;
  m->RamDiskEmpty = 1;
  m->Rom128Page()[0x70] = static_cast<uint8_t>(m->Memory[0x5B70] ^ 0xFF);  // aside while the 48K ROM is in
  std::vector<uint8_t> sna = BuildSna128(*m);
  ASSERT_EQ(sna.size(), kSna128Size);
  EXPECT_EQ(GetWord(&sna[kSna48Size]), 0x0207);
  EXPECT_EQ(sna[kSna48Size + 2], 7);
  EXPECT_EQ(sna[kSna48Size + 3], 0);
  EXPECT_EQ(GetWord(&sna[23]), 0xFF58);
  const std::vector<uint8_t> tmpl = FallbackSnapshot128Template();  // none given
  EXPECT_TRUE(std::equal(tmpl.begin(), tmpl.begin() + kSnaHeaderSize - 4, sna.begin()));
  // The template's screen and page 5B00h, apart from the RAM disk's variables.
  EXPECT_TRUE(std::equal(tmpl.begin() + kSnaHeaderSize, tmpl.begin() + kSnaHeaderSize + 0x1B67,
                         sna.begin() + kSnaHeaderSize));
  EXPECT_TRUE(std::equal(tmpl.begin() + kSnaHeaderSize + 0x1B88, tmpl.end(),
                         sna.begin() + kSnaHeaderSize + 0x1B88));
  auto at = [&](uint16_t addr) { return sna[kSnaHeaderSize + addr - 0x4000]; };
  EXPECT_EQ(at(23611), m->Memory[23611] | 0x10);  // FLAGS: 128K mode
  EXPECT_EQ(at(0x5B70), m->Rom128Page()[0x70]);  // the 128K ROM's RAM disk variables
  EXPECT_EQ(at(0x5B83) | (at(0x5B84) << 8), 0xEBEC);  // the empty catalogue
  EXPECT_EQ(at(0xEBF7), 0xC0);                     // in bank 7 at C000h
  EXPECT_EQ(at(0x8123), m->Memory[0x8123]);        // bank 2
  // The other banks in order 0, 1, 3 (from C000h, it is paged), 4, 6.
  auto bank = [&](int k) { return sna.data() + kSna48Size + 4 + k * kBank; };
  EXPECT_TRUE(std::equal(bank(0), bank(0) + kBank, m->Bank(0)));
  EXPECT_TRUE(std::equal(bank(2), bank(2) + kBank, m->Memory.data() + 0xC000));
  EXPECT_TRUE(std::equal(bank(4), bank(4) + kBank, m->Bank(6)));
}

TEST(Z80Coder, RunsAreCodedAsPublishedAndDecodeBack) {
  // Only zeros: one plain 00 (a run starts at the first byte only for ED),
  // 192 items of 255 zeros and one of 191.
  std::vector<uint8_t> zeros(3 * kBank, 0);
  std::vector<uint8_t> packed = CompressZ80Area(zeros);
  ASSERT_EQ(packed.size(), 1u + 193 * 4);
  EXPECT_EQ(packed[0], 0);
  EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 1, packed.begin() + 5),
            (std::vector<uint8_t>{0xED, 0xED, 0xFF, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(packed.end() - 4, packed.end()),
            (std::vector<uint8_t>{0xED, 0xED, 0xBF, 0x00}));
  struct Case {
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {{0xED, 0xED}, {0xED, 0xED, 2, 0xED}},
      {{1, 0xED, 0xED, 2}, {1, 0xED, 0xED, 2, 0xED, 2}},
      {{0xED, 5, 5, 5, 5, 5, 5}, {0xED, 5, 0xED, 0xED, 5, 5}},  // no run right after a lone ED
      {{7, 7, 7, 7}, {7, 7, 7, 7}},
      {{9, 7, 7, 7, 7, 7}, {9, 0xED, 0xED, 5, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(CompressZ80Area(c.in), c.out);
  // Runs of ED longer than 255 (the old rule wrote the rest as plain ED ED).
  for (size_t n : {255u, 256u, 257u, 300u, 511u, 600u, 16384u}) {
    std::vector<uint8_t> area(n, 0xED);
    area.insert(area.begin(), 3);
    std::vector<uint8_t> back(area.size());
    size_t written = 0;
    ASSERT_TRUE(DecompressZ80Area(CompressZ80Area(area), back, &written)) << n;
    EXPECT_EQ(written, area.size());
    EXPECT_EQ(back, area) << n;
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> area(kBank);
    for (auto& b : area) b = rng() % 3 == 0 ? 0xED : static_cast<uint8_t>(rng() % 4);
    std::vector<uint8_t> back(kBank);
    ASSERT_TRUE(DecompressZ80Area(CompressZ80Area(area), back));
    ASSERT_EQ(back, area);
  }
}

TEST(Z80, WrittenFilesOfEveryVersionReadBackAsTheSnaImage) {
  auto m = MakeMachine(4);
  std::vector<uint8_t> sna48 = BuildSna48(*m);
  for (Z80Version v : {Z80Version::V145, Z80Version::V201, Z80Version::V35}) {
    std::vector<uint8_t> z80 = BuildZ80(*m, v, false);
    EXPECT_EQ(z80[28], 0);     // IFF2 from the CPU's IFF2
    EXPECT_EQ(z80[27], 0xFF);
    EXPECT_EQ(z80[12] & 0x0F, 1 | (5 << 1));  // R bit 7, border 5
    auto back = ReadZ80File(z80);
    ASSERT_TRUE(back) << static_cast<int>(v);
    EXPECT_EQ(*back, sna48) << static_cast<int>(v);
  }
  std::vector<uint8_t> v1 = BuildZ80(*m, Z80Version::V145, false);
  EXPECT_TRUE(v1[12] & 0x20);
  EXPECT_EQ(std::vector<uint8_t>(v1.end() - 4, v1.end()), (std::vector<uint8_t>{0, 0xED, 0xED, 0}));
  // 128K: the same image as the 128K SNA writer's.
  m->CPU.RamBank = 6;
  for (Z80Version v : {Z80Version::V201, Z80Version::V35}) {
    Z80SoundState sound{8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    std::vector<uint8_t> z80 = BuildZ80(*m, v, true, sound);
    EXPECT_EQ(z80[34], v == Z80Version::V35 ? 4 : 3);
    EXPECT_EQ(z80[38], 8);
    EXPECT_EQ(z80[39 + 15], 16);
    auto back = ReadZ80File(z80);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, BuildSna128(*m));
  }
}

// A 48K snapshot taken while the program's page at 5B00h is away holds the
// program's own bytes there: in its spell in ROM 0 (the paging routines put
// there) and while PLAY, a 128K statement, has borrowed the page for the
// 128K ROM's; .sna and .z80 of every version alike.
TEST(Snapshot, A48kSnapshotHoldsTheProgramsOwnPageAt5B00) {
  for (const testing_rom::PageAway& away : testing_rom::kPageAways) {
    SCOPED_TRACE(away.command);
    auto zx = testing_rom::Boot(true);
    REQUIRE_BOOTED(zx);
    Machine& m = zx->M();
    ASSERT_TRUE(zx->RunDirectCommand("CLEAR 39999"));
    for (int i = 0; i < 0x100; ++i) m.Memory[0x5B00 + i] = static_cast<uint8_t>(i ^ 0x3C);
    std::vector<uint8_t> own(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00);
    if (away.spell) own[0x5C] = 0;  // BANKM as the program sets it
    ASSERT_TRUE(testing_rom::TakePageAway(*zx, away));
    ASSERT_NE(std::vector<uint8_t>(m.Memory.begin() + 0x5B00, m.Memory.begin() + 0x5C00), own);

    std::vector<std::vector<uint8_t>> images{BuildSna48(m)};
    for (Z80Version v : {Z80Version::V145, Z80Version::V201, Z80Version::V35}) {
      const std::optional<std::vector<uint8_t>> back = ReadZ80File(BuildZ80(m, v, false));
      ASSERT_TRUE(back);
      images.push_back(*back);
    }
    for (const std::vector<uint8_t>& image : images) {
      ASSERT_EQ(image.size(), kSna48Size);
      const auto page = image.begin() + kSnaHeaderSize + (0x5B00 - 0x4000);
      EXPECT_EQ(std::vector<uint8_t>(page, page + 0x100), own);
    }
  }
}

TEST(Z80, ReaderHandlesLayoutsAndRefusesDamagedBlocks) {
  auto m = MakeMachine(6);
  std::vector<uint8_t> v3 = BuildZ80(*m, Z80Version::V35, false);
  // A version-3 file whose extra header is 55 bytes long is read from offset 87.
  std::vector<uint8_t> v355 = v3;
  v355[30] = 55;
  v355.insert(v355.begin() + 86, 0);
  EXPECT_EQ(ReadZ80File(v355), ReadZ80File(v3));
  // A block that decodes to 16385 bytes, one that runs past the end, a short file.
  std::vector<uint8_t> big(32 + 54, 0);
  big[6] = 0; big[30] = 54;
  std::vector<uint8_t> block = {0xED, 0xED, 0xFF, 1};
  std::vector<uint8_t> data;
  for (int i = 0; i < 64; ++i) data.insert(data.end(), block.begin(), block.end());
  data.push_back(9);  // 64 x 255 + 1 + 64 = 16385 bytes
  data.insert(data.end(), {0xED, 0xED, 64, 2});
  big.insert(big.end(), {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8), 8});
  big.insert(big.end(), data.begin(), data.end());
  std::string error;
  EXPECT_FALSE(ReadZ80File(big, &error));
  EXPECT_EQ(error, kZ80DecompressionError);
  std::vector<uint8_t> past = v3;
  past.resize(past.size() - 10);
  EXPECT_FALSE(ReadZ80File(past, &error));
  EXPECT_EQ(error, kZ80CutShortError);
  EXPECT_FALSE(ReadZ80File(std::vector<uint8_t>(29, 1), &error));
  EXPECT_EQ(error, kZ80TooShortError);
  // A packed version-1 file whose memory ends before 48K (cut inside an
  // ED ED item) is refused as cut short, as an unpacked one is: the memory
  // past the cut is not in the file.
  std::vector<uint8_t> v1(30, 0);
  v1[6] = 0x34; v1[8] = 0x00; v1[9] = 0x80; v1[12] = 0x20;
  v1.insert(v1.end(), {1, 2, 3, 0xED, 0xED, 5});
  EXPECT_FALSE(ReadZ80File(v1, &error));
  EXPECT_EQ(error, kZ80CutShortError);
  v1[12] = 0;
  EXPECT_FALSE(ReadZ80File(v1, &error));
  EXPECT_EQ(error, kZ80CutShortError);
}

TEST(Snapshot, SizeChoiceNeverDropsTheRamDiskSilently) {
  struct Case {
    SnapshotSizeQuery q;
    MessageResult answer;
    bool expect128;
    size_t questions, warnings;
  };
  const Case cases[] = {
      {{true, false, false, 0, true}, MessageResult::No, true, 0, 0},   // 128K-only program
      {{false, true, false, 2, true}, MessageResult::Yes, false, 0, 0},  // 48K-only program
      {{false, false, false, 0, true}, MessageResult::Yes, false, 0, 0},
      {{false, false, false, 1, true}, MessageResult::No, true, 0, 0},
      {{false, false, false, 2, true}, MessageResult::Yes, true, 1, 0},
      {{false, false, false, 2, true}, MessageResult::No, false, 1, 0},
      {{false, false, true, 1, true}, MessageResult::No, true, 0, 0},
      {{false, false, true, 2, true}, MessageResult::Yes, true, 1, 0},
      {{false, false, true, 2, true}, MessageResult::No, false, 1, 1},
      {{false, false, true, 0, true}, MessageResult::Yes, false, 0, 1},
      {{false, false, false, 2, false}, MessageResult::Yes, false, 0, 0},  // v1.45 asks nothing
      {{false, false, true, 2, false}, MessageResult::Yes, false, 0, 1},
  };
  int i = 0;
  for (const Case& c : cases) {
    RecordingUi ui;
    ui.answer = c.answer;
    EXPECT_EQ(ChooseSnapshotSize(ui, c.q), c.expect128) << "case " << i;
    EXPECT_EQ(ui.questions.size(), c.questions) << "case " << i;
    EXPECT_EQ(ui.messages.size(), c.warnings) << "case " << i;
    ++i;
  }
}

TEST(Snapshot, ProgramAndUdgsComeOutOfTheImageWithinBounds) {
  auto m = MakeMachine(7);
  std::vector<uint8_t> sna = BuildSna48(*m);
  auto view = Sna48View(sna);
  ASSERT_TRUE(view);
  auto prog = SnaToProgram(*view);
  ASSERT_TRUE(prog);
  EXPECT_EQ(prog->Data.size(), 0x5D10u - 0x5CCB);
  EXPECT_EQ(prog->Length, 0x5D10 - 0x5CCB - 1);
  EXPECT_EQ(prog->ProgramLength, 0x5D00 - 0x5CCB);
  EXPECT_EQ(prog->Data.back(), 0x80);
  // Damaged pointers are refused.
  for (auto [p, v, e] : {std::tuple{0x3000, 0x5D00, 0x5D10}, std::tuple{0x5D00, 0x5C00, 0x5D10},
                         std::tuple{0x5CCB, 0x5D00, 0x5CF0}, std::tuple{0x5CCB, 0x5CCB, 0x5CCB}}) {
    std::vector<uint8_t> bad = *view;
    PutWord(&bad[kSnaHeaderSize + 23635 - 0x4000], static_cast<uint16_t>(p));
    PutWord(&bad[kSnaHeaderSize + 23627 - 0x4000], static_cast<uint16_t>(v));
    PutWord(&bad[kSnaHeaderSize + 23641 - 0x4000], static_cast<uint16_t>(e));
    EXPECT_FALSE(SnaToProgram(bad)) << p << " " << v << " " << e;
  }
  EXPECT_FALSE(Sna48View(std::vector<uint8_t>(kSna48Size - 1)));

  // UDGs are copied only above the live machine's RAMTOP.
  auto live = std::make_unique<Machine>();
  live->PutWord(23730, 0xFF57);  // RAMTOP
  std::vector<uint8_t> img = *view;
  PutWord(&img[kSnaHeaderSize + 23675 - 0x4000], 0x8000);  // UDG far down
  CopySnapshotUdgs(*live, img);
  EXPECT_EQ(live->Memory[0xFF57], 0);
  EXPECT_EQ(live->Memory[0xFF58], m->Memory[0xFF58]);
  EXPECT_EQ(live->Memory[0xFFFF], m->Memory[0xFFFF]);
  auto untouched = std::make_unique<Machine>();
  untouched->PutWord(23730, 0x5000);
  PutWord(&img[kSnaHeaderSize + 23675 - 0x4000], 0x1000);  // UDG in the ROM: nothing
  CopySnapshotUdgs(*untouched, img);
  EXPECT_EQ(untouched->Memory[0x8000], 0);
}

// snapdump and snapconv read every snapshot we write, and converting with
// snapconv gives back the same memory byte for byte.
TEST(SnapshotTools, SnapdumpAndSnapconvReadWhatWeWrite) {
  using talvoc::test::RunTool;
  if (!talvoc::test::HaveTool("snapdump") || !talvoc::test::HaveTool("snapconv"))
    MISSING_TEST_INPUT() << "snapdump/snapconv (fuse-emulator-utils) not installed";
  TempDir dir;
  RecordingUi ui;
  auto m = MakeMachine(8);
  m->CPU.RamBank = 4;
  struct Case {
    std::string name;
    bool is128;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"s48.sna", false, BuildSna48(*m)},
      {"s128.sna", true, BuildSna128(*m)},
      {"v1.z80", false, BuildZ80(*m, Z80Version::V145, false)},
      {"v2.z80", false, BuildZ80(*m, Z80Version::V201, false)},
      {"v3.z80", false, BuildZ80(*m, Z80Version::V35, false)},
      {"v2x128.z80", true, BuildZ80(*m, Z80Version::V201, true)},
      {"v3x128.z80", true, BuildZ80(*m, Z80Version::V35, true)},
  };
  for (const Case& c : cases) {
    std::string path = (dir / c.name).string();
    ASSERT_TRUE(WriteFileChecked(ui, path, c.bytes));
    auto dump = RunTool("snapdump " + path);
    ASSERT_EQ(dump.status, 0) << c.name << "\n" << dump.err;
    // A 128K machine: libspectrum names it by the file's hints (128K, +2, Pentagon).
    std::string machine = dump.out.substr(dump.out.find("machine: "), 40);
    machine = machine.substr(0, machine.find('\n'));
    if (c.is128) {
      EXPECT_TRUE(machine.find("128") != std::string::npos || machine.find("+2") != std::string::npos)
          << c.name << ": " << machine;
    } else {
      EXPECT_EQ(machine, "machine: Spectrum 48K") << c.name;
    }
    EXPECT_NE(dump.out.find(c.is128 ? "PC:  0x0207" : "PC:  0x1234"), std::string::npos)
        << c.name << "\n" << dump.out;
    // Into the other format and back into ours.
    bool toSna = c.name.ends_with(".z80");
    std::string other = (dir / ("conv_" + c.name + (toSna ? ".sna" : ".z80"))).string();
    auto conv = RunTool("snapconv " + path + " " + other);
    ASSERT_EQ(conv.status, 0) << c.name << "\n" << conv.err;
    auto otherBytes = platform::ReadWholeFile(other);
    ASSERT_TRUE(otherBytes);
    auto image = toSna ? std::optional<std::vector<uint8_t>>(*otherBytes) : ReadZ80File(*otherBytes);
    ASSERT_TRUE(image) << c.name;
    std::vector<uint8_t> expected = c.is128 ? BuildSna128(*m) : BuildSna48(*m);
    ASSERT_EQ(image->size(), expected.size()) << c.name;
    // Memory compared byte for byte (the 27 header bytes hold registers).
    EXPECT_TRUE(std::equal(expected.begin() + kSnaHeaderSize, expected.end(),
                           image->begin() + kSnaHeaderSize))
        << c.name;
    EXPECT_EQ(GetWord(&(*image)[23]), GetWord(&expected[23])) << c.name;
  }
}

TEST(SnapshotFuzz, DamagedSnapshotsNeverReadOutsideTheBuffer) {
  auto m = MakeMachine(9);
  std::vector<std::vector<uint8_t>> bases = {
      BuildZ80(*m, Z80Version::V145, false), BuildZ80(*m, Z80Version::V201, false),
      BuildZ80(*m, Z80Version::V35, true)};
  std::vector<uint8_t> sna = BuildSna128(*m);
  std::mt19937 rng(77);
  auto scratch = std::make_unique<Machine>();
  for (int round = 0, n = talvoc::test::FuzzRounds(300); round < n; ++round) {
    for (const auto& base : bases) {
      auto image = ReadZ80File(talvoc::test::Mutate(base, rng));
      if (image) {
        ASSERT_TRUE(image->size() == kSna48Size || image->size() == kSna128Size ||
                    image->size() == kSna128SizeBank25);
      }
    }
    std::vector<uint8_t> bad = talvoc::test::Mutate(sna, rng);
    if (auto view = Sna48View(bad)) {
      SnaToProgram(*view);
      CopySnapshotUdgs(*scratch, *view);
      RestoreSnapshotState(*scratch, bad, *view);
      RestoreSnaSnapshot(*scratch, *view);
    }
  }
}
