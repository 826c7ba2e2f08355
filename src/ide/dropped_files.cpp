/*
 * Sorts a dropped file into a kind by its extension, and separately writes the bytes of a CODE
 * file or a screen straight into the machine's Memory, the caller choosing which.
 */
#include "ide/dropped_files.h"

#include <algorithm>

#include "core/machine.h"
#include "files/ascii.h"

namespace talvoc {

DropKind DroppedFileKind(std::string_view fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return DropKind::Ignored;
  const std::string ext = ToLowerAscii(base.substr(dot));
  if (ext == ".bas" || ext == ".sna" || ext == ".tap" || ext == ".z80") return DropKind::Program;
  if (ext == ".tvc") return DropKind::Code;
  if (ext == ".scr") return DropKind::Screen;
  return DropKind::Ignored;
}

bool ApplyDroppedCode(Machine& m, std::span<const uint8_t> file, std::string* why) {
  constexpr size_t kHeader = 17;
  if (file.size() < kHeader) {
    if (why) *why = "The file is too short to hold a CODE header.";
    return false;
  }
  const size_t length = GetWord(file.data() + 11);
  const uint32_t start = GetWord(file.data() + 13);
  // The size check above keeps this subtraction from wrapping below zero.
  if (file.size() - kHeader < length) {
    if (why) *why = "The file is shorter than its header says.";
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    const uint32_t address = start + static_cast<uint32_t>(i);
    // The 32-bit sum passes FFFFh instead of wrapping: start FFF0h with length 20h writes 16 bytes
    // and stops.
    if (address > 0xFFFF) break;
    if (address < 0x4000) continue;
    m.Memory[address] = file[kHeader + i];
  }
  return true;
}

void ApplyDroppedScreen(Machine& m, std::span<const uint8_t> file) {
  // Taking the smaller size keeps a short file from being read past its end.
  const size_t n = std::min<size_t>(file.size(), 6912);
  std::copy_n(file.begin(), n, m.Memory.begin() + 0x4000);
}

}  // namespace talvoc
