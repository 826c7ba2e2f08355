// .tzx images: blocks of every kind are taken or passed over by their lengths.
#include "files/save_files.h"
#include "files/tape_image.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  for (const TTapeEntry& e : ReadTzxImage(fuzz::Bytes(data, size)).Entries) ProgramEntryToBasText(e, nullptr);
  return 0;
}
