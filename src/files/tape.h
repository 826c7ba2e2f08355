// The in-memory tape: an ordered list of entries in the byte form of a TAP
// file (block length word, flag byte, bytes, checksum), each a Spectrum
// header block followed by its data block, or one block alone, with the
// builders of entries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observers.h"

namespace talvoc {

// The 17-byte Spectrum tape header (little-endian words).
struct TTapeHeader {
  static constexpr size_t Size = 17;
  uint8_t Type = 0;  // 0 program, 1 number array, 2 character array, 3 CODE
  std::array<uint8_t, 10> Name{};  // padded with blanks
  uint16_t Length = 0;             // data length
  uint16_t Param1 = 0;  // autostart line (32768+ none), CODE start, arrays: name byte in the high byte
  uint16_t Param2 = 0;  // program length without variables; 0 otherwise

  static TTapeHeader FromBytes(std::span<const uint8_t, Size> bytes);
  std::array<uint8_t, Size> ToBytes() const;
};

// One tape entry: the header block and its data block in TAP form, n + 25
// bytes for n data bytes (more when a block holds bytes after those LOAD
// reads); or a lone block in TAP form (a block saved or
// read without a header, or a header whose data block does not follow);
// or a block of a TZX image that LOAD cannot read, kept as a block length
// of 0 followed by the block's TZX ID and body.
using TTapeEntry = std::vector<uint8_t>;

enum class TapeEntryKind {
  Pair,        // a header block (IsHeaderBlock) and the data block after it
  Lone,        // one block
  Unreadable,  // a TZX block of a signal that LD-BYTES does not read
};
TapeEntryKind EntryKind(const TTapeEntry& entry);

// Offsets inside an entry that every reader relies on; the data block
// follows the header block, wherever that ends (PairData).
namespace tape_entry {
inline constexpr size_t FirstFlag = 2, Header = 3, Type = 3, Name = 4, Length = 14, Param1 = 16,
                        Param2 = 18, HeaderChecksum = 20;
}

// The data bytes of a Pair as LOAD takes them: as many as its header's
// length asks for, never past the block. Empty for other entries.
std::span<const uint8_t> PairData(const TTapeEntry& entry);

// A block's data length is stored as length + 2 in a 16-bit word.
inline constexpr size_t kMaxTapeBlockData = 65533;

// Ten name bytes: the name padded with blanks to ten and cut to ten.
std::array<uint8_t, 10> TapeName(std::string_view name);

// XOR of the bytes (a block's checksum is the XOR of its flag and data).
uint8_t XorChecksum(std::span<const uint8_t> bytes, uint8_t start = 0);

// A TAP block: length word, flag, data, checksum. nullopt when the data do
// not fit one block.
std::optional<std::vector<uint8_t>> MakeTapBlock(uint8_t flag, std::span<const uint8_t> data);

// An entry holding the TZX block of that ID and body (see TTapeEntry).
TTapeEntry MakeUnreadableTapeEntry(uint8_t id, std::span<const uint8_t> body);

// A whole entry: the 17 header bytes as a flag-0 block, then the data as a
// block with the given flag (255 for data). nullopt when the data are larger
// than one block can hold.
std::optional<TTapeEntry> MakeTapeEntry(std::span<const uint8_t, TTapeHeader::Size> header,
                                        std::span<const uint8_t> data, uint8_t dataFlag = 255);

// Entry builders; the length field is the data's length.
std::optional<TTapeEntry> MakeCodeTapeEntry(std::string_view name, uint16_t start,
                                            std::span<const uint8_t> data);
// An autostart line of 65535 is stored as 32768 (none).
std::optional<TTapeEntry> MakeProgramTapeEntry(std::string_view name, uint16_t autostartLine,
                                               std::span<const uint8_t> image,
                                               uint16_t programLength);
std::optional<TTapeEntry> MakeArrayTapeEntry(std::string_view name, uint8_t varNameByte,
                                             uint8_t typeByte, std::span<const uint8_t> data);

// The blocks of TAP-form bytes, each with its length word. Stops at a block
// whose length runs past the end.
std::vector<std::span<const uint8_t>> TapBlocks(std::span<const uint8_t> bytes);

// Bytes from a block's flag on, as LD-BYTES asked for a header reads them:
// the flag 0, the 17 header bytes and a checksum that agrees over those 19.
// Bytes after them pass as noise before the next leader.
bool ReadsAsHeader(std::span<const uint8_t> fromFlag);

// A block (TAP form) that the LOAD command takes for a header.
bool IsLoadableHeaderBlock(std::span<const uint8_t> block);

// A block (TAP form) that stands on the tape as a header, making one entry
// with the data block after it: 19 bytes of flag 0 (a checksum that fails
// shows the header, which LOAD passes over), or a longer block that LOAD
// takes for a header.
bool IsHeaderBlock(std::span<const uint8_t> block);

// Why LOAD "" would not bring a program whole from these entries, as a
// sentence for a message; empty when it would. LOAD "" takes the first
// program header that loads, then the block after it as its data block:
// the tape may hold no program header, or that block may be missing, cut
// short or damaged (its checksum does not agree); or the first program
// header may be in a block that LOAD cannot read.
std::string TapeProgramFault(std::span<const TTapeEntry> entries);

class TapeList {
 public:
  std::vector<TTapeEntry> TapeEntries;
  uint32_t TapePosition = 0;  // entry the next redirected LOAD takes
  // Counts the moves of the tape by hand and the tapes put in: a block that
  // waited after the header read last is no longer next.
  uint32_t Windings = 0;
  TTapeEntry TapeClipboard;
  bool RedirectLoad = false;
  bool RedirectSave = false;

  // The entries as last saved to or read from a tape image file.
  std::vector<TTapeEntry> SavedEntries;

  void AddTapeEntry(TTapeEntry entry) { TapeEntries.push_back(std::move(entry)); }
  // The user puts the tape at the start of entry position.
  void WindTo(uint32_t position) {
    TapePosition = position;
    ++Windings;
  }
  // Replaces the tape with the entries of a tape image (position back to 0);
  // they count as saved.
  void ReplaceEntries(std::vector<TTapeEntry> entries);
  // The tape was written to a file.
  void MarkSaved() { SavedEntries = TapeEntries; }
  // Blocks would be lost if the tape were replaced: it holds entries that
  // differ from those last saved or read.
  bool HasUnsavedEntries() const { return !TapeEntries.empty() && TapeEntries != SavedEntries; }
  // Recomputes the header checksum of entry index (after its header changed).
  void UpdateHeaderChecksum(size_t index);

  // Whoever changes the entries or the position tells the windows that show
  // them (the file code through FileHost::UpdateTapeList).
  Observers<> ListChanged;
  // A block is about to be added by SAVE: no block stays selected.
  Observers<> SelectionCleared;
};

}  // namespace talvoc
