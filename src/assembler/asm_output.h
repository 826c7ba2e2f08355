// The assembler editor's output commands without the windows: one assembly
// of a tab (the other open tabs includable) into a scratch copy of memory,
// which the window may run on another thread and stop; then what each
// command delivers: the bytes to copy into memory and the symbol lines for
// the CPU monitor, a binary file's bytes, a CODE block's bytes, or BASIC
// DATA lines with their POKE loader.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/asm_editor.h"
#include "assembler/assembler.h"

namespace talvoc::asmedit {

// A source as the assembler reads it (a copy, so the editor may go on).
struct AsmSourceCopy {
  std::string FileName;
  AsmText Lines;
};

// Consecutive output addresses the assembly wrote, with their bytes.
struct EmittedRun {
  uint16_t Address = 0;
  std::vector<uint8_t> Bytes;
};

// A symbol of a successful assembly, for the CPU monitor.
struct AssembledSymbol {
  uint32_t Value = 0;  // the 32-bit value read as unsigned
  std::string Name;
  std::string SourceFile;  // the defining file; the current tab's name for the main source
};

struct AssemblyResult {
  bool Ok = false;
  bool Stopped = false;
  // The first error; its message names the symbol or the text it is about.
  int32_t ErrorLine = 0;
  std::string ErrorMessage;
  std::string ErrorFile;  // empty: the current tab
  // Output memory for 4000h-FFFFh (a copy of the memory handed in, or zeros).
  std::vector<uint8_t> Output;
  int32_t LowestWritten = 0x10000;
  int32_t HighestWritten = 0;
  // The bytes each source line wrote, by output address, in the last pass.
  std::vector<EmittedRun> Runs;
  int32_t EmittedByteCount = 0;
  std::vector<AssembledSymbol> Symbols;  // bucket by bucket, SET symbols left out

  // The bytes from LowestWritten up to HighestWritten - 1 (empty when none).
  std::vector<uint8_t> WrittenRange() const;
};

// Assembles tabs[current]; every other tab can be INCLUDEd by its name (an
// INCLUDE of the current tab's own file is a recursive one).
// memory48k: the current bytes of 4000h-FFFFh (49152 of them), or empty for
// a zero-filled buffer. stop, when set, ends the assembly as soon as it is true.
AssemblyResult AssembleTab(const std::vector<AsmSourceCopy>& tabs, size_t current,
                           const std::vector<uint8_t>& memory48k, const std::atomic<bool>* stop = nullptr);

// To Memory: copies the runs' bytes into memory (indexed by address).
void CopyRunsToMemory(const AssemblyResult& result, uint8_t* memory64k);

// The symbol lines ("value,name") after an assembly to memory: the symbols
// of each open tab replace that tab's earlier list, and the other tabs'
// lists lose their names of addresses this assembly names or writes (it
// replaces what was there); symbols of files that are not open go straight
// into the list, then every tab's list is appended in tab order.
std::vector<std::string> DistributeSymbols(const AssemblyResult& result,
                                           const std::vector<std::string>& tabFileNames,
                                           std::vector<std::vector<std::string>*> tabSymbols);

// "Assembly succeeded - built N bytes."
std::string SucceededText(int32_t bytes);
// "Assembly failed at line L with error:\r\rM"
std::string FailedText(int32_t line, const std::string& message);

struct DataLineOptions {
  int32_t BytesPerLine = 4;
  int32_t StartLine = 9000;
  int32_t LineStep = 10;
  bool IncludePoke = false;
};
// The number of the last line MakeDataLines would give.
int32_t LastDataLine(const std::vector<EmittedRun>& runs, const DataLineOptions& o);
// The DATA lines (and the loader); callers check LastDataLine first.
std::vector<std::string> MakeDataLines(const std::vector<EmittedRun>& runs, const DataLineOptions& o);

}  // namespace talvoc::asmedit
