// The ZX Printer on port FBh: the printer's side of the ROM's handshake in
// emulated time (motor, encoder disk, stylus), and the endless paper it
// prints on, one byte per dot, 256 dots per row, kept between runs in
// "Printer.bin".
//
// Port FBh as the ROM sees it: writes set the stylus (bit 7) and the motor
// (bit 2 clear = running); reads give the encoder (bit 0), "no printer"
// (bit 6) and "stylus on the paper" (bit 7). The encoder changes every 64
// T-states while the motor runs; a sweep is 385 encoder positions, the first
// 257 over the paper.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc {

class Machine;

// What the paper window needs to hear: the paper changed and wants a
// repaint. Called from inside the frame loop, so an implementation only
// marks itself dirty and repaints when the frame has ended.
class PaperView {
 public:
  virtual ~PaperView() = default;
  virtual void PaperChanged() {}
};

class ZXPrinter {
 public:
  static constexpr int RowWidth = 256;
  // The ROM's COPY-LINE sends each dot with the OUT at this address.
  static constexpr uint16_t CopyLineOut = 0x0F24;

  ZXPrinter();

  // The frame loop's counter for the printer hook: the printer's own until
  // bound to the machine's.
  void BindCounter(uint32_t* printerTStates);
  uint32_t& PrinterTStates() { return *tstates_; }

  // Port FBh.
  uint8_t PrinterStatus() const;
  // m gives the CPU (the fast path reads PC, HL, B, C and memory, and sets
  // HL, B and C so that the ROM's row loop ends at once).
  void PrinterWrite(Machine& m, uint8_t value);
  // The frame loop's hook: encoder steps while the motor runs.
  void PrinterTick();

  // Paper operations.
  // One blank row, or the saved paper. A paper file that exists but cannot
  // be read (too large, no permission) is kept: PaperFileUnread tells why,
  // and it is not written over until the user clears the paper.
  void ResetPaper(bool loadFile);
  void NewPaperRow();              // feed one row
  void SetDot(int position);
  void PrintBytes(const uint8_t* memory, uint16_t address, uint16_t count);
  // Screen copies straight onto the paper: screen is the 6912 bytes of a
  // Spectrum screen (display file, then attributes).
  void CopyScreenBW(const uint8_t* screen);
  void CopyScreenColour(const uint8_t* screen);
  // At exit: writes the paper to the paper file when SavePrinting is on,
  // else deletes the file. A paper file that could not be read stays as it
  // is. False when the write failed.
  bool SavePaperFile() const;
  // Why the paper file could not be read by the last ResetPaper(true); empty
  // when it was read, or there was none, or the user cleared the paper since.
  const std::string& PaperFileUnread() const { return paperUnread_; }

  size_t Rows() const { return Paper.size() / RowWidth; }
  bool PaperEmpty() const;

  // Drawing. palette: the 16 Spectrum colours as 0xAARRGGBB.
  // The window's view: a 32-bit image 320 wide, any height, showing the rows
  // from firstRow on (or the whole paper at the bottom when it fits).
  void PaintPaper(platform::TFastDIB& image, int firstRow, const std::array<uint32_t, 16>& palette) const;
  // For print preview: 8-bit, 256 wide, one row per paper row plus a blank
  // one; entry 0 white, 1 black, 16-31 the palette.
  platform::TFastDIB GetPaperBitmap(const std::array<uint32_t, 16>& palette) const;
  // For saving as a picture: 32-bit, 320 wide, one row per paper row, silver
  // background, dots at 32 + x.
  platform::TFastDIB PaperPicture(const std::array<uint32_t, 16>& palette) const;

  // Whether the paper changed since the last call (the view repaints then).
  bool TakePaperChanged();
  void SetView(PaperView* view) { view_ = view; }

  // Where the paper is kept: "Printer.bin" in the user's data folder unless
  // set otherwise.
  std::filesystem::path PaperFile() const;
  void SetPaperFile(const std::filesystem::path& file) { paperFile_ = file; }

  // The printer's state.
  std::vector<uint8_t> Paper;  // 0 no dot, 1 black, 16 + c colour c
  int RowStart = 0;            // offset of the row being printed
  int StylusPos = 0;           // encoder steps into the sweep
  bool StylusOn = false;
  int MotorOn = 0;
  int EncoderPhase = 0;
  uint32_t PrinterStepTStates = 64;

  // Outside state: the printer is attached while its window shows; the two
  // options.
  bool Attached = false;
  bool FastPrinting = true;
  bool SavePrinting = true;

 private:
  void MarkDot();
  void PrintByte(uint8_t byte);
  void Changed();
  uint8_t* CurrentRow();

  uint32_t ownTStates_ = 0;
  uint32_t* tstates_ = &ownTStates_;
  bool changed_ = false;
  bool dotsInSweep_ = false;  // the stylus marked a dot in the current sweep
  std::string paperUnread_;
  PaperView* view_ = nullptr;
  std::filesystem::path paperFile_;
};

}  // namespace talvoc
