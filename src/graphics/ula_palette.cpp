/*
 * Converts between palette bytes, 24-bit colours and text, and lays out the picture they are
 * picked from. AvailableColour is the base: FindColour inverts it by search, DrawPalette paints
 * its results, and PaletteBasicLine turns stored colours back into bytes through FindColour.
 * HitPalette repeats DrawPalette's layout, 32-pixel entry cells on the left and 16-pixel colour
 * cells on the right, so the two must change together.
 */
#include "graphics/ula_palette.h"

#include <cctype>

#include "core/render.h"
#include "graphics/draw_ex.h"

namespace talvoc::graphics {

uint32_t AvailableColour(int i) {
  const auto level = [](int bits) { return uint32_t{Display::UlaPlusLevel(static_cast<uint8_t>(bits))}; };
  // Blue has only two bits, so its low bit is repeated to give a three-bit level: 0, 1, 2, 3
  // become 0, 3, 4, 7, and full blue reaches the same level as full red.
  const int blue = i & 3;
  return level((i >> 2) & 7) << 16 | level((i >> 5) & 7) << 8 | level(blue * 2 + (blue & 1));
}

int FindColour(uint32_t colour) {
  for (int i = 0; i < kUlaPlusColourCount; ++i)
    if (AvailableColour(i) == (colour & 0xFFFFFF)) return i;
  return kUlaPlusColourCount;
}

std::string ColourText(int i) {
  // Byte 227 gives "RGB:073": 227 % 32 / 4 is 0, 227 / 32 is 7 and 227 % 4 is 3, blue staying in
  // its two-bit form.
  return "RGB:" + std::to_string((i % 32) / 4) + std::to_string(i / 32) + std::to_string(i % 4);
}

std::string ColourSetText(int entry, int colour) {
  return "Palette Entry " + std::to_string(entry) + " set to color " + std::to_string(colour) + " (" +
         ColourText(colour) + ").";
}

std::string EntryText(int entry, int colourIndex) {
  std::string text = std::to_string(entry) + " > ";
  int k = entry;
  // Each test leaves k below 16, so at most one prefix is added: entry 59 leaves 11, which is
  // PAPER 3.
  if (k >= 48) text += "FLASH 1; BRIGHT 1; ", k -= 48;
  if (k >= 32) text += "FLASH 1; BRIGHT 0; ", k -= 32;
  if (k >= 16) text += "FLASH 0; BRIGHT 1; ", k -= 16;
  text += k < 8 ? "INK " + std::to_string(k) + "; " : "PAPER " + std::to_string(k - 8) + "; ";
  return text + " (" + ColourText(colourIndex) + ")";
}

uint32_t GroupColour(int entry) {
  if (entry < 16) return 0xC0C0C0;
  if (entry < 32) return 0xFF0000;
  if (entry < 48) return 0x808080;
  if (entry < 56) return 0x000000;
  return 0x0000FF;
}

PaletteHit HitPalette(int x, int y) {
  if (x < 0 || y < 0) return {};
  if (x > 303) {
    const int c = (x - 303) / 16 + 16 * (y / 16);
    // Rows y 256 to 259 of the picture give 256 or more and so hit nothing.
    if (c < kUlaPlusColourCount) return {PaletteHit::Colour, c};
  } else if (x < 256) {
    const int e = x / 32 + 8 * (y / 32);
    if (e < kUlaPlusEntries) return {PaletteHit::Entry, e};
  }
  return {};
}

void DrawPalette(platform::TFastDIB& picture, std::span<const uint32_t, kUlaPlusEntries> palette,
                 int selected, uint32_t background) {
  constexpr int W = kPalettePictureWidth, H = kPalettePictureHeight;
  if (picture.Width() != W || picture.Height() != H || picture.Bpp() != 24 || !picture.BottomUp())
    picture.SetSize(W, H, 24, true);
  FillRect24(picture, 0, 0, W - 1, H, background);
  // Outlines take rows from the top like the fills: scan line H - y.
  const auto outline = [&](int x1, int y1, int x2, int y2, uint32_t colour) {
    FrameRect24(picture, x1, H - y1, x2, H - y2, colour);
  };
  for (int i = 0; i < kUlaPlusColourCount; ++i) {
    const int x = 300 + 16 * (i % 16), y = 1 + 16 * (i / 16);
    FillRect24(picture, x, y, x + 16, y + 16, AvailableColour(i));
  }
  for (int e = 0; e < kUlaPlusEntries; ++e) {
    const int x = 2 + 32 * (e % 8), y = 1 + 32 * (e / 8);
    const uint32_t colour = palette[e] & 0xFFFFFF;
    outline(x + 1, y + 1, x + 31, y + 31, GroupColour(e));
    if (e == selected) FillRect24(picture, x + 2, y + 3, x + 30, y + 32, colour);
    FillRect24(picture, x + 3, y + 5, x + 29, y + 31, colour);
  }
  // Drawn after the cells, which start at the same x of 300 and would paint over its left side.
  outline(300, 2, 556, 260, 0x000000);
}

std::optional<int> ParseStartLine(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Nine digits at most keep n within an int; leading zeros count towards the limit.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 9999) return std::nullopt;
  return n;
}

std::string PaletteBasicLine(int line, std::span<const uint32_t, kUlaPlusEntries> palette) {
  const std::string n = std::to_string(line);
  // RESTORE names this very line, so READ starts at its own DATA whatever other DATA the program
  // holds.
  std::string text = n + " RESTORE " + n + ": FOR F=0 TO 63: READ A: OUT 48955, F: OUT 65339, A: NEXT F: DATA ";
  for (int i = 0; i < kUlaPlusEntries; ++i) {
    if (i) text += ',';
    text += std::to_string(FindColour(palette[i]));
  }
  return text;
}

}  // namespace talvoc::graphics
