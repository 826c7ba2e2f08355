#include "core/printer.h"

#include <algorithm>
#include <system_error>

#include "core/luts.h"
#include "core/machine.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc {

using platform::Rgb;
using platform::TFastDIB;

namespace {

constexpr int kPaperLeft = 32;  // dots start 32 pixels into the 320-pixel view
constexpr int kViewWidth = 320;
constexpr uint32_t kSilver = Rgb(192, 192, 192);
constexpr uint32_t kBlack = Rgb(0, 0, 0);

// The colour of a paper byte, or 0 (no alpha) for no dot. Values 2-15 are
// no dot; values from 16 are Spectrum colours (above 31 the colour number
// wraps round the 16 colours).
uint32_t DotColour(uint8_t v, const std::array<uint32_t, 16>& palette) {
  if (v == 1) return kBlack;
  if (v >= 16) return palette[(v - 16) & 15];
  return 0;
}

void DrawPaperRow(uint32_t* line, int lineWidth, const uint8_t* row, const std::array<uint32_t, 16>& palette) {
  const int dots = std::min(ZXPrinter::RowWidth, lineWidth - kPaperLeft);
  for (int x = 0; x < dots; ++x)
    if (const uint32_t c = DotColour(row[x], palette)) line[kPaperLeft + x] = c;
}

}  // namespace

ZXPrinter::ZXPrinter() { ResetPaper(false); }

void ZXPrinter::BindCounter(uint32_t* printerTStates) {
  tstates_ = printerTStates ? printerTStates : &ownTStates_;
}

std::filesystem::path ZXPrinter::PaperFile() const {
  return paperFile_.empty() ? platform::DataFolder() / "Printer.bin" : paperFile_;
}

void ZXPrinter::Changed() {
  if (!changed_ && view_) view_->PaperChanged();
  changed_ = true;
}

bool ZXPrinter::TakePaperChanged() {
  const bool was = changed_;
  changed_ = false;
  return was;
}

bool ZXPrinter::PaperEmpty() const {
  return std::all_of(Paper.begin(), Paper.end(), [](uint8_t b) { return b == 0; });
}

// ---- Port FBh and the encoder ---------------------------------------------

uint8_t ZXPrinter::PrinterStatus() const {
  uint8_t v = static_cast<uint8_t>(EncoderPhase & 1);
  if (!Attached) v |= 0x40;
  if (StylusPos <= 256) v |= 0x80;
  return v;
}

void ZXPrinter::PrinterWrite(Machine& m, uint8_t value) {
  if (FastPrinting && m.CPU.PC == CopyLineOut) {
    // The ROM is sending the first dot of a row: print the whole row now
    // and let its loops end (HL one past the row, B and C down to 1).
    StylusPos = 0;
    dotsInSweep_ = false;
    const uint16_t hl = m.CPU.HL;
    const uint8_t c = m.CPU.C;
    PrintBytes(m.Memory.data(), static_cast<uint16_t>(hl - 1), c);
    m.CPU.HL = static_cast<uint16_t>(hl + c - 1);
    m.CPU.C = 1;
    m.CPU.B = 1;
    Changed();
    return;
  }
  const bool starting = !MotorOn && !(value & 0x04);
  if (MotorOn && (value & 0x04) && StylusOn && StylusPos <= 256) {
    // The motor stops while the stylus is on: it has burnt the dot that the
    // next encoder step would have marked (the ROM stops the motor right
    // after sending the last dot of its last row).
    MarkDot();
  }
  if (!MotorOn) *tstates_ = 0;  // the first encoder step comes a full step after the start
  MotorOn = (value & 0x04) ? 0 : 1;
  StylusOn = (value & 0x80) != 0;
  if (starting && !dotsInSweep_ && StylusPos <= 256) {
    // Starting from a standstill before anything was printed in this sweep:
    // the sweep starts over at the left edge, as the last step of a return
    // leaves it (position 0, encoder just up). The ROM sees the stylus on
    // the paper, and its first dot waits for the next step, position 1, so
    // it lands on dot 0 as in every following row and the row ends in time.
    StylusPos = 0;
    EncoderPhase = 1;
  }
  if (!MotorOn) {
    *tstates_ = 0;
    Changed();
  }
}

void ZXPrinter::MarkDot() {
  // The dot sent after encoder step n of the sweep is marked at step n + 1:
  // sweep positions 1-256 print dots 0-255. A dot sent at position 0 is
  // still left of the paper and is dropped.
  if (StylusPos >= 1) SetDot(StylusPos - 1);
}

void ZXPrinter::PrinterTick() {
  if (!MotorOn) return;
  uint32_t& t = *tstates_;
  while (t >= PrinterStepTStates) {
    EncoderPhase ^= 1;
    if (EncoderPhase) {
      if (StylusOn && StylusPos <= 256) {
        MarkDot();
        dotsInSweep_ = true;
      }
      ++StylusPos;
    }
    if (StylusPos >= 256) {
      if (EncoderPhase && StylusPos == 256) {
        // Feed the next row now; the dots still go to the row being swept.
        NewPaperRow();
        RowStart -= RowWidth;
      }
      if (StylusPos > 384) {
        StylusPos = 0;
        dotsInSweep_ = false;
        RowStart += RowWidth;
        if (static_cast<size_t>(RowStart) + RowWidth > Paper.size()) NewPaperRow();
      }
      Changed();
    }
    t -= PrinterStepTStates;
  }
}

// ---- The paper ----------------------------------------------------------------

uint8_t* ZXPrinter::CurrentRow() {
  if (RowStart < 0 || static_cast<size_t>(RowStart) + RowWidth > Paper.size()) {
    // The row being printed is always on the paper; keep it so.
    if (Paper.size() < RowWidth) Paper.assign(RowWidth, 0);
    RowStart = static_cast<int>(Paper.size()) - RowWidth;
  }
  return Paper.data() + RowStart;
}

void ZXPrinter::SetDot(int position) {
  if (position < 0 || position >= RowWidth) return;
  CurrentRow()[position] = 1;
}

void ZXPrinter::NewPaperRow() {
  const size_t n = Paper.size() / RowWidth;
  Paper.resize((n + 1) * RowWidth, 0);
  RowStart = static_cast<int>(n * RowWidth);
  Changed();
}

void ZXPrinter::PrintByte(uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    if (byte & (1 << bit)) SetDot(StylusPos);
    if (++StylusPos >= RowWidth) {
      NewPaperRow();
      StylusPos = 0;
    }
  }
}

void ZXPrinter::PrintBytes(const uint8_t* memory, uint16_t address, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) PrintByte(memory[static_cast<uint16_t>(address + i)]);
}

void ZXPrinter::CopyScreenBW(const uint8_t* screen) {
  for (int row = 0; row < 192; ++row) {
    StylusPos = 0;
    for (int col = 0; col < 32; ++col) PrintByte(screen[LineOffsets[row] + col]);
  }
  NewPaperRow();
}

void ZXPrinter::CopyScreenColour(const uint8_t* screen) {
  for (int row = 0; row < 192; ++row) {
    StylusPos = 0;
    uint8_t* dots = CurrentRow();
    for (int col = 0; col < 32; ++col) {
      const int offset = LineOffsets[row] + col;
      const uint8_t attr = screen[AttrOffsets[offset]];
      const int bright = (attr & 0x40) ? 8 : 0;
      const uint8_t ink = static_cast<uint8_t>(16 + (attr & 7) + bright);
      const uint8_t paper = static_cast<uint8_t>(16 + ((attr >> 3) & 7) + bright);
      const uint8_t byte = screen[offset];
      for (int i = 0; i < 8; ++i) dots[col * 8 + i] = (byte & (0x80 >> i)) ? ink : paper;
    }
    NewPaperRow();
  }
  NewPaperRow();
}

// The largest paper file read back (some 260000 rows).
constexpr std::uintmax_t kMaxPaperBytes = 64u << 20;

void ZXPrinter::ResetPaper(bool loadFile) {
  PrinterStepTStates = 64;
  *tstates_ = 0;
  Paper.clear();
  NewPaperRow();
  RowStart = 0;
  paperUnread_.clear();
  if (loadFile && SavePrinting) {
    const std::filesystem::path file = PaperFile();
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    auto bytes = platform::ReadWholeFile(file, kMaxPaperBytes);
    if (!bytes && exists) {
      std::error_code sizeError;
      const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
      paperUnread_ = !sizeError && size > kMaxPaperBytes ? "the file is too large" : "the file cannot be read";
    }
    // A file shorter than one row is blank paper; a partial last row is
    // filled up with blank dots.
    if (bytes && bytes->size() >= RowWidth) {
      bytes->resize((bytes->size() + RowWidth - 1) / RowWidth * RowWidth, 0);
      Paper = std::move(*bytes);
      RowStart = static_cast<int>(Paper.size()) - RowWidth;  // printing continues on the last row
    }
  }
  Changed();
}

bool ZXPrinter::SavePaperFile() const {
  const auto file = PaperFile();
  if (!paperUnread_.empty()) return true;  // kept for the user to look at
  if (SavePrinting) return platform::WriteFileAtomic(file, Paper);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return true;
}

// ---- Drawing ---------------------------------------------------------------------

void ZXPrinter::PaintPaper(TFastDIB& image, int firstRow, const std::array<uint32_t, 16>& palette) const {
  if (image.Bpp() != 32 || image.Empty()) return;
  const int height = image.Height();
  const int width = std::min(image.Width(), kViewWidth);
  image.Fill(kSilver);
  for (int i = 0; i <= 64 && i < height; ++i) {  // shading over the top rows
    const uint8_t g = static_cast<uint8_t>(128 + i);
    image.HLine(0, image.Width() - 1, i, Rgb(g, g, g));
  }
  const int rows = static_cast<int>(Rows());
  if (height > rows) {
    // The whole paper fits: it hangs at the bottom, above one spare line.
    const int top = height - rows - 1;
    for (int r = 0; r < rows; ++r) DrawPaperRow(image.ScanLine32(top + r), width, &Paper[r * RowWidth], palette);
    return;
  }
  firstRow = std::clamp(firstRow, 0, std::max(rows - 1, 0));
  for (int y = 0; y < height && firstRow + y < rows; ++y)
    DrawPaperRow(image.ScanLine32(y), width, &Paper[(firstRow + y) * RowWidth], palette);
}

TFastDIB ZXPrinter::GetPaperBitmap(const std::array<uint32_t, 16>& palette) const {
  const int rows = static_cast<int>(Rows());
  TFastDIB dib(RowWidth, rows + 1, 8);
  auto& colors = dib.Colors();
  colors.fill(Rgb(255, 255, 255));
  colors[1] = kBlack;
  for (int i = 16; i < 256; ++i) colors[i] = palette[(i - 16) & 15];
  for (int r = 0; r < rows; ++r) {
    uint8_t* line = dib.ScanLine(r);
    const uint8_t* row = &Paper[r * RowWidth];
    for (int x = 0; x < RowWidth; ++x) line[x] = (row[x] == 1 || row[x] >= 16) ? row[x] : 0;
  }
  return dib;
}

TFastDIB ZXPrinter::PaperPicture(const std::array<uint32_t, 16>& palette) const {
  const int rows = static_cast<int>(Rows());
  TFastDIB dib(kViewWidth, rows, 32);
  dib.Fill(kSilver);
  for (int r = 0; r < rows; ++r) DrawPaperRow(dib.ScanLine32(r), kViewWidth, &Paper[r * RowWidth], palette);
  return dib;
}

}  // namespace talvoc
