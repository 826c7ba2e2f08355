// .bas program texts: lines, escapes, numbers and variables, and the image
// read written back as text.
#include "basic/bas_format.h"
#include "basic/spectrum_number.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc::basic;
  ExactLiteralConverter exact;
  BasReadOptions options;
  options.fileName = "fuzz.bas";
  options.acceptAutostart = true;
  options.numbers = &exact;
  const BasLoad load = ParseBasFile(talvoc::fuzz::Bytes(data, size), options);
  const std::string image = load.program + load.variables;
  BasWriteOptions write;
  write.numbers = &exact;
  BuildBasText(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()), load.program.size(), write);
  return 0;
}
