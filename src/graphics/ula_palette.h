// The ULAplus palette editor's engine: the 256 colours a ULAplus byte can
// express, the texts of its status line, where a click lands in its picture,
// the picture itself, and the BASIC line that programs a palette through the
// ULAplus ports. Colours are 0x00RRGGBB (the top byte is ignored on input).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/fast_dib.h"

namespace talvoc::graphics {

constexpr int kUlaPlusEntries = 64;
constexpr int kUlaPlusColourCount = 256;
// The picture's size and the start of the colour grid.
constexpr int kPalettePictureWidth = 558, kPalettePictureHeight = 260;

// The colour of ULAplus byte i (green bits 7-5, red 4-2, blue 1-0).
uint32_t AvailableColour(int i);
// The first byte whose colour has colour's red, green and blue, else 256.
int FindColour(uint32_t colour);
// "RGB:" and the red, green and blue fields of byte i as decimal digits.
std::string ColourText(int i);

// "Palette Entry e set to color c (RGB:rgb)."
std::string ColourSetText(int entry, int colour);
// The entry's attribute ("11 > PAPER 3; ") and its colour's text in brackets.
std::string EntryText(int entry, int colourIndex);

// The outline colour of an entry's group.
uint32_t GroupColour(int entry);

// What a click at (x, y) in the picture hits.
struct PaletteHit {
  enum Kind { Nothing, Entry, Colour } What = Nothing;
  int Index = 0;
};
PaletteHit HitPalette(int x, int y);

// Draws the entries (the selected one filled up to its outline) and the
// 256 colours into a 24-bit bottom-up picture of kPalettePictureWidth x
// kPalettePictureHeight, the rest in background.
void DrawPalette(platform::TFastDIB& picture, std::span<const uint32_t, kUlaPlusEntries> palette,
                 int selected, uint32_t background);

// The start line as typed: a whole number from 1 to 9999.
std::optional<int> ParseStartLine(std::string_view text);
// "n RESTORE n: FOR F=0 TO 63: ... DATA b0,...,b63": the line that gives
// each entry its colour's byte through ports 48955 and 65339.
std::string PaletteBasicLine(int line, std::span<const uint32_t, kUlaPlusEntries> palette);

}  // namespace talvoc::graphics
