// Tape image files: TAP (read and written) and TZX (standard-speed data
// blocks read, every other block skipped by its length; written as a text
// description block and standard-speed data blocks). Readers are plain
// functions over the file's bytes and never read outside them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/tape.h"

namespace talvoc {

class FileUi;

// Entries of a TAP file: each header block (flag 0, 19 bytes long) followed
// by a data block (flag 255) makes one entry; other blocks are skipped; a
// block whose length runs past the end ends the file.
std::vector<TTapeEntry> ReadTapImage(std::span<const uint8_t> bytes);

struct TzxReadResult {
  bool Valid = false;        // the "ZXTape!" 1Ah signature was there
  bool NewerVersion = false;  // a version above 1.20, whose blocks the reader may not know
  std::vector<TTapeEntry> Entries;
};
TzxReadResult ReadTzxImage(std::span<const uint8_t> bytes);

// Body length of the TZX block whose ID stands just before pos; nullopt when
// the block's own length fields lie past the end.
std::optional<uint64_t> GetTZXBlockLen(uint8_t id, std::span<const uint8_t> bytes, size_t pos);

std::vector<uint8_t> BuildTapImage(std::span<const TTapeEntry> entries);
// "ZXTape!" 1Ah, version 1.13, a description "Created with " + version text,
// then every block of every entry as a standard-speed block with 1000 ms pause.
std::vector<uint8_t> BuildTzxImage(std::span<const TTapeEntry> entries,
                                   std::string_view versionText = TALVOC_VERSION_TEXT);

// Reads a ".tap" or ".tzx" image file's entries, showing the system's
// warnings ("Unknown Tape File") for a file that is not a TZX image or is of
// a newer TZX version. nullopt when nothing can be imported.
std::optional<std::vector<TTapeEntry>> ReadTapeImageFile(FileUi& ui, const std::string& fileName,
                                                         std::span<const uint8_t> bytes);

// Asks before a tape holding unsaved blocks is replaced; true when it may be
// (nothing unsaved, or the user said Yes).
bool ConfirmTapeReplace(FileUi& ui, const TapeList& tape);

// Writes the entries as ".tap" or ".tzx" by the name's extension, atomically.
// Another extension is refused with a message and no file is touched.
bool SaveTapeImage(FileUi& ui, const std::string& fileName, std::span<const TTapeEntry> entries);

// Asks, before the program ends, about a tape holding unsaved blocks: Yes
// saves them as a tape image (the dialog starting from startPath asks for its
// name), No lets them go. True when the program may end: nothing unsaved,
// No, or the tape saved; false on Cancel or when no image was written.
bool AskSaveTapeBlocks(FileUi& ui, TapeList& tape, std::string_view startPath);

}  // namespace talvoc
