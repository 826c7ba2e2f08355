// Numeric literals converted by the Spectrum ROM itself.
//
// The ROM turns the digits of a literal into its 5-byte form with its own
// calculator arithmetic, which differs from exact rounding for many
// fractions (0.5 included). To store exactly what a Spectrum stores when the
// line is typed, the ROM's decimal-to-floating-point routine is run on a
// private machine of our own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "basic/spectrum_number.h"

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

class RomLiteralConverter final : public LiteralConverter {
 public:
  // rom: the unpatched 16 KB 48K ROM image.
  explicit RomLiteralConverter(std::span<const uint8_t> rom);
  ~RomLiteralConverter() override;
  RomLiteralConverter(const RomLiteralConverter&) = delete;
  RomLiteralConverter& operator=(const RomLiteralConverter&) = delete;

  // Empty when the ROM refuses the literal ("6 Number too big", "C Nonsense
  // in BASIC") or when it is not an unsigned decimal literal.
  std::string Convert(std::string_view literal) override;

 private:
  std::string RunRom(std::string_view literal);
  std::unique_ptr<Machine> machine_;
  std::unordered_map<std::string, std::string> cache_;
};

// The text the ROM's PRINT gives for a 5-byte number, got by running the
// ROM's own routine (PRINT-FP) on a private machine: at most eight
// significant digits, rounded as the Spectrum rounds, "E" form for very
// large or small values.
class RomNumberPrinter {
 public:
  // rom: a 16 KB 48K ROM image (the trap patches do not reach PRINT-FP).
  explicit RomNumberPrinter(std::span<const uint8_t> rom);
  ~RomNumberPrinter();
  RomNumberPrinter(const RomNumberPrinter&) = delete;
  RomNumberPrinter& operator=(const RomNumberPrinter&) = delete;

  // bytes: the 5 bytes as they lie in memory; empty when not 5 bytes.
  std::string Print(std::string_view bytes);

 private:
  std::string RunRom(std::string_view bytes);
  std::unique_ptr<Machine> machine_;
  std::unordered_map<std::string, std::string> cache_;
};

}  // namespace talvoc::basic
