// The data archive "talvoC.bin" and its entry "LOAD.sna": a 48K machine
// stopped inside LOAD "", at the moment the file-name trap fires, from which
// every opening of a file starts (OpenProgramFile).
//
// The archive is made at build time by our own tool (tools/), which boots the
// patched 48K ROM headless, types LOAD "" and stores that machine; nothing of
// any other program is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace talvoc {

class HeadlessSpectrum;

inline constexpr std::string_view kDataArchiveName = "talvoC.bin";
inline constexpr std::string_view kLoadSnapshotEntry = "LOAD.sna";

// The data archive: beside the executable first, then in the user's data
// folder.
std::optional<std::filesystem::path> FindDataArchive();

// The "LOAD.sna" entry of an archive (a 48K SNA image); empty when the
// archive or the entry is missing or damaged, or the entry is not a 48K SNA.
std::vector<uint8_t> ReadLoadSnapshot(const std::filesystem::path& archive);
// The same from FindDataArchive().
std::vector<uint8_t> ReadLoadSnapshot();

// Boots zx to its editor, types LOAD "" (the LOAD token, two quotes, ENTER)
// through the typed-character queue and stops when the file-name trap fires:
// the machine as a 48K SNA whose stored PC is the trap's address + 1. Empty
// when the ROM does not get there.
std::vector<uint8_t> CaptureLoadSnapshot(HeadlessSpectrum& zx);

// Writes the archive holding the one entry "LOAD.sna".
bool WriteDataArchive(const std::filesystem::path& file, const std::vector<uint8_t>& loadSnapshot);

}  // namespace talvoc
