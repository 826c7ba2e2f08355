// What the tape window does to the in-memory tape, without the window: the
// list's texts, the edit commands (clear, delete, cut, copy, paste, moves,
// the marker), the block properties dialog's edit of a header, the entries
// made from files, the program, the screen or a range of memory, and the
// single-block "Save As..." outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_host.h"
#include "files/tape.h"

namespace talvoc {

// The name of an entry (bytes 4..13) with trailing blanks removed.
std::string TapeEntryName(const TTapeEntry& entry);
// The list's text of an entry ("Program: X LINE 10", "Bytes: Unnamed CODE
// 16384,6912", "Number Array: A[a]"); empty for other types and lone blocks.
std::string TapeEntryText(const TTapeEntry& entry);

// The edit commands. An index out of range does nothing.
// Empties the tape; TapePosition keeps its value.
void ClearTape(TapeList& tape);
// TapePosition is not adjusted.
void DeleteTapeEntry(TapeList& tape, size_t index);
void CopyTapeEntry(TapeList& tape, size_t index);
void CutTapeEntry(TapeList& tape, size_t index);
// Inserts the clipboard before selected, or appends without a selection.
// Nothing when the clipboard is empty.
void PasteTapeEntry(TapeList& tape, std::optional<size_t> selected);
// Swaps with the entry above (up) or below; returns the moved entry's new
// index (the same index when it cannot move).
size_t MoveTapeEntry(TapeList& tape, size_t index, bool up);

// --- Block properties ---------------------------------------------------------------------

// What the block properties dialog shows of an entry.
struct BlockPropertiesView {
  enum class Page { Default, Code, Variable, None } page = Page::None;
  std::string heading;        // "Program: Block"...
  std::string name;           // the ten name bytes, trailing blanks kept
  bool autostartEnabled = false;
  std::string line;           // the line box (programs; empty when disabled)
  std::string start, length;  // CODE
};
BlockPropertiesView ViewBlockProperties(const TTapeEntry& entry);

// The dialog's boxes at Okay.
struct BlockPropertiesEdit {
  std::string name;
  bool autostartEnabled = false;
  std::string line;   // programs, read when autostartEnabled
  std::string start;  // CODE
};
// What became of an edit: a refused number keeps the dialog open, with a
// message box saying what is allowed.
struct BlockPropertiesResult {
  bool Stored = true;
  std::string Text, Caption;  // the refusal
  bool LineRefused = false;   // the line box, else the start address box
};
// Applies the edit to entry index: the name always (also when the numbers are
// refused), the autostart line (0..9999) or the start address (0..65535, and
// low enough that the block ends by 65535) when they are decimal numbers in
// range; the header checksum follows.
BlockPropertiesResult ApplyBlockProperties(TapeList& tape, size_t index, const BlockPropertiesEdit& edit);

// A decimal integer within lo..hi (blanks around allowed), else nullopt.
std::optional<int> ParseDecimalInRange(std::string_view text, int lo, int hi);

// --- Entries from the machine and from files --------------------------------------------------

// "Unnamed" CODE of memory from start for length bytes; a range running past
// 65535 is cut there (the entry's length says so). nullopt for length 0.
std::optional<TTapeEntry> MemoryBlockEntry(std::span<const uint8_t, 0x10000> memory,
                                           uint16_t start, uint32_t length);
// The screen (16384, 6912 bytes) as "Unnamed" CODE.
std::optional<TTapeEntry> ScreenEntry(std::span<const uint8_t, 0x10000> memory);
// The program in memory with its variables, every byte as the ROM's SAVE
// writes them, as a program entry named after the project (first ten
// characters) with the autostart line given (32768 or more: none). Its
// lengths are the ROM's sums, whatever PROG, VARS and E_LINE hold; nullopt
// when its block is longer than a tape block holds (ProgramSaveLength).
std::optional<TTapeEntry> CurrentProgramEntry(const Machine& m, std::string_view projectName, uint16_t autostart);
// The length of the block the ROM's SAVE writes of the program in memory:
// E_LINE - PROG - 1, modulo 65536.
uint16_t ProgramSaveLength(const Machine& m);

// Imports a file into the tape by its extension (.bas, .sna, .z80, .tvc,
// .tvd, .scr, .tap, .tzx; anything else as CODE at 32768): replace puts the
// file's entries in place of the tape (TapePosition back to 0), asking first
// when the tape holds unsaved blocks. A file that gives no block is refused
// with a message saying why, and a missing file clears TransferFileName:
// both leave the tape as it was (false). The list is rebuilt through the
// host.
bool ImportFileToTape(FileContext& c, const std::string& fileName, bool replace);

// --- Saving one entry ---------------------------------------------------------------------------

// The bytes "Save As..." writes for a CODE entry by the file's extension:
// ".tvc" the 17 header bytes and the data, ".scr" the first 6912 data bytes,
// anything else the data alone.
std::vector<uint8_t> CodeBlockFileBytes(const TTapeEntry& entry, std::string_view fileName);
// The 17 header bytes and the data (an array entry's ".tvd" file).
std::vector<uint8_t> DataBlockFileBytes(const TTapeEntry& entry);
// Asks for a name and writes the entry (false when cancelled or failed).
bool SaveCodeBlock(FileContext& c, const TTapeEntry& entry);
bool SaveDataBlock(FileContext& c, const TTapeEntry& entry);

}  // namespace talvoc
