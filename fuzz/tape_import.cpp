// The tape window's Add > From File...: a file of any of the kinds it takes
// (the first byte picks the extension) becomes tape entries, each listed as
// the window lists it. The file is written to a private folder first, as the
// import reads it from disk.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/machine.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/tape_edit.h"
#include "fuzz_input.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    static char name[] = "/tmp/talvoc-fuzz-tape-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(name, ec);
    });
    return std::string(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  if (size < 1) return 0;
  static constexpr std::array<const char*, 9> kKinds = {".tap", ".tzx", ".bas", ".sna", ".z80",
                                                        ".tvc", ".tvd", ".scr", ".bin"};
  const std::string file = Folder() + "/import" + kKinds[data[0] % kKinds.size()];
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                static_cast<std::streamsize>(size - 1));
  static auto machine = std::make_unique<Machine>();
  TransferState transfer;
  TapeList tape;
  Settings settings;
  FileUi ui;
  FileHost host;
  FileContext c{*machine, transfer, tape, settings, ui, host};
  ImportFileToTape(c, file, (data[0] & 0x80) != 0);
  for (const TTapeEntry& e : tape.TapeEntries) {
    TapeEntryText(e);
    ViewBlockProperties(e);
  }
  return 0;
}
