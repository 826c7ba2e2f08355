// .sna snapshots: the program a LOAD takes from one, and the whole machine
// restored from one.
#include <memory>

#include "core/machine.h"
#include "files/snapshot.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  static auto machine = std::make_unique<Machine>();
  const auto bytes = fuzz::Bytes(data, size);
  if (auto view = Sna48View(bytes)) SnaToProgram(*view);
  RestoreSnaSnapshot(*machine, bytes);
  return 0;
}
