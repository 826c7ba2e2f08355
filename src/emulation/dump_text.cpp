#include "emulation/dump_text.h"

#include "emulation/program_control.h"
#include "emulation/headless.h"
#include "emulation/data_archive.h"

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
  if (!zx->BootToEditor()) return fail("The ROM did not start");
  // Only what the load says is logged: this machine's own start is not.
  zx->Log = log;
  TapeTraps& tape = zx->Zx().Tape;
  tape.DumpTextAfterLoad = true;
  tape.CloseAfterDump = false;
  Machine& m = zx->M();
  if (!basic::OpenProgramFile(m, zx->Zx().Transfer, file, host)) return fail("The file could not be opened");
  for (int frame = 0; frame < 3000 && !tape.CloseAfterDump && m.CPU.Running; ++frame) zx->Frame();
  if (!tape.CloseAfterDump) return fail("The file did not load as a program: " + file);
  return true;
}

}  // namespace talvoc
