// Build tool: makes the data archive "talvoC.bin" with its entry "LOAD.sna",
// a 48K machine stopped inside LOAD "" just as the file-name trap fires.
// The patched 48K ROM is booted headless and LOAD "" is typed into it.
//
//   make_data_archive <rom folder> <output file>
#include <cstdio>
#include <string>

#include "emulation/headless.h"
#include "emulation/data_archive.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_data_archive <rom folder> <output file>\n");
    return 2;
  }
  talvoc::platform::SetDataSearchOverride(argv[1]);
  std::string why;
  auto zx = talvoc::HeadlessSpectrum::Create(false, &why);
  if (!zx) {
    std::fprintf(stderr, "make_data_archive: no 48K ROM: %s\n", why.c_str());
    return 1;
  }
  const std::vector<uint8_t> sna = talvoc::CaptureLoadSnapshot(*zx);
  if (sna.empty()) {
    std::fprintf(stderr, "make_data_archive: the ROM did not reach its LOAD\n");
    return 1;
  }
  if (!talvoc::WriteDataArchive(argv[2], sna)) {
    std::fprintf(stderr, "make_data_archive: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
