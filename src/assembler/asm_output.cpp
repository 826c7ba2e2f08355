/*
 * Runs an assembly into a private buffer and turns the outcome into text or bytes for its users.
 * AssembleTab comes first: its callbacks gather the emitted bytes into runs, and on success it
 * adds the written range and the symbols. The other functions read that result without assembling
 * again: copying to memory and building DATA lines work from the runs, WrittenRange cuts a piece
 * from the buffer, and DistributeSymbols uses both runs and symbols. Index 0 of the buffer stands
 * for address 4000h, so addresses are shifted by that much on access.
 */
#include "assembler/asm_output.h"

#include <algorithm>
#include <charconv>

#include "assembler/asm_text.h"

namespace talvoc::asmedit {

namespace {

constexpr size_t kOutputBytes = 0xC000;  // 4000h-FFFFh
constexpr uint16_t kSkippedSymbolFlags = 0x8000 | 0x2000;

}  // namespace

std::vector<uint8_t> AssemblyResult::WrittenRange() const {
  // The untouched limits 10000h and 0 fail the first test and give an empty result. The upper
  // limit is exclusive: 8000h to 8003h gives three bytes.
  if (HighestWritten <= LowestWritten || LowestWritten < 0x4000) return {};
  return {Output.begin() + (LowestWritten - 0x4000), Output.begin() + (HighestWritten - 0x4000)};
}

AssemblyResult AssembleTab(const std::vector<AsmSourceCopy>& tabs, size_t current,
                           const std::vector<uint8_t>& memory48k, const std::atomic<bool>* stop) {
  AssemblyResult r;
  if (current >= tabs.size()) return r;
  // A buffer of another size is replaced by zeros, because the indexing below relies on exactly
  // C000h bytes.
  r.Output = memory48k.size() == kOutputBytes ? memory48k : std::vector<uint8_t>(kOutputBytes, 0);
  TZ80Assembler a;
  a.StopFlag = stop;
  // Runs start afresh with every pass and open only where bytes are written.
  int32_t nextEmit = -1;
  a.OnPassStart = [&](TZ80Assembler&) {
    r.Runs.clear();
    r.EmittedByteCount = 0;
    nextEmit = -1;
  };
  a.EmitProc = [&](TZ80Assembler&, uint16_t address, uint16_t& length, TZ80MemBlock*, int32_t, int32_t) {
    // Lines that write nothing are also reported. Returning before nextEmit changes lets a comment
    // or label between two instructions leave the run unbroken.
    if (length == 0) return;
    // Three bytes at 8000h followed by two at 8003h make one run of five; an emit at 9000h then
    // opens a second run. The initial -1 matches no 16-bit address.
    if (address != nextEmit || r.Runs.empty()) r.Runs.push_back({address, {}});
    std::vector<uint8_t>& bytes = r.Runs.back().Bytes;
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t at = address + i;
      // The byte is read back from Output, which the assembler was given as its output memory.
      // Addresses below 4000h have no place there and are recorded as 0, so the run keeps its
      // length.
      bytes.push_back(at >= 0x4000 && at < 0x10000 ? r.Output[at - 0x4000] : 0);
    }
    nextEmit = address + length;
    r.EmittedByteCount += length;
  };
  // The assembler gets a raw pointer, so Output must not be resized from here until Assemble has
  // returned.
  a.SetOutputMemory(r.Output.data());
  a.MainSourceName = tabs[current].FileName;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (i != current) a.AddSourceFile(tabs[i].Lines, tabs[i].FileName);
  const int32_t errors = a.Assemble(tabs[current].Lines, -1, "");
  r.Stopped = a.Stopped();
  // A stopped assembly returns with Ok false and no error text, and Runs may hold part of a pass.
  // Callers must look at Stopped to tell it from a failure.
  if (r.Stopped) return r;
  if (errors != 0) {
    int32_t code = 0;
    a.GetError(0, r.ErrorLine, r.ErrorMessage, code, r.ErrorFile);
    r.ErrorMessage = AsmErrorText(code, a.Errors().front().Detail);
    return r;
  }
  r.Ok = true;
  // Without an output block the limits keep their defaults, for which WrittenRange returns
  // nothing.
  if (const TZ80MemBlock* b = a.OutputBlock()) {
    r.LowestWritten = b->LowestWritten;
    r.HighestWritten = b->HighestWritten;
  }
  for (const std::vector<int32_t>& bucket : a.SymbolBuckets()) {
    for (int32_t index : bucket) {
      const TAsmSymbol& s = a.Symbols()[static_cast<size_t>(index)];
      if (s.Flags & kSkippedSymbolFlags) continue;
      const std::string& file = s.FileIndex < a.Sources().size() ? a.Sources()[s.FileIndex].Name : std::string();
      r.Symbols.push_back({static_cast<uint32_t>(s.Value), s.Name, file.empty() ? tabs[current].FileName : file});
    }
  }
  return r;
}

void CopyRunsToMemory(const AssemblyResult& result, uint8_t* memory64k) {
  for (const EmittedRun& run : result.Runs)
    for (size_t i = 0; i < run.Bytes.size(); ++i) {
      const uint32_t at = run.Address + i;
      // Addresses below 4000h are left untouched, and a run that goes past FFFFh is cut off there
      // instead of wrapping. The target must hold 65536 bytes.
      if (at >= 0x4000 && at < 0x10000) memory64k[at] = run.Bytes[i];
    }
}

// The two tab vectors run in parallel: the index owner finds in tabFileNames is used in
// tabSymbols, so the latter must be at least as long. A null entry is a tab without a list, whose
// symbols go straight into the result.
std::vector<std::string> DistributeSymbols(const AssemblyResult& result,
                                           const std::vector<std::string>& tabFileNames,
                                           std::vector<std::vector<std::string>*> tabSymbols) {
  std::vector<std::string> list;
  const auto owner = [&](const std::string& file) -> int {
    const std::string key = asmtext::UpperCopy(file);
    for (size_t i = 0; i < tabFileNames.size(); ++i)
      if (asmtext::UpperCopy(tabFileNames[i]) == key) return static_cast<int>(i);
    return -1;
  };
  // The addresses this assembly names or writes: an earlier assembly's
  // names there are gone.
  std::vector<bool> taken(0x10000);
  for (const EmittedRun& run : result.Runs)
    for (size_t i = 0; i < run.Bytes.size(); ++i) taken[(run.Address + i) & 0xFFFF] = true;
  for (const AssembledSymbol& s : result.Symbols)
    if (s.Value <= 0xFFFF) taken[s.Value] = true;
  std::vector<bool> made(tabSymbols.size());
  for (const AssembledSymbol& s : result.Symbols)
    if (const int t = owner(s.SourceFile); t >= 0 && tabSymbols[static_cast<size_t>(t)]) {
      // Clearing is done in a loop of its own, before any line is added. A clear during the adding
      // loop would throw away lines just written.
      tabSymbols[static_cast<size_t>(t)]->clear();
      made[static_cast<size_t>(t)] = true;
    }
  for (size_t t = 0; t < tabSymbols.size(); ++t) {
    if (made[t] || !tabSymbols[t]) continue;
    std::erase_if(*tabSymbols[t], [&](const std::string& line) {
      uint32_t address = 0;
      const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), address);
      // Only a line that starts with a decimal number followed by a comma can be dropped:
      // "32768,START" goes when 32768 is taken. The end is tested before *end is read.
      return ec == std::errc() && end != line.data() + line.size() && *end == ',' && address <= 0xFFFF &&
             taken[address];
    });
  }
  for (const AssembledSymbol& s : result.Symbols) {
    std::string line = std::to_string(s.Value) + "," + s.Name;
    const int t = owner(s.SourceFile);
    if (t >= 0 && tabSymbols[static_cast<size_t>(t)]) tabSymbols[static_cast<size_t>(t)]->push_back(std::move(line));
    else list.push_back(std::move(line));
  }
  for (const std::vector<std::string>* tab : tabSymbols)
    if (tab) list.insert(list.end(), tab->begin(), tab->end());
  return list;
}

std::string SucceededText(int32_t bytes) { return "Assembly succeeded - built " + std::to_string(bytes) + " bytes."; }

std::string FailedText(int32_t line, const std::string& message) {
  return "Assembly failed at line " + std::to_string(line) + " with error:\r\r" + message;
}

// Counts lines by rounding each run up to full lines. Runs of 10 and 4 bytes at 4 per line need 3
// + 1 lines, so the defaults end at 9030, or 9040 with the loader. The sum is 64-bit and capped,
// so too large a program shows up as a huge line number.
int32_t LastDataLine(const std::vector<EmittedRun>& runs, const DataLineOptions& o) {
  int64_t lines = o.IncludePoke ? 1 : 0;
  const int64_t per = std::max(1, o.BytesPerLine);
  for (const EmittedRun& run : runs) lines += (static_cast<int64_t>(run.Bytes.size()) + per - 1) / per;
  const int64_t last = o.StartLine + (std::max<int64_t>(lines, 1) - 1) * o.LineStep;
  return static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX));
}

std::vector<std::string> MakeDataLines(const std::vector<EmittedRun>& runs, const DataLineOptions& o) {
  std::vector<std::string> out;
  int32_t n = o.StartLine;
  const std::string next = std::to_string(n + o.LineStep);
  if (o.IncludePoke) {
    // The loader's FOR fixes its limit on entry, so the variable holding the count can then be
    // reused for the bytes. Several runs need an outer loop that reads an address and a count for
    // each.
    if (runs.size() <= 1)
      out.push_back(std::to_string(n) + " RESTORE " + next + ": READ A,B: FOR C=A TO A+B-1: READ B: POKE C,B: NEXT C");
    else
      out.push_back(std::to_string(n) + " RESTORE " + next + ": FOR A=1 TO " + std::to_string(runs.size()) +
                    ": READ B,C: FOR D=B TO B+C-1: READ C: POKE D,C: NEXT D: NEXT A");
    n += o.LineStep;
  }
  const size_t per = static_cast<size_t>(std::max(1, o.BytesPerLine));
  for (const EmittedRun& run : runs) {
    // Address and length open a run's first line and do not count towards BytesPerLine. Six bytes
    // at 32768 give "9000 DATA 32768,6,1,2,3,4" and then "9010 DATA 5,6".
    std::string line = std::to_string(n) + " DATA " + std::to_string(run.Address) + "," +
                       std::to_string(run.Bytes.size());
    for (size_t i = 0; i < run.Bytes.size(); ++i) {
      if (i > 0 && i % per == 0) {
        out.push_back(line);
        n += o.LineStep;
        line = std::to_string(n) + " DATA ";
      } else {
        line += ",";
      }
      line += std::to_string(run.Bytes[i]);
    }
    out.push_back(line);
    n += o.LineStep;
  }
  return out;
}

}  // namespace talvoc::asmedit
