// The UDG editor's set against the real ROM: the UDGs after boot, a saved
// CODE file loaded back by LOAD, and graphics sent to memory PRINTed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/system_variables.h"
#include "files/rom_files.h"
#include "graphics/udg_set.h"

namespace talvoc::graphics {
namespace {

using Bytes = std::vector<uint8_t>;

#define REQUIRE_ROM(rom)                                                        \
  if (!(rom).zx) {                                                              \
    if (std::getenv("CI")) FAIL() << "ROM images or the built data archive not found"; \
    GTEST_SKIP() << "ROM images or the built data archive not found";           \
  }

// The 8 display bytes of character cell (column, row) of the screen.
Bytes Cell(const Machine& m, int column, int row) {
  Bytes out;
  for (int line = 0; line < 8; ++line)
    out.push_back(m.Memory[16384 + (row / 8) * 2048 + line * 256 + (row % 8) * 32 + column]);
  return out;
}

TEST(UdgRom, FromUdgsGivesTheLettersAToUOfTheRomFont) {
  talvoc::test::RomFiles rom;
  REQUIRE_ROM(rom);
  UdgSet set;
  ASSERT_TRUE(set.FromUdgs(rom.m(), rom.ui));
  EXPECT_EQ(set.GraphicCount, 21);
  EXPECT_EQ(set.Address, 65368);
  const Bytes font(rom.m().Memory.begin() + 15360 + 'A' * 8, rom.m().Memory.begin() + 15360 + ('U' + 1) * 8);
  EXPECT_EQ(set.GraphicBytes, font);
}

TEST(UdgRom, SentGraphicsPrintAndASavedCodeFileLoadsBack) {
  talvoc::test::RomFiles rom;
  REQUIRE_ROM(rom);
  UdgSet set;
  ASSERT_TRUE(set.FromUdgs(rom.m(), rom.ui));
  // Graphic 1 (CHR$ 144) becomes a frame with a cross.
  set.MapPointer(0, 0, 81, 81, 10, 10);
  const Bytes shape = {0xFF, 0x81, 0x42, 0x24, 0x18, 0x24, 0x42, 0xFF};
  std::copy(shape.begin(), shape.end(), set.GraphicBytes.begin());
  ASSERT_EQ(set.SendToMemory(rom.m(), rom.ui, set.Address, set.GraphicCount), 21);
  ASSERT_TRUE(rom.Command("PRINT AT 0,0;CHR$ 144"));
  EXPECT_EQ(Cell(rom.m(), 0, 0), shape);

  // Saved as CODE at 65368; the UDGs are cleared, then LOAD brings them back.
  const std::string path = (std::filesystem::current_path() / "udgs.tvc").string();
  ASSERT_TRUE(set.SaveFile(rom.ui, path));
  ASSERT_TRUE(rom.Command("FOR i=65368 TO 65535: POKE i,0: NEXT i"));
  ASSERT_EQ(rom.m().Memory[65368], 0);
  ASSERT_TRUE(rom.Command("LOAD \"udgs.tvc\" CODE"));
  EXPECT_EQ(Bytes(rom.m().Memory.begin() + 65368, rom.m().Memory.end()), set.GraphicBytes);
  ASSERT_TRUE(rom.Command("PRINT AT 1,0;CHR$ 144"));
  EXPECT_EQ(Cell(rom.m(), 0, 1), shape);
}

}  // namespace
}  // namespace talvoc::graphics
