// The BASIC variables area in the emulated memory, read without the ROM.
//
// From the address in VARS, one record per variable, ended by the byte 128.
// The top three bits of a record's first byte give its kind, the low five
// its letter (1 = "a"):
//   010 string: length (2), characters
//   011 number with a one-letter name: value (5)
//   100 array of numbers: length of the rest (2), dimension count (1),
//       sizes (2 each), elements (5 each, last subscript fastest)
//   101 number with a longer name: the further characters, the last with
//       bit 7 set, then the value (5)
//   110 array of characters: as the array of numbers with 1-byte elements
//   111 FOR control variable: value, limit, step (5 each), looping line
//       (2), statement (1)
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

class RomNumberPrinter;

enum class VarKind { String, Number, NumberArray, LongNumber, CharArray, ForLoop };

// Offsets are from the start of the area walked.
struct VariableRecord {
  VarKind kind = VarKind::Number;
  uint32_t offset = 0;  // of the first byte
  uint32_t length = 0;  // of the whole record
  // Lower case; "$" after the letter of strings and character arrays.
  std::string name;
  // Arrays: the dimension sizes; the contents start at data.
  std::vector<uint16_t> dims;
  uint32_t data = 0;  // the value, characters or elements
  uint32_t dataLength = 0;
};

// The records of an area, in order. The walk stops at the end marker, at a
// first byte below 64 (a damaged area) and at a record that would run past
// the area.
std::vector<VariableRecord> VariableRecords(std::span<const uint8_t> area);
// The variables area in memory: from VARS up to the edit line.
std::span<const uint8_t> VariablesArea(const Machine& m);

// The variable names in the order of the area.
std::vector<std::string> ListVariableNames(const Machine& m);

// The value of the first variable named name (letter case ignored) as display
// text; "Variable not found" when there is none.
//   number: 1.5   string: "ab" (escaped)   array of numbers: 1, 2, 3
//   array of characters: "abcdef" (escaped)   FOR: 3 TO 10 STEP 1 [20:2]
// Numbers are shown as the ROM's PRINT shows them (through printer when
// given, so that its cache serves repeated values).
std::string GetVariableValueText(const Machine& m, std::string_view name, RomNumberPrinter* printer = nullptr);
// Numbers through printer (as the ROM prints them); without one, or where it
// fails, with ten significant digits.
std::string VariableValueText(std::span<const uint8_t> area, const VariableRecord& v,
                              RomNumberPrinter* printer = nullptr);

// The 5 bytes at offset of an area as a string.
std::string NumberBytesAt(std::span<const uint8_t> area, uint32_t offset);

}  // namespace talvoc::basic
