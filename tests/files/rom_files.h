// A booted Spectrum with the tape traps, the data archive's stored LOAD
// machine and a folder of its own: opening files through the ROM's LOAD and
// typing LOAD and SAVE commands, end to end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulation/program_control.h"
#include "core/booted_spectrum.h"
#include "emulation/data_archive.h"
#include "files/tape.h"
#include "files/transfer.h"
#include "file_test_host.h"
#include "core/testdata.h"

namespace talvoc::test {

// The archive the build made beside the program.
inline std::filesystem::path BuiltDataArchive() {
  return std::filesystem::path(TALVOC_ROM_DIR).parent_path() / kDataArchiveName;
}

class OpenHost : public basic::ProgramRunHost {
 public:
  std::vector<uint8_t> snapshot;
  std::vector<uint8_t> LoadSnapshot() override { return snapshot; }
};

struct RomFiles {
  std::unique_ptr<HeadlessSpectrum> zx;
  RecordingHost host;
  RecordingUi ui;
  OpenHost openHost;
  TempDir dir;
  std::filesystem::path oldFolder = std::filesystem::current_path();

  // Null zx (the test skips) without the ROM or the built archive; with128k
  // boots with the 128K ROM pair as well.
  explicit RomFiles(bool with128k = false) {
    zx = testing_rom::Boot(with128k);
    openHost.snapshot = ReadLoadSnapshot(BuiltDataArchive());
    if (!zx || openHost.snapshot.empty()) {
      zx.reset();
      return;
    }
    zx->Zx().Tape.SetHost(&host);
    zx->Zx().Tape.SetUi(&ui);
    zx->Zx().Transfer.ProgramFolder = dir.path().string();  // as if a file had been opened there
    std::filesystem::current_path(dir.path());
  }
  ~RomFiles() {
    std::error_code ec;
    std::filesystem::current_path(oldFolder, ec);
  }

  Machine& m() { return zx->M(); }
  TapeList& Tapes() { return zx->Zx().Tapes; }

  // Opens a file as File > Open does and runs until the editor takes over
  // (or the program stops).
  bool Open(const std::string& file, int maxFrames = 3000) {
    if (!basic::OpenProgramFile(m(), zx->Zx().Transfer, file, openHost)) return false;
    return zx->RunUntilStopped(maxFrames);
  }
  bool Command(const std::string& text, int maxFrames = 3000) {
    return zx->RunDirectCommand(text, maxFrames);
  }
  std::string Bytes(uint16_t from, uint16_t to) {
    return std::string(m().Memory.begin() + from, m().Memory.begin() + to);
  }
  // Program and variables, PROG up to E_LINE.
  std::string ProgramAndVariables() {
    return Bytes(m().GetWord(sysvar::PROG), m().GetWord(sysvar::E_LINE));
  }
  std::string Program() { return Bytes(m().GetWord(sysvar::PROG), m().GetWord(sysvar::VARS)); }
  // The report line at the bottom of the screen.
  std::string Report() { return zx->ScreenRow(23); }
};

#define REQUIRE_ROM_FILES(b) \
  if (!(b).zx) MISSING_TEST_INPUT() << "ROM images or the built data archive not found"

}  // namespace talvoc::test
