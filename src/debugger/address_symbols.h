// Names of addresses for the disassembly views: the ROM's labels, the
// system variables (whose bytes are shown as data) and the labels of the
// last assembly into memory. An entry for each of the 65536 addresses, of
// which only those ever named are kept (a few thousand at most, where all
// 65536 would cost the program megabytes at its start); the program keeps
// one table, which the assembler fills and the views read and follow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/observers.h"

namespace talvoc::debugger {

inline constexpr int32_t kNoSymbol = 65536;

struct TSymbol {
  int32_t Kind = 0;  // 0 code; a system variable's size (its bytes are data)
  std::string Name;
  int32_t Address = kNoSymbol;  // the entry's own index, or kNoSymbol
  bool Assembled = false;       // the name is the user's, from an assembly
};

class TAddressSymbols {
 public:
  TAddressSymbols();

  // The entry of an address (one never named: Kind 0, no name, kNoSymbol).
  const TSymbol& operator[](uint16_t address) const {
    static const TSymbol kNone;
    const auto it = entries_.find(address);
    return it == entries_.end() ? kNone : it->second;
  }
  // The name shown for an address, or null when it has none.
  const std::string* NameAt(uint16_t address) const {
    const TSymbol& s = (*this)[address];
    return s.Address == kNoSymbol ? nullptr : &s.Name;
  }

  // Clears every entry, then puts in the ROM's labels and the system
  // variables (Kind = size).
  void LoadRomSymbols();
  // Clearing keeps Kind and Name: a system variable stays data.
  void ClearSymbols(int32_t first, int32_t last);
  // The assembler's list: lines "address,name" with a decimal address;
  // addresses 1..65535 are taken, Kind is left as it is. Its names replace
  // the ROM's at the same address.
  void LoadAsmSymbols(const std::vector<std::string>& lines);
  // The live entry whose name equals text regardless of case: the user's
  // names (from an assembly) first, then the ROM's and the system
  // variables'; the lowest address of each.
  const TSymbol* FindByName(std::string_view text) const;

  // After an assembly into memory: the ROM's labels as they were loaded
  // (an earlier assembly's names below the RAM go), the names above the
  // ROM cleared and the assembler's list taken in, so the system variables
  // still show as data; then Changed is told.
  void TakeAssembly(const std::vector<std::string>& lines);
  Observers<> Changed;

 private:
  // The entries ever named, by address (hashed: the disassembler looks up
  // every address it shows); a cleared one stays (its Kind and Name kept)
  // with Address kNoSymbol.
  std::unordered_map<uint16_t, TSymbol> entries_;
};

}  // namespace talvoc::debugger
