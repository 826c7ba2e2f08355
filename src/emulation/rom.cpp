// ROM images: the checks, the patcher and the loaders (the sites are in
// trap_table.h).
#include "emulation/rom.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "emulation/trap_table.h"
#include "files/file_ui.h"
#include "platform/file_io.h"
#include "platform/paths.h"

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

bool SiteMatches(std::span<const uint8_t> rom, const RomPatch& p) {
  if (p.Address + p.Length > rom.size()) return false;
  const uint8_t* at = rom.data() + p.Address;
  return std::equal(at, at + p.Length, p.Original.begin()) ||
         std::equal(at, at + p.Length, p.Patched.begin());
}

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
    for (size_t i = 0; i < len; ++i)
      t[n++] = static_cast<uint8_t>(word[i] | (i + 1 == len ? 0x80 : 0));
  }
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
  std::memcpy(m.Rom48Image.data(), rom, m.Rom48Image.size());
}

// --- Files ------------------------------------------------------------------------

std::optional<std::filesystem::path> Find48kRomFile() {
  return platform::FindDataFile({"48.rom", "48.Rom"});
}

std::optional<std::vector<std::filesystem::path>> Find128kRomFiles() {
  std::error_code ec;
  for (const auto& folder : platform::DataSearchFolders()) {
    for (const char* name : {"Plus2.Rom", "plus2.rom"})
      if (std::filesystem::is_regular_file(folder / name, ec))
        return std::vector<std::filesystem::path>{folder / name};
    auto rom0 = folder / "plus2-0.rom", rom1 = folder / "plus2-1.rom";
    if (std::filesystem::is_regular_file(rom0, ec) && std::filesystem::is_regular_file(rom1, ec))
      return std::vector<std::filesystem::path>{rom0, rom1};
  }
  return std::nullopt;
}

namespace {
// Whole ROM files are small; anything far larger is not a ROM image.
constexpr std::uintmax_t kMaxRomFileBytes = 1u << 20;

// Reads up to room bytes of file into dest; false when it cannot be read.
bool ReadInto(const std::filesystem::path& file, uint8_t* dest, size_t room, size_t* got = nullptr) {
  auto bytes = platform::ReadWholeFile(file, kMaxRomFileBytes);
  if (!bytes) return false;
  size_t n = std::min(room, bytes->size());
  std::memcpy(dest, bytes->data(), n);
  if (got) *got = n;
  return true;
}
}  // namespace

bool Load48kROM(Machine& m, const std::optional<std::filesystem::path>& file, FileUi& ui) {
  m.Host().WriteLog("Load 48k ROM from " + (file ? file->string() : std::string("48.rom")));
  if (file && ReadInto(*file, m.Memory.data(), 0x4000)) return true;
  m.Host().WriteLog("ROM load failed");
  ui.ShowMessage(
      "The 48k Spectrum Rom could not be opened.\rTalvoC cannot run without this file,\rand will "
      "now close.",
      "Missing ROM File", MessageIcon::Warning);
  return false;
}

bool Load128kROM(Machine& m, const std::optional<std::vector<std::filesystem::path>>& files,
                 FileUi& ui) {
  m.Host().WriteLog("Load 128k FROM from " + (files ? files->front().string() : std::string("Plus2.Rom")));
  m.Rom128Loaded = 0;
  bool ok = files && !files->empty();
  if (ok) {
    size_t at = 0;
    for (const auto& f : *files) {
      size_t got = 0;
      // A pair is two 16 KB halves; a single file fills the whole 32 KB.
      size_t room = files->size() == 1 ? m.Plus2Rom.size() : 0x4000;
      if (at >= m.Plus2Rom.size() || !ReadInto(f, m.Plus2Rom.data() + at, room, &got)) {
        ok = false;
        break;
      }
      at += files->size() == 1 ? got : 0x4000;
    }
  }
  if (ok) {
    m.Rom128Loaded = 1;
    return true;
  }
  ui.ShowMessage(
      "The 128k Spectrum Rom could not be opened.\rThe PLAY and RAMDisk commands are\runavailable.",
      "Missing ROM File", MessageIcon::Warning);
  m.Host().WriteLog("128k ROM load failed");
  return false;
}

bool Verify48kROM(Machine& m, FileUi& ui) {
  auto bad = Check48kRom(std::span<const uint8_t>(m.Memory.data(), 0x4000));
  if (bad.empty()) return true;
  m.Host().WriteLog("48k ROM is not the standard image (" + std::to_string(bad.size()) +
                    " patch sites differ)");
  ui.ShowMessage(
      "The 48k Spectrum Rom is not the standard 48k image.\rTalvoC cannot run with this file,\rand "
      "will now close.",
      "ROM File Error", MessageIcon::Warning);
  return false;
}

void Verify128kROM(Machine& m, FileUi& ui) {
  if (!m.Rom128Loaded) return;
  auto bad = Check128kRom0(std::span<const uint8_t>(m.Plus2Rom.data(), 0x4000));
  if (bad.empty()) return;
  m.Rom128Loaded = 0;
  m.Host().WriteLog("128k ROM is not the standard +2 image");
  ui.ShowMessage(
      "The 128k Spectrum Rom is not the standard +2 image.\rThe PLAY and RAMDisk commands are\r"
      "unavailable.",
      "ROM File Error", MessageIcon::Warning);
}

bool LoadAndPatchRoms(Machine& m, FileUi& ui) {
  if (!Load48kROM(m, Find48kRomFile(), ui) || !Verify48kROM(m, ui)) return false;
  Load128kROM(m, Find128kRomFiles(), ui);
  Verify128kROM(m, ui);
  ModifyROMs(m);
  return true;
}

}  // namespace talvoc
