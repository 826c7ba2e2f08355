#include "emulation/dump_text.h"

#include <algorithm>
#include <cstdio>

#include "emulation/program_control.h"
#include "emulation/headless.h"
#include "emulation/data_archive.h"
#include "emulation/rom_files.h"
#include "platform/paths.h"

namespace talvoc {
namespace {

class StoredLoadMachine : public basic::ProgramRunHost {
 public:
  explicit StoredLoadMachine(std::vector<uint8_t> sna) : sna_(std::move(sna)) {}
  std::vector<uint8_t> LoadSnapshot() override { return sna_; }

 private:
  std::vector<uint8_t> sna_;
};

}  // namespace

bool DumpListingToText(const RomImages& roms, const std::string& file, std::string* error,
                       const std::filesystem::path& archive, const LogSink& log) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::string why;
  auto zx = HeadlessSpectrum::Create(roms, false, &why);
  if (!zx) return fail(why);
  StoredLoadMachine host(archive.empty() ? ReadLoadSnapshot() : ReadLoadSnapshot(archive));
  if (host.LoadSnapshot().empty()) return fail("The data archive talvoC.bin holds no LOAD.sna");
  // No boot: the stored machine waiting in LOAD replaces the memory and
  // registers the ROM's start would set (the ROM is patched and the traps
  // are ready from the machine's set-up). What the load says is logged.
  zx->Log = log;
  TapeTraps& tape = zx->Zx().Tape;
  tape.DumpTextAfterLoad = true;
  tape.CloseAfterDump = false;
  Machine& m = zx->M();
  if (!basic::OpenProgramFile(m, zx->Zx().Transfer, file, host)) return fail("The file could not be opened");
  const auto loading = [&] {
    return !tape.CloseAfterDump && tape.DumpRefused.empty() && tape.OpenFailure.empty() && m.CPU.Running;
  };
  for (int frame = 0; frame < 3000 && loading(); ++frame) zx->Frame();
  if (!tape.DumpRefused.empty()) return fail(tape.DumpRefused);
  if (tape.CloseAfterDump) return true;
  // Why it did not open, as File > Open says it, on a line of its own.
  why = "The file did not load as a program: " + file;
  if (!tape.OpenFailure.empty()) why += "\n" + tape.OpenFailure;
  std::replace(why.begin(), why.end(), '\r', '\n');
  return fail(why);
}

int DumpTextCommand(std::string_view argument) {
  std::error_code ec;
  const std::string file = platform::AbsoluteHandOffPath(argument, std::filesystem::current_path(ec));
  // The run's log: what the load says reaches the file at the run's end.
  ProgramLog log(LogFilePath());
  std::string error;
  const auto roms = LoadRomImages(&error);
  if (roms && DumpListingToText(*roms, file, &error, {}, log.Sink())) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

}  // namespace talvoc
