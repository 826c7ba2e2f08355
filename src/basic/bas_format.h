// The .bas text format: a BASIC program as readable text.
//
// One listing line per program line ("  10 PRINT \{i2}"hello""), with Spectrum
// codes that plain text cannot show written as escapes, optionally preceded by
// a Check line (a CRC of the rest), an Auto line (the autostart line), #Note
// lines and the values of the program's variables. Lines end with CR LF.
//
// The reader also takes hand-written files: lines may be numbered by "@"
// labels instead of numbers, long lines continue after a final "\", and what
// it cannot read is reported in log lines while the rest loads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

class LiteralConverter;

inline constexpr uint16_t kNoAutostart = 32768;

// ---- Writing --------------------------------------------------------------------

struct BasWriteOptions {
  uint16_t autostart = kNoAutostart;  // an "Auto" line when below 32768
  std::vector<std::string> notes;     // "#Note" lines
  // Each statement of a multi-statement line on a continuation line.
  bool pretty = false;
  // Variable values are written as the shortest text that this converter
  // turns back into the same 5 bytes (exact rounding when none is given).
  // Use the converter the reader will use.
  LiteralConverter* numbers = nullptr;
};

// A line of the program that its text will not give back as it is: the
// reader makes other bytes of it (a record whose length field is not its
// body's, a line without its 13, or bytes no text gives back), or the bytes
// after it that make no line.
struct UnkeptLine {
  uint16_t number = 0;
  int repeat = 0;           // 0 for the first line of that number, 1 the second...
  bool bytesAfter = false;  // the bytes after the line, up to the variables
  bool operator==(const UnkeptLine&) const = default;
};

// The text of a program image: the line records (programLength bytes),
// followed by the variables area (with or without its end marker 128).
// Every line is written so that the reader gives its bytes back: as the
// listing shows it where that reads back, otherwise with escapes where the
// listing's text would read otherwise (a hidden number other than the one
// shown is written out after it as "\#014" and five "\#nnn"). A program
// whose line numbers do not rise all the way says that its lines are kept
// in the order written. The variables come back whole: written in memory
// order, each as its kind is written where that gives its record back (a
// name code that is no letter as "\#nnn", a number in a form no literal
// gives followed by its bytes as in lines), otherwise as "Var: Bytes", as
// are the bytes after the last record; a last line that runs past the
// stated program length is said with where the variables start. unkept,
// when given, receives the lines that still do not come back as they are.
std::string BuildBasText(std::span<const uint8_t> image, size_t programLength,
                         const BasWriteOptions& options, std::vector<UnkeptLine>* unkept = nullptr);
// The same for the program and variables in memory (PROG to the edit line).
std::string BuildBasText(const Machine& m, const BasWriteOptions& options,
                         std::vector<UnkeptLine>* unkept = nullptr);

// text with its Check line in front, as written to disk.
std::string WithBasCheckLine(std::string_view text);

// name with ".bas" added unless its extension already is ".bas" (any case).
std::string BasFileName(std::string_view name);

// ---- Checksum -------------------------------------------------------------------

// Reflected CRC-32 (polynomial EDB88320h) from FFFFFFFFh without the final
// inversion, as 8 upper-case hexadecimal digits: "abc" gives "CADBBE3D".
std::string Crc32Hex(std::string_view text);

// The checksum of a .bas text: Crc32Hex of its logical lines, leaving out
// those starting with "check" in any case, each followed by CR LF, then
// "$$END$$" and CR LF.
std::string BasChecksum(std::span<const uint8_t> file);

// ---- Reading --------------------------------------------------------------------

struct BasReadOptions {
  std::string fileName;          // for the log lines
  bool acceptAutostart = false;  // the Auto line counts (option on, Shift not held)
  LiteralConverter* numbers = nullptr;  // required: the 5-byte form of literals
  // Largest program and variables image; variables that would pass it are
  // refused. The default is the room of a freshly started 48K machine.
  size_t maxImageBytes = 65536 - 23755;
};

struct BasLoad {
  std::string program;    // line records in line-number order
  std::string variables;  // variable records, no end marker
  // The variables start this many bytes before the end of the program's
  // lines: a line runs past them, as a tape header whose program length is
  // shorter than its lines leaves it.
  size_t variablesInLines = 0;
  // The program length of the image program + variables (VARS - PROG).
  size_t ProgramLength() const { return program.size() - std::min(variablesInLines, program.size()); }
  uint16_t autostart = kNoAutostart;  // the Auto line, when it counts
  uint16_t autoLine = kNoAutostart;   // the Auto line, whether it counts or not
  std::vector<std::string> notes;
  std::vector<std::string> log;  // for the log window
  // Program and variable lines of the file left out (each has its log line).
  size_t lostLines = 0;
  // Not empty: the text of the report R the emulated LOAD stops with (a bad
  // line number or escape group).
  std::string report;
  bool checksumMismatch = false;
};

// Hand-typed text is read in line-number order, a later line replacing an
// earlier one of the same number; a file whose Check line matches, or that
// says its lines are kept in the order written, gives every line back in
// its order.
BasLoad ParseBasFile(std::span<const uint8_t> file, const BasReadOptions& options);
inline BasLoad ParseBasFile(std::string_view text, const BasReadOptions& options) {
  return ParseBasFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
}

}  // namespace talvoc::basic
