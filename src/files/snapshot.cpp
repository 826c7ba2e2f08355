#include "files/snapshot.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/machine.h"
#include "platform/file_io.h"
#include "files/file_ui.h"
#include "files/transfer.h"

namespace talvoc {
namespace {

constexpr size_t kBankSize = 0x4000;
constexpr size_t kRam48Size = 3 * kBankSize;
constexpr size_t kZ80HeaderSize = 30;
constexpr uint16_t kFlags = 23611, kProg = 23635, kVars = 23627, kELine = 23641, kUdg = 23675,
                   kRamtop = 23730, kPRamt = 23732, kErrSp = 23613, kStkend = 23653;
// The 128K RAM disk's system variables, 5B67h-5B87h; the pointers SFNEXT
// and SFSPACE that keep the catalogue between statements are the last five.
constexpr uint16_t kRamDiskVarsStart = 0x5B67, kRamDiskVarsEnd = 0x5B87, kRamDiskPointers = 0x5B83;
// Where a 128K snapshot resumes: the 128K ROM's start-up, before its menu.
constexpr uint16_t kPc128 = 0x0207, kSp128 = 0xFF58;
constexpr uint8_t kPort7FFD128 = 7;

// The registers a snapshot stores, with R whole (bit 7 included).
struct SnapRegs {
  uint8_t I = 0, R = 0, IM = 0, Border = 0;
  bool IFF1 = false, IFF2 = false;
  uint16_t AF = 0, BC = 0, DE = 0, HL = 0, AltAF = 0, AltBC = 0, AltDE = 0, AltHL = 0, IX = 0,
           IY = 0, SP = 0, PC = 0;
};

SnapRegs RegsFromCpu(const TCPUState& c, uint8_t border) {
  SnapRegs r;
  r.I = c.I;
  r.R = c.RValue();
  r.IM = c.IntMode;
  r.Border = border & 7;
  r.IFF1 = c.IFF != 0;
  r.IFF2 = c.IFF2 != 0;
  r.AF = c.AF;
  r.BC = c.BC;
  r.DE = c.DE;
  r.HL = c.HL;
  r.AltAF = c.AltAF;
  r.AltBC = c.AltBC;
  r.AltDE = c.AltDE;
  r.AltHL = c.AltHL;
  r.IX = c.IX;
  r.IY = c.IY;
  r.SP = c.SP;
  r.PC = c.PC;
  return r;
}

// SNA header: I, HL', DE', BC', F', A', HL, DE, BC, IY, IX, IFF (bit 2), R,
// F, A, SP, IM, border.
void WriteSnaHeader(const SnapRegs& r, uint8_t* h) {
  h[0] = r.I;
  PutWord(h + 1, r.AltHL);
  PutWord(h + 3, r.AltDE);
  PutWord(h + 5, r.AltBC);
  PutWord(h + 7, r.AltAF);  // F' then A'
  PutWord(h + 9, r.HL);
  PutWord(h + 11, r.DE);
  PutWord(h + 13, r.BC);
  PutWord(h + 15, r.IY);
  PutWord(h + 17, r.IX);
  h[19] = r.IFF1 ? 4 : 0;
  h[20] = r.R;
  PutWord(h + 21, r.AF);  // F then A
  PutWord(h + 23, r.SP);
  h[25] = r.IM;
  h[26] = r.Border;
}

SnapRegs ReadSnaHeader(const uint8_t* h) {
  SnapRegs r;
  r.I = h[0];
  r.AltHL = GetWord(h + 1);
  r.AltDE = GetWord(h + 3);
  r.AltBC = GetWord(h + 5);
  r.AltAF = GetWord(h + 7);
  r.HL = GetWord(h + 9);
  r.DE = GetWord(h + 11);
  r.BC = GetWord(h + 13);
  r.IY = GetWord(h + 15);
  r.IX = GetWord(h + 17);
  r.IFF1 = r.IFF2 = (h[19] & 4) != 0;
  r.R = h[20];
  r.AF = GetWord(h + 21);
  r.SP = GetWord(h + 23);
  r.IM = h[25];
  r.Border = h[26] & 7;
  return r;
}

// Z80 header: A, F, BC, HL, PC, SP, I, R (7 bits), flags (R bit 7, border),
// DE, BC', DE', HL', A', F', IY, IX, IFF1, IFF2, IM.
void WriteZ80Header(const SnapRegs& r, uint16_t pc, uint8_t* h) {
  h[0] = static_cast<uint8_t>(r.AF >> 8);
  h[1] = static_cast<uint8_t>(r.AF);
  PutWord(h + 2, r.BC);
  PutWord(h + 4, r.HL);
  PutWord(h + 6, pc);
  PutWord(h + 8, r.SP);
  h[10] = r.I;
  h[11] = r.R & 0x7F;
  h[12] = static_cast<uint8_t>((r.R >> 7) | (r.Border << 1));
  PutWord(h + 13, r.DE);
  PutWord(h + 15, r.AltBC);
  PutWord(h + 17, r.AltDE);
  PutWord(h + 19, r.AltHL);
  h[21] = static_cast<uint8_t>(r.AltAF >> 8);
  h[22] = static_cast<uint8_t>(r.AltAF);
  PutWord(h + 23, r.IY);
  PutWord(h + 25, r.IX);
  h[27] = r.IFF1 ? 0xFF : 0;
  h[28] = r.IFF2 ? 0xFF : 0;
  h[29] = r.IM & 3;
}

SnapRegs ReadZ80Header(const uint8_t* h) {
  SnapRegs r;
  r.AF = static_cast<uint16_t>(h[0] << 8 | h[1]);
  r.BC = GetWord(h + 2);
  r.HL = GetWord(h + 4);
  r.PC = GetWord(h + 6);
  r.SP = GetWord(h + 8);
  r.I = h[10];
  uint8_t flags = h[12] == 0xFF ? 1 : h[12];  // 255 stands for 1 in old files
  r.R = static_cast<uint8_t>((h[11] & 0x7F) | ((flags & 1) << 7));
  r.Border = (flags >> 1) & 7;
  r.DE = GetWord(h + 13);
  r.AltBC = GetWord(h + 15);
  r.AltDE = GetWord(h + 17);
  r.AltHL = GetWord(h + 19);
  r.AltAF = static_cast<uint16_t>(h[21] << 8 | h[22]);
  r.IY = GetWord(h + 23);
  r.IX = GetWord(h + 25);
  r.IFF1 = h[27] != 0;
  r.IFF2 = h[28] != 0;
  r.IM = h[29] & 3;
  return r;
}

// Pushes pc onto the stack of a 48K image (memory at offset 27); bytes that
// would fall below 4000h are outside the image and not stored.
void PushPcIntoImage(std::vector<uint8_t>& image, uint16_t pc) {
  uint16_t sp = static_cast<uint16_t>(GetWord(image.data() + 23) - 2);
  for (int i = 0; i < 2; ++i) {
    uint16_t addr = static_cast<uint16_t>(sp + i);
    if (addr >= 0x4000) image[kSnaHeaderSize + addr - 0x4000] = static_cast<uint8_t>(pc >> (8 * i));
  }
  PutWord(image.data() + 23, sp);
}

// --- The 128K template --------------------------------------------------------

// The template given, or the fixed one when none was.
std::span<const uint8_t> TemplateOrFallback(std::span<const uint8_t> tmpl) {
  static const std::vector<uint8_t> fallback = FallbackSnapshot128Template();
  return tmpl.size() == kSnapshot128TemplateSize ? tmpl : std::span<const uint8_t>(fallback);
}

// The bytes of 128K bank n as they are now: the bank at C000h lives in
// Memory, banks 5 and 2 at 4000h and 8000h, the others in the bank store.
const uint8_t* BankBytes(const Machine& m, int n) {
  if (n == m.CPU.RamBank) return m.Memory.data() + 0xC000;
  if (n == 5) return m.Memory.data() + 0x4000;
  if (n == 2) return m.Memory.data() + 0x8000;
  return m.RamBanks.data() + n * kBankSize;
}

// The 48 KB of RAM from 4000h as the program has them, its own bytes at
// 5B00h (Machine::ProgramsPage): what a 48K snapshot holds.
std::vector<uint8_t> ProgramsRam48(const Machine& m) {
  std::vector<uint8_t> ram(m.Memory.begin() + 0x4000, m.Memory.end());
  const std::array<uint8_t, 0x100> page = m.ProgramsPage();
  std::copy(page.begin(), page.end(), ram.begin() + (Machine::kSystemPage - 0x4000));
  return ram;
}

// The eight banks of a 128K snapshot: bank 5 with the template's screen and
// page 5B00h, the RAM disk variables of the machine's 128K system page and
// FLAGS bit 4 (128K mode); the empty RAM-disk catalogue when the RAM disk was
// never used.
std::vector<std::vector<uint8_t>> Banks128(const Machine& m, std::span<const uint8_t> tmpl) {
  std::vector<std::vector<uint8_t>> banks(8);
  for (int n = 0; n < 8; ++n) banks[n].assign(BankBytes(m, n), BankBytes(m, n) + kBankSize);
  std::vector<uint8_t>& b5 = banks[5];
  std::copy(tmpl.begin() + kSnaHeaderSize, tmpl.end(), b5.begin());
  const uint8_t* page = m.Rom128Page();
  for (uint16_t a = kRamDiskVarsStart; a <= kRamDiskVarsEnd; ++a) b5[a - 0x4000] = page[a - Machine::kSystemPage];
  b5[kFlags - 0x4000] |= 0x10;
  if (m.Rom128Loaded && m.RamDiskEmpty) {
    PutWord(&b5[0x5B83 - 0x4000], 0xEBEC);
    PutWord(&b5[0x5B85 - 0x4000], 0x2BEC);
    b5[0x5B87 - 0x4000] = 1;
    const uint8_t catalogueEnd[3] = {0x00, 0xC0, 0x00};
    std::copy(catalogueEnd, catalogueEnd + 3, banks[7].begin() + (0xEBF6 - 0xC000));
  }
  return banks;
}

// --- ED ED code -----------------------------------------------------------------

constexpr uint8_t kEd = 0xED;

enum class DecodeResult { Ok, Overflow };

// Decodes ED ED code; stopAtMarker ends at 00 ED ED 00 (version 1); with
// cutAtEnd, output past out's end is dropped instead of failing.
DecodeResult DecodeEdEd(std::span<const uint8_t> in, std::span<uint8_t> out, bool stopAtMarker,
                        bool cutAtEnd, size_t& written) {
  written = 0;
  size_t i = 0;
  while (i < in.size()) {
    if (stopAtMarker && in.size() - i >= 4 && in[i] == 0 && in[i + 1] == kEd &&
        in[i + 2] == kEd && in[i + 3] == 0)
      break;
    if (in[i] == kEd && i + 1 < in.size() && in[i + 1] == kEd) {
      if (in.size() - i < 4) break;  // a run item cut short adds nothing
      size_t count = in[i + 2];
      if (count > out.size() - written) {
        if (!cutAtEnd) return DecodeResult::Overflow;
        count = out.size() - written;
      }
      std::fill_n(out.begin() + written, count, in[i + 3]);
      written += count;
      i += 4;
      continue;
    }
    if (written == out.size()) {
      if (!cutAtEnd) return DecodeResult::Overflow;
      break;
    }
    out[written++] = in[i++];
  }
  return DecodeResult::Ok;
}

std::optional<std::vector<uint8_t>> Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return std::nullopt;
}

// --- Machine state out of snapshots ------------------------------------------------

// The RAM disk of a 128K image: banks 1, 3, 4, 6 and 7 hold its catalogue
// and files, SFNEXT and SFSPACE in bank 5 point into them. SFNEXT steps down
// from the empty catalogue's EBECh by 20 bytes a file; any other value (a
// 128K machine running 48K BASIC, whose page 5B00h is the printer buffer)
// means the image holds no RAM disk.
constexpr uint16_t kEmptyCatalogueNext = 0xEBEC;
constexpr int kCatalogueEntrySize = 20;

void RestoreRamDisk(Machine& m, std::span<const uint8_t> sna) {
  const std::span<const uint8_t> bank5 = Sna128Bank(sna, 5);
  bool held = !bank5.empty();
  for (int n : {1, 3, 4, 6, 7}) held = held && !Sna128Bank(sna, n).empty();
  const uint16_t next = held ? GetWord(&bank5[kRamDiskPointers - 0x4000]) : 0;
  if (!held || next < 0xC000 || next > kEmptyCatalogueNext ||
      (kEmptyCatalogueNext - next) % kCatalogueEntrySize != 0) {
    m.RamDiskEmpty = 1;  // the next RAM-disk statement writes an empty catalogue
    return;
  }
  for (int n : {1, 3, 4, 6, 7}) {
    const std::span<const uint8_t> bank = Sna128Bank(sna, n);
    uint8_t* to = n == m.CPU.RamBank ? m.Memory.data() + 0xC000 : m.Bank(n);
    std::copy(bank.begin(), bank.end(), to);
  }
  std::copy_n(bank5.begin() + (kRamDiskPointers - 0x4000), 5, m.Rom128Page() + (kRamDiskPointers - Machine::kSystemPage));
  m.RamDiskEmpty = 0;
}

// Moves RAMTOP as CLEAR does: 3Eh at RAMTOP ends an empty GO SUB stack, and
// the running command's stack, from SP up to the error return that ERR_SP
// points at, is moved to lie just under it. False, with nothing changed,
// when the stack is not of that shape or the new RAMTOP leaves it no room
// above the work space.
bool MoveRamtop(Machine& m, uint16_t ramtop) {
  const uint32_t sp = m.CPU.SP, errSp = m.GetWord(kErrSp), oldTop = m.GetWord(kRamtop);
  if (sp < 0x4000 || errSp < sp || errSp + 2 > oldTop) return false;
  const uint32_t frames = errSp + 2 - sp;
  if (ramtop < 3 + frames) return false;
  const uint32_t newErrSp = uint32_t{ramtop} - 3, newSp = newErrSp + 2 - frames;
  if (newSp <= uint32_t{m.GetWord(kStkend)} + 50) return false;
  std::memmove(m.Memory.data() + newSp, m.Memory.data() + sp, frames);
  m.Memory[ramtop] = 0x3E;
  m.CPU.SP = static_cast<uint16_t>(newSp);
  m.PutWord(kErrSp, static_cast<uint16_t>(newErrSp));
  m.PutWord(kRamtop, ramtop);
  return true;
}

}  // namespace

// --- Template ---------------------------------------------------------------------

std::vector<uint8_t> FallbackSnapshot128Template() {
  std::vector<uint8_t> t(kSnapshot128TemplateSize, 0);
  SnapRegs r;
  r.AltHL = 0xFFFF;
  r.AltDE = 0x0007;
  r.AltBC = 0x0A1A;
  r.AltAF = 0x0044;
  r.HL = 0x5C3B;
  r.DE = 0x2F6F;
  r.BC = 0x0100;
  r.IY = 0x5C3A;
  r.IX = 0xFD6C;
  r.IFF1 = r.IFF2 = true;
  r.R = 0xB5;
  r.AF = 0x1D5C;
  r.SP = 0x5BFB;
  r.IM = 1;
  r.Border = 7;
  WriteSnaHeader(r, t.data());
  // A blank screen in black on white, and BANKM (5B5Ch) = 7.
  std::fill(t.begin() + kSnaHeaderSize + 6144, t.begin() + kSnaHeaderSize + 6912, 0x38);
  t[kSnaHeaderSize + 0x5B5C - 0x4000] = 7;
  return t;
}

std::vector<uint8_t> Snapshot128TemplateOf(const Machine& m) {
  std::vector<uint8_t> t = FallbackSnapshot128Template();
  std::copy(m.Memory.begin() + 0x4000, m.Memory.begin() + 0x4000 + (t.size() - kSnaHeaderSize),
            t.begin() + kSnaHeaderSize);
  return t;
}

// --- ED ED code -----------------------------------------------------------------------

std::vector<uint8_t> CompressZ80Area(std::span<const uint8_t> a) {
  std::vector<uint8_t> out;
  out.reserve(a.size() + a.size() / 16);
  // A run must not start right after a single ED written as it is: ED ED
  // would then read as a run item. Only a plain ED blocks it, not the last ED
  // of a run item (runs of ED longer than 255 go on as further items).
  bool afterPlainEd = false;
  size_t i = 0;
  while (i < a.size()) {
    uint8_t b = a[i];
    size_t k = 1;
    bool runAllowed = i == 0 ? b == kEd : !afterPlainEd;
    if (runAllowed)
      while (k < 255 && i + k < a.size() && a[i + k] == b) ++k;
    if (k >= 5 || (b == kEd && k >= 2)) {
      out.insert(out.end(), {kEd, kEd, static_cast<uint8_t>(k), b});
      afterPlainEd = false;
      i += k;
    } else {
      out.push_back(b);
      afterPlainEd = b == kEd;
      ++i;
    }
  }
  return out;
}

bool DecompressZ80Area(std::span<const uint8_t> in, std::span<uint8_t> out, size_t* written) {
  size_t n = 0;
  bool ok = DecodeEdEd(in, out, false, false, n) == DecodeResult::Ok;
  if (written) *written = n;
  return ok;
}

// --- SNA -------------------------------------------------------------------------------

std::vector<uint8_t> BuildSna48(const Machine& m) {
  std::vector<uint8_t> image(kSna48Size);
  // The border byte is the colour only (port FEh's other bits drive sound).
  WriteSnaHeader(RegsFromCpu(m.CPU, m.CPU.LastFE & 7), image.data());
  const std::vector<uint8_t> ram = ProgramsRam48(m);
  std::copy(ram.begin(), ram.end(), image.begin() + kSnaHeaderSize);
  PushPcIntoImage(image, m.CPU.PC);
  return image;
}

std::vector<uint8_t> BuildSna128(const Machine& m, std::span<const uint8_t> tmpl128) {
  const std::span<const uint8_t> tmpl = TemplateOrFallback(tmpl128);
  std::vector<std::vector<uint8_t>> banks = Banks128(m, tmpl);
  std::vector<uint8_t> image;
  image.reserve(kSna128Size);
  image.insert(image.end(), tmpl.begin(), tmpl.begin() + kSnaHeaderSize);
  for (int n : {5, 2, 7}) image.insert(image.end(), banks[n].begin(), banks[n].end());
  image.resize(kSna48Size + 4);
  PutWord(&image[kSna48Size], kPc128);
  image[kSna48Size + 2] = kPort7FFD128;
  image[kSna48Size + 3] = 0;
  for (int n : {0, 1, 3, 4, 6}) image.insert(image.end(), banks[n].begin(), banks[n].end());
  PutWord(&image[23], kSp128);
  return image;
}

bool RestoreSnaSnapshot(Machine& m, std::span<const uint8_t> sna) {
  if (sna.size() < kSna48Size) return false;
  ++m.StatesRestored;
  SnapRegs r = ReadSnaHeader(sna.data());
  TCPUState& c = m.CPU;
  c.I = r.I;
  c.AltHL = r.AltHL;
  c.AltDE = r.AltDE;
  c.AltBC = r.AltBC;
  c.AltAF = r.AltAF;
  c.HL = r.HL;
  c.DE = r.DE;
  c.BC = r.BC;
  c.IY = r.IY;
  c.IX = r.IX;
  c.AF = r.AF;
  c.SP = r.SP;
  c.IntMode = std::min<uint8_t>(r.IM, 2);
  c.IFF = c.IFF2 = r.IFF1 ? 1 : 0;
  c.R = r.R & 0x7F;
  c.RBit7 = r.R & 0x80;
  c.Halted = 0;
  c.EIDelay = 0;
  m.PortOut(0x00FE, r.Border);
  std::copy(sna.begin() + kSnaHeaderSize, sna.begin() + kSna48Size, m.Memory.begin() + 0x4000);
  c.PC = m.GetWord(c.SP);
  // The popped stack word is cleared (never in the ROM's part of memory).
  for (int i = 0; i < 2; ++i) {
    uint16_t addr = static_cast<uint16_t>(c.SP + i);
    if (addr >= 0x4000) m.Memory[addr] = 0;
  }
  c.SP = static_cast<uint16_t>(c.SP + 2);
  return true;
}

// --- Z80 -------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> ReadZ80File(std::span<const uint8_t> z80,
                                                std::string* error) {
  if (z80.size() < kZ80HeaderSize) return Fail(error, kZ80TooShortError);
  SnapRegs r = ReadZ80Header(z80.data());
  std::vector<uint8_t> image(kSna48Size, 0);

  if (r.PC != 0) {  // version 1: 48K in one area
    WriteSnaHeader(r, image.data());
    std::span<uint8_t> memory(image.data() + kSnaHeaderSize, kRam48Size);
    std::span<const uint8_t> data = z80.subspan(kZ80HeaderSize);
    if (z80[12] != 0xFF && (z80[12] & 0x20)) {
      size_t written = 0;
      DecodeEdEd(data, memory, true, true, written);
      // Memory that ends before 48K does: the rest of it is not in the file.
      if (written < kRam48Size) return Fail(error, kZ80CutShortError);
    } else {
      if (data.size() < kRam48Size) return Fail(error, kZ80CutShortError);
      std::copy_n(data.begin(), kRam48Size, memory.begin());
    }
    PushPcIntoImage(image, r.PC);
    return image;
  }

  // Versions 2 and 3: an extra header, then memory blocks.
  if (z80.size() < 32) return Fail(error, kZ80TooShortError);
  size_t extraLength = GetWord(z80.data() + 30);
  if (extraLength < 23) return Fail(error, kZ80HeaderError);
  if (z80.size() - 32 < extraLength) return Fail(error, kZ80CutShortError);
  bool version2 = extraLength == 23;
  uint8_t hardware = z80[34];
  bool is128 = hardware >= (version2 ? 3 : 4);
  uint16_t pc = GetWord(z80.data() + 32);
  uint8_t port7FFD = z80[35];
  int paged = port7FFD & 7;

  std::vector<std::vector<uint8_t>> banks(8, std::vector<uint8_t>(kBankSize, 0));
  size_t pos = 32 + extraLength;
  while (z80.size() - pos >= 3) {
    uint16_t length = GetWord(z80.data() + pos);
    uint8_t page = z80[pos + 2];
    pos += 3;
    size_t stored = length == 0xFFFF ? kBankSize : length;
    if (stored > z80.size() - pos) return Fail(error, kZ80CutShortError);
    int bank = -1;
    if (is128) {
      if (page >= 3 && page <= 10) bank = page - 3;
    } else if (page == 4) {
      bank = 2;
    } else if (page == 5) {
      bank = 0;  // the 48K machine's C000h part
    } else if (page == 8) {
      bank = 5;
    }
    if (bank >= 0) {
      std::span<const uint8_t> data = z80.subspan(pos, stored);
      if (length == 0xFFFF) {
        std::copy(data.begin(), data.end(), banks[bank].begin());
      } else if (!DecompressZ80Area(data, banks[bank])) {
        return Fail(error, kZ80DecompressionError);
      }
    }
    pos += stored;
  }

  if (!is128) {
    WriteSnaHeader(r, image.data());
    for (int part = 0; part < 3; ++part) {
      const std::vector<uint8_t>& b = banks[part == 0 ? 5 : part == 1 ? 2 : 0];
      std::copy(b.begin(), b.end(), image.begin() + kSnaHeaderSize + part * kBankSize);
    }
    PushPcIntoImage(image, pc);
    return image;
  }
  WriteSnaHeader(r, image.data());
  for (int part = 0; part < 3; ++part) {
    const std::vector<uint8_t>& b = banks[part == 0 ? 5 : part == 1 ? 2 : paged];
    std::copy(b.begin(), b.end(), image.begin() + kSnaHeaderSize + part * kBankSize);
  }
  image.resize(kSna48Size + 4);
  PutWord(&image[kSna48Size], pc);
  image[kSna48Size + 2] = port7FFD;
  image[kSna48Size + 3] = 0;
  for (int n = 0; n < 8; ++n) {
    if (n == 5 || n == 2 || (n == paged && paged != 2 && paged != 5)) continue;
    image.insert(image.end(), banks[n].begin(), banks[n].end());
  }
  return image;
}

std::vector<uint8_t> BuildZ80(const Machine& m, Z80Version version, bool as128k,
                              const Z80SoundState& sound, std::span<const uint8_t> tmpl128) {
  SnapRegs cpu = RegsFromCpu(m.CPU, static_cast<uint8_t>(m.CPU.BorderFill & 7));
  bool v3 = version == Z80Version::V35;
  size_t extraLength = v3 ? 54 : 23;
  std::vector<uint8_t> out(version == Z80Version::V145 ? kZ80HeaderSize : 32 + extraLength, 0);

  if (version == Z80Version::V145) {
    WriteZ80Header(cpu, cpu.PC, out.data());
    const std::vector<uint8_t> ram = ProgramsRam48(m);
    std::vector<uint8_t> stream = CompressZ80Area(ram);
    if (kZ80HeaderSize + stream.size() <= kZ80HeaderSize + kRam48Size - 1) {
      out[12] |= 0x20;
      out.insert(out.end(), stream.begin(), stream.end());
      for (uint8_t b : {0x00, 0xED, 0xED, 0x00}) out.push_back(b);  // the end marker
    } else {
      out.insert(out.end(), ram.begin(), ram.end());
    }
    return out;
  }

  std::vector<std::vector<uint8_t>> banks;
  std::vector<int> pages;
  if (as128k) {
    const std::span<const uint8_t> tmpl = TemplateOrFallback(tmpl128);
    SnapRegs r = ReadSnaHeader(tmpl.data());
    r.SP = kSp128;
    WriteZ80Header(r, 0, out.data());
    out[12] = static_cast<uint8_t>((r.R >> 7) | (7 << 1));
    out[28] = 0xFF;
    PutWord(&out[32], kPc128);
    out[34] = v3 ? 4 : 3;
    out[35] = kPort7FFD128;
    out[37] = 131;  // R and LDIR emulation, modified-hardware bit
    out[38] = sound.LastFFFD;
    std::copy(sound.Registers.begin(), sound.Registers.end(), out.begin() + 39);
    banks = Banks128(m, tmpl);
    for (int n = 0; n < 8; ++n) pages.push_back(3 + n);
  } else {
    WriteZ80Header(cpu, 0, out.data());
    PutWord(&out[32], cpu.PC);
    out[37] = 2;
    const std::vector<uint8_t> ram = ProgramsRam48(m);
    for (size_t start : {0x4000, 0x8000, 0x0000})
      banks.emplace_back(ram.begin() + start, ram.begin() + start + kBankSize);
    pages = {4, 5, 8};
  }
  PutWord(&out[30], static_cast<uint16_t>(extraLength));

  for (size_t k = 0; k < banks.size(); ++k) {
    std::vector<uint8_t> packed = CompressZ80Area(banks[k]);
    bool raw = packed.size() > kBankSize;
    uint16_t length = raw ? 0xFFFF : static_cast<uint16_t>(packed.size());
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(pages[k]));
    const std::vector<uint8_t>& data = raw ? banks[k] : packed;
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// --- Choosing and writing --------------------------------------------------------------

bool ChooseSnapshotSize(FileUi& ui, const SnapshotSizeQuery& q) {
  auto askFor128 = [&] {
    return ui.Ask(
               "Your snapshot can be saved as either 48k or 128k.\rWould you like to save a 128k "
               "Snapshot?\r\rOpened again, either gives back the program, its variables, RAMTOP "
               "and the memory above it (machine code, UDGs), and a 128k one the RAM disk; not the "
               "screen. A 128k snapshot holds the 128k menu as its screen.\r\rTip: You can set a "
               "default save mode in Options.",
               "Snapshot", MessageButtons::YesNo, MessageIcon::Warning) == MessageResult::Yes;
  };
  auto warnRamDiskLeft = [&] {
    ui.ShowMessage("A 48k snapshot cannot hold the RAM disk;\rits files are not saved.",
                   "Snapshot", MessageIcon::Warning);
  };
  if (!q.FormatHolds128K) {
    if (q.RamDiskInUse) warnRamDiskLeft();
    return false;
  }
  if (q.Is128KMode) return true;
  if (q.RamDiskInUse) {
    bool big = q.SaveMode == 1 || (q.SaveMode == 2 && askFor128());
    if (!big) warnRamDiskLeft();
    return big;
  }
  if (q.Program48KOnly || q.SaveMode == 0) return false;
  if (q.SaveMode == 1) return true;
  return askFor128();
}

bool WriteSnaFile(FileUi& ui, const Machine& m, const std::string& fileName, bool as128k,
                  std::span<const uint8_t> tmpl128) {
  return WriteFileChecked(ui, fileName, as128k ? BuildSna128(m, tmpl128) : BuildSna48(m));
}

bool WriteZ80File(FileUi& ui, const Machine& m, const std::string& fileName, Z80Version version,
                  bool as128k, const Z80SoundState& sound, std::span<const uint8_t> tmpl128) {
  return WriteFileChecked(ui, fileName, BuildZ80(m, version, as128k, sound, tmpl128));
}

// --- Programs out of snapshots ---------------------------------------------------------

std::optional<std::vector<uint8_t>> Sna48View(std::span<const uint8_t> sna) {
  if (sna.size() < kSna48Size) return std::nullopt;
  std::vector<uint8_t> view(sna.begin(), sna.begin() + kSna48Size);
  constexpr size_t firstExtraBank = kSna48Size + 4;
  if (sna.size() > kSna48Size && sna.size() >= firstExtraBank + kBankSize &&
      (sna[kSna48Size + 2] & 7) != 0)
    std::copy_n(sna.begin() + firstExtraBank, kBankSize, view.begin() + kSnaHeaderSize + 2 * kBankSize);
  return view;
}

std::optional<SnapshotProgram> SnaToProgram(std::span<const uint8_t> view) {
  if (view.size() < kSna48Size) return std::nullopt;
  auto word = [&](uint16_t addr) { return GetWord(view.data() + kSnaHeaderSize + addr - 0x4000); };
  uint16_t prog = word(kProg), vars = word(kVars), eLine = word(kELine);
  if (prog < 0x4000 || vars < prog || eLine < vars || eLine <= prog) return std::nullopt;
  SnapshotProgram p;
  const uint8_t* start = view.data() + kSnaHeaderSize + (prog - 0x4000);
  p.Data.assign(start, start + (eLine - prog));
  p.Length = static_cast<uint16_t>(eLine - prog - 1);
  p.ProgramLength = static_cast<uint16_t>(vars - prog);
  return p;
}

void CopySnapshotUdgs(Machine& m, std::span<const uint8_t> view) {
  if (view.size() < kSna48Size) return;
  uint32_t udg = GetWord(view.data() + kSnaHeaderSize + kUdg - 0x4000);
  if (udg < 0x4000) return;
  uint32_t above = uint32_t{m.GetWord(kRamtop)} + 1;
  for (uint32_t a = std::max(udg, above); a <= 0xFFFF; ++a)
    m.Memory[a] = view[kSnaHeaderSize + a - 0x4000];
}

std::span<const uint8_t> Sna128Bank(std::span<const uint8_t> sna, int n) {
  if (sna.size() < kSna128Size || n < 0 || n > 7) return {};
  const int paged = sna[kSna48Size + 2] & 7;
  size_t offset;
  if (n == 5) {
    offset = kSnaHeaderSize;
  } else if (n == 2) {
    offset = kSnaHeaderSize + kBankSize;
  } else if (n == paged) {
    offset = kSnaHeaderSize + 2 * kBankSize;
  } else {
    // The further banks in ascending order, without 5, 2 and the paged one.
    size_t k = 0;
    for (int b = 0; b < n; ++b)
      if (b != 5 && b != 2 && b != paged) ++k;
    offset = kSna48Size + 4 + k * kBankSize;
  }
  if (offset + kBankSize > sna.size()) return {};
  return sna.subspan(offset, kBankSize);
}

void RestoreSnapshotState(Machine& m, std::span<const uint8_t> sna, std::span<const uint8_t> view) {
  if (view.size() < kSna48Size) return;
  ++m.StatesRestored;
  RestoreRamDisk(m, sna);
  auto word = [&](uint16_t addr) { return GetWord(view.data() + kSnaHeaderSize + addr - 0x4000); };
  const uint16_t ramtop = word(kRamtop), pRamt = word(kPRamt), udg = word(kUdg);
  if (ramtop > pRamt || !MoveRamtop(m, ramtop)) {
    CopySnapshotUdgs(m, view);
    return;
  }
  m.PutWord(kPRamt, pRamt);
  for (uint32_t a = uint32_t{ramtop} + 1; a <= 0xFFFF; ++a) m.Memory[a] = view[kSnaHeaderSize + a - 0x4000];
  if (udg > ramtop) m.PutWord(kUdg, udg);
}

}  // namespace talvoc
