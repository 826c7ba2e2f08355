#include "files/tape_edit.h"

#include <gtest/gtest.h>

#include "core/machine.h"
#include "core/system_variables.h"
#include "file_test_host.h"
#include "files/save_files.h"
#include "files/tape_image.h"
#include "platform/file_io.h"
#include "rom_files.h"

using namespace talvoc;
namespace te = tape_entry;

namespace {

TTapeEntry Code(std::string_view name, uint16_t start, size_t n, uint8_t fill = 1) {
  return *MakeCodeTapeEntry(name, start, std::vector<uint8_t>(n, fill));
}

TTapeEntry Program(std::string_view name, uint16_t line) {
  const std::vector<uint8_t> image = {0, 10, 2, 0, 0xE2, 13};  // 10 STOP
  return *MakeProgramTapeEntry(name, line, image, 6);
}

// The entries' names, in order.
std::vector<std::string> Names(const TapeList& t) {
  std::vector<std::string> out;
  for (const auto& e : t.TapeEntries) out.push_back(TapeEntryName(e));
  return out;
}

bool HeaderChecksumValid(const TTapeEntry& e) {
  return XorChecksum(std::span(e).subspan(te::Header, TTapeHeader::Size)) == e[te::HeaderChecksum];
}

TapeList FourEntries() {
  TapeList t;
  for (const char* n : {"a", "b", "c", "d"}) t.AddTapeEntry(Code(n, 30000, 3));
  return t;
}

void WriteText(const std::string& file, std::string_view text) {
  ASSERT_TRUE(platform::WriteFileAtomic(file, text));
}

}  // namespace

// Every entry has its row: header and data, a block alone (headerless, or a
// header whose data block does not follow), a TZX block that cannot load.
TEST(TapeList, EntryTexts) {
  std::vector<uint8_t> array = {1, 0, 0};
  const TTapeEntry code = Code("code", 32768, 100);
  std::vector<uint8_t> turbo(18 + 300);
  turbo[15] = 300 & 0xFF;
  turbo[16] = 300 >> 8;
  struct Case {
    TTapeEntry entry;
    const char* text;
  } cases[] = {
      {Code("Unnamed", 16384, 6912), "Bytes: Unnamed CODE 16384,6912"},
      {Program("X", 10), "Program: X LINE 10"},
      {Program("X", 32768), "Program: X"},
      {Program("          ", 0), "Program:  LINE 0"},
      {*MakeArrayTapeEntry("nums", 0x81, 1, array), "Number Array: nums[a]"},
      {*MakeArrayTapeEntry("strs", 0xC2, 2, array), "Character Array: strs[b$]"},
      {*MakeTapBlock(0xFF, std::vector<uint8_t>(6912)), "Headerless: 6912 bytes"},
      {*MakeTapBlock(0x42, std::vector<uint8_t>(1)), "Headerless: 1 byte, flag 42h"},
      {TTapeEntry{2, 0, 0xFF, 0xFF}, "Headerless: 0 bytes"},
      {TTapeEntry(code.begin(), code.begin() + 21), "Bytes: code CODE 32768,100 (no data block)"},
      {MakeUnreadableTapeEntry(0x11, turbo), "Turbo speed data block of 300 bytes (cannot be loaded)"},
      {MakeUnreadableTapeEntry(0x12, std::vector<uint8_t>{0x78, 0x08, 0x10, 0x00}), "Pure tone (cannot be loaded)"},
  };
  for (const Case& c : cases) EXPECT_EQ(TapeEntryText(c.entry), c.text);
}

TEST(TapeList, EditCommandsAndTheMarker) {
  TapeList t = FourEntries();
  t.TapePosition = 2;
  // Deleting the entry at the marker leaves the marker on what follows it.
  DeleteTapeEntry(t, 2);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(t.TapePosition, 2u);
  // Cut and paste: with a selection before it, without one at the end.
  CutTapeEntry(t, 0);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "d"}));
  PasteTapeEntry(t, 1);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "a", "d"}));
  PasteTapeEntry(t, std::nullopt);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "a", "d", "a"}));
  CopyTapeEntry(t, 2);
  PasteTapeEntry(t, 0);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"d", "b", "a", "d", "a"}));
  // Moves keep the moved entry selected; the ends do not move.
  EXPECT_EQ(MoveTapeEntry(t, 1, true), 0u);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "d", "a", "d", "a"}));
  EXPECT_EQ(MoveTapeEntry(t, 0, true), 0u);
  EXPECT_EQ(MoveTapeEntry(t, 4, false), 4u);
  EXPECT_EQ(MoveTapeEntry(t, 3, false), 4u);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "d", "a", "a", "d"}));
  // Clear keeps the marker, now past the end.
  t.TapePosition = 2;
  ClearTape(t);
  t.AddTapeEntry(Code("x", 1, 1));
  t.AddTapeEntry(Code("y", 1, 1));
  EXPECT_EQ(t.TapePosition, 2u);
  // An empty clipboard pastes nothing.
  TapeList empty;
  PasteTapeEntry(empty, std::nullopt);
  EXPECT_TRUE(empty.TapeEntries.empty());
}

TEST(BlockProperties, ViewAndEditOfAProgramHeader) {
  TapeList t;
  t.AddTapeEntry(Program("prog", 10));
  BlockPropertiesView v = ViewBlockProperties(t.TapeEntries[0]);
  EXPECT_EQ(v.page, BlockPropertiesView::Page::Default);
  EXPECT_EQ(v.heading, "Program: Block");
  EXPECT_EQ(v.name, "prog      ");
  EXPECT_TRUE(v.autostartEnabled);
  EXPECT_EQ(v.line, "10");

  // "AB" is padded to ten with a valid checksum.
  EXPECT_TRUE(ApplyBlockProperties(t, 0, {"AB", true, "10", ""}).Stored);
  EXPECT_EQ(std::string(t.TapeEntries[0].begin() + te::Name, t.TapeEntries[0].begin() + te::Name + 10),
            "AB        ");
  EXPECT_TRUE(HeaderChecksumValid(t.TapeEntries[0]));

  // Enabled off keeps the line in the low bits; on again shows it.
  EXPECT_TRUE(ApplyBlockProperties(t, 0, {"AB", false, "", ""}).Stored);
  EXPECT_EQ(GetWord(&t.TapeEntries[0][te::Param1]), 0x8000 | 10);
  v = ViewBlockProperties(t.TapeEntries[0]);
  EXPECT_FALSE(v.autostartEnabled);
  EXPECT_EQ(v.line, "");
  EXPECT_TRUE(HeaderChecksumValid(t.TapeEntries[0]));
}

// Numbers that do not fit are refused as a non-number is (the dialog stays
// open); the name typed is stored all the same.
TEST(BlockProperties, NumbersOutOfRangeAreRefusedAndTheNameIsStoredAnyway) {
  struct Case {
    bool program;
    const char* number;
    bool accepted;
    uint16_t param1;
  } cases[] = {
      {true, "40000", false, 10},  {true, "abc", false, 10},   {true, "-1", false, 10},
      {true, "10000", false, 10},  {true, "9999", true, 9999}, {true, " 0 ", true, 0},
      // The four bytes of the CODE block end by 65535: 65532 is the last start.
      {false, "70000", false, 30000}, {false, "65536", false, 30000}, {false, "65533", false, 30000},
      {false, "65532", true, 65532},
      {false, "16384+1", false, 30000}, {false, "0", true, 0},
  };
  for (const Case& c : cases) {
    TapeList t;
    t.AddTapeEntry(c.program ? Program("old", 10) : Code("old", 30000, 4));
    const BlockPropertiesEdit edit{"new", true, c.program ? c.number : "", c.program ? "" : c.number};
    EXPECT_EQ(ApplyBlockProperties(t, 0, edit).Stored, c.accepted) << c.number;
    EXPECT_EQ(GetWord(&t.TapeEntries[0][te::Param1]), c.param1) << c.number;
    EXPECT_EQ(TapeEntryName(t.TapeEntries[0]), "new") << c.number;
    EXPECT_TRUE(HeaderChecksumValid(t.TapeEntries[0]));
  }
}

TEST(TapeEntries, MemoryBlocksAreCutAt65535) {
  std::array<uint8_t, 0x10000> memory{};
  for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 7);
  const auto e = MemoryBlockEntry(memory, 65530, 100);
  ASSERT_TRUE(e);
  EXPECT_EQ(TapeEntryText(*e), "Bytes: Unnamed CODE 65530,6");
  EXPECT_TRUE(std::ranges::equal(PairData(*e), std::span(memory).subspan(65530)));
  EXPECT_FALSE(MemoryBlockEntry(memory, 100, 0));
  EXPECT_EQ(TapeEntryText(*ScreenEntry(memory)), "Bytes: Unnamed CODE 16384,6912");
  // A whole 64 KB does not fit one block: it is cut to what a block holds.
  EXPECT_EQ(TapeEntryText(*MemoryBlockEntry(memory, 0, 65535)), "Bytes: Unnamed CODE 0,65533");
}

TEST(TapeEntries, SaveAsOutputsOfACodeBlock) {
  std::vector<uint8_t> data(7000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  const TTapeEntry e = *MakeCodeTapeEntry("scr", 16384, data);
  const auto tvc = CodeBlockFileBytes(e, "a.TVC");
  ASSERT_EQ(tvc.size(), 17u + 7000u);
  EXPECT_EQ(std::vector<uint8_t>(tvc.begin(), tvc.begin() + 17),
            std::vector<uint8_t>(e.begin() + te::Header, e.begin() + te::Header + 17));
  EXPECT_EQ(std::vector<uint8_t>(tvc.begin() + 17, tvc.end()), data);
  EXPECT_EQ(CodeBlockFileBytes(e, "a.scr"), std::vector<uint8_t>(data.begin(), data.begin() + 6912));
  EXPECT_EQ(CodeBlockFileBytes(e, "a.bin"), data);
  const TTapeEntry small = *MakeCodeTapeEntry("s", 1, std::vector<uint8_t>{1, 2});
  EXPECT_EQ(CodeBlockFileBytes(small, "a.scr"), (std::vector<uint8_t>{1, 2}));

  // Through the dialog to a file, which the CODE importer reads back.
  test::BackEndBench b;
  test::TempDir dir;
  const std::string file = (dir / "out.tvc").string();
  b.ui.dialogAnswer = {true, {file}, 0};
  FileContext c = b.Context("");
  ASSERT_TRUE(SaveCodeBlock(c, e));
  EXPECT_EQ(b.ui.dialogs.back().Title, "Save as CODE file...");
  ASSERT_TRUE(ImportFileToTape(c, file, true));
  ASSERT_EQ(b.tape.TapeEntries.size(), 1u);
  EXPECT_EQ(TapeEntryText(b.tape.TapeEntries[0]), "Bytes: out CODE 16384,7000");
}

TEST(TapeEntries, FilesImportByTheirType) {
  test::BackEndBench b;
  test::TempDir dir;
  const auto path = [&](const char* n) { return (dir / n).string(); };
  WriteText(path("prog.bas"), "Auto 10\r\n10 PRINT 1\r\n");
  WriteText(path("picture.scr"), std::string(6912, '\x55'));
  WriteText(path("raw.bin"), "hello");
  WriteText(path("longfilename.dat"), "x");
  FileContext c = b.Context("");
  for (const char* n : {"prog.bas", "picture.scr", "raw.bin", "longfilename.dat"})
    EXPECT_TRUE(ImportFileToTape(c, path(n), false)) << n;
  std::vector<std::string> texts;
  for (const auto& e : b.tape.TapeEntries) texts.push_back(TapeEntryText(e));
  EXPECT_EQ(texts, (std::vector<std::string>{"Program: prog LINE 10", "Bytes: picture CODE 16384,6912",
                                             "Bytes: raw CODE 32768,5", "Bytes: longfilen CODE 32768,1"}));
  // A missing file clears the name and leaves the tape alone.
  EXPECT_FALSE(ImportFileToTape(c, path("missing.bin"), true));
  EXPECT_TRUE(b.transfer.TransferFileName.empty());
  EXPECT_EQ(b.tape.TapeEntries.size(), 4u);
  // A tape image replaces the tape and puts the marker back to the start,
  // once the user agreed to lose the blocks not saved.
  ASSERT_TRUE(SaveTapeImage(b.ui, path("t.tap"), std::span(b.tape.TapeEntries).first(2)));
  b.tape.TapePosition = 3;
  b.ui.answer = MessageResult::No;
  EXPECT_FALSE(ImportFileToTape(c, path("t.tap"), true));
  EXPECT_EQ(b.tape.TapeEntries.size(), 4u);
  b.ui.answer = MessageResult::Yes;
  EXPECT_TRUE(ImportFileToTape(c, path("t.tap"), true));
  EXPECT_EQ(b.ui.questions.size(), 2u);
  EXPECT_EQ(b.tape.TapeEntries.size(), 2u);
  EXPECT_EQ(b.tape.TapePosition, 0u);
  EXPECT_FALSE(b.tape.HasUnsavedEntries()) << "the tape is the image just read";
}

// A program block of a zmakebas tape saved as .bas gives the same program
// bytes when read again: the program is written with its end marker after
// the data, and nothing of the machine's memory is touched.
TEST(TapeEntries, ProgramBlockSavedAsBasReadsBackTheSameBytes) {
  ASSERT_TRUE(test::HaveTool("zmakebas")) << "zmakebas is not installed";
  test::BackEndBench b;
  test::TempDir dir;
  const std::string src = (dir / "src.txt").string(), tap = (dir / "z.tap").string();
  WriteText(src, "10 LET a=1: PRINT a\n20 GO TO 10\n");
  ASSERT_EQ(test::RunTool("zmakebas -a 10 -n zprog -o '" + tap + "' '" + src + "'").status, 0);
  const auto bytes = platform::ReadWholeFile(tap);
  ASSERT_TRUE(bytes);
  const auto entries = ReadTapImage(*bytes);
  ASSERT_EQ(entries.size(), 1u);
  const std::array<uint8_t, 0x10000> before = b.m.Memory;
  const std::string bas = (dir / "back.bas").string();
  b.ui.dialogAnswer = {true, {bas}, 0};
  FileContext c = b.Context("");
  ASSERT_TRUE(SaveProgramBlock(c, entries[0]));
  EXPECT_EQ(b.m.Memory, before);
  ASSERT_TRUE(ImportFileToTape(c, bas, true));
  ASSERT_EQ(b.tape.TapeEntries.size(), 1u);
  const TTapeEntry& back = b.tape.TapeEntries[0];
  EXPECT_TRUE(std::ranges::equal(PairData(back), PairData(entries[0])));
  EXPECT_EQ(TapeEntryText(back), "Program: back LINE 10");
}

// A tape built from the program, the screen and a block of memory, renamed
// and given an autostart line, saved as TAP: Debian's tools read it, and
// after NEW a LOAD "" from it runs the program, which loads the rest.
TEST(TapeEntries, BuiltTapeLoadsAndRunsOnTheRom) {
  test::RomFiles b;
  REQUIRE_ROM_FILES(b);
  ASSERT_TRUE(test::HaveTool("tzxlist") && test::HaveTool("listbasic")) << "fuse-emulator-utils is not installed";
  WriteText("p.bas", "10 LOAD \"\" SCREEN$ : LOAD \"\" CODE : POKE 40000, PEEK 30001: STOP\r\n");
  ASSERT_TRUE(b.Open((b.dir / "p.bas").string()));
  ASSERT_TRUE(b.Command("POKE 30001,123"));
  Machine& m = b.m();
  TapeList& t = b.Tapes();
  t.TapeEntries.clear();
  t.AddTapeEntry(*CurrentProgramEntry(m, "Untitled project", 32768));
  t.AddTapeEntry(*ScreenEntry(m.Memory));
  t.AddTapeEntry(*MemoryBlockEntry(m.Memory, 30000, 2));
  // Reordered (the code block before the screen, then back), renamed, autostart set.
  EXPECT_EQ(MoveTapeEntry(t, 2, true), 1u);
  EXPECT_EQ(MoveTapeEntry(t, 1, false), 2u);
  EXPECT_EQ(TapeEntryName(t.TapeEntries[0]), "Untitled p");
  EXPECT_FALSE(ApplyBlockProperties(t, 0, {"Loader", true, "abc", ""}).Stored);
  EXPECT_TRUE(ApplyBlockProperties(t, 0, {"Loader", true, "10", ""}).Stored);
  EXPECT_TRUE(ApplyBlockProperties(t, 2, {"Block", false, "", "30000"}).Stored);
  const std::string tap = (b.dir / "built.tap").string();
  ASSERT_TRUE(SaveTapeImage(b.ui, tap, t.TapeEntries));

  const auto list = test::RunTool("tzxlist '" + tap + "'");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Program: \"Loader    \""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("LINE 10"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("FAIL"), std::string::npos) << list.out;
  const auto basic = test::RunTool("listbasic '" + tap + "'");
  EXPECT_NE(basic.out.find("LOAD \"\"SCREEN$"), std::string::npos) << basic.out;

  const auto bytes = platform::ReadWholeFile(tap);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(b.Command("NEW"));
  ASSERT_TRUE(b.Command("POKE 30001,0"));
  t.ReplaceEntries(ReadTapImage(*bytes));
  t.RedirectLoad = true;
  ASSERT_TRUE(b.Command("LOAD \"\""));
  EXPECT_EQ(m.Memory[40000], 123);
  EXPECT_EQ(b.Report(), "9 STOP statement, 10:4");
}
