// The ROM images: checking that they are the standard images, putting them
// into a machine, and rewriting them so that the ROM hands its editor,
// statement, report, reset and keyboard routines to the trap dispatcher.
// The images come as bytes from the machine's owner, which finds and reads
// their files (rom_files.h).
//
// The 48K ROM receives the trap opcode ED 00 at 60 addresses, 17 ordinary
// byte changes and a second keyword table in its spare area; ROM 0 of the
// 128K pair receives three traps and one removed call. Every site is checked
// before anything is written: a ROM that is not the standard image would be
// corrupted by the patches, so it is refused.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoc {

class Machine;
class RomTraps;

// The ROM images a Spectrum runs, as its owner read them: the 48K ROM (16 KB;
// a shorter image fills only the start) and the 128K pair, ROM 0 then ROM 1
// (32 KB; empty when there is none). Unpatched.
struct RomImages {
  std::vector<uint8_t> Rom48;
  std::vector<uint8_t> Plus2;
};

// One place the patcher rewrites: where it is in the ROM's listing, the
// bytes the standard image holds there, the bytes written over them, and
// for a trap (ED 00) the dispatcher's handler (trap_table.h holds them all).
struct RomPatch {
  using TrapFn = void (*)(RomTraps&, Machine&, uint16_t trap);
  uint16_t Address;
  std::string_view Label;  // the listing's label at or before Address (none for ROM 0)
  uint16_t Offset;         // Address less the label's address
  uint8_t Length;
  std::array<uint8_t, 4> Original;
  std::array<uint8_t, 4> Patched;
  bool IsTrap;             // the patch is ED 00 and Handler serves it
  TrapFn Handler;          // null: a plain byte change
};

// The 77 sites of the 48K ROM in address order, and the 3 of ROM 0.
std::span<const RomPatch> Rom48Patches();
std::span<const RomPatch> Rom0Patches();

// The extra keyword table written at 386Eh (380 bytes): a dummy entry, then
// SPECTRUM and PLAY, then the 48K keywords RND to COPY copied from the ROM.
inline constexpr uint16_t ExtraTokenTable = 0x386E;
inline constexpr uint16_t ExtraTokenTableSize = 380;
// The 48K ROM's keyword list that the table copies (0096h-0204h).
inline constexpr uint16_t RomKeywordList = 0x0096;
inline constexpr uint16_t RomKeywordListSize = 367;

// The addresses of the patch sites of rom (a 16 KB 48K image) that hold
// neither the standard bytes nor the patched ones; empty for the standard
// image, patched or not. The spare area must be blank (FFh) or hold the
// extra keyword table.
std::vector<uint16_t> Check48kRom(std::span<const uint8_t> rom);
// The same for ROM 0 of the 128K pair (its three patch sites and the entry
// points of the 128K statements that the traps jump to).
std::vector<uint16_t> Check128kRom0(std::span<const uint8_t> rom0);

// Applies every 48K patch to Memory 0000h-3FFFh (the 48K ROM must be paged
// in), builds the extra keyword table, patches ROM 0 in Plus2Rom when the
// pair is loaded, and copies the patched 48K ROM into Rom48Image. Clears
// TrapActive. Applying it again changes nothing.
void ModifyROMs(Machine& m);

// Puts rom (at most 16 KB) into Memory 0000h, and the pair (empty: none)
// into Plus2Rom with Rom128Loaded set, then checks them before they are
// patched: a 48K ROM that is not the standard image returns false (the
// machine cannot run); a pair that is not the standard +2 pair is dropped
// (Rom128Loaded cleared), so the 128K features are refused rather than run
// on a wrong image. Each refusal is logged through the machine's host.
bool InstallRoms(Machine& m, const RomImages& roms);

// InstallRoms, then ModifyROMs. False when the 48K ROM is not the standard
// image.
bool LoadAndPatchRoms(Machine& m, const RomImages& roms);

}  // namespace talvoc
