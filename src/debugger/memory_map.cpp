#include "debugger/memory_map.h"

#include <algorithm>

#include "core/system_variables.h"
#include "core/luts.h"
#include "core/machine.h"

namespace talvoc::debugger {

namespace {

constexpr std::array<const char*, kMemMapEntries> kNames = {
    "None",      "ROM",       "Display File",     "Attributes", "Printer Buffer", "System Variables",
    "Channels",  "BASIC Program", "Variables",    "Edit Line",  "Workspace",      "Calculator Stack",
    "Spare RAM", "Machine Stack", "GOSUB Stack",  "UDGs"};

}  // namespace

const std::array<const char*, kMemMapEntries>& MemMapEntryNames() { return kNames; }

TMapRegion MemMapRegion(const Machine& m, int entry, uint16_t gosubStackTop, int gosubDepth) {
  auto peek = [&](uint16_t sysvar) { return static_cast<int32_t>(m.GetWord(sysvar)); };
  switch (entry) {
    case 1: return {0, 16384};
    case 2: return {16384, 22528};
    case 3: return {22528, 23296};
    case 4: return {23296, 23552};
    case 5: return {23552, 23734};
    case 6: return {23734, peek(sysvar::PROG)};
    case 7: return {peek(sysvar::PROG), peek(sysvar::VARS)};
    case 8: return {peek(sysvar::VARS), peek(sysvar::E_LINE)};
    case 9: return {peek(sysvar::E_LINE), peek(sysvar::WORKSP)};
    case 10: return {peek(sysvar::WORKSP), peek(sysvar::STKBOT)};
    case 11: return {peek(sysvar::STKBOT), peek(sysvar::STKEND)};
    case 12: return {peek(sysvar::STKEND), m.CPU.SP};
    case 13: return {m.CPU.SP, gosubStackTop};
    case 14: return {gosubStackTop, gosubStackTop + 3 * gosubDepth};
    case 15: return {peek(sysvar::UDG), 65535};
    default: return {};
  }
}

uint32_t MemMapColour(uint8_t byte, uint8_t access, bool inRegion) {
  if (access & Machine::AccessExecuted) return 0x0000FF;
  uint32_t c = GreyLevels[byte];
  if (inRegion || (access & Machine::AccessWritten)) c |= 0xFF0000;
  if (access & Machine::AccessRead) c |= 0x00FF00;
  return c;
}

void DrawMemMap(const Machine& m, TMapRegion region, platform::TFastDIB& dib) {
  if (dib.Width() != 256 || dib.Height() != 256 || dib.Bpp() != 32 || dib.BottomUp()) dib.SetSize(256, 256, 32);
  // The colour of every byte under every access mark, in and out of the
  // region: one look-up per pixel.
  static const auto kTables = [] {
    std::array<std::array<uint32_t, 256>, 16> t{};
    for (int k = 0; k < 16; ++k)
      for (int b = 0; b < 256; ++b)
        t[static_cast<size_t>(k)][static_cast<size_t>(b)] =
            0xFF000000u | MemMapColour(static_cast<uint8_t>(b), static_cast<uint8_t>(k & 7), k >= 8);
    return t;
  }();
  const uint8_t* mem = m.Memory.data();
  const uint8_t* access = m.AccessMap.data();
  const int32_t start = std::clamp(region.Start, 0, 65536);
  const int32_t end = std::clamp(region.End, start, 65536);
  // The rows are contiguous (256 pixels of 4 bytes each).
  uint32_t* px = dib.ScanLine32(0);
  auto span = [&](int32_t from, int32_t to, size_t inRegion) {
    for (int32_t a = from; a < to; ++a) px[a] = kTables[inRegion | (access[a] & 7u)][mem[a]];
  };
  span(0, start, 0);
  span(start, end, 8);
  span(end, 65536, 0);
}

void ClearRegion(Machine& m, TMapRegion region) {
  const int32_t start = std::max(region.Start, 16384);
  const int32_t end = std::min(region.End, 65536);
  for (int32_t a = start; a < end; ++a) m.Memory[static_cast<size_t>(a)] = 0;
}

}  // namespace talvoc::debugger
