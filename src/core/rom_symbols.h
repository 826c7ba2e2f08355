// The labels of the 48K ROM (from the published commented listing), in
// ascending address order, for the disassembly views. The table is
// generated at build time from the annotated listing; it is empty when the
// listing was not available to the build.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace talvoc {

struct TSymbol {
  int32_t Kind;           // 0 for every ROM label
  std::string_view Name;  // "START", "KEY-LINE", "ed-keys-t" ...
  int32_t Address;
};

std::span<const TSymbol> RomSymbols();

// The first label at address, if any.
std::optional<std::string_view> RomLabelAt(uint16_t address);

}  // namespace talvoc
