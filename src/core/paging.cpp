// 128K paging: ROM selection and RAM banks. Banks are switched by copying
// whole 16 KB blocks in and out of the flat 64 KB Memory, so every other part
// of the program reads and writes one address space.
#include <cstring>

#include "core/machine.h"

namespace talvoc {

namespace {
constexpr uint16_t kPagingRoutines = 0x006B;  // in ROM 0: the routines the 128K ROM runs from RAM
constexpr uint16_t kPagingRoutinesRam = 0x5B00;
constexpr size_t kPagingRoutinesSize = 0x58;
constexpr uint16_t kRomOutStatement = 0x1E7E;  // PC during the OUT of BASIC's OUT statement
// The 128K ROM's RAM-disk pointers SFNEXT and SFSPACE.
constexpr uint16_t kRamDiskPointers = 0x5B83;
constexpr uint16_t kEmptyCatalogueNext = 0xEBEC;
}  // namespace

void Machine::PageROM(bool rom128) {
  // The RAM disk's pointers live in the system page only while a 128K ROM is
  // in: they go in with it and come out with it.
  const bool ramDisk = !RamDiskEmpty;
  if (rom128) {
    if (!Rom128Loaded) return;
    if (!Rom128Paged) {
      std::memcpy(Memory.data() + kPagingRoutinesRam, Plus2Rom.data() + kPagingRoutines,
                  kPagingRoutinesSize);
      if (ramDisk)
        std::memcpy(Memory.data() + kRamDiskPointers, RamDiskPointers.data(), RamDiskPointers.size());
    }
    Rom128Paged = 1;
    std::memcpy(Memory.data(), Plus2Rom.data() + (Rom1Selected ? 0x4000 : 0), 0x4000);
  } else {
    if (Rom128Paged && ramDisk)
      std::memcpy(RamDiskPointers.data(), Memory.data() + kRamDiskPointers, RamDiskPointers.size());
    std::memcpy(Memory.data(), Rom48Image.data(), 0x4000);
    Rom128Paged = 0;
  }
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
    PageROM(true);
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
  // The 128K ROM's RAM-disk variables at 5B83h-5B87h and the end marker of
  // the empty catalogue at EBF6h in bank 7.
  PutWord(kRamDiskPointers, kEmptyCatalogueNext);
  uint8_t* bank7 = CPU.RamBank == 7 ? Memory.data() + 0xC000 : Bank(7);
  bank7[0x2BF6] = 0x00;
  bank7[0x2BF7] = 0xC0;
  bank7[0x2BF8] = 0x00;
  PutWord(0x5B85, 0x2BEC);
  Memory[0x5B87] = 0x01;
  std::memcpy(RamDiskPointers.data(), Memory.data() + kRamDiskPointers, RamDiskPointers.size());
  RamDiskEmpty = 0;
}

std::array<uint8_t, 5> Machine::CurrentRamDiskPointers() const {
  if (!Rom128Paged) return RamDiskPointers;
  std::array<uint8_t, 5> now;
  std::memcpy(now.data(), Memory.data() + kRamDiskPointers, now.size());
  return now;
}

bool Machine::RamDiskHasFiles() const {
  if (RamDiskEmpty) return false;
  const std::array<uint8_t, 5> p = CurrentRamDiskPointers();
  return (p[0] | p[1] << 8) != kEmptyCatalogueNext;
}

}  // namespace talvoc
