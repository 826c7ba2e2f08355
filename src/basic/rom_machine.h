// A private machine for running routines of the 48K ROM away from the live
// machine: its own memory, registers and debugger state, the unpatched ROM,
// and hooks that reach nothing outside it. The trap opcode ED 00 finds no
// dispatcher there and runs as a NOP; IN reads FFh and OUT does nothing; no
// host, device or debugger hook is called.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

// rom: the unpatched 16 KB 48K ROM image, put into Rom48Image and paged in.
std::unique_ptr<Machine> MakeRomMachine(std::span<const uint8_t> rom);

}  // namespace talvoc::basic
