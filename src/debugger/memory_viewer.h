// The memory viewer's engine: which bytes of the emulated memory the hex
// grid shows, what the user's changes write back, and the address box's Go
// and Find.
//
// Whole-memory mode (length 0 or 65536) is not modal: the machine may run
// on while it is open, so the grid's copy grows stale. Only the bytes the
// user changed are written, when they change and never below 16384; the
// close question asks only about those bytes. Block mode (modal, machine
// paused) copies its block back on Okay, never below 16384.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/hex_document.h"

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

inline constexpr uint16_t kRomEnd = 16384;     // the ROM area ends here
inline constexpr uint16_t kScreenEnd = 23296;  // the display file and attributes end here

class TMemoryViewer {
 public:
  TMemoryViewer(Machine& m, THexDocument& grid);

  int32_t HexBlockStart = 0;
  int32_t HexBlockLength = 0;
  bool WholeMemory() const { return HexBlockLength == 0 || HexBlockLength == 65536; }

  // Loads a copy of Length bytes from Start (wrapping at 64 KB).
  void ShowBlock(int32_t start, int32_t length);
  // The grid may be typed into at the cursor (not the ROM in whole mode).
  bool Writable(size_t cursor) const;
  // The grid reported a change at these offsets.
  void GridChanged(std::span<const size_t> offsets);
  // "Address: a   Value: v  Word: w" (or "Position: ..." in block mode).
  std::string StatusText(size_t cursor) const;

  // Closing asks "store those changes?" only when this is true.
  bool HasUnstoredChanges() const;
  // "Yes" to that question, and Okay in block mode.
  void StoreChanges();

  // Told when the emulated screen memory was written.
  std::function<void()> ScreenChanged;

 private:
  uint16_t AddressOf(size_t offset) const { return static_cast<uint16_t>(HexBlockStart + static_cast<int32_t>(offset)); }
  bool Differs(size_t offset) const;

  Machine& m_;
  THexDocument& grid_;
  std::vector<uint8_t> userChanged_;  // whole mode: offsets the user changed
};

// The address a text in the address box stands for, -1 for none: a decimal
// number, line:statement, a variable's name, or a system variable's name
// (the address it holds; STRMS and MEMBOT their own).
int32_t ResolveGoAddress(const Machine& m, std::string_view text);
// The address box's drop-down list: "- System Variables", the names Go
// knows, and when there are variables "- Variables" and their names.
std::vector<std::string> GoListEntries(const Machine& m);
// Find from the byte after the cursor to the end, then from the start to the
// byte before the cursor.
std::optional<size_t> FindWrapping(const THexDocument& grid, std::string_view text, size_t cursor);

}  // namespace talvoc::debugger
