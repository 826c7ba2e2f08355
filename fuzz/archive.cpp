// The data archive (and any file of its kind): entries found by name and
// their run-length packed contents.
#include "files/archive.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  const auto bytes = fuzz::Bytes(data, size);
  for (const char* name : {"Session", "Load", ""}) ReadArchiveEntry(bytes, name);
  return 0;
}
