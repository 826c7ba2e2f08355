// ROM images: the patch tables, the checks, the patcher and the loaders.
#include "emulation/rom.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "files/file_ui.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc {

namespace {

constexpr RomPatch Trap(uint16_t addr, uint8_t b0, uint8_t b1) {
  return {addr, 2, {b0, b1, 0, 0}, {0xED, 0x00, 0, 0}};
}
constexpr RomPatch Bytes1(uint16_t addr, uint8_t was, uint8_t now) {
  return {addr, 1, {was, 0, 0, 0}, {now, 0, 0, 0}};
}
constexpr RomPatch Bytes2(uint16_t addr, uint8_t w0, uint8_t w1, uint8_t n0, uint8_t n1) {
  return {addr, 2, {w0, w1, 0, 0}, {n0, n1, 0, 0}};
}

// The original bytes are those of the standard 48K ROM; the comments name the
// instruction the patch covers.
constexpr RomPatch kRom48Patches[] = {
    Trap(0x0296, 0xED, 0x78),                   // KEY-LINE: IN A,(C); typed keys instead
    Bytes1(0x033D, 0x03, 0x0C),                 // K-DECODE: E mode goes to K-LOOK-UP
    {0x0352, 4, {0xCB, 0x40, 0x28, 0xF4}, {0, 0, 0, 0}},  // K-KLC-LET: two branches
    {0x0356, 4, {0xCB, 0x5A, 0x28, 0x0A}, {0, 0, 0, 0}},  //   become NOPs
    Bytes1(0x0364, 0xC6, 0xC9),                 // K-TOKENS: RET, never a token
    Trap(0x04C2, 0x21, 0x3F),                   // SA-BYTES
    Trap(0x0556, 0x14, 0x08),                   // LD-BYTES
    Trap(0x063A, 0x30, 0x0F),                   // SA-BLANK+11: file name taken
    {0x097A, 3, {0xCD, 0x0A, 0x0C}, {0, 0, 0}},  // SA-CONTRL: no "start tape" message
    {0x0981, 3, {0xCD, 0xD4, 0x15}, {0, 0, 0}},  // SA-CONTRL: no key wait
    Bytes1(0x0990, 0x32, 0x01),                 // SA-CONTRL: one-frame pause
    Trap(0x0B52, 0xD6, 0xA5),                   // PO-T&UDG: SUB $A5
    Trap(0x0C10, 0x11, 0x95),                   // PO-TOKENS: LD DE,$0095
    Trap(0x0C36, 0xFE, 0x03),                   // PO-TR-SP: CP $03
    Trap(0x0C4E, 0xFE, 0x20),                   // PO-STEP: CP $20
    Bytes1(0x0D2C, 0x18, 0x17),                 // PO-SCR-4A: scroll 23 lines
    Trap(0x0F2C, 0x2A, 0x3D),                   // EDITOR: LD HL,(ERR_SP)
    Trap(0x0F38, 0xCD, 0xD4),                   // ED-LOOP: CALL WAIT-KEY
    Trap(0x0F7F, 0x18, 0x0A),                   // ED-CONTR: JR ADD-CH-1
    Trap(0x0F85, 0x2A, 0x5B),                   // ADD-CHAR: LD HL,(K_CUR)
    Trap(0x0F93, 0x16, 0x00),                   // ED-KEYS: LD D,$00
    Bytes1(0x0FA7, 0xCF, 0xCA),                 // ed-keys-t: code 0E to ED-LIST+3
    Trap(0x0FEB, 0x22, 0x5B),                   // ED-EDIT: LD (K_CUR),HL
    Trap(0x0FEF, 0xCD, 0x15),                   // ED-EDIT: CALL CHAN-FLAG
    Trap(0x1011, 0x22, 0x5B),                   // ED-CUR: LD (K_CUR),HL
    Trap(0x1015, 0xCD, 0x31),                   // ED-DELETE: CALL ED-EDGE
    Trap(0x1027, 0x22, 0x3D),                   // ED-END: LD (ERR_SP),HL
    Trap(0x109F, 0x22, 0x5B),                   // CLEAR-SP: LD (K_CUR),HL
    Bytes1(0x10E7, 0x0E, 0x0F),                 // KEY-MODE: CP $0F
    Trap(0x1141, 0xCD, 0x7D),                   // ED-COPY: CALL OUT-LINE2
    Trap(0x11B8, 0x3E, 0xFF),                   // NEW: LD A,$FF
    Trap(0x11DC, 0x36, 0x02),                   // RAM-FILL: LD (HL),$02
    Trap(0x11E3, 0xED, 0x52),                   // RAM-READ: SBC HL,DE
    Trap(0x11EF, 0x2B, 0xD9),                   // RAM-DONE: DEC HL; EXX
    Trap(0x1219, 0x22, 0xB2),                   // RAM-SET: LD (RAMTOP),HL
    Trap(0x12A0, 0x18, 0x07),                   // JR MAIN-1
    Trap(0x12B4, 0xCD, 0x17),                   // MAIN-2: CALL LINE-SCAN
    Trap(0x12C3, 0x2A, 0x59),                   // MAIN-2: LD HL,(E_LINE)
    Trap(0x12E9, 0xCD, 0x6E),                   // MAIN-3: CALL CLS-LOWER
    Trap(0x12EC, 0x3E, 0x19),                   // MAIN-3: LD A,$19
    Trap(0x132D, 0xCD, 0x6E),                   // MAIN-G: CALL CLS-LOWER
    Trap(0x1334, 0xF1, 0x47),                   // MAIN-G: POP AF; LD B,A
    Trap(0x155D, 0xED, 0x43),                   // MAIN-ADD: LD (E_PPC),BC
    Trap(0x159F, 0x2A, 0x49),                   // MAIN-ADD1: LD HL,(E_PPC)
    Trap(0x15AC, 0xC3, 0xA2),                   // MAIN-ADD2: JP MAIN-EXEC
    Trap(0x15E2, 0x28, 0xFA),                   // WAIT-KEY1: report 8 restart
    Trap(0x16CF, 0x22, 0x68),                   // SET-STK: LD (MEM),HL
    Trap(0x1795, 0xED, 0x73),                   // AUTO-LIST: LD (LIST_SP),SP
    Trap(0x17F0, 0xFD, 0xCB),                   // AUTO-L-4: RES 4,(IY+2)
    Trap(0x1833, 0x1E, 0x01),                   // LIST-ALL: LD E,$01
    Trap(0x187D, 0xFD, 0xCB),                   // OUT-LINE2: SET 0,(IY+1)
    Trap(0x189C, 0x3E, 0x3F),                   // OUT-LINE4: LD A,$3F
    Trap(0x18AF, 0xCD, 0x37),                   // OUT-LINE5: CALL OUT-CHAR
    Trap(0x18B2, 0x18, 0xE0),                   // OUT-LINE5: JR OUT-LINE4
    Trap(0x18B4, 0xD1, 0xC9),                   // OUT-LINE6: POP DE; RET
    Trap(0x18C6, 0xCB, 0xBC),                   // OUT-FLASH: RES 7,H; SET 7,L
    Trap(0x18E8, 0x3A, 0x41),                   // OUT-CURS: LD A,(MODE)
    Bytes2(0x18EB, 0xCB, 0x07, 0xFE, 0x02),     // OUT-CURS: CP $02
    Bytes1(0x18ED, 0x28, 0x38),                 //   JR C
    Bytes2(0x18EF, 0xC6, 0x43, 0x3E, 0x47),     //   LD A,"G"
    Bytes2(0x18F6, 0xCB, 0x9E, 0xCB, 0xDE),     // OUT-C-1: SET 3,(HL)
    Bytes1(0x18F9, 0x4B, 0x4C),                 //   LD A,"L"
    Bytes2(0x18FC, 0x28, 0x0B, 0x00, 0x00),     //   no K-mode branch
    Bytes1(0x1900, 0x3C, 0x00),                 //   no INC A
    Trap(0x190A, 0xCD, 0xC1),                   // OUT-C-2: CALL OUT-FLASH
    Trap(0x1B33, 0x06, 0x00),                   // STMT-L-1: LD B,$00
    Trap(0x1B44, 0xD6, 0xCE),                   // STMT-L-1: SUB $CE
    Trap(0x1B55, 0x7E, 0x23),                   // GET-PARAM: LD A,(HL); INC HL
    Trap(0x1B6D, 0x05, 0xC9),                   // GET-PARAM: DEC B; RET
    Trap(0x1DC4, 0xCD, 0xDA),                   // NEXT: CALL NEXT-LOOP
    Trap(0x1E83, 0x02, 0xC9),                   // POKE: LD (BC),A; RET
    Trap(0x1EDD, 0x22, 0xB2),                   // CLEAR-2: LD (RAMTOP),HL
    Trap(0x1F02, 0x01, 0x14),                   // GO-SUB: LD BC,$0014
    Trap(0x1F2E, 0xED, 0x73),                   // RETURN: LD (ERR_SP),SP
    Trap(0x1F54, 0x3E, 0x7F),                   // BREAK-KEY (whole routine)
    Trap(0x208E, 0x3E, 0x01),                   // INPUT: LD A,$01
    Trap(0x2646, 0xCD, 0x8E),                   // S-INKEY$: CALL KEY-SCAN
    Trap(0x2AFF, 0x2A, 0x4D),                   // LET: LD HL,(DEST)
    Trap(0x2C21, 0x06, 0x00),                   // D-LETTER: LD B,$00
};
static_assert(std::size(kRom48Patches) == 79);

constexpr RomPatch kRom0Patches[] = {
    Trap(0x05CB, 0xE1, 0x01),                   // the error entry: POP HL; LD BC,...
    Trap(0x1B52, 0x21, 0x03),                   // a statement returns: LD HL,$1303
    {0x234F, 3, {0xCD, 0xC0, 0x18}, {0, 0, 0}},  // CALL removed
};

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

std::span<const RomPatch> Rom48Patches() { return kRom48Patches; }
std::span<const RomPatch> Rom0Patches() { return kRom0Patches; }

std::vector<uint16_t> Check48kRom(std::span<const uint8_t> rom) {
  std::vector<uint16_t> bad;
  for (const RomPatch& p : kRom48Patches)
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
  for (const RomPatch& p : kRom0Patches)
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
  ApplyPatches(rom, kRom48Patches);
  auto table = ExtraTable(rom);
  std::memcpy(rom + ExtraTokenTable, table.data(), table.size());
  if (m.Rom128Loaded) ApplyPatches(m.Plus2Rom.data(), kRom0Patches);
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
