// .z80 snapshots of every version, compressed or not, turned into the SNA
// layout and on into the program a LOAD takes.
#include <string>

#include "files/snapshot.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvoc;
  std::string error;
  if (auto sna = ReadZ80File(fuzz::Bytes(data, size), &error))
    if (auto view = Sna48View(*sna)) SnaToProgram(*view);
  return 0;
}
