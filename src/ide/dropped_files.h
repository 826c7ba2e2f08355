// Files dropped onto the main window: programs, tapes and snapshots open as
// File > Open would; a CODE file's data and a screen go straight into memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talvoc {

class Machine;

enum class DropKind { Program, Code, Screen, Ignored };

// By the extension, compared in lower case.
DropKind DroppedFileKind(std::string_view fileName);

// A CODE file (17-byte tape header, then the data): the header's length of
// bytes goes to memory from the header's start address. A file shorter than
// its header says is refused (false, with the reason); bytes that would lie
// below 4000h (the ROM) or past FFFFh are not written.
bool ApplyDroppedCode(Machine& m, std::span<const uint8_t> file, std::string* why);

// A screen: its first 6912 bytes (or fewer, when shorter) go to 4000h.
void ApplyDroppedScreen(Machine& m, std::span<const uint8_t> file);

}  // namespace talvoc
