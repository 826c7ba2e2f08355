// The BASIC program in the emulated memory, read and changed directly
// (without the ROM) while the machine is stopped.
//
// The program is a run of line records from PROG up to VARS, in ascending
// line-number order:
//   line number (2 bytes, high byte first), length of the rest (2 bytes,
//   little-endian), the tokenised body, 13.
// Inside a body every numeric literal outside strings and REM text is
// followed by the marker 14 and its 5-byte form; scanners skip those six
// bytes outside strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

// Address of the record of line n when it exists (positive); otherwise minus
// the address of the first record with a higher number, or minus VARS when
// every line is lower. n = 65535 gives PROG.
int32_t FindLineAddress(const Machine& m, uint16_t n);

// Address of statement s (1-based) of line n: the record's address for s = 1
// or when the line has fewer statements, else the byte after the (s-1)-th
// separator (":" or THEN outside strings; REM ends the search). When line n
// does not exist, the first higher record; when every line is lower,
// fallback. n = 65535 means the program's first line.
uint16_t FindStatementAddress(const Machine& m, uint16_t n, int s, uint16_t fallback);

// Opens (distance > 0) or closes (distance < 0: the |distance| bytes just
// below at) room the way the ROM does: the bytes from at up to STKEND move by
// distance and every pointer variable VARS..STKEND whose value is at least at
// moves with them. An opened gap is not written.
// Refused (false, nothing changed) when the calculator stack would come
// within the ROM's 80-byte margin of the machine stack or pass 65535 (the
// ROM's "4 Out of memory"), or when the block is not a valid one.
bool MakeRoom(Machine& m, uint16_t at, int32_t distance);

// Whether distance more bytes fit between STKEND and the machine stack.
bool HasRoomFor(const Machine& m, uint32_t distance);

// MakeRoom with its own rule for the pointers: those whose value is at least
// pointerMin move (the edit-line writer moves the ones above the line start).
bool MoveAreaAndPointers(Machine& m, uint16_t from, int32_t distance, uint32_t pointerMin);

// Removes the listed lines (any order; numbers not in the program ignored).
void DeleteProgramLines(Machine& m, std::span<const int> lines);

// The listing text (lines separated by 13, each starting with its number)
// without the listed lines; the result ends with 13. An empty text stays
// empty.
std::string DeleteListingLines(std::string_view listing, std::span<const int> lines);

// Lines given as decimal numbers each ended by 13 ("20\r100\r").
std::vector<int> ParseLineList(std::string_view list);

// Change-detection value of the program: CRC-32 over the bytes PROG..VARS
// followed by their length (2 bytes, little-endian).
uint32_t ProgramChecksum(const Machine& m);
// The same of a whole memory image (a stored machine state).
uint32_t ProgramChecksum(std::span<const uint8_t, 0x10000> memory);
// The same of these line records (a program area holding them).
uint32_t LinesChecksum(std::span<const uint8_t> lines);

// Number of line records between PROG and VARS.
int CountProgramLines(const Machine& m);

// What the program in memory needs: 128K BASIC (a SPECTRUM or PLAY token, or
// a RAM-disk "!" form of CAT, ERASE, MERGE, VERIFY, LOAD or SAVE), or 48K
// BASIC (a string literal holding code 163 or 164, user-defined graphics T
// and U that 128K BASIC takes as keywords). Sets Machine::Is128KMode and
// Machine::Program48KOnly and returns them; redrawing the token table is the
// caller's.
struct ProgramModes {
  bool Is128KMode = false;
  bool Program48KOnly = false;
};
ProgramModes ScanProgramFor128K(Machine& m);

// count bytes from address on as a string of Spectrum codes; addresses wrap
// from 65535 to 0.
std::string MemoryToString(const Machine& m, uint16_t address, size_t count);

// True when FLAGX bit 5 is clear: the ROM edits a command or program line
// (false during INPUT).
bool IsEditMode(const Machine& m);
// True when TV_FLAG bit 0 is set: the ROM works in the lower screen.
bool IsLowerScreenActive(const Machine& m);

// ---- Walking the records ------------------------------------------------------

// A line as the ROM's LIST finds it. LIST does not read the length field: it
// prints a line up to its 13 (stepping over the six bytes of each hidden
// number wherever one stands), and the next line starts after that 13. The
// one exception kept here is a 13 inside REM text or a string literal that
// the length field steps over to a later 13: the interpreter runs such a
// line by its length field, so machine code in a REM line stays whole.
struct LineRecord {
  uint16_t address = 0;  // of the record's first byte
  uint16_t number = 0;
  uint16_t length = 0;   // the length field as stored; only the running ROM uses it
  uint32_t bodyEnd = 0;  // the line's 13, or the end of the area when none ends it
  bool closed = false;   // a 13 ends the line
  // First byte of the body and the byte after the line.
  uint32_t body() const { return address + 4u; }
  uint32_t end() const { return closed ? bodyEnd + 1 : bodyEnd; }
};

// The lines from start on. A line starts wherever the one before ended, as
// long as four bytes remain in the area and it starts before vars; from vars
// on only while its first byte is below 40h (LIST's own end: no line number
// is that high, and every variable and the variables' end marker is). So
// lines 16384 and above in the program are listed, and a header that states
// too short a program loses none. A line with no 13 runs to the end of the
// area.
std::vector<LineRecord> ProgramLines(std::span<const uint8_t> area, uint32_t start, uint32_t vars);
// The lines in memory from PROG, in the program and variables area (up to
// the variables' end marker before E_LINE).
std::vector<LineRecord> ProgramLines(const Machine& m);

// The byte after the program's last line, or VARS when that is further on:
// where the program ends for the listing, and where a line higher than every
// other goes.
uint32_t ProgramEnd(const Machine& m);

// The bytes of a record: the line number (high byte first), the body's
// length (low byte first) and the body, which ends with its 13.
std::string LineRecordBytes(uint16_t number, std::string_view body);

// The line at address, when one starts there (as ProgramLines would take it).
bool ReadLineRecord(const Machine& m, uint32_t address, LineRecord& out);
bool ReadLineRecord(std::span<const uint8_t> area, uint32_t offset, uint32_t vars, LineRecord& out);

// Replaces the program bytes from..to (to not included) by bytes, moving
// what follows and its pointers as MakeRoom does; PROG stays. VARS, when it
// lay inside or before the replaced bytes (a line ran past it), ends up
// after the new bytes. False (nothing changed) when there is no room.
bool ReplaceProgramBytes(Machine& m, uint32_t from, uint32_t to, std::string_view bytes);

}  // namespace talvoc::basic
