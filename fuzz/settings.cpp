// The settings file: every value is read and clamped to its range.
#include <memory>

#include "files/settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  auto s = std::make_unique<Settings>();
  SettingsFromText(*s, fuzz::Text(data, size));
  return 0;
}
