// The 71 system variables of the 48K ROM in address order (the one-byte
// halves of COORDS and S_POSN and the unused bytes are rows of their own):
// size in bytes, name and address, KSTATE (23552) to P_RAMT (23732).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace talvoc::debugger {

struct TSysVar {
  uint8_t Size;
  std::string_view Name;
  uint16_t Address;
};

std::span<const TSysVar> SysVarTable();

}  // namespace talvoc::debugger
