// Session files: the archive, its packed block and the three machine states.
#include "fuzz_input.h"
#include "ide/session_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvoc::ide::ParseSessionFile(talvoc::fuzz::Bytes(data, size));
  return 0;
}
