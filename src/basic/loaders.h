// BASIC text generated from a block of bytes: DATA lines with an optional
// POKE loader, a REM line carrying machine code, and the listing of a raw
// program image. Each generator returns the lines as text ("10 DATA 1,2"),
// ready to be entered as program lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc::basic {

// Longest DATA line the generators write, in characters.
inline constexpr size_t kMaxDataLineLength = 240;

// DATA lines of decimal values. bytesPerLine 0 fills each line as far as it
// fits. With the loader, line startLine holds
// "RESTORE ...: FOR F=...: READ A: POKE F,A: NEXT F" and the DATA lines
// follow from startLine + step.
std::vector<std::string> MakeDecimalDataLines(std::string_view data, bool withLoader,
                                              uint16_t bytesPerLine, uint16_t startLine,
                                              uint16_t step, uint16_t address);

// DATA lines of hexadecimal strings ("FF0A"). Every line but the last holds
// the same number of bytes (bytesPerLine, or what fits when it is 0 or too
// many), and the loader's address formula uses that number.
std::vector<std::string> MakeHexDataLines(std::string_view data, bool withLoader,
                                          uint16_t bytesPerLine, uint16_t startLine, uint16_t step,
                                          uint16_t address);

// One line carrying the bytes after REM, to be called with GO SUB. With a
// stub, machine code in front of the bytes copies them to address and then
// jumps there (forceJump) or returns to BASIC; forceJump alone puts only the
// jump in front. With neither the line is just "N REM bytes".
struct RemCodeLine {
  std::string line;
  // The REM bytes hold a carriage return (13), which ends a program line:
  // such a line cannot be entered intact; poke the bytes instead.
  bool holdsCarriageReturn = false;
};
RemCodeLine MakeRemCodeLine(std::string_view data, bool addStub, uint16_t lineNumber,
                            uint16_t address, bool forceJump);

// The listing of a program image (line records from its start), one text
// line per program line, detokenised and escaped. Lines are taken as LIST
// takes them, up to the first that is not a program line (the variables
// area) or has no room for its four header bytes.
std::vector<std::string> ProgramImageToText(std::string_view image);

// Writes the bytes into memory from address on, never below 4000h (the ROM)
// and never past FFFFh.
void PokeBytes(std::string_view data, uint16_t address, std::span<uint8_t, 0x10000> memory);

}  // namespace talvoc::basic
