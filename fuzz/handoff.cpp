// The single-instance message a second start sends: decoded from any bytes,
// as far as they have arrived.
#include <string>

#include "fuzz_input.h"
#include "ide/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  std::string path;
  for (size_t n : {size / 2, size})
    DecodeHandOff(fuzz::Bytes(data, n), path);
  return 0;
}
