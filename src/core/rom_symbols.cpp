/*
 * Finds the label of a ROM address by binary search, which needs RomSymbols in ascending order; an
 * empty table gives no label.
 */
#include "core/rom_symbols.h"

#include <algorithm>

namespace talvoc {

std::optional<std::string_view> RomLabelAt(uint16_t address) {
  auto table = RomSymbols();
  auto it = std::lower_bound(table.begin(), table.end(), address,
                             [](const TSymbol& s, int32_t a) { return s.Address < a; });
  if (it == table.end() || it->Address != address) return std::nullopt;
  return it->Name;
}

}  // namespace talvoc
