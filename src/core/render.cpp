// Screen rendering and the palettes.
#include "core/render.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "core/hardware_options.h"

namespace talvoc {

namespace {
// Palette entries arrive as separate colour bytes and are stored packed, the form the colour table
// and the 15-bit and 16-bit conversions take.
constexpr uint32_t Argb(const TBgr& c) { return platform::Rgb(c.Red, c.Green, c.Blue); }
}  // namespace

// The pointer is kept rather than the value, so the option must outlive the display; with a null
// pointer SixtyFourColours goes by UlaPlusMode alone. table64_ is still false here, so SetPalette
// also fills the colour table.
Display::Display(const bool* opt64Colours) : opt64Colours_(opt64Colours) {
  SetPalette(SpectrumPalette16);
}

Display::Display(const HardwareOptions& options) : Display(&options.Opt_64Colours) {}

bool Display::SixtyFourColours() const {
  return UlaPlusMode && (!opt64Colours_ || *opt64Colours_);
}

void Display::SetTableEntry(int index, uint32_t colour) {
  DisplayDIB.Colors()[index] = colour;
  Palette15[index] = platform::Rgb555(colour);
  Palette16[index] = platform::Rgb565(colour);
}

void Display::ApplyColourTable() {
  // table64_ records which palette the table was last filled from, which lets RenderScreen notice
  // that the option has been switched since. In 16-colour mode only entries 0-15 are rewritten.
  table64_ = SixtyFourColours();
  if (table64_)
    for (int i = 0; i < 64; ++i) SetTableEntry(i, UlaPlusPalette[i]);
  else
    for (int i = 0; i < 16; ++i) SetTableEntry(i, Palette[i]);
}

void Display::SetPalette(std::span<const TBgr> colours) {
  const size_t n = std::min(colours.size(), Palette.size());
  for (size_t i = 0; i < n; ++i) Palette[i] = Argb(colours[i]);
  // While the table holds the ULAplus palette only Palette changes; its colours reach the table at
  // the next ApplyColourTable outside 64-colour mode.
  if (!table64_) ApplyColourTable();
}

// --- ULAplus ----------------------------------------------------------------------

uint8_t Display::UlaPlusLevel(uint8_t bits) {
  // The weights add up to 255, so 7 gives full brightness and 5 gives 144 + 37 = 181.
  return static_cast<uint8_t>(((bits >> 2) & 1) * 144 + ((bits >> 1) & 1) * 74 + (bits & 1) * 37);
}

void Display::SetUlaPlusColour(Machine& m, int index, uint8_t value) {
  index &= 63;
  UlaPlusColours[index] = value;
  // GRB 3-3-2; the 2-bit blue is widened by repeating its low bit.
  uint8_t blue = UlaPlusLevel(static_cast<uint8_t>((value & 3) * 2 + (value & 1)));
  // For example, value 0x1D has red bits 7, giving 255, green bits 0, and blue bits 01, widened to
  // 3, giving 74 + 37 = 111.
  uint8_t red = UlaPlusLevel(static_cast<uint8_t>((value & 0x1C) >> 2));
  uint8_t green = UlaPlusLevel(static_cast<uint8_t>((value & 0xE0) >> 5));
  UlaPlusPalette[index] = platform::Rgb(red, green, blue);
  if (UlaPlusMode) {
    SelectUlaPlusPalette();
    m.Host().PresentDisplay(m);
  }
}

void Display::SetUlaPlusMode(Machine& m, bool on) {
  // Set before anything else, because SixtyFourColours reads it when the branches below choose the
  // colour table.
  UlaPlusMode = on ? 1 : 0;
  if (on) {
    SetPalette(SpectrumPalette16);
    SelectUlaPlusPalette();
  } else {
    ApplyColourTable();
    // The border's pixels still hold indices 8-15 from 64-colour drawing, which are the BRIGHT
    // colours in the 16-entry table. Without the flag, RenderScreen would leave them there.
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

namespace {

void FillBorderOf(platform::TFastDIB& dib, uint8_t index) {
  constexpr int W = Display::Width, H = Display::Height, L = Display::PaperLeft, T = Display::PaperTop;
  dib.FillRect(0, 0, W, T, index);
  dib.FillRect(0, T, L, H - T, index);
  dib.FillRect(W - L, T, W, H - T, index);
  dib.FillRect(0, H - T, W, H, index);
}

// The 256 x 192 paper of a screen image (bitmap then attributes).
void DrawPaper(const uint8_t* screen, uint8_t flash, bool sixtyFour, platform::TFastDIB& dib) {
  constexpr int L = Display::PaperLeft, T = Display::PaperTop;
  if (!sixtyFour) {
    const TPixelLUT& lut = PixelLUT();
    for (int y = 0; y < 192; ++y) {
      uint8_t* out = dib.ScanLine(y + T) + L;
      // Display file lines are not stored in screen order, so the start of line y is looked up.
      // Attributes run straight, 32 bytes for every 8 lines: y = 100 reads from 6144 + 12 * 32 =
      // 6528.
      const uint8_t* bits = screen + LineOffsets[y];
      const uint8_t* attrs = screen + 6144 + (y >> 3) * 32;
      for (int c = 0; c < 32; ++c) {
        uint8_t attr = attrs[c];
        if (attr & 0x80) {
          // The FLASH bit is removed before the lookup, and in the flashed phase the attribute is
          // exchanged for its swapped counterpart, so the pixel table needs no FLASH entries of
          // its own.
          attr &= 0x7F;
          if (flash) attr = FlashSwap[attr];
        }
        std::memcpy(out + c * 8, lut[attr][bits[c]].data(), 8);
      }
    }
    return;
  }
  // CLUT = FLASH x 2 + BRIGHT; 16 entries each, ink 0-7 then paper 8-15.
  for (int y = 0; y < 192; ++y) {
    uint8_t* out = dib.ScanLine(y + T) + L;
    const uint8_t* bits = screen + LineOffsets[y];
    const uint8_t* attrs = screen + 6144 + (y >> 3) * 32;
    for (int c = 0; c < 32; ++c) {
      const uint8_t attr = attrs[c];
      // For example, attribute 0x47 gives CLUT 1, so ink 7 is entry 16 + 7 = 23 and paper 0 is
      // entry 16 + 8 = 24. The FLASH bit picks colours here and nothing blinks.
      const uint8_t clut = static_cast<uint8_t>((attr >> 6) * 16);
      const uint8_t ink = static_cast<uint8_t>(clut + (attr & 7));
      const uint8_t paper = static_cast<uint8_t>(clut + 8 + ((attr >> 3) & 7));
      const uint8_t b = bits[c];
      for (int n = 0; n < 8; ++n) out[c * 8 + n] = (b & (0x80 >> n)) ? ink : paper;
    }
  }
}

// A small mark in the bottom-right border: the machine runs at full speed.
void DrawFastMark(platform::TFastDIB& dib) {
  for (auto [x, y] : {std::pair{300, 220}, {300, 221}, {300, 222}, {301, 221}}) dib.ScanLine(y)[x] = 0;
}

}  // namespace

void DrawScreenFrame(const ScreenFrame& frame, platform::TFastDIB& picture) {
  if (picture.Width() != Display::Width || picture.Height() != Display::Height || picture.Bpp() != 8)
    picture.SetSize(Display::Width, Display::Height, 8);
  picture.Colors() = frame.Colours;
  FillBorderOf(picture, static_cast<uint8_t>((frame.Border & 7) + (frame.SixtyFour ? 8 : 0)));
  DrawPaper(frame.Screen.data(), frame.Flash, frame.SixtyFour, picture);
  if (frame.FastMark) DrawFastMark(picture);
}

void Display::CaptureFrame(const Machine& m, ScreenFrame& frame) const {
  std::memcpy(frame.Screen.data(), m.DisplayedScreen(), frame.Screen.size());
  frame.Flash = m.CPU.FlashPhase;
  frame.Border = static_cast<uint8_t>(m.CPU.BorderFill & 7);
  frame.SixtyFour = SixtyFourColours();
  frame.FastMark = m.FastMode != 0;
  // DisplayDIB's table can lag behind the option until the next RenderScreen, so the entries of
  // the mode just captured are copied over it below, keeping the frame's indices and colours in
  // step.
  frame.Colours = DisplayDIB.Colors();
  if (frame.SixtyFour)
    std::copy(UlaPlusPalette.begin(), UlaPlusPalette.end(), frame.Colours.begin());
  else
    std::copy(Palette.begin(), Palette.end(), frame.Colours.begin());
}

void Display::FillBorder(uint8_t index) { FillBorderOf(DisplayDIB, index); }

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
  } else {
    // The border is filled on every call in this mode, so a pending change is used up here as
    // well. Border 5 becomes entry 13, paper 5 of CLUT 0.
    m.CPU.BorderChanged = 0;
    FillBorder(static_cast<uint8_t>(border + 8));
  }
  DrawPaper(screen, flash, table64_, DisplayDIB);
  if (m.FastMode) DrawFastMark(DisplayDIB);
}

}  // namespace talvoc
