// Two Spectrums side by side in one process: each SAVEs and LOADs its own
// program through the ROM, to its own tape list and through its own file
// dialogs, and neither sees what the other did.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/booted_spectrum.h"
#include "files/test_util.h"

using namespace talvoc;

namespace {

// One machine with its own dialogs and folder. The machine keeps a pointer to `ui`, so a Side must
// stay where it was built. `zx` is null when the ROM images are missing, so tests check it before
// calling m() or Program().
struct Side {
  std::unique_ptr<HeadlessSpectrum> zx = testing_rom::Boot();
  test::RecordingUi ui;
  test::TempDir dir;

  Side() {
    if (zx) zx->Zx().SetFileUi(&ui);
  }
  Machine& m() { return zx->M(); }
  // Returns the raw bytes from PROG up to VARS, which is the BASIC program as stored. The string
  // carries its length, so zero bytes inside the program are compared too.
  std::string Program() {
    const uint16_t prog = m().GetWord(sysvar::PROG), vars = m().GetWord(sysvar::VARS);
    return std::string(m().Memory.begin() + prog, m().Memory.begin() + vars);
  }
};

}  // namespace

TEST(TwoSpectrums, EachSavesAndLoadsItsOwnProgramThroughItsOwnTape) {
  Side a, b;
  ASSERT_TRUE(a.zx && b.zx) << "ROM images not found (set TALVOC_ROM_DIR)";
  testing_rom::PutProgram(a.m(), {"10 PRINT \"alpha\""});
  testing_rom::PutProgram(b.m(), {"10 PRINT \"beta\"", "20 GO TO 10"});
  const std::string programA = a.Program(), programB = b.Program();
  // If the two programs were equal, a mix-up between the machines would go unnoticed.
  ASSERT_NE(programA, programB);

  // With redirection on, SAVE adds to the machine's tape list instead of opening a file dialog.
  a.zx->Zx().Tapes.RedirectSave = true;
  b.zx->Zx().Tapes.RedirectSave = true;
  ASSERT_TRUE(a.zx->RunDirectCommand("SAVE \"alpha\""));
  EXPECT_EQ(a.zx->Zx().Tapes.TapeEntries.size(), 1u);
  EXPECT_TRUE(b.zx->Zx().Tapes.TapeEntries.empty()) << "the other machine's SAVE reached this tape";
  ASSERT_TRUE(b.zx->RunDirectCommand("SAVE \"beta\""));
  EXPECT_EQ(a.zx->Zx().Tapes.TapeEntries.size(), 1u);
  EXPECT_EQ(b.zx->Zx().Tapes.TapeEntries.size(), 1u);

  // Each program changes, then LOAD "" brings back the one on its own tape.
  testing_rom::PutProgram(a.m(), {"30 STOP"});
  testing_rom::PutProgram(b.m(), {"30 STOP"});
  a.zx->Zx().Tapes.RedirectLoad = true;
  b.zx->Zx().Tapes.RedirectLoad = true;
  // b loads first although a saved first. On a shared tape read from its start, b would get
  // "alpha".
  ASSERT_TRUE(b.zx->RunDirectCommand("LOAD \"\""));
  ASSERT_TRUE(a.zx->RunDirectCommand("LOAD \"\""));
  EXPECT_EQ(a.Program(), programA);
  EXPECT_EQ(b.Program(), programB);
  EXPECT_TRUE(a.ui.dialogs.empty());
  EXPECT_TRUE(b.ui.dialogs.empty());
}

// Both files are called p.bas, so only the folder tells them apart. The same prepared answer
// serves the SAVE and the later LOAD, so each machine must get its own file back.
TEST(TwoSpectrums, EachSavesAndLoadsItsOwnFileThroughItsOwnDialogs) {
  Side a, b;
  ASSERT_TRUE(a.zx && b.zx) << "ROM images not found (set TALVOC_ROM_DIR)";
  testing_rom::PutProgram(a.m(), {"10 PRINT \"alpha\""});
  testing_rom::PutProgram(b.m(), {"10 PRINT \"beta\"", "20 GO TO 10"});
  const std::string programA = a.Program(), programB = b.Program();
  const std::filesystem::path fileA = a.dir.path() / "p.bas", fileB = b.dir.path() / "p.bas";
  a.ui.dialogAnswer = {true, {fileA.string()}, 0};
  b.ui.dialogAnswer = {true, {fileB.string()}, 0};

  // Without a name, SAVE asks the machine's own dialog.
  ASSERT_TRUE(a.zx->RunDirectCommand("SAVE \"\""));
  EXPECT_EQ(a.ui.dialogs.size(), 1u);
  EXPECT_TRUE(b.ui.dialogs.empty()) << "the other machine's SAVE asked this machine's dialog";
  ASSERT_TRUE(b.zx->RunDirectCommand("SAVE \"\""));
  EXPECT_EQ(a.ui.dialogs.size(), 1u);
  EXPECT_EQ(b.ui.dialogs.size(), 1u);
  ASSERT_TRUE(std::filesystem::exists(fileA));
  ASSERT_TRUE(std::filesystem::exists(fileB));
  EXPECT_EQ(std::filesystem::directory_iterator(a.dir.path())->path(), fileA);

  testing_rom::PutProgram(a.m(), {"30 STOP"});
  testing_rom::PutProgram(b.m(), {"30 STOP"});
  ASSERT_TRUE(b.zx->RunDirectCommand("LOAD \"\""));
  ASSERT_TRUE(a.zx->RunDirectCommand("LOAD \"\""));
  // The count goes from one to two: LOAD with an empty name asks the dialog again rather than
  // reusing the name from the SAVE.
  EXPECT_EQ(a.ui.dialogs.size(), 2u);
  EXPECT_EQ(b.ui.dialogs.size(), 2u);
  EXPECT_EQ(a.Program(), programA);
  EXPECT_EQ(b.Program(), programB);
  EXPECT_EQ(a.zx->Zx().Transfer.TransferFileName, fileA.string());
  EXPECT_EQ(b.zx->Zx().Transfer.TransferFileName, fileB.string());
  // Redirection was not turned on here, so nothing may land on the tape lists.
  EXPECT_TRUE(a.zx->Zx().Tapes.TapeEntries.empty());
  EXPECT_TRUE(b.zx->Zx().Tapes.TapeEntries.empty());
}
