// The editor fixture itself: a ROM that never reaches its editor fails the
// test that starts it (the tests built on the fixture cannot pass as skipped).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "editor_fixture.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc::testing {
namespace {

namespace fs = std::filesystem;

TEST(EditorFixture, ARomThatNeverReachesItsEditorFailsTheTest) {
  auto rom = LoadRom48();
  if (!rom) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
  // The standard image but for its first instructions (DI; HALT): every
  // patch site checks out, and the machine halts for good at reset.
  (*rom)[0] = 0xF3;
  (*rom)[1] = 0x76;
  const fs::path dir = fs::temp_directory_path() / ("talvoc_hung_rom_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "48.rom", *rom));
  platform::SetDataSearchOverride(dir);
  EditorSpectrum zx;
  std::string why;
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(zx.Start(&why)), "the ROM did not reach its editor");
  platform::SetDataSearchOverride({});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace talvoc::testing
