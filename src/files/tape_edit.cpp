/*
 * Turns tape entries into list texts, edits their order and headers, builds new entries from
 * memory or files, and writes single entries out. Readers first check the entry's kind, since the
 * fixed header offsets hold only when a header block stands at the front. The edit commands work
 * on TapeEntries and TapeClipboard and leave TapePosition and the ListChanged notice to their
 * caller. An import collects its entries in a local list and touches the tape once that list is
 * known to hold something, so a refused file changes no entry.
 */
#include "files/tape_edit.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "basic/bas_format.h"
#include "basic/spectrum_number.h"
#include "core/machine.h"
#include "core/system_variables.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/snapshot.h"
#include "files/tape_image.h"
#include "files/transfer.h"
#include "platform/file_io.h"

namespace talvoc {

namespace te = tape_entry;

namespace {

// 6912 bytes are the 6144 of the bitmap and the 768 of the attributes, so the display file ends at
// 23295.
constexpr uint16_t kScreenStart = 16384, kScreenBytes = 6912;
constexpr size_t kCodeAt32768 = 32768;

// Reads two bytes without a bounds check: the caller must know that the entry reaches past at + 1.
uint16_t Word(const TTapeEntry& e, size_t at) { return GetWord(&e[at]); }

bool HasHeader(const TTapeEntry& e) { return EntryKind(e) == TapeEntryKind::Pair; }
// The entry starts with a header block, with its data block or alone.
bool StartsWithHeader(const TTapeEntry& e) {
  // The entry is split by its own length words, so this also holds for a lone header, which
  // HasHeader refuses. An empty block list is ruled out before blocks[0] is touched.
  const auto blocks = TapBlocks(e);
  return !blocks.empty() && IsHeaderBlock(blocks[0]);
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::vector<uint8_t> HeaderAndData(const TTapeEntry& e) {
  // Without a Pair the result is empty, which a caller writing a file gets as zero bytes.
  if (!HasHeader(e)) return {};
  std::vector<uint8_t> out(e.begin() + te::Header, e.begin() + te::Header + TTapeHeader::Size);
  // PairData leaves out the length words, flags and checksums, so the result is the plain 17 + n
  // bytes: a full screen gives 6929.
  const auto data = PairData(e);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

std::string TapeEntryName(const TTapeEntry& entry) {
  // The name is read at fixed offsets, so the header test must come first; other entries have an
  // empty name.
  if (!StartsWithHeader(entry)) return {};
  std::string name(entry.begin() + te::Name, entry.begin() + te::Name + 10);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

namespace {

// The list's text of a header (an entry's first block).
std::string HeaderText(const TTapeEntry& entry) {
  const std::string name = TapeEntryName(entry);
  const uint16_t p1 = Word(entry, te::Param1);
  // The array's name byte is the high byte of Param1, hence the + 1 in a little-endian word. Its
  // low five bits number the letter: 81h and C1h both give 1, and 1 | 60h is 'a'.
  const char letter = static_cast<char>((entry[te::Param1 + 1] & 0x1F) | 0x60);
  switch (entry[te::Type]) {
    case 0: return "Program: " + name + (p1 < 32768 ? " LINE " + std::to_string(p1) : "");
    case 1: return "Number Array: " + name + "[" + letter + "]";
    case 2: return "Character Array: " + name + "[" + letter + "$]";
    case 3:
      return "Bytes: " + name + " CODE " + std::to_string(p1) + "," +
             std::to_string(Word(entry, te::Length));
    default: return {};
  }
}

// A block alone: a header whose data block does not follow, or a block
// that LD-BYTES is called for without a header ("Headerless: 6912 bytes",
// with its flag when that is not FFh).
std::string LoneBlockText(const TTapeEntry& entry) {
  if (StartsWithHeader(entry)) {
    const std::string header = HeaderText(entry);
    // HeaderText is empty for a type above 3, and the plain word "Header" then stands in for it.
    return (header.empty() ? std::string("Header") : header) + " (no data block)";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const uint8_t flag = entry.size() > te::FirstFlag ? entry[te::FirstFlag] : 0;
  // The length word counts the flag and the checksum too, so 6914 shows as 6912 bytes. Raising it
  // to at least 2 first keeps a word of 0 or 1 from wrapping round to a huge unsigned number.
  const size_t bytes = entry.size() >= 2 ? std::max<size_t>(Word(entry, 0), 2) - 2 : 0;
  std::string text = "Headerless: " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (flag != 0xFF) text += std::string(", flag ") + kHex[flag >> 4] + kHex[flag & 15] + "h";
  return text;
}

}  // namespace

std::string TapeEntryText(const TTapeEntry& entry) {
  switch (EntryKind(entry)) {
    case TapeEntryKind::Pair: return HeaderText(entry);
    case TapeEntryKind::Lone: return LoneBlockText(entry);
    case TapeEntryKind::Unreadable: {
      std::string name = UnreadableBlockName(entry);
      // The name is written for the middle of a sentence, so its first letter is raised here:
      // "pure tone" becomes "Pure tone (cannot be loaded)". It cannot be empty, as the kind was
      // just checked. The cast is needed because toupper is undefined for negative values.
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      return name + " (cannot be loaded)";
    }
  }
  return {};
}

// SavedEntries stays as it was, but HasUnsavedEntries is false for an empty tape, so no question
// about lost blocks follows a clear.
void ClearTape(TapeList& tape) { tape.TapeEntries.clear(); }

void DeleteTapeEntry(TapeList& tape, size_t index) {
  if (index < tape.TapeEntries.size()) tape.TapeEntries.erase(tape.TapeEntries.begin() + static_cast<ptrdiff_t>(index));
}

void CopyTapeEntry(TapeList& tape, size_t index) {
  if (index < tape.TapeEntries.size()) tape.TapeClipboard = tape.TapeEntries[index];
}

void CutTapeEntry(TapeList& tape, size_t index) {
  // The copy must come first: after the erase the same index names the following entry. Both calls
  // check the index, so one out of range leaves the clipboard alone too.
  CopyTapeEntry(tape, index);
  DeleteTapeEntry(tape, index);
}

void PasteTapeEntry(TapeList& tape, std::optional<size_t> selected) {
  if (tape.TapeClipboard.empty()) return;
  // A selection that no longer lies on the tape is treated as none, and the entry goes to the end.
  // The clipboard is copied, not moved, so it can be pasted again.
  if (selected && *selected < tape.TapeEntries.size())
    tape.TapeEntries.insert(tape.TapeEntries.begin() + static_cast<ptrdiff_t>(*selected), tape.TapeClipboard);
  else
    tape.TapeEntries.push_back(tape.TapeClipboard);
}

size_t MoveTapeEntry(TapeList& tape, size_t index, bool up) {
  auto& list = tape.TapeEntries;
  if (index >= list.size()) return index;
  // Must be tested before index - 1 is formed, which would wrap at 0. With three entries, index 0
  // up and index 2 down both come back unchanged, while index 1 up returns 0.
  if (up && index == 0) return index;
  if (!up && index + 1 >= list.size()) return index;
  const size_t other = up ? index - 1 : index + 1;
  std::swap(list[index], list[other]);
  return other;
}

// --- Block properties ---------------------------------------------------------------------

BlockPropertiesView ViewBlockProperties(const TTapeEntry& entry) {
  BlockPropertiesView v;
  // The page stays None here, and also for a Pair whose type is above 3, though that one still
  // gets its name filled in.
  if (!HasHeader(entry)) return v;
  v.name.assign(entry.begin() + te::Name, entry.begin() + te::Name + 10);
  const uint16_t p1 = Word(entry, te::Param1);
  switch (entry[te::Type]) {
    case 0:
      v.page = BlockPropertiesView::Page::Default;
      v.heading = "Program: Block";
      // Bit 15 of the word switches autostart off. A word of 10 gives an enabled box with "10";
      // 32778 gives a disabled one with an empty line.
      v.autostartEnabled = (p1 & 0x8000) == 0;
      if (v.autostartEnabled) v.line = std::to_string(p1 & 0x7FFF);
      break;
    case 1: v.page = BlockPropertiesView::Page::Variable; v.heading = "Number array: Block"; break;
    case 2: v.page = BlockPropertiesView::Page::Variable; v.heading = "Character array: Block"; break;
    case 3:
      v.page = BlockPropertiesView::Page::Code;
      v.heading = "Bytes: Block";
      v.start = std::to_string(p1);
      v.length = std::to_string(Word(entry, te::Length));
      break;
    default: break;
  }
  return v;
}

std::optional<int> ParseDecimalInRange(std::string_view text, int lo, int hi) {
  const std::string t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  int value = 0;
  const char* end = t.data() + t.size();
  // The number must use up the whole trimmed text: "12a" stops early and is refused, as are "+5",
  // which from_chars does not take, and a value too large for int. The pointers lead into t, so t
  // has to stay alive until they are compared.
  auto [p, ec] = std::from_chars(t.data(), end, value);
  if (ec != std::errc() || p != end || value < lo || value > hi) return std::nullopt;
  return value;
}

BlockPropertiesResult ApplyBlockProperties(TapeList& tape, size_t index, const BlockPropertiesEdit& edit) {
  BlockPropertiesResult result;
  // Nothing is changed here, and the default result has Stored true and no text, so the caller
  // sees no refusal.
  if (index >= tape.TapeEntries.size() || !HasHeader(tape.TapeEntries[index])) return result;
  TTapeEntry& e = tape.TapeEntries[index];
  // The name is stored first and stays stored even when a number is refused.
  const auto name = TapeName(edit.name);
  std::copy(name.begin(), name.end(), e.begin() + te::Name);
  const uint16_t p1 = Word(e, te::Param1);
  // Only programs and CODE have a number to store. Arrays and other types keep Param1 and take the
  // name alone.
  if (e[te::Type] == 0) {
    if (!edit.autostartEnabled) {
      // Setting bit 15 alone keeps the old line number below it: 10 becomes 32778. Storing an
      // accepted line clears the bit again, since 9999 is far below 32768.
      PutWord(&e[te::Param1], static_cast<uint16_t>(p1 | 0x8000));
    } else if (auto line = ParseDecimalInRange(edit.line, 0, 9999)) {
      PutWord(&e[te::Param1], static_cast<uint16_t>(*line));
    } else {
      result = {false, "Valid Line Numbers range from 0 to 9999", "Invalid Line Number", true};
    }
  } else if (e[te::Type] == 3) {
    // The block must end within the 64 KB it is loaded into.
    const uint32_t length = Word(e, te::Length);
    // The highest start at which the last byte still lands on 65535: for 6912 bytes it is 65536 -
    // 6912 = 58624. An empty block counts as one byte, so that its limit is 65535 and not 65536,
    // which the word could not hold.
    const long last = static_cast<long>(0x10000 - std::max<uint32_t>(length, 1));
    if (auto start = ParseDecimalInRange(edit.start, 0, last))
      PutWord(&e[te::Param1], static_cast<uint16_t>(*start));
    else if (last == 65535)
      result = {false, "Valid Start Addresses range from 0 to 65535", "Invalid Address", false};
    else
      result = {false, "Valid Start Addresses for a block of " + std::to_string(length) + " bytes range from 0 to " +
                           std::to_string(last), "Invalid Address", false};
  }
  // Needed after a refused number as well, because the new name is in the header by then and the
  // old checksum would no longer agree.
  tape.UpdateHeaderChecksum(index);
  return result;
}

// --- Entries from the machine and from files --------------------------------------------------

std::optional<TTapeEntry> MemoryBlockEntry(std::span<const uint8_t, 0x10000> memory, uint16_t start,
                                           uint32_t length) {
  // The smallest of three limits: the length asked for, the bytes left up to 65535, and what one
  // block holds. From 65000 a length of 1000 gives 536 bytes; from 0 a length of 65536 gives
  // 65533.
  const size_t n = std::min<size_t>({length, 0x10000u - start, kMaxTapeBlockData});
  if (n == 0) return std::nullopt;
  return MakeCodeTapeEntry("Unnamed", start, memory.subspan(start, n));
}

std::optional<TTapeEntry> ScreenEntry(std::span<const uint8_t, 0x10000> memory) {
  return MemoryBlockEntry(memory, kScreenStart, kScreenBytes);
}

uint16_t ProgramSaveLength(const Machine& m) {
  // The cast brings the difference back to 16 bits. PROG 23755 and E_LINE 23800 give 44; equal
  // pointers give 65535, which is more than a tape block holds.
  return static_cast<uint16_t>(m.GetWord(sysvar::E_LINE) - m.GetWord(sysvar::PROG) - 1);
}

std::optional<TTapeEntry> CurrentProgramEntry(const Machine& m, std::string_view projectName, uint16_t autostart) {
  // As the ROM's SAVE takes it, in 16-bit sums whatever the pointers hold:
  // the bytes from PROG up to the variables' end marker, which stands just
  // before E_LINE (SCF; SBC HL,DE), read on past 65535 to 0 as SA-BYTES
  // reads them; the program length is VARS - PROG less the borrow that
  // first sum left (its next SBC HL,DE).
  const uint16_t prog = m.GetWord(sysvar::PROG);
  // The first subtraction takes one more than PROG, so it already borrows when the two pointers
  // are equal. With VARS 23790 and PROG 23755 the program length is 35, or 34 when the borrow is
  // set.
  const bool borrow = m.GetWord(sysvar::E_LINE) <= prog;
  std::vector<uint8_t> image(ProgramSaveLength(m));
  // The address is cut to 16 bits for each byte, so a program from 65530 goes on at 0 with its
  // seventh byte.
  for (size_t i = 0; i < image.size(); ++i) image[i] = m.Memory[static_cast<uint16_t>(prog + i)];
  return MakeProgramTapeEntry(projectName.substr(0, 10), autostart, image,
                              static_cast<uint16_t>(m.GetWord(sysvar::VARS) - prog - borrow));
}

bool ImportFileToTape(FileContext& c, const std::string& fileName, bool replace) {
  std::error_code ec;
  // The error code overload keeps a failing file query from throwing; a directory ends up here
  // like a missing file.
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) {
    c.transfer.TransferFileName.clear();
    return false;
  }
  auto file = ReadFileChecked(c.ui, fileName, kMaxTransferFileBytes);
  if (!file) return false;
  // Set before the contents are looked at, so a file that is refused further down still becomes
  // the transfer file. A failed read returns earlier and leaves the former name.
  c.transfer.TransferFileName = fileName;
  c.transfer.TransferData.clear();
  // The entry's name: the file's name without its last four characters, then
  // its first nine characters.
  std::string name = FileNamePart(fileName);
  // "longfilename.tap" becomes "longfilename" and then "longfilen". A file name of four characters
  // or fewer leaves an empty name, which the entry builder pads with blanks.
  name.resize(name.size() > 4 ? name.size() - 4 : 0);
  name.resize(std::min<size_t>(name.size(), 9));
  const std::string ext = LowerExtension(fileName);
  const std::vector<uint8_t>& bytes = *file;
  std::vector<TTapeEntry> added;
  // Why the file gave no block; empty when the user was told already.
  std::string refusal;
  // Takes the outcome of a builder: either the entry or the reason for having none. The reason may
  // be a view of a temporary string, so it is copied into refusal before the call ends.
  const auto add = [&](std::optional<TTapeEntry> e, std::string_view why) {
    if (e)
      added.push_back(std::move(*e));
    else
      refusal = why;
  };
  const auto tooLarge = [](size_t n) {
    return "it holds " + std::to_string(n) + " bytes, and a tape block holds 0 to " +
           std::to_string(kMaxTapeBlockData) + " bytes";
  };
  const std::string_view shortHeader = "it is shorter than the 17-byte header it must begin with";
  if (ext == ".bas") {
    basic::ExactLiteralConverter exact;
    basic::BasReadOptions read;
    read.fileName = fileName;
    read.acceptAutostart = true;
    // The caller's number converter is preferred. The local one is declared outside the options
    // because they hold only its address while the file is parsed.
    read.numbers = c.numbers ? c.numbers : &exact;
    read.maxImageBytes = kMaxTapeBlockData;
    basic::BasLoad bas = basic::ParseBasFile(bytes, read);
    c.host.AddLogLines(bas.log);
    // The variables follow the program directly in one data block; the program length passed on
    // below marks where they begin.
    const std::string image = bas.program + bas.variables;
    if (bas.report.empty())
      add(MakeProgramTapeEntry(name, bas.autostart,
                               std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                               static_cast<uint16_t>(bas.ProgramLength())),
          tooLarge(image.size()));
    else
      refusal = "it did not read as a program: " + bas.report;
  } else if (ext == ".sna" || ext == ".z80") {
    // A .z80 file is converted to .sna bytes first, so one path below serves both formats.
    std::vector<uint8_t> sna;
    if (ext == ".z80") {
      if (auto converted = ReadZ80File(bytes)) sna = std::move(*converted);
    } else {
      sna = bytes;
    }
    const auto view = Sna48View(sna);
    const auto program = view ? SnaToProgram(*view) : std::nullopt;
    if (program)
      add(MakeProgramTapeEntry(name, basic::kNoAutostart, std::span(program->Data).first(program->Length),
                               program->ProgramLength),
          tooLarge(program->Length));
    else
      refusal = "it is not a snapshot that holds a program";
  } else if (ext == ".tvc") {
    if (bytes.size() >= TTapeHeader::Size) {
      // The file starts with a 17-byte header: length word at 11, start address at 13. The length
      // is cut to what the file really holds, so a header asking for 6912 in a file of 1017 bytes
      // gives 1000; bytes beyond the stated length are left out.
      const size_t length = std::min<size_t>(GetWord(&bytes[11]), bytes.size() - TTapeHeader::Size);
      add(MakeCodeTapeEntry(name, GetWord(&bytes[13]), std::span(bytes).subspan(TTapeHeader::Size, length)),
          tooLarge(length));
    } else {
      refusal = shortHeader;
    }
  } else if (ext == ".tvd") {
    // Byte 0 is the array's type and byte 14 the high byte of Param1, its name. The header's
    // length word is not used: everything after the header is data.
    if (bytes.size() >= TTapeHeader::Size)
      add(MakeArrayTapeEntry(name, bytes[14], bytes[0], std::span(bytes).subspan(TTapeHeader::Size)),
          tooLarge(bytes.size() - TTapeHeader::Size));
    else
      refusal = shortHeader;
  } else if (ext == ".scr") {
    // A longer file is cut to one screen and a shorter one makes a shorter block. Either fits a
    // tape block, so there is no reason to pass.
    add(MakeCodeTapeEntry(name, kScreenStart, std::span(bytes).first(std::min<size_t>(bytes.size(), kScreenBytes))),
        {});
  } else if (ext == ".tap" || ext == ".tzx") {
    // A file that is no tape image at all has been named so already.
    if (auto entries = ReadTapeImageFile(c.ui, fileName, bytes)) {
      added = std::move(*entries);
      // Set even when entries were found; it is read only if added stays empty.
      refusal = "it holds no tape block";
    }
  } else {
    add(MakeCodeTapeEntry(name, kCodeAt32768, bytes), tooLarge(bytes.size()));
  }
  // A file that gives no block leaves the tape as it was.
  if (added.empty()) {
    if (!refusal.empty())
      c.ui.ShowMessage("Nothing was added to the tape from the file\r" + FileNamePart(fileName) + ":\r" + refusal + ".",
                       "File Error", MessageIcon::Warning);
    return false;
  }
  if (replace) {
    // Asked only now that the file has given entries, so the user is not asked about a file that
    // cannot be used. A No leaves the tape as it is.
    if (!ConfirmTapeReplace(c.ui, c.tape)) return false;
    c.tape.ReplaceEntries(std::move(added));
  } else {
    // Appended entries make the tape differ from SavedEntries, so it counts as unsaved, unlike a
    // tape put in by ReplaceEntries.
    for (TTapeEntry& e : added) c.tape.AddTapeEntry(std::move(e));
  }
  c.host.UpdateTapeList();
  return true;
}

// --- Saving one entry ---------------------------------------------------------------------------

std::vector<uint8_t> CodeBlockFileBytes(const TTapeEntry& entry, std::string_view fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".tvc") return HeaderAndData(entry);
  // Empty for an entry that is not a Pair, so a lone block gives an empty file here.
  const auto data = PairData(entry);
  if (ext == ".scr") return {data.begin(), data.begin() + static_cast<ptrdiff_t>(std::min<size_t>(data.size(), kScreenBytes))};
  return {data.begin(), data.end()};
}

// The same layout that ImportFileToTape reads back from a .tvd file: type at 0, array name at 14,
// data from 17.
std::vector<uint8_t> DataBlockFileBytes(const TTapeEntry& entry) { return HeaderAndData(entry); }

bool SaveCodeBlock(FileContext& c, const TTapeEntry& entry) {
  const std::string name = FileDialog(c.ui, "Save as CODE file...", ftCode | ftScreen | ftAll,
                                      c.settings.SessionProjectFileName, true, false);
  if (name.empty()) return false;
  // Noted before the write, so the name stays even if the write fails. The extension in it also
  // selects the format of the bytes.
  c.transfer.TransferFileName = name;
  return WriteFileChecked(c.ui, name, CodeBlockFileBytes(entry, name));
}

bool SaveDataBlock(FileContext& c, const TTapeEntry& entry) {
  const std::string name = FileDialog(c.ui, "Save as DATA file...", ftData,
                                      c.settings.SessionProjectFileName, true, false);
  if (name.empty()) return false;
  c.transfer.TransferFileName = name;
  return WriteFileChecked(c.ui, name, DataBlockFileBytes(entry));
}

}  // namespace talvoc
