/*
 * Fills and searches the table of address names. Names go in as layers, a later one overwriting an
 * earlier one at the same address: ROM labels, system variables, then the assembler's lines.
 * Clearing does not erase an entry but sets its Address to kNoSymbol, so a reader must test
 * Address before using Name. Of the loading methods only TakeAssembly notifies the followers.
 */
#include "debugger/address_symbols.h"

#include <algorithm>
#include <charconv>

#include "core/rom_symbols.h"
#include "debugger/sys_var_table.h"

namespace talvoc::debugger {

namespace {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

TAddressSymbols::TAddressSymbols() = default;

void TAddressSymbols::LoadRomSymbols() {
  // Also resets Assembled, which the loops below do not touch; without it a ROM label could still
  // count as the user's.
  ClearSymbols(0, 65535);
  for (const talvoc::TSymbol& rom : RomSymbols()) {
    TSymbol& e = entries_[static_cast<uint16_t>(rom.Address)];
    e.Kind = rom.Kind;
    e.Name = std::string(rom.Name);
    e.Address = rom.Address;
  }
  for (const TSysVar& v : SysVarTable()) {
    TSymbol& e = entries_[v.Address];
    e.Kind = v.Size;
    e.Name = std::string(v.Name);
    e.Address = v.Address;
  }
}

void TAddressSymbols::ClearSymbols(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, 65535);
  for (auto& [address, e] : entries_)
    if (address >= first && address <= last) {
      e.Address = kNoSymbol;
      e.Assembled = false;
    }
}

void TAddressSymbols::LoadAsmSymbols(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    int32_t address = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + comma, address);
    // Testing end as well as ec refuses a number with a tail: "32768,loop" is taken, "12x,loop" is
    // skipped.
    if (ec != std::errc() || end != line.data() + comma || address < 1 || address > 65535) continue;
    TSymbol& e = entries_[static_cast<uint16_t>(address)];
    e.Address = address;
    e.Name = line.substr(comma + 1);
    e.Assembled = true;
  }
}

void TAddressSymbols::TakeAssembly(const std::vector<std::string>& lines) {
  LoadRomSymbols();
  // Starts at 16384, just above the 16K ROM, and must run before the new list is loaded or it
  // would wipe those names too.
  ClearSymbols(0x4000, 0xFFFF);
  LoadAsmSymbols(lines);
  Changed.Notify();
}

const TSymbol* TAddressSymbols::FindByName(std::string_view text) const {
  // The user's names first, then the ROM's; the lowest address of each.
  const TSymbol* found = nullptr;
  for (const auto& [address, e] : entries_) {
    // A cleared entry keeps its old name; it names nothing any more.
    if (e.Address == kNoSymbol || !SameTextIgnoringCase(e.Name, text)) continue;
    // The hash map has no address order, so the lowest address is found by comparing. With a ROM
    // name at 100 and user names at 40000 and 30000, the one at 30000 wins whatever the order of
    // the walk.
    if (found && (found->Assembled > e.Assembled ||
                  (found->Assembled == e.Assembled && found->Address < address)))
      continue;
    found = &e;
  }
  return found;
}

}  // namespace talvoc::debugger
