/*
 * Builds, splits and checks Spectrum tape blocks held as raw bytes: a length word, a flag, the
 * data and an XOR checksum. The entry makers fill a TTapeHeader and join its block to the data
 * block, so a pair is one run of bytes that TapBlocks can split again. EntryKind tells pairs, lone
 * blocks and unreadable blocks apart from those bytes alone. TapeProgramFault walks a whole tape
 * the way LOAD would and words the reason why its first program does not load. The TapeList
 * methods at the end keep a list's state and header checksums in step with its entries.
 */
#include "files/tape.h"

#include <algorithm>

#include "core/machine.h"
#include "files/tape_image.h"

namespace talvoc {

// The name takes bytes 1 to 10 and keeps its padding; the three words follow at 11, 13 and 15. The
// fixed-extent span makes the length the caller's duty.
TTapeHeader TTapeHeader::FromBytes(std::span<const uint8_t, Size> b) {
  TTapeHeader h;
  h.Type = b[0];
  std::copy(b.begin() + 1, b.begin() + 11, h.Name.begin());
  h.Length = GetWord(&b[11]);
  h.Param1 = GetWord(&b[13]);
  h.Param2 = GetWord(&b[15]);
  return h;
}

std::array<uint8_t, TTapeHeader::Size> TTapeHeader::ToBytes() const {
  std::array<uint8_t, Size> b{};
  b[0] = Type;
  std::copy(Name.begin(), Name.end(), b.begin() + 1);
  PutWord(&b[11], Length);
  PutWord(&b[13], Param1);
  PutWord(&b[15], Param2);
  return b;
}

// Longer names are cut at ten characters and shorter ones padded: "GAME" gets six spaces.
std::array<uint8_t, 10> TapeName(std::string_view name) {
  std::array<uint8_t, 10> out;
  out.fill(' ');
  for (size_t i = 0; i < out.size() && i < name.size(); ++i) out[i] = static_cast<uint8_t>(name[i]);
  return out;
}

// Passing the flag as start folds it in without copying it in front of the data. Run over flag,
// data and checksum together, the result is 0 when they agree: FF, 01, 02 give FC, and FC with FC
// gives 0.
uint8_t XorChecksum(std::span<const uint8_t> bytes, uint8_t start) {
  for (uint8_t b : bytes) start ^= b;
  return start;
}

std::optional<std::vector<uint8_t>> MakeTapBlock(uint8_t flag, std::span<const uint8_t> data) {
  // Tested before the size is narrowed to the 16-bit length word.
  if (data.size() > kMaxTapeBlockData) return std::nullopt;
  std::vector<uint8_t> block(data.size() + 4);
  // The length word counts the flag and checksum but not itself: a 17-byte header is stored as 19
  // in a block of 21 bytes.
  PutWord(block.data(), static_cast<uint16_t>(data.size() + 2));
  block[2] = flag;
  std::copy(data.begin(), data.end(), block.begin() + 3);
  block.back() = XorChecksum(data, flag);
  return block;
}

TapeEntryKind EntryKind(const TTapeEntry& e) {
  if (e.size() < 2) return TapeEntryKind::Lone;
  // A zero length word followed by at least one more byte is the mark MakeUnreadableTapeEntry
  // writes; it must be tested before the word is used as a length.
  if (e.size() >= 3 && GetWord(e.data()) == 0) return TapeEntryKind::Unreadable;
  // A data block holds at least its flag and checksum.
  const size_t first = 2 + size_t{GetWord(e.data())};
  if (e.size() >= first + 4 && IsHeaderBlock(std::span(e).first(first))) return TapeEntryKind::Pair;
  return TapeEntryKind::Lone;
}

// The result is a view into the entry, so it lasts only as long as the entry's bytes stay put. It
// is empty for anything but a pair.
std::span<const uint8_t> PairData(const TTapeEntry& e) {
  if (EntryKind(e) != TapeEntryKind::Pair) return {};
  const auto blocks = TapBlocks(e);
  if (blocks.size() < 2 || blocks[1].size() < 4) return {};
  // Length word, flag, bytes, checksum.
  const size_t stored = blocks[1].size() - 4;
  // The header may ask for more than the block holds: asked for 100 with 60 stored, this gives 60.
  return blocks[1].subspan(3, std::min<size_t>(GetWord(&e[tape_entry::Length]), stored));
}

TTapeEntry MakeUnreadableTapeEntry(uint8_t id, std::span<const uint8_t> body) {
  TTapeEntry entry = {0, 0, id};
  entry.insert(entry.end(), body.begin(), body.end());
  return entry;
}

std::optional<TTapeEntry> MakeTapeEntry(std::span<const uint8_t, TTapeHeader::Size> header,
                                        std::span<const uint8_t> data, uint8_t dataFlag) {
  // The data block is the one that may exceed the limit, so it is made first and nothing else is
  // built on failure.
  auto dataBlock = MakeTapBlock(dataFlag, data);
  if (!dataBlock) return std::nullopt;
  TTapeEntry entry = *MakeTapBlock(0, header);
  entry.insert(entry.end(), dataBlock->begin(), dataBlock->end());
  return entry;
}

namespace {
std::optional<TTapeEntry> BuildEntry(uint8_t type, std::string_view name,
                                     std::span<const uint8_t> data, uint16_t param1,
                                     uint16_t param2) {
  // Without this test the cast to Length would wrap: 65537 bytes would become 1.
  if (data.size() > kMaxTapeBlockData) return std::nullopt;
  TTapeHeader h;
  h.Type = type;
  h.Name = TapeName(name);
  h.Length = static_cast<uint16_t>(data.size());
  h.Param1 = param1;
  h.Param2 = param2;
  return MakeTapeEntry(h.ToBytes(), data);
}
}  // namespace

std::optional<TTapeEntry> MakeCodeTapeEntry(std::string_view name, uint16_t start,
                                            std::span<const uint8_t> data) {
  return BuildEntry(3, name, data, start, 0);
}

std::optional<TTapeEntry> MakeProgramTapeEntry(std::string_view name, uint16_t autostartLine,
                                               std::span<const uint8_t> image,
                                               uint16_t programLength) {
  // FFFFh stands for no autostart; the header stores it as 8000h, since the ROM takes 32768 and
  // above as no line to start at.
  return BuildEntry(0, name, image, autostartLine == 0xFFFF ? 0x8000 : autostartLine,
                    programLength);
}

std::optional<TTapeEntry> MakeArrayTapeEntry(std::string_view name, uint8_t varNameByte,
                                             uint8_t typeByte, std::span<const uint8_t> data) {
  // The variable's name byte goes in the high half of Param1: 81h becomes 8100h.
  return BuildEntry(typeByte, name, data, static_cast<uint16_t>(varNameByte << 8), 0);
}

// The blocks are views into bytes, which must outlive them. Splitting stops at the first block
// whose length runs past the end, so a cut-off tail is left out.
std::vector<std::span<const uint8_t>> TapBlocks(std::span<const uint8_t> bytes) {
  std::vector<std::span<const uint8_t>> blocks;
  size_t pos = 0;
  while (bytes.size() - pos >= 2) {
    size_t length = GetWord(bytes.data() + pos);
    // pos never passes the end, so these subtractions cannot wrap below zero.
    if (bytes.size() - pos - 2 < length) break;
    blocks.push_back(bytes.subspan(pos, length + 2));
    pos += length + 2;
  }
  return blocks;
}

namespace {
// What LD-BYTES reads of a header: the flag, the header and the checksum.
constexpr size_t kHeaderRead = 1 + TTapeHeader::Size + 1;
}  // namespace

bool ReadsAsHeader(std::span<const uint8_t> fromFlag) {
  // A longer block can pass too, as only its first 19 bytes count and their XOR must be 0.
  return fromFlag.size() >= kHeaderRead && fromFlag[0] == 0 && XorChecksum(fromFlag.first(kHeaderRead)) == 0;
}

bool IsLoadableHeaderBlock(std::span<const uint8_t> block) {
  return block.size() >= 2 && ReadsAsHeader(block.subspan(2));
}

bool IsHeaderBlock(std::span<const uint8_t> block) {
  // A block of exactly header size counts by its flag alone, so a header with a wrong checksum
  // still pairs with its data; any other size must read as a header.
  if (block.size() == 2 + kHeaderRead) return block[2] == 0;
  return IsLoadableHeaderBlock(block);
}

// An empty result means the program loads. The first loadable program header decides the outcome,
// and later ones are not looked at.
std::string TapeProgramFault(std::span<const TTapeEntry> entries) {
  // The blocks in tape order; an unreadable entry stands as an empty block,
  // with the entry beside it to name its kind.
  std::vector<std::span<const uint8_t>> blocks;
  // Runs parallel to blocks: null for a readable block, so both must grow together.
  std::vector<const TTapeEntry*> unreadable;
  for (const TTapeEntry& e : entries) {
    if (EntryKind(e) == TapeEntryKind::Unreadable) {
      blocks.emplace_back();
      unreadable.push_back(&e);
      continue;
    }
    for (auto block : TapBlocks(e)) {
      blocks.push_back(block);
      unreadable.push_back(nullptr);
    }
  }
  const auto nameOf = [](std::span<const uint8_t> header) {
    std::string name(header.begin() + 2, header.begin() + 12);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  };
  // A program header held in a block that cannot load, named when no other
  // program header loads: LOAD passes over that block.
  std::string unreadableHeader;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (unreadable[i]) {
      const auto held = UnreadableBlockBytes(*unreadable[i]);
      if (unreadableHeader.empty() && ReadsAsHeader(held) && held[1] == 0)
        unreadableHeader = "The header of program \"" + nameOf(held) + "\" cannot be loaded: it is a " +
                           UnreadableBlockName(*unreadable[i]) + kUnreadableReason;
      continue;
    }
    const auto header = blocks[i];
    if (!IsLoadableHeaderBlock(header) || header[tape_entry::Type] != 0) continue;
    const std::string data = "The data block of program \"" + nameOf(header.subspan(2)) + "\" ";
    if (i + 1 == blocks.size()) return data + "is missing: the tape ends after its header.";
    // The ROM reads the flag, the bytes the header asks for and the checksum.
    if (unreadable[i + 1])
      return data + "cannot be loaded: it is a " + UnreadableBlockName(*unreadable[i + 1]) + kUnreadableReason;
    const auto block = blocks[i + 1];
    const size_t length = GetWord(&header[tape_entry::Length]);
    if (block.size() < 4 || block[2] != 0xFF) return data + "is missing: the block after its header is not a data block.";
    // The 4 covers length word, flag and checksum. For a header asking for 100 bytes the block
    // needs 104, and the XOR below runs over 102, from the flag on. In a longer block the byte
    // after those asked for serves as the checksum.
    if (block.size() < 4 + length)
      return data + "is cut short: it holds " + std::to_string(block.size() - 4) + " bytes where its header asks for " +
             std::to_string(length) + ".";
    if (XorChecksum(block.subspan(2, length + 2)) != 0)
      return data + "is damaged: its checksum does not agree with its bytes.";
    return {};
  }
  return unreadableHeader.empty() ? "The tape holds no program." : unreadableHeader;
}

void TapeList::ReplaceEntries(std::vector<TTapeEntry> entries) {
  TapeEntries = std::move(entries);
  WindTo(0);
  MarkSaved();
}

// Needed after a header field is edited in place. The index must be that of an entry starting with
// a header block, as only its size is tested here.
void TapeList::UpdateHeaderChecksum(size_t index) {
  if (index >= TapeEntries.size()) return;
  TTapeEntry& e = TapeEntries[index];
  if (e.size() <= tape_entry::HeaderChecksum) return;
  // The flag is left out of the sum because a header's flag is 0 and does not change an XOR.
  e[tape_entry::HeaderChecksum] =
      XorChecksum(std::span<const uint8_t>(e).subspan(tape_entry::Header, TTapeHeader::Size));
}

}  // namespace talvoc
