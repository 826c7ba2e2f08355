// ROM images: the checks, the patcher and the installer (the sites are in
// trap_table.h).
#include "emulation/rom.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "emulation/trap_table.h"

namespace talvoc {

namespace {

// Bytes at the ROM 0 entry points of the 128K statements (PLAY, CAT,
// ERASE, MERGE, VERIFY, LOAD, SAVE) and of the paging routines copied to
// 5B00h: the traps jump there, so they must be the standard +2 code.
struct Signature {
  uint16_t Address;
  std::array<uint8_t, 4> Bytes;
};
constexpr Signature kRom0Signatures[] = {
    {0x2336, {0x06, 0x00, 0xDF, 0xC5}}, {0x1C04, {0xEF, 0x18, 0x00, 0xFE}},
    {0x1C2B, {0xEF, 0x18, 0x00, 0xFE}}, {0x121F, {0x21, 0x66, 0x5B, 0xCB}},
    {0x1218, {0x21, 0x66, 0x5B, 0xCB}}, {0x1211, {0x21, 0x66, 0x5B, 0xCB}},
    {0x120A, {0x21, 0x66, 0x5B, 0xCB}}, {0x006B, {0xF5, 0xC5, 0x01, 0xFD}},
};

// Each site is judged by itself, so an image with some sites still standard and others already
// patched passes as well. The sum is worked out as an int and cannot wrap at 16 bits.
bool SiteMatches(std::span<const uint8_t> rom, const RomPatch& p) {
  if (p.Address + p.Length > rom.size()) return false;
  const uint8_t* at = rom.data() + p.Address;
  return std::equal(at, at + p.Length, p.Original.begin()) ||
         std::equal(at, at + p.Length, p.Patched.begin());
}

// Writes with no range or content check of its own, so the image must have passed its site checks
// first.
void ApplyPatches(uint8_t* rom, std::span<const RomPatch> patches) {
  for (const RomPatch& p : patches) std::memcpy(rom + p.Address, p.Patched.data(), p.Length);
}

// The 380 bytes of the extra keyword table, built from rom's keyword list.
std::array<uint8_t, ExtraTokenTableSize> ExtraTable(const uint8_t* rom) {
  std::array<uint8_t, ExtraTokenTableSize> t{};
  size_t n = 0;
  t[n++] = '?' | 0x80;  // the dummy entry 0
  for (const char* word : {"SPECTRUM", "PLAY"}) {
    size_t len = std::strlen(word);
    // A word has no length byte: the top bit of its last letter ends it, so PLAY is stored as 50
    // 4C 41 D9.
    for (size_t i = 0; i < len; ++i)
      t[n++] = static_cast<uint8_t>(word[i] | (i + 1 == len ? 0x80 : 0));
  }
  // Fills the array exactly: 1 dummy byte + 8 + 4 + 367 = 380.
  std::memcpy(t.data() + n, rom + RomKeywordList, RomKeywordListSize);
  return t;
}

}  // namespace

std::span<const RomPatch> Rom48Patches() { return TrapTable::Rom48; }
std::span<const RomPatch> Rom0Patches() { return TrapTable::Rom0; }

std::vector<uint16_t> Check48kRom(std::span<const uint8_t> rom) {
  std::vector<uint16_t> bad;
  for (const RomPatch& p : Rom48Patches())
    if (!SiteMatches(rom, p)) bad.push_back(p.Address);
  if (rom.size() >= 0x4000) {
    const uint8_t* spare = rom.data() + ExtraTokenTable;
    bool blank = std::all_of(spare, spare + ExtraTokenTableSize, [](uint8_t b) { return b == 0xFF; });
    // The comparison table comes from this image's own keyword list, so it equals what ModifyROMs
    // would write here. A mismatch adds one address, however many bytes differ.
    auto table = ExtraTable(rom.data());
    if (!blank && !std::equal(table.begin(), table.end(), spare)) bad.push_back(ExtraTokenTable);
  }
  return bad;
}

std::vector<uint16_t> Check128kRom0(std::span<const uint8_t> rom0) {
  std::vector<uint16_t> bad;
  for (const RomPatch& p : Rom0Patches())
    if (!SiteMatches(rom0, p)) bad.push_back(p.Address);
  for (const Signature& s : kRom0Signatures) {
    // The size test comes first, so a short image is reported as bad instead of being read past
    // its end.
    if (s.Address + s.Bytes.size() > rom0.size() ||
        !std::equal(s.Bytes.begin(), s.Bytes.end(), rom0.begin() + s.Address))
      bad.push_back(s.Address);
  }
  return bad;
}

void ModifyROMs(Machine& m) {
  m.Host().WriteLog("Modify ROMs");
  m.TrapActive = 0;
  uint8_t* rom = m.Memory.data();
  ApplyPatches(rom, Rom48Patches());
  auto table = ExtraTable(rom);
  std::memcpy(rom + ExtraTokenTable, table.data(), table.size());
  if (m.Rom128Loaded) ApplyPatches(m.Plus2Rom.data(), Rom0Patches());
  // Copied last, so that Rom48Image holds both the patches and the keyword table.
  std::memcpy(m.Rom48Image.data(), rom, m.Rom48Image.size());
}

bool InstallRoms(Machine& m, const RomImages& roms) {
  std::memcpy(m.Memory.data(), roms.Rom48.data(), std::min<size_t>(roms.Rom48.size(), 0x4000));
  // Cleared first, so a pair loaded earlier does not stay in use when the new images bring none or
  // too short a one.
  m.Rom128Loaded = 0;
  if (roms.Plus2.size() >= m.Plus2Rom.size()) {
    std::memcpy(m.Plus2Rom.data(), roms.Plus2.data(), m.Plus2Rom.size());
    m.Rom128Loaded = 1;
  }
  // Checks Memory, not roms.Rom48: after a short image the rest is whatever Memory held before. On
  // refusal the new bytes are already there.
  const auto bad48 = Check48kRom(std::span<const uint8_t>(m.Memory.data(), 0x4000));
  if (!bad48.empty()) {
    m.Host().WriteLog("48k ROM is not the standard image (" + std::to_string(bad48.size()) +
                      " patch sites differ)");
    return false;
  }
  // Only the ROM 0 half is compared. Clearing the flag is enough to drop the pair, since
  // ModifyROMs then leaves Plus2Rom alone.
  if (m.Rom128Loaded && !Check128kRom0(std::span<const uint8_t>(m.Plus2Rom.data(), 0x4000)).empty()) {
    m.Rom128Loaded = 0;
    m.Host().WriteLog("128k ROM is not the standard +2 image");
  }
  return true;
}

bool LoadAndPatchRoms(Machine& m, const RomImages& roms) {
  if (!InstallRoms(m, roms)) return false;
  ModifyROMs(m);
  return true;
}

}  // namespace talvoc
