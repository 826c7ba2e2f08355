// Screen rendering and the palettes.
#include "core/render.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "files/settings.h"

namespace talvoc {

namespace {
constexpr uint32_t Argb(const TBgr& c) { return platform::Rgb(c.Red, c.Green, c.Blue); }
uint16_t To15(uint32_t c) {
  return static_cast<uint16_t>(((platform::RedOf(c) & 0xF8) << 7) | ((platform::GreenOf(c) & 0xF8) << 2) |
                               (platform::BlueOf(c) >> 3));
}
uint16_t To16(uint32_t c) {
  return static_cast<uint16_t>(((platform::RedOf(c) & 0xF8) << 8) | ((platform::GreenOf(c) & 0xFC) << 3) |
                               (platform::BlueOf(c) >> 3));
}
}  // namespace

Display::Display(const bool* opt64Colours) : opt64Colours_(opt64Colours) {
  SetPalette(SpectrumPalette16);
}

Display::Display(const Settings& settings) : Display(&settings.Opt_64Colours) {}

bool Display::SixtyFourColours() const {
  return UlaPlusMode && (!opt64Colours_ || *opt64Colours_);
}

void Display::SetTableEntry(int index, uint32_t colour) {
  DisplayDIB.Colors()[index] = colour;
  Palette15[index] = To15(colour);
  Palette16[index] = To16(colour);
}

void Display::ApplyColourTable() {
  table64_ = SixtyFourColours();
  if (table64_)
    for (int i = 0; i < 64; ++i) SetTableEntry(i, UlaPlusPalette[i]);
  else
    for (int i = 0; i < 16; ++i) SetTableEntry(i, Palette[i]);
}

void Display::SetPalette(std::span<const TBgr> colours) {
  const size_t n = std::min(colours.size(), Palette.size());
  for (size_t i = 0; i < n; ++i) Palette[i] = Argb(colours[i]);
  if (!table64_) ApplyColourTable();
}

// --- ULAplus ----------------------------------------------------------------------

uint8_t Display::UlaPlusLevel(uint8_t bits) {
  return static_cast<uint8_t>(((bits >> 2) & 1) * 144 + ((bits >> 1) & 1) * 74 + (bits & 1) * 37);
}

void Display::SetUlaPlusColour(Machine& m, int index, uint8_t value) {
  index &= 63;
  UlaPlusColours[index] = value;
  // GRB 3-3-2; the 2-bit blue is widened by repeating its low bit.
  uint8_t blue = UlaPlusLevel(static_cast<uint8_t>((value & 3) * 2 + (value & 1)));
  uint8_t red = UlaPlusLevel(static_cast<uint8_t>((value & 0x1C) >> 2));
  uint8_t green = UlaPlusLevel(static_cast<uint8_t>((value & 0xE0) >> 5));
  UlaPlusPalette[index] = platform::Rgb(red, green, blue);
  if (UlaPlusMode) {
    SelectUlaPlusPalette();
    m.Host().PresentDisplay(m);
  }
}

void Display::SetUlaPlusMode(Machine& m, bool on) {
  UlaPlusMode = on ? 1 : 0;
  if (on) {
    SetPalette(SpectrumPalette16);
    SelectUlaPlusPalette();
  } else {
    ApplyColourTable();
    m.CPU.BorderChanged = 1;
  }
}

void Display::SelectUlaPlusPalette() {
  if (SixtyFourColours()) ApplyColourTable();
}

uint8_t Display::UlaPlusDataRead() const {
  if (UlaPlusRegister & 0x40) return UlaPlusMode;
  return UlaPlusColours[UlaPlusRegister & 0x3F];
}

void Display::UlaPlusDataWrite(Machine& m, uint8_t value) {
  if (UlaPlusRegister & 0x40)
    SetUlaPlusMode(m, value & 1);
  else
    SetUlaPlusColour(m, UlaPlusRegister & 0x3F, value);
}

void Display::ResetUlaPlus(Machine& m) {
  if (UlaPlusMode) SetUlaPlusMode(m, false);
}

// --- Drawing ----------------------------------------------------------------------

void Display::FillBorder(uint8_t index) {
  DisplayDIB.FillRect(0, 0, Width, PaperTop, index);
  DisplayDIB.FillRect(0, PaperTop, PaperLeft, Height - PaperTop, index);
  DisplayDIB.FillRect(Width - PaperLeft, PaperTop, Width, Height - PaperTop, index);
  DisplayDIB.FillRect(0, Height - PaperTop, Width, Height, index);
}

void Display::RenderScreen(Machine& m) {
  const uint8_t* screen = m.DisplayedScreen();
  const uint8_t flash = m.CPU.FlashPhase;  // one phase for the whole picture
  const uint8_t border = static_cast<uint8_t>(m.CPU.BorderFill & 7);
  if (table64_ != SixtyFourColours()) {
    // The option was switched while the mode was on.
    ApplyColourTable();
    m.CPU.BorderChanged = 1;
  }
  if (!table64_) {
    if (m.CPU.BorderChanged) {
      m.CPU.BorderChanged = 0;
      FillBorder(border);
    }
    const TPixelLUT& lut = PixelLUT();
    for (int y = 0; y < 192; ++y) {
      uint8_t* out = DisplayDIB.ScanLine(y + PaperTop) + PaperLeft;
      const uint8_t* bits = screen + LineOffsets[y];
      const uint8_t* attrs = screen + 6144 + (y >> 3) * 32;
      for (int c = 0; c < 32; ++c) {
        uint8_t attr = attrs[c];
        if (attr & 0x80) {
          attr &= 0x7F;
          if (flash) attr = FlashSwap[attr];
        }
        std::memcpy(out + c * 8, lut[attr][bits[c]].data(), 8);
      }
    }
  } else {
    // CLUT = FLASH x 2 + BRIGHT; 16 entries each, ink 0-7 then paper 8-15.
    m.CPU.BorderChanged = 0;
    FillBorder(static_cast<uint8_t>(border + 8));
    for (int y = 0; y < 192; ++y) {
      uint8_t* out = DisplayDIB.ScanLine(y + PaperTop) + PaperLeft;
      const uint8_t* bits = screen + LineOffsets[y];
      const uint8_t* attrs = screen + 6144 + (y >> 3) * 32;
      for (int c = 0; c < 32; ++c) {
        const uint8_t attr = attrs[c];
        const uint8_t clut = static_cast<uint8_t>((attr >> 6) * 16);
        const uint8_t ink = static_cast<uint8_t>(clut + (attr & 7));
        const uint8_t paper = static_cast<uint8_t>(clut + 8 + ((attr >> 3) & 7));
        const uint8_t b = bits[c];
        for (int n = 0; n < 8; ++n) out[c * 8 + n] = (b & (0x80 >> n)) ? ink : paper;
      }
    }
  }
  if (m.FastMode) {
    // A small mark in the bottom-right border: the machine runs at full speed.
    for (auto [x, y] : {std::pair{300, 220}, {300, 221}, {300, 222}, {301, 221}})
      DisplayDIB.ScanLine(y)[x] = 0;
  }
}

}  // namespace talvoc
