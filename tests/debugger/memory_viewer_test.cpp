// The hex grid's document and the memory viewer's engine: what changes
// write, what closing asks, Go and Find.
#include <gtest/gtest.h>

#include <memory>

#include "core/booted_spectrum.h"
#include "debugger/hex_document.h"
#include "debugger/memory_viewer.h"

namespace talvoc::debugger {
namespace {

TEST(HexDocument, EditsMarksUndoAndReadOnly) {
  THexDocument doc;
  std::vector<size_t> reported;
  doc.OnChange = [&](std::span<const size_t> offsets) { reported.insert(reported.end(), offsets.begin(), offsets.end()); };
  doc.Load(std::vector<uint8_t>(2000, 0));
  EXPECT_TRUE(doc.SetByte(5, 0x41));
  EXPECT_FALSE(doc.SetByte(5, 0x41));  // the same value is no change
  EXPECT_TRUE(doc.Changed(5));
  EXPECT_FALSE(doc.Changed(6));
  EXPECT_TRUE(doc.Undo());
  EXPECT_EQ(doc.At(5), 0);
  EXPECT_FALSE(doc.Changed(5));
  EXPECT_EQ(reported, (std::vector<size_t>{5, 5}));
  doc.ReadOnly = true;
  EXPECT_FALSE(doc.SetByte(7, 1));
  EXPECT_FALSE(doc.SetByte(5000, 1));
  doc.ReadOnly = false;
  // Undo keeps the last 1024 changes.
  for (size_t i = 0; i < 1100; ++i) doc.SetByte(i, 0xFF);
  int undone = 0;
  while (doc.Undo()) ++undone;
  EXPECT_EQ(undone, 1024);
  EXPECT_EQ(doc.At(75), 0xFF);
  EXPECT_EQ(doc.At(76), 0x00);
  doc.Load(std::vector<uint8_t>(4, 1));
  EXPECT_FALSE(doc.CanUndo());
}

TEST(HexDocument, FindFoldsCaseAndWrapsAroundTheCursor) {
  THexDocument doc;
  const std::string text = "Hello World, hello";
  doc.Load(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(doc.Find("WORLD", 0, doc.Size()), 6u);
  EXPECT_EQ(doc.Find("world", 7, doc.Size()), std::nullopt);
  EXPECT_EQ(FindWrapping(doc, "hello", 0), 13u);    // after the cursor first
  EXPECT_EQ(FindWrapping(doc, "WORLD", 10), 6u);    // wraps to the start
  EXPECT_EQ(FindWrapping(doc, "world", 6), std::nullopt);  // only at the cursor itself
  EXPECT_EQ(FindWrapping(doc, "planet", 3), std::nullopt);
}

struct ViewerTest : ::testing::Test {
  std::unique_ptr<HeadlessSpectrum> zx = testing_rom::Boot();
  THexDocument grid;
  std::unique_ptr<TMemoryViewer> viewer;
  int redraws = 0;
  void SetUp() override {
    ASSERT_TRUE(zx) << "ROM images not found (TALVOC_ROM_DIR)";
    viewer = std::make_unique<TMemoryViewer>(zx->M(), grid);
    viewer->ScreenChanged = [this] { ++redraws; };
    grid.OnChange = [this](std::span<const size_t> offsets) { viewer->GridChanged(offsets); };
  }
  Machine& M() { return zx->M(); }
};

TEST_F(ViewerTest, GoResolvesNumbersLinesVariablesAndSystemVariables) {
  // Statement 2 of line 10 follows the line header (4), PRINT, "1", its
  // hidden number (6) and ":".
  testing_rom::PutProgram(M(), {"10 PRINT 1: PRINT 2", "20 STOP"});
  ASSERT_TRUE(zx->RunDirectCommand("LET total=5"));
  const uint16_t prog = M().GetWord(sysvar::PROG);
  struct Row {
    const char* text;
    int32_t address;
  };
  const int32_t vars = M().GetWord(sysvar::VARS);
  for (Row r : {Row{"30000", 30000}, {"PROG", prog}, {"prog", prog}, {"STRMS", 23568}, {"MEMBOT", 23698},
                {"STKEND", M().GetWord(sysvar::STKEND)}, {"10:1", prog}, {"10:2", prog + 4 + 9},
                {"TOTAL", vars}, {"nothing", -1}, {"", -1}}) {
    EXPECT_EQ(ResolveGoAddress(M(), r.text), r.address) << r.text;
  }
  const std::vector<std::string> list = GoListEntries(M());
  ASSERT_EQ(list.size(), 1u + 27u + 2u);
  EXPECT_EQ(list[0], "- System Variables");
  EXPECT_EQ(list[1], "DEFADD");
  EXPECT_EQ(list[28], "- Variables");
  EXPECT_EQ(list[29], "TOTAL");
}

TEST_F(ViewerTest, WholeMemoryWritesOnlyWhatTheUserChanged) {
  viewer->ShowBlock(0, 65536);
  EXPECT_FALSE(viewer->Writable(16383));
  EXPECT_TRUE(viewer->Writable(16384));
  // The ROM is never written, even if the grid lets a byte through.
  grid.SetByte(100, static_cast<uint8_t>(M().Memory[100] ^ 0xFF));
  EXPECT_NE(M().Memory[100], grid.At(100));
  // Screen memory redraws the screen; above it nothing is redrawn.
  grid.SetByte(16384, 0xAA);
  EXPECT_EQ(M().Memory[16384], 0xAA);
  EXPECT_EQ(redraws, 1);
  grid.SetByte(23296, 0x55);
  EXPECT_EQ(M().Memory[23296], 0x55);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(viewer->StatusText(23296), "Address: 23296   Value: 85  Word: " + std::to_string(M().GetWord(23296)));
  EXPECT_FALSE(viewer->HasUnstoredChanges());

  // The program runs on and changes memory the grid still shows as it was.
  const uint8_t framesBefore = grid.At(23672);
  ASSERT_TRUE(zx->RunDirectCommand("POKE 23296,1: POKE 40000,99"));
  EXPECT_NE(M().Memory[23672], framesBefore);
  // Okay in whole-memory mode just closes; the question comes only for the
  // byte the user changed, and "Yes" writes only that one.
  EXPECT_TRUE(viewer->HasUnstoredChanges());
  viewer->StoreChanges();
  EXPECT_EQ(M().Memory[23296], 0x55);
  EXPECT_EQ(M().Memory[40000], 99);
  EXPECT_NE(M().Memory[23672], framesBefore);
  EXPECT_NE(M().Memory[100], grid.At(100));
  // The word at 65535 takes its high byte from address 0.
  EXPECT_EQ(viewer->StatusText(65535), "Address: 65535   Value: " + std::to_string(M().Memory[65535]) +
                                           "  Word: " + std::to_string(M().Memory[65535] | M().Memory[0] << 8));
}

TEST_F(ViewerTest, BlockModeCopiesItsBlockBackButNeverIntoTheRom) {
  viewer->ShowBlock(16380, 8);
  EXPECT_FALSE(viewer->WholeMemory());
  EXPECT_TRUE(viewer->Writable(0));
  const uint8_t rom = M().Memory[16380];
  grid.SetByte(0, static_cast<uint8_t>(rom ^ 0xFF));
  EXPECT_FALSE(viewer->HasUnstoredChanges());  // differences in the ROM do not count
  grid.SetByte(5, 0x12);
  EXPECT_NE(M().Memory[16385], 0x12);          // nothing written before Okay
  EXPECT_EQ(viewer->StatusText(5).rfind("Position: 5   Value: ", 0), 0u);
  EXPECT_TRUE(viewer->HasUnstoredChanges());
  viewer->StoreChanges();
  EXPECT_EQ(M().Memory[16385], 0x12);
  EXPECT_EQ(M().Memory[16380], rom);
  EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace talvoc::debugger
