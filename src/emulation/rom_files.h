// The ROM files the program starts with: finding them, reading them into
// the images a Spectrum is given (emulation/rom.h), and telling the user
// when one is missing or is not the standard image.
//
// The 48K ROM is "48.rom" (also "48.Rom"); the 128K pair is "plus2-0.rom"
// with "plus2-1.rom", or one 32 KB file "Plus2.Rom". Both are searched in
// the folders given: by default the program folder, the user's data folder
// and the system's ROM folder (platform::DataSearchFolders).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/rom.h"
#include "files/log.h"
#include "platform/paths.h"

namespace talvoc {

class FileUi;

// Where the start-up's steps are logged (none: not logged).
using RomLog = LogSink;

using RomFolders = std::vector<std::filesystem::path>;

std::optional<std::filesystem::path> Find48kRomFile(const RomFolders& folders = platform::DataSearchFolders());
// The file(s) of the pair: one 32 KB file, or ROM 0 then ROM 1.
std::optional<std::vector<std::filesystem::path>> Find128kRomFiles(
    const RomFolders& folders = platform::DataSearchFolders());

// Reads up to 16384 bytes of file into roms.Rom48; a shorter file gives a
// shorter image. Logs "Load 48k ROM from <name>". On failure logs "ROM load
// failed", shows the "Missing ROM File" box and returns false.
bool Read48kRomFile(RomImages& roms, const std::optional<std::filesystem::path>& file, FileUi& ui,
                    const RomLog& log = {});
// Reads the pair into roms.Plus2 (32768 bytes: ROM 0 then ROM 1). On
// failure shows the "Missing ROM File" box, logs "128k ROM load failed" and
// leaves roms.Plus2 empty: the machine runs as a 48K.
bool Read128kRomFiles(RomImages& roms, const std::optional<std::vector<std::filesystem::path>>& files,
                      FileUi& ui, const RomLog& log = {});

// Checks the images read. A 48K ROM that is not the standard image is
// refused with a "ROM File Error" box (false: the program cannot run). A
// pair that is not the standard +2 pair gets the same kind of box and is
// dropped (roms.Plus2 emptied), so the 128K features are refused rather
// than run on a wrong image.
bool Verify48kRom(const RomImages& roms, FileUi& ui, const RomLog& log = {});
void Verify128kRom(RomImages& roms, FileUi& ui, const RomLog& log = {});

// Everything above in order: find, read and check both ROMs. Nullopt when
// the 48K ROM is missing or not the standard image.
std::optional<RomImages> LoadRomImages(FileUi& ui, const RomLog& log = {},
                                       const RomFolders& folders = platform::DataSearchFolders());
// The same without message boxes (tools, tests, "-dumptxt"): what went
// wrong, caption and text, in *why.
std::optional<RomImages> LoadRomImages(std::string* why);

}  // namespace talvoc
