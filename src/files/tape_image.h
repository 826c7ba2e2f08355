// Tape image files: TAP (read and written) and TZX (standard-speed data
// blocks read as TAP blocks, the other blocks that make a signal kept whole
// for writing back, every other block skipped by its length; written as a
// text description block and the blocks). Readers are plain functions over
// the file's bytes and never read outside them.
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

// Entries of a TAP file, every block in tape order: each header block
// (IsHeaderBlock: flag 0 and 19 bytes long, or longer with its first 19
// bytes read as a header) followed by a data block (flag 255) makes one
// entry, every other block an entry of its own; a block of length 0 holds
// nothing and is passed over; a block whose length runs past the end ends
// the file.
std::vector<TTapeEntry> ReadTapImage(std::span<const uint8_t> bytes);

struct TzxReadResult {
  bool Valid = false;        // the "ZXTape!" 1Ah signature was there
  bool NewerVersion = false;  // a version above 1.20, whose blocks the reader may not know
  std::vector<TTapeEntry> Entries;
};
// The standard-speed data blocks (10h), and the turbo speed data blocks
// (11h) that the ROM's LD-BYTES reads from their timings, make entries as the
// blocks of a TAP file do; the other blocks of a signal (other turbo speed
// data, pure tone, pulse sequence, pure data, direct and CSW recordings,
// generalized data) make unreadable entries; the rest are passed over.
TzxReadResult ReadTzxImage(std::span<const uint8_t> bytes);

// What an unreadable entry holds, as a user would call it: "turbo speed data
// block of 6912 bytes", "pure tone".
std::string UnreadableBlockName(const TTapeEntry& entry);
// Why such an entry does not load, ending the messages that name it.
inline constexpr char kUnreadableReason[] = ", and only blocks at the ROM's own timings are read.";

// The bytes (flag, data, parity byte) that an unreadable entry of a turbo
// speed or pure data block holds; empty for the other entries.
std::span<const uint8_t> UnreadableBlockBytes(const TTapeEntry& entry);

// Body length of the TZX block whose ID stands just before pos; nullopt when
// the block's own length fields lie past the end.
std::optional<uint64_t> GetTZXBlockLen(uint8_t id, std::span<const uint8_t> bytes, size_t pos);

// The entries one after the other; an unreadable entry cannot be held by a
// TAP file and is left out.
std::vector<uint8_t> BuildTapImage(std::span<const TTapeEntry> entries);
// "ZXTape!" 1Ah, version 1.13, a description "Created with " + version text,
// then every block of every entry as a standard-speed block with 1000 ms
// pause, and each unreadable entry's TZX block as it was read.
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
// Another extension is refused with a message and no file is touched. A
// ".tap" file written without the tape's unreadable entries says so.
bool SaveTapeImage(FileUi& ui, const std::string& fileName, std::span<const TTapeEntry> entries);

// Asks, before the program ends, about a tape holding unsaved blocks: Yes
// saves them as a tape image (the dialog starting from startPath asks for its
// name), No lets them go. True when the program may end: nothing unsaved,
// No, or the tape saved; false on Cancel or when no image was written.
bool AskSaveTapeBlocks(FileUi& ui, TapeList& tape, std::string_view startPath);

}  // namespace talvoc
