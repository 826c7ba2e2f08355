// The patched 48K ROM boots to its editor and runs direct commands.
#include <gtest/gtest.h>

#include "core/system_variables.h"
#include "core/booted_spectrum.h"
#include "emulation/headless.h"
#include "core/testdata.h"

namespace talvoc {
namespace {

std::unique_ptr<HeadlessSpectrum> Booted48k() {
  std::string why;
  auto zx = HeadlessSpectrum::Create(testing_rom::Images(), false, &why);
  if (!zx) return nullptr;
  zx->Options.ErrorNotify.fill(false);  // the ROM prints its reports
  if (!zx->BootToEditor()) ADD_FAILURE() << "the ROM did not reach its editor";
  return zx;
}

#define REQUIRE_ROMS(zx) \
  if (!(zx)) MISSING_TEST_INPUT() << "ROM images not found (set TALVOC_ROM_DIR)"

TEST(PatchedRom, ReachesTheEditorLoopAndShowsTheCopyright) {
  auto zx = Booted48k();
  REQUIRE_ROMS(zx);
  Machine& m = zx->M();
  // Stopped inside the editor's key wait, returning to ED-LOOP.
  EXPECT_EQ(m.CPU.PC, 0x15D4);
  EXPECT_EQ(m.GetWord(m.CPU.SP), 0x0F3B);
  EXPECT_EQ(zx->ScreenRow(23), "\x7F 1982 Sinclair Research Ltd");
  EXPECT_EQ(zx->PictureRow(23), "\x7F 1982 Sinclair Research Ltd") << "the rendered picture";
  EXPECT_EQ(m.EmuState, esStarting);
  EXPECT_EQ(m.FastMode, 0);
}

TEST(PatchedRom, DirectCommandPrintsAndReportsOk) {
  auto zx = Booted48k();
  REQUIRE_ROMS(zx);
  ASSERT_TRUE(zx->RunDirectCommand("PRINT 1+1"));
  EXPECT_EQ(zx->ScreenRow(0), "2");
  EXPECT_EQ(zx->ScreenRow(23), "0 OK, 0:1");
  EXPECT_EQ(zx->Zx().Traps.LastReportCode, 0);
  EXPECT_EQ(zx->Zx().Traps.LastReportLine, 0xFFFE);
  EXPECT_EQ(zx->Zx().Traps.LastReportStatement, 1);
  // The ROM's own area is the ROM: PEEK 0 is DI (F3h).
  ASSERT_TRUE(zx->RunDirectCommand("PRINT PEEK 0"));
  EXPECT_EQ(zx->ScreenRow(1), "243");  // printing goes on below
}

}  // namespace
}  // namespace talvoc
