// Files dropped onto the main window: a CODE file's data and a screen go
// straight into memory, whatever their headers claim; the ROM stays as it
// was.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/machine.h"
#include "fuzz_input.h"
#include "ide/dropped_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  static auto machine = std::make_unique<Machine>();
  Machine& m = *machine;
  std::fill(m.Memory.begin(), m.Memory.begin() + 0x4000, 0xA5);
  const std::span<const uint8_t> bytes = fuzz::Bytes(data, size);
  std::string why;
  if (!ApplyDroppedCode(m, bytes, &why) && why.empty()) std::abort();
  ApplyDroppedScreen(m, bytes);
  if (std::any_of(m.Memory.begin(), m.Memory.begin() + 0x4000, [](uint8_t b) { return b != 0xA5; })) std::abort();
  return 0;
}
