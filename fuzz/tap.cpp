// .tap images: every block is read or refused; each program entry read is
// listed as the tape window's Save As would list it.
#include "files/save_files.h"
#include "files/tape_image.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  for (const TTapeEntry& e : ReadTapImage(fuzz::Bytes(data, size))) ProgramEntryToBasText(e, nullptr);
  return 0;
}
