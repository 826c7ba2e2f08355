// The emulated screen as a picture: the 256 x 192 paper area and its border
// drawn into a 320 x 240 bitmap of palette indices, in the 16 Spectrum
// colours or, with ULAplus's 64-colour mode on, in its 64-entry palette.
// The whole screen is drawn from memory as it is at the call: no line timing,
// and the border shows the last colour written.
//
// Display also holds the ULAplus palette machinery, since the palette it
// keeps is the bitmap's colour table in 64-colour mode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/luts.h"
#include "platform/fast_dib.h"

namespace talvoc {

class Machine;
struct HardwareOptions;

// One frame's picture as the screen memory and ULA state held it when the
// frame ended: what the display thread draws from, so that it never reads
// the machine while the emulation runs on.
struct ScreenFrame {
  std::array<uint8_t, 6912> Screen{};  // bitmap then attributes
  uint8_t Flash = 0;                   // FLASH phase
  uint8_t Border = 0;                  // border colour 0-7
  bool SixtyFour = false;              // ULAplus 64-colour drawing
  bool FastMark = false;               // the full-speed mark in the border
  std::array<uint32_t, 256> Colours{};  // the picture's colour table
};

// Draws a frame into an 8-bit 320 x 240 picture (border included) and gives
// the picture the frame's colour table.
void DrawScreenFrame(const ScreenFrame& frame, platform::TFastDIB& picture);

class Display {
 public:
  static constexpr int Width = 320, Height = 240;
  static constexpr int PaperLeft = 32, PaperTop = 24;  // the border's width and height

  // opt64Colours: the option that allows ULAplus drawing (read at every use).
  explicit Display(const bool* opt64Colours = nullptr);
  explicit Display(const HardwareOptions& options);

  // Draws the displayed screen memory of m into DisplayDIB. The border is
  // repainted only when m's BorderChanged is set (always in 64-colour mode);
  // while FastMode is set a small mark is drawn into the bottom-right border.
  void RenderScreen(Machine& m);

  // Copies what RenderScreen would draw from m into frame.
  void CaptureFrame(const Machine& m, ScreenFrame& frame) const;

  // The picture: 8 bits per pixel, top row first, palette indices.
  platform::TFastDIB DisplayDIB{Width, Height, 8};

  // --- Palettes -------------------------------------------------------------------
  // The 16 Spectrum colours (0-7 normal, 8-15 BRIGHT, 8 black again) as
  // 0xAARRGGBB, and the colour table in use as 15-bit (5-5-5) and 16-bit
  // (5-6-5) pixels for the magnification filters.
  std::array<uint32_t, 16> Palette{};
  std::array<uint16_t, 256> Palette15{}, Palette16{};
  // Sets Palette (and the 15/16-bit forms, and the bitmap's colour table in
  // normal mode) from up to 16 colours; entries past the given ones keep
  // their values.
  void SetPalette(std::span<const TBgr> colours);

  // --- ULAplus ----------------------------------------------------------------------
  // Port BF3Bh: bits 0-5 a palette index, bit 6 set = the mode register.
  uint8_t UlaPlusRegister = 0;
  uint8_t UlaPlusMode = 0;  // 1 while the 64-colour mode is on
  // The entries as written (GRB 3-3-2) and as colours (0xAARRGGBB).
  std::array<uint8_t, 64> UlaPlusColours{};
  std::array<uint32_t, 64> UlaPlusPalette{};

  // The 64-colour drawing is on (the mode and the option).
  bool SixtyFourColours() const;
  // A 3-bit colour component as an 8-bit level (0, 37, 74 ... 255).
  static uint8_t UlaPlusLevel(uint8_t bits);
  void SetUlaPlusColour(Machine& m, int index, uint8_t value);
  void SetUlaPlusMode(Machine& m, bool on);
  // In 64-colour mode, makes UlaPlusPalette the bitmap's colour table.
  void SelectUlaPlusPalette();
  // Port FF3Bh: a read gives the addressed entry or the mode, a write sets it.
  uint8_t UlaPlusDataRead() const;
  void UlaPlusDataWrite(Machine& m, uint8_t value);
  // Machine reset: the 64-colour mode goes off; the entries stay.
  void ResetUlaPlus(Machine& m);

 private:
  void SetTableEntry(int index, uint32_t colour);
  // The bitmap's colour table for the current mode.
  void ApplyColourTable();
  void FillBorder(uint8_t index);

  const bool* opt64Colours_;
  bool table64_ = false;  // the colour table holds UlaPlusPalette
};

}  // namespace talvoc
