/*
 * Converts between tape image files, TAP or TZX, and the entries of the in-memory tape, and holds
 * the questions asked before unsaved blocks are lost. Both readers cut the file into blocks and
 * hand them in tape order to an EntryCollector, which joins headers with their data. The writers
 * go the other way: entries are already in TAP form, so a .tap is their bytes in a row, while a
 * .tzx wraps each block. Blocks that LOAD cannot read travel along as raw TZX blocks and are
 * written back to .tzx files only.
 */
#include "files/tape_image.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "files/file_ui.h"
#include "files/transfer.h"
#include "files/turbo_timing.h"

namespace talvoc {
namespace {

// Eight bytes count; the array also holds the closing zero of a string literal, so users of it
// give the length 8 themselves.
constexpr char kTzxSignature[] = "ZXTape!\x1A";
// The eight signature bytes, then the major and the minor version; the first block ID follows at
// offset 10.
constexpr size_t kTzxHeaderSize = 10;
// The version written; the reader knows every block up to version 1.20.
constexpr uint8_t kTzxMajor = 1, kTzxMinor = 13, kTzxReadMinor = 20;
constexpr uint8_t kStandardSpeedBlock = 0x10, kTurboSpeedBlock = 0x11, kTextDescription = 0x30;
// A turbo speed data block's body before its bytes.
constexpr size_t kTurboHead = 18;
constexpr uint16_t kPauseMs = 1000;

// Four bytes are the least a block can have: length word, flag and checksum. A block with another
// flag is not joined to the header before it.
bool IsDataBlock(std::span<const uint8_t> block) { return block.size() >= 4 && block[2] == 0xFF; }

// The tape's blocks into entries, in tape order: a header block and the data
// block right after it make one entry, any other block one of its own.
class EntryCollector {
 public:
  void Block(std::span<const uint8_t> block) {
    if (block.size() < 3) return;  // a block of length 0 holds no flag
    // header_ is empty unless a header waits for its data, and that emptiness is the collector's
    // whole state. Only the block directly after the header can complete the pair.
    if (!header_.empty() && IsDataBlock(block)) {
      header_.insert(header_.end(), block.begin(), block.end());
      entries_.push_back(std::move(header_));
      // A moved-from vector has no guaranteed contents, so it is cleared to mean "no header
      // waiting" again.
      header_.clear();
      return;
    }
    // The waiting header must go out before the new block to keep tape order. Of two headers in a
    // row the first becomes an entry alone and the second waits.
    Flush();
    if (IsHeaderBlock(block))
      header_.assign(block.begin(), block.end());
    else
      entries_.emplace_back(block.begin(), block.end());
  }
  void Unreadable(uint8_t id, std::span<const uint8_t> body) {
    // Ends the wait here too, so a data block after this one is not joined to a header that stood
    // before it.
    Flush();
    entries_.push_back(MakeUnreadableTapeEntry(id, body));
  }
  std::vector<TTapeEntry> Take() {
    // A header at the very end of the tape is still waiting and would be lost without this. The
    // entries are moved out, so this is the collector's last call.
    Flush();
    return std::move(entries_);
  }

 private:
  // A header whose data block does not follow stays on the tape alone.
  void Flush() {
    if (!header_.empty()) entries_.push_back(std::move(header_));
    header_.clear();
  }
  TTapeEntry header_;
  std::vector<TTapeEntry> entries_;
};

// The TZX blocks that make a signal other than a standard-speed block's.
bool IsSignalBlock(uint8_t id) {
  // Other IDs, such as pauses, texts and loops, give no entry. A turbo block (11h) comes this far
  // only when it could not be taken as a standard one.
  switch (id) {
    case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x18: case 0x19: return true;
    default: return false;
  }
}

// Low byte first, three bytes that the caller must know to be there: 00 1B 00 is 1B00h, or 6912.
uint32_t Get24(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

}  // namespace

namespace {

// True when LD-BYTES reads a turbo speed data block (its body: pilot, sync,
// 0 and 1 pulse lengths, pilot pulses, used bits of the last byte, pause,
// length, bytes) as it reads a standard-speed block. The pause after the
// block is silence the loader does not read.
bool LdBytesReadsTurboBlock(std::span<const uint8_t> body) {
  // Six words from offset 0 and the byte at 12 are passed on. The body must hold its 18 leading
  // bytes, which GetTZXBlockLen has made sure of for this ID.
  return LdBytesReadsTurboTimings({GetWord(&body[0]), GetWord(&body[2]), GetWord(&body[4]), GetWord(&body[6]),
                                   GetWord(&body[8]), GetWord(&body[10]), body[12]});
}

}  // namespace

std::vector<TTapeEntry> ReadTapImage(std::span<const uint8_t> bytes) {
  EntryCollector collector;
  for (auto block : TapBlocks(bytes)) collector.Block(block);
  return collector.Take();
}

// Gives the length of the body that starts at pos, just after the ID, including its own length
// fields. nullopt means that the file ends before the length can be read. Whether the body itself
// fits is left to the caller. The sums are 64 bits wide, so a 32-bit length of FFFFFFFFh plus 4
// does not wrap.
std::optional<uint64_t> GetTZXBlockLen(uint8_t id, std::span<const uint8_t> bytes, size_t pos) {
  // need: bytes of the body needed to read the length; then the length.
  auto have = [&](size_t need) { return pos <= bytes.size() && bytes.size() - pos >= need; };
  const uint8_t* b = bytes.data() + pos;
  switch (id) {
    // A pause word, the length word and the bytes: a header block of 19 bytes gives 4 + 19 = 23.
    case 0x10: if (!have(4)) return std::nullopt; return 4 + uint64_t{GetWord(b + 2)};
    case 0x11: if (!have(18)) return std::nullopt; return 18 + uint64_t{Get24(b + 15)};
    case 0x12: return 4;
    // The count is in pulses of two bytes each, so 3 pulses make a body of 7. Blocks 26h and 33h
    // are counted the same way, with two and three bytes an item.
    case 0x13: if (!have(1)) return std::nullopt; return 1 + 2 * uint64_t{b[0]};
    case 0x14: if (!have(10)) return std::nullopt; return 10 + uint64_t{Get24(b + 7)};
    case 0x15: if (!have(8)) return std::nullopt; return 8 + uint64_t{Get24(b + 5)};
    case 0x20: return 2;
    case 0x21: if (!have(1)) return std::nullopt; return 1 + uint64_t{b[0]};
    case 0x22: return 0;
    case 0x23: return 2;
    case 0x24: return 2;
    case 0x25: return 0;
    case 0x26: if (!have(2)) return std::nullopt; return 2 + 2 * uint64_t{GetWord(b)};
    case 0x27: return 0;
    case 0x28: if (!have(2)) return std::nullopt; return 2 + uint64_t{GetWord(b)};
    case 0x2A: return 4;
    case 0x30: if (!have(1)) return std::nullopt; return 1 + uint64_t{b[0]};
    case 0x31: if (!have(2)) return std::nullopt; return 2 + uint64_t{b[1]};
    case 0x32: if (!have(2)) return std::nullopt; return 2 + uint64_t{GetWord(b)};
    case 0x33: if (!have(1)) return std::nullopt; return 1 + 3 * uint64_t{b[0]};
    case 0x34: return 8;
    case 0x35: if (!have(20)) return std::nullopt; return 20 + uint64_t{GetDWord(b + 16)};
    case 0x40: if (!have(4)) return std::nullopt; return 4 + uint64_t{Get24(b + 1)};
    case 0x5A: return 9;
    default:  // an extension block: a 32-bit body length first
      // The length comes first in the body, so a block of an unknown ID can still be stepped over.
      if (!have(4)) return std::nullopt;
      return 4 + uint64_t{GetDWord(b)};
  }
}

TzxReadResult ReadTzxImage(std::span<const uint8_t> bytes) {
  TzxReadResult result;
  // The size is tested first, so neither the comparison nor the version bytes read past the end.
  // Valid is set only beyond this point.
  if (bytes.size() < kTzxHeaderSize || std::memcmp(bytes.data(), kTzxSignature, 8) != 0)
    return result;
  result.Valid = true;
  // 1.20 is not newer, 1.21 and 2.0 are. It is only noted: the blocks are read all the same.
  result.NewerVersion = bytes[8] > kTzxMajor || (bytes[8] == kTzxMajor && bytes[9] > kTzxReadMinor);
  EntryCollector collector;
  size_t pos = kTzxHeaderSize;
  while (pos < bytes.size()) {
    uint8_t id = bytes[pos++];
    auto length = GetTZXBlockLen(id, bytes, pos);
    // pos is at most the file's size here, so the subtraction cannot wrap. The blocks collected
    // before the cut are kept.
    if (!length || *length > bytes.size() - pos) break;  // a block cut short ends the tape
    const auto body = bytes.subspan(pos, static_cast<size_t>(*length));
    if (id == kStandardSpeedBlock) {
      collector.Block(body.subspan(2));  // after the pause word, the block in TAP form
    } else if (id == kTurboSpeedBlock && body.size() - kTurboHead <= 0xFFFF && LdBytesReadsTurboBlock(body)) {
      // Its bytes as a TAP block: LOAD takes them as a standard-speed block's.
      std::vector<uint8_t> block = {static_cast<uint8_t>((body.size() - kTurboHead) & 0xFF),
                                    static_cast<uint8_t>((body.size() - kTurboHead) >> 8)};
      // The two bytes before are the length word, low byte first: 6914 gives 02 1B. That word is
      // why a body of more than 65535 bytes is not taken this way. Once it is a TAP block,
      // BuildTzxImage writes it as a standard-speed block.
      block.insert(block.end(), body.begin() + kTurboHead, body.end());
      collector.Block(block);
    } else if (IsSignalBlock(id)) {
      collector.Unreadable(id, body);
    }
    // Blocks that gave no entry are stepped over as well. The ID was already passed, so even a
    // body of length 0 moves the loop on.
    pos += static_cast<size_t>(*length);
  }
  result.Entries = collector.Take();
  return result;
}

std::string UnreadableBlockName(const TTapeEntry& entry) {
  if (EntryKind(entry) != TapeEntryKind::Unreadable) return {};
  // Such an entry is a length word of 0, the ID at offset 2 and the body from 3 on.
  const auto body = std::span(entry).subspan(3);
  // The data length: a 24-bit word at that offset of the body.
  const auto bytesAt = [&](size_t at) {
    // A body too short to hold the length gives the name without a size.
    return body.size() >= at + 3 ? " of " + std::to_string(Get24(&body[at])) + " bytes" : std::string();
  };
  switch (entry[2]) {
    case 0x11: return "turbo speed data block" + bytesAt(15);
    case 0x12: return "pure tone";
    case 0x13: return "pulse sequence";
    case 0x14: return "pure data block" + bytesAt(7);
    case 0x15: return "direct recording";
    case 0x18: return "CSW recording";
    case 0x19: return "generalized data block";
    default: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      return std::string("TZX block of ID ") + kHex[entry[2] >> 4] + kHex[entry[2] & 15] + "h";
    }
  }
}

std::span<const uint8_t> UnreadableBlockBytes(const TTapeEntry& entry) {
  if (EntryKind(entry) != TapeEntryKind::Unreadable) return {};
  const auto body = std::span(entry).subspan(3);
  // The 24-bit length and the bytes after it.
  const auto bytesAt = [&](size_t at) {
    // Only these two kinds carry plain data bytes after a 24-bit length. A length larger than the
    // body is cut to what is there.
    if (body.size() < at + 3) return std::span<const uint8_t>();
    return body.subspan(at + 3, std::min<size_t>(Get24(&body[at]), body.size() - at - 3));
  };
  switch (entry[2]) {
    case 0x11: return bytesAt(15);
    case 0x14: return bytesAt(7);
    default: return {};
  }
}

std::vector<uint8_t> BuildTapImage(std::span<const TTapeEntry> entries) {
  std::vector<uint8_t> out;
  for (const TTapeEntry& e : entries)
    if (EntryKind(e) != TapeEntryKind::Unreadable) out.insert(out.end(), e.begin(), e.end());
  return out;
}

std::vector<uint8_t> BuildTzxImage(std::span<const TTapeEntry> entries,
                                   std::string_view versionText) {
  // Leaves out the literal's closing zero, which would shift the version bytes.
  std::vector<uint8_t> out(kTzxSignature, kTzxSignature + 8);
  out.push_back(kTzxMajor);
  out.push_back(kTzxMinor);
  std::string description = "Created with " + std::string(versionText);
  // The length of a text description is a single byte, so a longer text is cut to keep the two in
  // step.
  if (description.size() > 255) description.resize(255);
  out.push_back(kTextDescription);
  out.push_back(static_cast<uint8_t>(description.size()));
  out.insert(out.end(), description.begin(), description.end());
  for (const TTapeEntry& e : entries) {
    if (EntryKind(e) == TapeEntryKind::Unreadable) {
      // Skipping the length word of 0 leaves the ID and the body, exactly as they stood in the TZX
      // file.
      out.insert(out.end(), e.begin() + 2, e.end());
      continue;
    }
    // A Pair gives two blocks, each with its own ID and pause word (1000 is E8 03), because one
    // TZX block holds one tape block.
    for (auto block : TapBlocks(e)) {
      out.push_back(kStandardSpeedBlock);
      out.push_back(static_cast<uint8_t>(kPauseMs & 0xFF));
      out.push_back(static_cast<uint8_t>(kPauseMs >> 8));
      out.insert(out.end(), block.begin(), block.end());
    }
  }
  return out;
}

std::optional<std::vector<TTapeEntry>> ReadTapeImageFile(FileUi& ui, const std::string& fileName,
                                                         std::span<const uint8_t> bytes) {
  std::string ext = LowerExtension(fileName);
  // A .tap has no signature to check, so any bytes are accepted and may give an empty list. That
  // differs from nullopt, which means the file is no tape image.
  if (ext == ".tap") return ReadTapImage(bytes);
  if (ext != ".tzx") return std::nullopt;
  TzxReadResult tzx = ReadTzxImage(bytes);
  if (!tzx.Valid) {
    ui.ShowMessage("The file '" + fileName + "'\rdoes not appear to be a valid TZX File.",
                   "Unknown Tape File", MessageIcon::Warning);
    return std::nullopt;
  }
  if (tzx.NewerVersion)
    ui.ShowMessage("The file '" + fileName +
                       "'\ris of a newer TZX version than TalvoC\rrecognises. There may be "
                       "problems extracting from it.",
                   "Unknown Tape File", MessageIcon::Warning);
  return std::move(tzx.Entries);
}

bool ConfirmTapeReplace(FileUi& ui, const TapeList& tape) {
  // True means the caller may go on. Any answer but Yes, a closed box included, keeps the tape.
  if (!tape.HasUnsavedEntries()) return true;
  return ui.Ask("The Tape Image Builder holds blocks that have not been saved.\rThey will be lost when the tape is "
                "replaced.\r\rContinue?",
                "Warning", MessageButtons::YesNo, MessageIcon::Warning) == MessageResult::Yes;
}

bool AskSaveTapeBlocks(FileUi& ui, TapeList& tape, std::string_view startPath) {
  // True lets the caller go on: nothing is unsaved, the user gave the blocks up, or they were
  // written. Cancel, no file name and a failed save all return false, so the blocks stay.
  if (!tape.HasUnsavedEntries()) return true;
  switch (ui.Ask("The Tape Image Builder holds blocks that have not been saved.\rSave them as a tape image?",
                 "Save changes?", MessageButtons::YesNoCancel, MessageIcon::Question)) {
    case MessageResult::No: return true;
    case MessageResult::Yes: break;
    default: return false;
  }
  const std::string name = FileDialog(ui, "Save Tape Image", ftTape, startPath, true, false);
  if (name.empty() || !SaveTapeImage(ui, name, tape.TapeEntries)) return false;
  // Comes after the write has succeeded, so a failed save leaves the tape unsaved. SaveTapeImage
  // sees only the entries and cannot mark them itself.
  tape.MarkSaved();
  return true;
}

bool SaveTapeImage(FileUi& ui, const std::string& fileName, std::span<const TTapeEntry> entries) {
  std::string ext = LowerExtension(fileName);
  // Tested before anything is built or written, since the extension alone selects the format.
  if (ext != ".tap" && ext != ".tzx") {
    ui.ShowMessage("Could not save the file\r" + FileNamePart(fileName) +
                       "\rTape images are saved as .tap or .tzx files.",
                   "Save Error", MessageIcon::Warning);
    return false;
  }
  std::vector<uint8_t> image = ext == ".tap" ? BuildTapImage(entries) : BuildTzxImage(entries);
  if (!WriteFileChecked(ui, fileName, image)) return false;
  // Counts the entries that BuildTapImage left out, so the message follows only a write that
  // succeeded.
  const auto left = std::count_if(entries.begin(), entries.end(),
                                  [](const TTapeEntry& e) { return EntryKind(e) == TapeEntryKind::Unreadable; });
  if (ext == ".tap" && left > 0)
    ui.ShowMessage(FileNamePart(fileName) + " was saved without " +
                       (left == 1 ? "1 block" : std::to_string(left) + " blocks") +
                       " of the tape: a .tap file holds standard-speed blocks only.\rSave as .tzx to keep every block.",
                   "Blocks not kept", MessageIcon::Warning);
  return true;
}

}  // namespace talvoc
