// The editor fixture itself: a ROM that never reaches its editor fails the
// test that starts it (the tests built on the fixture cannot pass as skipped).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace talvoc::testing {
namespace {

TEST(EditorFixture, ARomThatNeverReachesItsEditorFailsTheTest) {
  auto rom = LoadRom48();
  if (!rom) MISSING_TEST_INPUT() << "48.rom not found (TALVOC_ROM_DIR)";
  // The standard image but for its first instructions (DI; HALT): every
  // patch site checks out, and the machine halts for good at reset.
  (*rom)[0] = 0xF3;
  (*rom)[1] = 0x76;
  EditorSpectrum zx;
  std::string why;
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(zx.Start(&why, RomImages{*rom, {}})), "the ROM did not reach its editor");
}

}  // namespace
}  // namespace talvoc::testing
