// Build tool: makes the data archive "talvoC.bin" with its entry "LOAD.sna",
// a 48K machine stopped inside LOAD "" just as the file-name trap fires.
// The patched 48K ROM is booted headless and LOAD "" is typed into it.
//
//   make_data_archive <rom folder> <output file>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "emulation/headless.h"
#include "emulation/data_archive.h"
#include "files/file_ui.h"
#include "emulation/rom_files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_data_archive <rom folder> <output file>\n");
    return 2;
  }
  talvoc::RomImages roms;
  talvoc::FileUi ui;  // the reason is printed below
  const std::filesystem::path rom = std::filesystem::path(argv[1]) / "48.rom";
  std::unique_ptr<talvoc::HeadlessSpectrum> zx;
  if (talvoc::Read48kRomFile(roms, rom, ui) && talvoc::Verify48kRom(roms, ui))
    zx = talvoc::HeadlessSpectrum::Create(roms);
  if (!zx) {
    std::fprintf(stderr, "make_data_archive: no standard 48K ROM at %s\n", rom.c_str());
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
