// ROM images: the checks, the patches, the file readers and the machine's
// installer, the report and label tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/machine.h"
#include "core/reports.h"
#include "emulation/rom.h"
#include "core/rom_symbols.h"
#include "emulation/traps.h"
#include "files/file_ui.h"
#include "emulation/rom_files.h"
#include "platform/file_io.h"
#include "core/testdata.h"

namespace talvoc {
namespace {

namespace fs = std::filesystem;

fs::path RomDir() {
  const char* env = std::getenv("TALVOC_ROM_DIR");
  return env && *env ? fs::path(env) : fs::path(TALVOC_ROM_DIR);
}

std::optional<std::vector<uint8_t>> ReadRom(const char* name) {
  return platform::ReadWholeFile(RomDir() / name);
}

struct RecordingUi : FileUi {
  std::vector<std::pair<std::string, std::string>> boxes;  // text, caption
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon) override {
    boxes.emplace_back(std::string(text), std::string(caption));
  }
};

struct RomFixture : ::testing::Test {
  std::optional<std::vector<uint8_t>> rom48 = ReadRom("48.rom");
  std::optional<std::vector<uint8_t>> rom0 = ReadRom("plus2-0.rom");
  std::optional<std::vector<uint8_t>> rom1 = ReadRom("plus2-1.rom");
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  void SetUp() override {
    if (!rom48 || !rom0 || !rom1) MISSING_TEST_INPUT() << "ROM images not found in " << RomDir();
    std::memcpy(m->Memory.data(), rom48->data(), 0x4000);
    std::memcpy(m->Plus2Rom.data(), rom0->data(), 0x4000);
    std::memcpy(m->Plus2Rom.data() + 0x4000, rom1->data(), 0x4000);
    m->Rom128Loaded = 1;
  }
};

TEST_F(RomFixture, StandardImagesPassTheChecks) {
  EXPECT_TRUE(Check48kRom(*rom48).empty());
  EXPECT_TRUE(Check128kRom0(*rom0).empty());
}

TEST_F(RomFixture, PatchedImageHoldsEveryPatchAndIsIdempotent) {
  ModifyROMs(*m);
  for (const RomPatch& p : Rom48Patches()) {
    for (int i = 0; i < p.Length; ++i) {
      EXPECT_EQ(m->Memory[p.Address + i], p.Patched[i]) << std::hex << p.Address << "+" << i;
      EXPECT_EQ(m->Rom48Image[p.Address + i], p.Patched[i]);
    }
  }
  for (const RomPatch& p : Rom0Patches())
    for (int i = 0; i < p.Length; ++i) EXPECT_EQ(m->Plus2Rom[p.Address + i], p.Patched[i]);
  // Every byte outside the sites and the spare area is the ROM's own.
  std::vector<bool> patched(0x4000, false);
  for (const RomPatch& p : Rom48Patches())
    for (int i = 0; i < p.Length; ++i) patched[p.Address + i] = true;
  for (int a = ExtraTokenTable; a < ExtraTokenTable + ExtraTokenTableSize; ++a) patched[a] = true;
  int differing = 0;
  for (int a = 0; a < 0x4000; ++a)
    if (!patched[a] && m->Memory[a] != (*rom48)[a]) ++differing;
  EXPECT_EQ(differing, 0);
  // A few bytes by hand.
  EXPECT_EQ(m->Memory[0x0296], 0xED);
  EXPECT_EQ(m->Memory[0x0297], 0x00);
  // K-DECODE (0333h-0366h) is the ROM's own, for every caller.
  EXPECT_TRUE(std::equal(m->Memory.begin() + 0x0333, m->Memory.begin() + 0x0367, rom48->begin() + 0x0333));
  EXPECT_EQ(m->Memory[0x386E], 0xBF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m->Memory[0x386F]), 7), "SPECTRU");
  EXPECT_EQ(m->Memory[0x3876], 'M' + 128);
  EXPECT_EQ(m->Memory[0x3877], 'P');
  EXPECT_EQ(m->Memory[0x387A], 'Y' + 128);
  EXPECT_EQ(0, std::memcmp(&m->Memory[0x387B], rom48->data() + 0x0096, 367));
  // ROM 1 is not touched.
  EXPECT_EQ(0, std::memcmp(m->Plus2Rom.data() + 0x4000, rom1->data(), 0x4000));

  const auto once = m->Memory;
  const auto plus2 = m->Plus2Rom;
  m->TrapActive = 1;
  ModifyROMs(*m);
  EXPECT_EQ(m->Memory, once);
  EXPECT_EQ(m->Plus2Rom, plus2);
  EXPECT_EQ(m->TrapActive, 0);
  // The patched image still passes the checks.
  EXPECT_TRUE(Check48kRom(std::span<const uint8_t>(m->Memory.data(), 0x4000)).empty());
  EXPECT_TRUE(Check128kRom0(std::span<const uint8_t>(m->Plus2Rom.data(), 0x4000)).empty());
}

TEST_F(RomFixture, WrongImagesAreRefusedWithAMessage) {
  auto bad48 = *rom48;
  bad48[0x1B45] ^= 0xFF;  // inside the statement-loop site
  EXPECT_EQ(Check48kRom(bad48), std::vector<uint16_t>{0x1B44});
  bad48 = *rom48;
  bad48[0x3900] = 0;  // the spare area is neither blank nor our table
  EXPECT_EQ(Check48kRom(bad48), std::vector<uint16_t>{0x386E});
  EXPECT_FALSE(Check48kRom(std::span<const uint8_t>(bad48.data(), 0x100)).empty());

  RecordingUi ui;
  RomImages images{*rom1, {}};  // 48 BASIC of the +2: not our image
  EXPECT_FALSE(Verify48kRom(images, ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].second, "ROM File Error");
  // The machine refuses it too, whoever read it.
  EXPECT_FALSE(InstallRoms(*m, images));

  // Real images that are not ROM 0 of the +2 (the 48K ROM, ROM 1 of the
  // pair): its 128K features are refused.
  for (const std::vector<uint8_t>* wrong0 : {&*rom48, &*rom1}) {
    std::vector<uint8_t> pair(*wrong0);
    pair.insert(pair.end(), rom1->begin(), rom1->end());
    images = RomImages{*rom48, pair};
    ui.boxes.clear();
    Verify128kRom(images, ui);
    EXPECT_TRUE(images.Plus2.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].first.find("PLAY and RAMDisk"), std::string::npos);
    // Given to the machine anyway, the pair is dropped and the 48K runs.
    EXPECT_TRUE(InstallRoms(*m, RomImages{*rom48, pair}));
    EXPECT_EQ(m->Rom128Loaded, 0);
  }
}

TEST_F(RomFixture, LoadersReadFilesAndReportMissingOnes) {
  RecordingUi ui;
  const fs::path dir = fs::temp_directory_path() / ("talvoc_rom_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A short file fills only the start of the ROM area.
  std::vector<uint8_t> shortRom(rom48->begin(), rom48->begin() + 100);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "48.Rom", shortRom));
  RomImages images;
  EXPECT_TRUE(Read48kRomFile(images, dir / "48.Rom", ui));
  m->Memory.fill(0x5A);
  EXPECT_FALSE(InstallRoms(*m, images));  // not the whole standard image
  EXPECT_EQ(m->Memory[99], (*rom48)[99]);
  EXPECT_EQ(m->Memory[100], 0x5A);
  EXPECT_FALSE(Read48kRomFile(images, dir / "none.rom", ui));
  EXPECT_FALSE(Read48kRomFile(images, std::nullopt, ui));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].second, "Missing ROM File");
  // The pair as one 32 KB file.
  std::vector<uint8_t> pair(*rom0);
  pair.insert(pair.end(), rom1->begin(), rom1->end());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "Plus2.Rom", pair));
  images.Rom48 = *rom48;
  m->Plus2Rom.fill(0);
  EXPECT_TRUE(Read128kRomFiles(images, std::vector<fs::path>{dir / "Plus2.Rom"}, ui));
  EXPECT_TRUE(InstallRoms(*m, images));
  EXPECT_EQ(m->Rom128Loaded, 1);
  EXPECT_EQ(0, std::memcmp(m->Plus2Rom.data() + 0x4000, rom1->data(), 0x4000));
  EXPECT_FALSE(Read128kRomFiles(images, std::nullopt, ui));
  EXPECT_TRUE(InstallRoms(*m, images));
  EXPECT_EQ(m->Rom128Loaded, 0);
  fs::remove_all(dir);
}

TEST(RomSymbols, LabelsOfTheListing) {
  auto table = RomSymbols();
  if (table.empty()) MISSING_TEST_INPUT() << "the annotated ROM listing was not available to the build";
  EXPECT_GT(table.size(), 1100u);
  EXPECT_EQ(table.front().Name, "START");
  EXPECT_EQ(table.front().Address, 0);
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LE(table[i - 1].Address, table[i].Address);
  struct Row {
    std::string_view name;
    uint16_t address;
  };
  for (Row r : {Row{"ERROR-1", 0x0008}, {"KEY-LINE", 0x0296}, {"SA-BYTES", 0x04C2}, {"LD-BYTES", 0x0556},
                {"PO-T&UDG", 0x0B52}, {"EDITOR", 0x0F2C}, {"ED-LOOP", 0x0F38}, {"ed-keys-t", 0x0FA0},
                {"MAIN-G", 0x1313}, {"STMT-L-1", 0x1B29}, {"class-tbl", 0x1C01}, {"BREAK-KEY", 0x1F54},
                {"spare", 0x386E}}) {
    EXPECT_EQ(RomLabelAt(r.address), std::optional<std::string_view>(r.name)) << r.name;
  }
  EXPECT_EQ(table.back().Address, 0x3D00);
  EXPECT_FALSE(RomLabelAt(0x0001).has_value());
}

// Each site of the 48K ROM names the listing's last label at or before it,
// and lies Offset bytes past it.
TEST(TrapTable, EverySiteIsNamedByItsLabelInTheListing) {
  auto table = RomSymbols();
  if (table.empty()) MISSING_TEST_INPUT() << "the annotated ROM listing was not available to the build";
  for (const RomPatch& p : Rom48Patches()) {
    SCOPED_TRACE(::testing::Message() << std::hex << p.Address << " " << p.Label << "+" << std::dec << p.Offset);
    const int labelAt = p.Address - p.Offset;
    bool found = false;
    for (const TSymbol& s : table) {
      if (s.Name == p.Label && s.Address == labelAt) found = true;
      EXPECT_FALSE(s.Address > labelAt && s.Address <= p.Address) << "a nearer label: " << s.Name;
    }
    EXPECT_TRUE(found) << "the listing has no such label at " << std::hex << labelAt;
  }
}

// The dispatcher has a handler at exactly the addresses where the patcher
// wrote the trap opcode ED 00, in the 48K ROM and in ROM 0 of the pair.
TEST_F(RomFixture, DispatchAndPatchedImageAgree) {
  ModifyROMs(*m);
  struct Image {
    const uint8_t* patched;
    const std::vector<uint8_t>& original;
    bool rom0;
  };
  int traps = 0;
  for (const Image& image : {Image{m->Memory.data(), *rom48, false}, Image{m->Plus2Rom.data(), *rom0, true}}) {
    for (int a = 0; a + 1 < 0x4000; ++a) {
      const bool written = image.patched[a] == 0xED && image.patched[a + 1] == 0x00 &&
                           !(image.original[a] == 0xED && image.original[a + 1] == 0x00);
      const bool handled = RomTraps::HandlerAt(static_cast<uint16_t>(a), image.rom0) != nullptr;
      EXPECT_EQ(written, handled) << (image.rom0 ? "ROM 0 " : "48K ROM ") << std::hex << a;
      traps += handled;
    }
  }
  EXPECT_EQ(traps, 60 + 3);
}

TEST(Reports, IndexFromErrorCode) {
  struct Row {
    uint8_t errNr;
    int index;
  };
  for (Row r : {Row{0xFF, 0}, {0x00, 1}, {0x1A, 27}, {0x1B, 28}, {0x1C, 28}, {0x1D, 29}, {0x2A, 42},
                {0x2B, 43}, {0x50, 43}, {0xFE, 43}}) {
    EXPECT_EQ(ReportIndexFromErrNr(r.errNr), r.index) << int(r.errNr);
  }
  EXPECT_EQ(SpectrumErrors[7].Title, "7 RETURN without GO SUB");
  EXPECT_EQ(ReportDescriptions[7].Description, "There has been one more RETURN than there were GO SUBs.");
  EXPECT_EQ(ReportDescriptions[35].Situation, "LOAD !, MERGE !, ERASE !");
  for (const auto& d : ReportDescriptions) {
    EXPECT_FALSE(d.Description.empty());
    EXPECT_FALSE(d.Situation.empty());
  }
}

TEST_F(RomFixture, ReportMessagesStayInTheirSlotAndComeBackFromTheRom) {
  ModifyROMs(*m);
  const uint16_t slot = SpectrumErrors[kLongestMessageReport].RomAddress;
  WriteRomMessage(*m, slot, "A much longer text than the slot holds", kLongestMessageLength);
  EXPECT_EQ(m->Memory[slot + kLongestMessageLength - 1], ('t' | 0x80));  // "A much longer text t"
  EXPECT_EQ(m->Memory[slot + kLongestMessageLength], m->Rom48Image[slot + kLongestMessageLength])
      << "the next message is untouched";
  RestoreReportTexts(*m);
  EXPECT_EQ(0, std::memcmp(m->Memory.data(), m->Rom48Image.data(), 0x4000));
  // Nothing is written back into a 128K ROM that is paged in.
  WriteRomMessage(*m, slot, "x", 1);
  m->Rom1Selected = 1;
  m->PageROM(true);
  RestoreReportTexts(*m);
  EXPECT_EQ(0, std::memcmp(m->Memory.data(), m->Plus2Rom.data() + 0x4000, 0x4000));
  EXPECT_GT(m->RomTextLo, m->RomTextHi);
}

}  // namespace
}  // namespace talvoc
