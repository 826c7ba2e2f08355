// 128K paging: ROM selection and RAM banks. Banks are switched by copying
// whole 16 KB blocks in and out of the flat 64 KB Memory, so every other part
// of the program reads and writes one address space.
#include <algorithm>
#include <cstring>

#include "core/machine.h"

namespace talvoc {

namespace {
constexpr uint16_t kPagingRoutines = 0x006B;  // in ROM 0: the routines the 128K ROM runs from RAM
constexpr uint16_t kRomOutStatement = 0x1E7E;  // PC during the OUT of BASIC's OUT statement
// The 128K ROM's system variables, as offsets into the page at 5B00h.
constexpr size_t kRamRst = 0x5D, kBaud = 0x5F, kWidth = 0x64, kOldSp = 0x81, kRenumberFirst = 0x94,
                 kRenumberStep = 0x96;
// The RAM-disk pointers SFNEXT (5B83h) and SFSPACE (5B85h-5B87h).
constexpr size_t kRamDiskPointers = 0x83;
constexpr uint16_t kEmptyCatalogueNext = 0xEBEC;

void PutPageWord(uint8_t* page, size_t offset, uint16_t value) {
  page[offset] = static_cast<uint8_t>(value);
  page[offset + 1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

void Machine::PageROM(bool rom128) {
  if (!rom128) {
    EndRom0Spell();
    if (Rom128Paged) devices_->SettleKeyEvents(*this);
  }
  PutRom(rom128);
}

void Machine::PutRom(bool rom128) {
  if (rom128) {
    if (!Rom128Loaded) return;
    Rom128Paged = 1;
    std::memcpy(Memory.data(), Plus2Rom.data() + (Rom1Selected ? 0x4000 : 0), 0x4000);
  } else {
    // The 128K ROM's statement is over (or abandoned): the program gets its
    // bytes at 5B00h back.
    if (Rom128PageIn) std::swap_ranges(AsidePage.begin(), AsidePage.end(), Memory.begin() + kSystemPage);
    Rom128PageIn = 0;
    std::memcpy(Memory.data(), Rom48Image.data(), 0x4000);
    Rom128Paged = 0;
  }
}

void Machine::PutPagingRoutines() {
  // A 128 holds these at 5B00h from its start-up on. Here that RAM is the
  // program's (and 48K BASIC's printer buffer), so they are put there only
  // when ROM 0, paged in by a program, is about to call through them, and
  // once a spell, which lasts until ROM 1 comes back. A program that keeps
  // its own bytes there with ROM 0 selected and takes an interrupt would
  // fail on the 128 as well.
  if (!Rom128Paged || Rom1Selected || Rom128PageIn || Rom0Spell != kNoRom0Spell) return;
  std::copy_n(Memory.begin() + kSystemPage, kPagingRoutinesSize, Rom0SpellAside.begin());
  CopyPagingRoutines(Memory.data() + kSystemPage);
  Rom0Spell = kRom0SpellOn;
  Rom0WaysToRom1 = 0;
  Rom0SpellInterrupted = 0;
}

void Machine::NoteRom0JumpToSwap() {
  if (Rom0Spell == kNoRom0Spell || !Rom128Paged || Rom1Selected || Rom128PageIn) return;
  if (Rom0WaysToRom1 < 0xFF) ++Rom0WaysToRom1;
}

void Machine::NoteInterruptInPagingRoutines() {
  if (Rom0Spell == kRom0SpellEnding && InPagingRoutines(CPU.PC)) Rom0SpellInterrupted = 1;
}

void Machine::FinishRom0Spell() {
  if (Rom0Spell != kRom0SpellEnding || InPagingRoutines(CPU.PC)) return;
  // Above the stack the routines had when they wrote the latch, the CPU has
  // returned out of them; below it, it is in an interrupt taken in their
  // last instructions, which returns into them, or has left them another way.
  if (CPU.SP > Rom0SpellEndingSP || !Rom0SpellInterrupted) EndRom0Spell();
}

void Machine::EndRom0Spell() {
  if (Rom0Spell == kNoRom0Spell) return;
  Rom0Spell = kNoRom0Spell;
  Rom0WaysToRom1 = 0;
  Rom0SpellInterrupted = 0;
  if (HoldsPagingRoutines(Memory.data() + kSystemPage))
    std::copy(Rom0SpellAside.begin(), Rom0SpellAside.end(), Memory.begin() + kSystemPage);
}

bool Machine::HoldsPagingRoutines(const uint8_t* page) const {
  const uint8_t* routines = Plus2Rom.data() + kPagingRoutines;
  return std::equal(routines, routines + kPagingRoutinesSize, page);
}

std::array<uint8_t, 0x100> Machine::ProgramsPage(const uint8_t* memory, uint8_t pageIn,
                                                 const std::array<uint8_t, 0x100>& aside, uint8_t spell,
                                                 const std::array<uint8_t, kPagingRoutinesSize>& spellAside) const {
  std::array<uint8_t, 0x100> page;
  std::copy_n(pageIn ? aside.data() : memory + kSystemPage, page.size(), page.begin());
  if (spell != kNoRom0Spell && HoldsPagingRoutines(page.data()))
    std::copy(spellAside.begin(), spellAside.end(), page.begin());
  return page;
}

std::array<uint8_t, 0x100> Machine::ProgramsPage() const {
  return ProgramsPage(Memory.data(), Rom128PageIn, AsidePage, Rom0Spell, Rom0SpellAside);
}

std::array<uint8_t, 0x100> Machine::ProgramsPage(const TMachineSnapshot& s) const {
  const TPagingSnapshot& p = s.Paging;
  if (!p.Valid) return ProgramsPage(s.Mem.data(), 0, {}, kNoRom0Spell, {});
  return ProgramsPage(s.Mem.data(), p.Rom128PageIn, p.AsidePage, p.Rom0Spell, p.Rom0SpellAside);
}

void Machine::SelectRom1() {
  if (Rom0Spell == kNoRom0Spell) {
    PageROM(false);
  } else if (Rom0WaysToRom1 > 0) {
    // ROM 0's own way to a ROM 1 routine (its interrupt handler, RST 28h):
    // the routines return to ROM 0.
    --Rom0WaysToRom1;
    PutRom(false);
  } else if (InPagingRoutines(CPU.PC)) {
    // The program called SWAP, or a routine like it, for ROM 1: its bytes
    // come back once the CPU has left the routines.
    Rom0Spell = kRom0SpellEnding;
    Rom0SpellEndingSP = CPU.SP;
    Rom0SpellInterrupted = 0;
    if (Rom128Paged) devices_->SettleKeyEvents(*this);
    PutRom(false);
  } else {
    PageROM(false);  // the program's own write, whatever its stack holds
  }
}

void Machine::CopyPagingRoutines(uint8_t* page) const {
  std::memcpy(page, Plus2Rom.data() + kPagingRoutines, kPagingRoutinesSize);
}

void Machine::BorrowRom128Page() {
  if (Rom128PageIn) return;
  std::swap_ranges(AsidePage.begin(), AsidePage.end(), Memory.begin() + kSystemPage);
  Rom128PageIn = 1;
}

uint8_t* Machine::Rom128Page() { return Rom128PageIn ? Memory.data() + kSystemPage : AsidePage.data(); }

const uint8_t* Machine::Rom128Page() const {
  return Rom128PageIn ? Memory.data() + kSystemPage : AsidePage.data();
}

void Machine::ResetRom128Page() {
  uint8_t* page = Rom128Page();
  std::fill_n(page, AsidePage.size(), 0);
  RamDiskEmpty = 1;
  if (!Rom128Loaded) return;
  // What the 128K ROM's start-up leaves there (before its RAM disk, which
  // InitRamDisk sets up when it is first used): the paging routines and the
  // system variables it sets, the rest of the page cleared by its RAM test.
  CopyPagingRoutines(page);
  page[kRamRst] = 0xCF;                    // RST 08h
  PutPageWord(page, kBaud, 0x000B);        // 9600 baud
  page[kWidth] = 80;                       // the RS232 printer's columns
  PutPageWord(page, kOldSp, 0x5BFF);       // TSTACK
  PutPageWord(page, kRenumberFirst, 10);
  PutPageWord(page, kRenumberStep, 10);
}

void Machine::Write7FFD(uint8_t value) {
  if (!Rom128Loaded) return;
  if (value == 0 && CPU.PC == kRomOutStatement) {
    // BASIC's OUT 32765,0 takes the machine back to the 48K ROM.
    if (Rom128Paged) PageROM(false);
    return;
  }
  if (!CPU.PagingLocked) {
    Last7FFD = value;
    Rom1Selected = (value >> 4) & 1;
    // While a 128K statement runs, its ROM 0 calls the pair's ROM 1 (48K
    // BASIC) and back through this latch, as on a 128K. A program's own
    // write that selects ROM 1 gets the machine's patched 48K ROM, which
    // runs BASIC, its commands, LOAD, reports and BREAK; ROM 0 is the pair's.
    if (Rom128PageIn || !Rom1Selected) {
      // ROM 0 back before the CPU left the routines that selected ROM 1:
      // the spell goes on.
      if (Rom0Spell == kRom0SpellEnding) Rom0Spell = kRom0SpellOn;
      PutRom(true);
    } else {
      SelectRom1();
    }
    SelectRamBank(value & 7);
    CPU.ShadowScreen = (value >> 3) & 1;
    if (value & 0x20) CPU.PagingLocked = 1;
  }
  host_->RenderScreen(*this);
}

void Machine::SelectRamBank(uint8_t n) {
  n &= 7;
  if (n == CPU.RamBank) return;
  std::memcpy(Bank(CPU.RamBank), Memory.data() + 0xC000, 0x4000);
  std::memcpy(Memory.data() + 0xC000, Bank(n), 0x4000);
  CPU.RamBank = n;
}

void Machine::SwapRamBank(uint8_t newBank, uint8_t oldBank) {
  std::memcpy(Bank(oldBank), Memory.data() + 0xC000, 0x4000);
  std::memcpy(Memory.data() + 0xC000, Bank(newBank), 0x4000);
}

void Machine::InitRamDisk() {
  if (!Rom128Loaded || !RamDiskEmpty) return;
  // The 128K ROM's RAM-disk variables, in its page wherever that is, and
  // the end marker of the empty catalogue at EBF6h in bank 7.
  uint8_t* page = Rom128Page();
  PutPageWord(page, kRamDiskPointers, kEmptyCatalogueNext);
  uint8_t* bank7 = CPU.RamBank == 7 ? Memory.data() + 0xC000 : Bank(7);
  bank7[0x2BF6] = 0x00;
  bank7[0x2BF7] = 0xC0;
  bank7[0x2BF8] = 0x00;
  PutPageWord(page, kRamDiskPointers + 2, 0x2BEC);
  page[kRamDiskPointers + 4] = 0x01;
  RamDiskEmpty = 0;
}

std::array<uint8_t, 5> Machine::CurrentRamDiskPointers() const {
  std::array<uint8_t, 5> now;
  std::memcpy(now.data(), Rom128Page() + kRamDiskPointers, now.size());
  return now;
}

bool Machine::RamDiskHasFiles() const {
  if (RamDiskEmpty) return false;
  const std::array<uint8_t, 5> p = CurrentRamDiskPointers();
  return (p[0] | p[1] << 8) != kEmptyCatalogueNext;
}

}  // namespace talvoc
