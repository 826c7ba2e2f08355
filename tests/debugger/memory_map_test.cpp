// The memory map's colours, its regions on a booted machine, and Clear.
#include <gtest/gtest.h>

#include <memory>

#include "core/booted_spectrum.h"
#include "debugger/memory_map.h"

namespace talvoc::debugger {
namespace {

// Checks the memory map from the colour of a single byte up to the drawn picture and the clearing
// of a region. The second test uses one booted machine throughout, so its later steps see what
// earlier ones left in memory. The calculator stack's region follows STKBOT and STKEND, so the
// test pokes both and asks for the region anew before each clear.
TEST(MemoryMap, ColourRule) {
  constexpr uint8_t R = Machine::AccessRead, W = Machine::AccessWritten, X = Machine::AccessExecuted;
  struct Row {
    uint8_t byte, access;
    bool region;
    uint32_t colour;
  };
  // The unmarked greys fit 192 less 24 for each set bit: 0x01 gives 168, which is 0xA8, and 0xFF
  // gives 0. A read lifts green to 0xFF, a write or the region lifts red, and execution overrides
  // both with plain blue.
  for (Row r : {Row{0x00, 0, false, 0xC0C0C0}, {0xFF, 0, false, 0x000000}, {0x01, 0, false, 0xA8A8A8},
                {0x00, 0, true, 0xFFC0C0},  {0x00, R, false, 0xC0FFC0}, {0x00, W, false, 0xFFC0C0},
                {0xFF, R | W, false, 0xFFFF00}, {0x0F, X, true, 0x0000FF}, {0x00, R | W | X, false, 0x0000FF}}) {
    EXPECT_EQ(MemMapColour(r.byte, r.access, r.region), r.colour) << int(r.byte) << " " << int(r.access);
  }
}

TEST(MemoryMap, RegionsOfABootedMachineAndClear) {
  auto zx = testing_rom::Boot();
  ASSERT_TRUE(zx) << "ROM images not found (TALVOC_ROM_DIR)";
  Machine& m = zx->M();
  const auto names = MemMapEntryNames();
  EXPECT_STREQ(names[0], "None");
  EXPECT_STREQ(names[kCalculatorStackEntry], "Calculator Stack");
  EXPECT_STREQ(names[15], "UDGs");
  struct Row {
    int entry;
    int32_t start, end;
  };
  const int32_t prog = m.GetWord(sysvar::PROG);
  // Only entry 14 depends on the 65000 and 2 passed below: 65000 + 2 * 3 = 65006.
  for (Row r : {Row{0, 0, 0}, {1, 0, 16384}, {3, 22528, 23296}, {5, 23552, 23734}, {6, 23734, prog},
                {7, prog, m.GetWord(sysvar::VARS)}, {12, m.GetWord(sysvar::STKEND), m.CPU.SP},
                {14, 65000, 65006}, {15, m.GetWord(sysvar::UDG), 65535}}) {
    const TMapRegion region = MemMapRegion(m, r.entry, 65000, 2);
    EXPECT_EQ(region.Start, r.start) << names[static_cast<size_t>(r.entry)];
    EXPECT_EQ(region.End, r.end) << names[static_cast<size_t>(r.entry)];
  }
  EXPECT_EQ(prog, 23755);  // a booted 48K: no microdrive maps

  platform::TFastDIB dib;
  // With no marks left, the red at address 0 must come from the region; a write mark would give
  // the same red.
  m.AccessMap.fill(0);
  m.AccessMap[0x8001] = Machine::AccessExecuted;
  DrawMemMap(m, MemMapRegion(m, 1, 0, 0), dib);
  // The high byte of 0x8001 selects the row and the low byte the column.
  EXPECT_EQ(dib.ScanLine32(0x80)[1] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(dib.ScanLine32(0)[0] & 0xFF0000, 0xFF0000u);  // the ROM highlighted

  // Clear: the calculator stack's bytes go; a range a program made reach
  // into the ROM area clears only from 16384.
  m.PutWord(sysvar::STKBOT, 40000);
  m.PutWord(sysvar::STKEND, 40005);
  // Fills one byte beyond the region, so that 40005 can show the end is exclusive.
  std::fill(m.Memory.begin() + 40000, m.Memory.begin() + 40006, 0x77);
  ClearRegion(m, MemMapRegion(m, kCalculatorStackEntry, 0, 0));
  EXPECT_EQ(m.Memory[40004], 0);
  EXPECT_EQ(m.Memory[40005], 0x77);
  const std::vector<uint8_t> rom(m.Memory.begin() + 16000, m.Memory.begin() + 16384);
  m.PutWord(sysvar::STKBOT, 16000);
  m.PutWord(sysvar::STKEND, 16500);
  std::fill(m.Memory.begin() + 16384, m.Memory.begin() + 16500, 0x55);
  ClearRegion(m, MemMapRegion(m, kCalculatorStackEntry, 0, 0));
  EXPECT_EQ(std::vector<uint8_t>(m.Memory.begin() + 16000, m.Memory.begin() + 16384), rom);
  EXPECT_EQ(m.Memory[16384], 0);
  EXPECT_EQ(m.Memory[16499], 0);
  // An empty or reversed range clears nothing.
  m.Memory[30000] = 9;
  ClearRegion(m, {30001, 30000});
  EXPECT_EQ(m.Memory[30000], 9);
}

}  // namespace
}  // namespace talvoc::debugger
