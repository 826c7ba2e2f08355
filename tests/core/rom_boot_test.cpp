// The real 48K ROM, unpatched, on the frame loop: it boots, its interrupt
// routine counts frames, and it reads a key through the default ULA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/machine.h"
#include "platform/file_io.h"
#include "core/testdata.h"

namespace talvoc {
namespace {

std::filesystem::path RomFile(const char* name) {
  const char* dirs[] = {std::getenv("TALVOC_ROM_DIR"), TALVOC_ROM_DIR, "/usr/share/spectrum-roms"};
  for (const char* dir : dirs) {
    if (!dir || !*dir) continue;
    std::filesystem::path p = std::filesystem::path(dir) / name;
    if (std::filesystem::is_regular_file(p)) return p;
  }
  return {};
}

void RunFrames(Machine& m, int n) {
  for (int i = 0; i < n && !m.CPUBreakHit; ++i) {
    m.RunFrame();
    m.EndFrame();
  }
}

TEST(RomBoot, BootsCountsFramesAndReadsAKey) {
  auto rom = RomFile("48.rom");
  if (rom.empty()) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
  auto bytes = platform::ReadWholeFile(rom);
  ASSERT_TRUE(bytes && bytes->size() == 0x4000);
  auto m = std::make_unique<Machine>();
  std::copy(bytes->begin(), bytes->end(), m->Rom48Image.begin());
  m->ResetMachine();
  m->CPU.Running = 1;
  RunFrames(*m, 300);
  ASSERT_EQ(m->CPUBreakHit, 0);
  EXPECT_EQ(m->GetWord(23730), 0xFF57);  // RAMTOP after the RAM test
  EXPECT_EQ(m->GetWord(23635), 23755);    // PROG
  EXPECT_EQ(m->Memory[23693], 0x38);      // ATTR_P: black on white
  EXPECT_EQ(m->Memory[0x0000], (*bytes)[0]);  // the ROM was never written

  // The interrupt routine counts frames, one per frame.
  uint32_t frames = m->GetWord(23672);
  RunFrames(*m, 50);
  EXPECT_EQ(m->GetWord(23672) - frames, 50u);

  // Hold P (half-row DFFEh, bit 0): in K mode the ROM reads PRINT.
  m->KeyboardPorts[5] = 0xFE;
  RunFrames(*m, 5);
  m->KeyboardPorts[5] = 0xFF;
  RunFrames(*m, 5);
  EXPECT_EQ(m->Memory[23560], 0xF5);  // LAST_K
}

}  // namespace
}  // namespace talvoc
