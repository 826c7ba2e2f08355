#include "emulation/data_archive.h"

#include <system_error>

#include "emulation/headless.h"
#include "core/machine.h"
#include "emulation/tape_traps.h"
#include "files/archive.h"
#include "files/snapshot.h"
#include "platform/paths.h"

namespace talvoc {
namespace {

namespace fs = std::filesystem;

// Passes every trap on, except the file-name trap of the tape commands,
// which stops the machine before anything of it is done.
class StopAtFileName : public TrapHandler {
 public:
  explicit StopAtFileName(TrapHandler& inner) : inner_(inner) {}
  void DoRomTrap(Machine& m) override {
    if (!m.Rom128Paged && m.CPU.PC == TapeTraps::FileNameTrap + 1) {
      fired = true;
      m.Host().SetRunning(m, false);
      return;
    }
    inner_.DoRomTrap(m);
  }
  bool fired = false;

 private:
  TrapHandler& inner_;
};

}  // namespace

std::optional<fs::path> FindDataArchive() {
  std::error_code ec;
  for (const fs::path& folder : {platform::ExecutableFolder(), platform::DataFolder()}) {
    fs::path candidate = folder / kDataArchiveName;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::vector<uint8_t> ReadLoadSnapshot(const fs::path& archive) {
  auto entry = ReadArchiveEntry(archive, kLoadSnapshotEntry);
  if (!entry || entry->size() != kSna48Size) return {};
  return std::move(*entry);
}

std::vector<uint8_t> ReadLoadSnapshot() {
  auto archive = FindDataArchive();
  return archive ? ReadLoadSnapshot(*archive) : std::vector<uint8_t>{};
}

std::vector<uint8_t> CaptureLoadSnapshot(HeadlessSpectrum& zx) {
  Machine& m = zx.M();
  if (!zx.BootToEditor()) return {};
  TrapHandler& traps = m.Traps();
  StopAtFileName stop(traps);
  m.SetTrapHandler(&stop);
  constexpr uint8_t kLoadToken = 0xEF, kEnter = 0x0D;
  for (uint8_t ch : {kLoadToken, uint8_t('"'), uint8_t('"'), kEnter}) zx.Zx().Keys.AddTypedChar(ch);
  // The editor takes over after each key; start the machine again until the
  // LOAD reaches its file name.
  for (int turn = 0; turn < 20 && !stop.fired; ++turn) {
    zx.Continue();
    zx.RunUntilStopped(200);
  }
  m.SetTrapHandler(&traps);
  if (!stop.fired) return {};
  return BuildSna48(m);
}

bool WriteDataArchive(const fs::path& file, const std::vector<uint8_t>& loadSnapshot) {
  const ArchiveEntry entries[] = {{std::string(kLoadSnapshotEntry), loadSnapshot}};
  return WriteArchive(file, entries);
}

}  // namespace talvoc
