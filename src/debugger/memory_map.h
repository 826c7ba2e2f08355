// The memory map: a 256 x 256 picture of the address space, one pixel per
// byte, grey by the byte's set bits, red over the highlighted region, and
// the frame's reads (green), writes (red) and execution (blue) on top.
#pragma once

#include <array>
#include <cstdint>

#include "platform/fast_dib.h"

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

inline constexpr int kMemMapEntries = 16;
inline constexpr int kCalculatorStackEntry = 11;
// "None", "ROM", "Display File" ... "UDGs".
const std::array<const char*, kMemMapEntries>& MemMapEntryNames();

struct TMapRegion {
  int32_t Start = 0;
  int32_t End = 0;  // exclusive; nothing when not above Start
};

// The range of a highlight entry in the machine as it is now.
TMapRegion MemMapRegion(const Machine& m, int entry, uint16_t gosubStackTop, int gosubDepth);
// The colour (0x00RRGGBB) of a byte with its access flags.
uint32_t MemMapColour(uint8_t byte, uint8_t access, bool inRegion);
// Draws all 65536 pixels into a 256 x 256, 32-bit picture.
void DrawMemMap(const Machine& m, TMapRegion region, platform::TFastDIB& dib);
// "Clear": zeros over the region, never below 16384 (the system variables
// may point anywhere).
void ClearRegion(Machine& m, TMapRegion region);

}  // namespace talvoc::debugger
