/*
 * Maps the item numbers of the syntax colours window to the settings behind them, and draws the
 * palette picture. Items that are colour classes go through the settings' highlight styles, while
 * foreground and background have fields of their own. PaletteColourAt and DrawColourPalette share
 * one grid of 32-pixel columns in two rows, so a change to either layout has to be made in both.
 */
#include "ide/syntax_colours.h"

#include <algorithm>

#include "graphics/draw_ex.h"

namespace talvoc::ide {

namespace {

// Guards the cast in ClassOf: items 9 and 10, or a number out of range, must not reach it.
bool IsClass(int item) { return item >= 0 && item < kHighlightClassCount; }
HighlightClass ClassOf(int item) { return static_cast<HighlightClass>(item); }

// A filled rectangle, rows counted from the top of a top-down image.
void FillRows(platform::TFastDIB& image, int x1, int y1, int x2, int y2, uint32_t colour) {
  // Turns the rows over for FillRect24: at height 63, rows 3 and 29 are passed as 60 and 34.
  const int h = image.Height();
  graphics::FillRect24(image, x1, h - y1, x2, h - y2, colour);
}

uint32_t Bgr(uint32_t argb) { return argb & 0xFFFFFF; }

}  // namespace

bool ItemOn(const Settings& s, int item) { return IsClass(item) ? s.Highlight(ClassOf(item)).Highlight : true; }

void SetItemOn(Settings& s, int item, bool on) {
  if (!IsClass(item)) return;
  // Changes a copy and stores it whole, so the style's other fields keep their values.
  HighlightStyle st = s.Highlight(ClassOf(item));
  st.Highlight = on;
  s.SetHighlight(ClassOf(item), st);
}

int ItemColour(const Settings& s, int item) {
  if (item == kForegroundItem) return s.Opt_Foreground;
  if (item == kBackgroundItem) return s.Opt_Background;
  return IsClass(item) ? s.Highlight(ClassOf(item)).Colour : 0;
}

void SetItemColour(Settings& s, int item, int colour) {
  colour = std::clamp(colour, 0, 15);
  if (item == kForegroundItem) s.Opt_Foreground = colour;
  if (item == kBackgroundItem) s.Opt_Background = colour;
  // Foreground and background were stored above and end here; an unknown item changes nothing.
  if (!IsClass(item)) return;
  HighlightStyle st = s.Highlight(ClassOf(item));
  st.Colour = colour;
  s.SetHighlight(ClassOf(item), st);
}

bool ItemBold(const Settings& s, int item) { return IsClass(item) && s.Highlight(ClassOf(item)).Bold; }
bool ItemItalic(const Settings& s, int item) { return IsClass(item) && s.Highlight(ClassOf(item)).Italic; }

void SetItemBold(Settings& s, int item, bool on) {
  if (!IsClass(item)) return;
  HighlightStyle st = s.Highlight(ClassOf(item));
  st.Bold = on;
  s.SetHighlight(ClassOf(item), st);
}

void SetItemItalic(Settings& s, int item, bool on) {
  if (!IsClass(item)) return;
  HighlightStyle st = s.Highlight(ClassOf(item));
  st.Italic = on;
  s.SetHighlight(ClassOf(item), st);
}

int PaletteColourAt(int x, int y, int height) {
  // The picture is 259 wide, so x from 256 to 258 would give column 8 without the clamp.
  const int column = std::clamp(x / 32, 0, 7);
  // At height 63 the half is 31, so row 31 still picks the upper colours and row 32 the lower.
  return column + (y > height / 2 ? 8 : 0);
}

void DrawColourPalette(platform::TFastDIB& image, const TSpectrumColours& colours, uint32_t menuColour,
                       std::optional<int> tickColour, bool faded) {
  if (image.Width() != kPaletteWidth || image.Height() != kPaletteHeight || image.Bpp() != 24 || image.BottomUp())
    image.SetSize(kPaletteWidth, kPaletteHeight, 24);
  const int w = image.Width(), h = image.Height();
  const uint32_t menu = Bgr(menuColour), black = 0;
  // Order matters: this fill covers the whole picture, so the frame, swatches and tick have to
  // follow it.
  FillRows(image, 0, 0, w - 1, h - 1, menu);
  graphics::FrameRect24(image, 0, 0, w - 1, h - 1, black);
  for (int i = 0; i < 8; ++i) {
    graphics::FrameRect24(image, 32 * i + 2, 2, 32 * i + 32, 30, black);
    FillRows(image, 32 * i + 3, 3, 32 * i + 31, 29, Bgr(colours[i]));
    graphics::FrameRect24(image, 32 * i + 2, 32, 32 * i + 32, 60, black);
    FillRows(image, 32 * i + 3, 33, 32 * i + 31, 59, Bgr(colours[i + 8]));
  }
  if (faded) {
    // Blends twice towards the menu colour, inset by one pixel to spare the outer frame. A faded
    // palette shows no tick, even when tickColour is given.
    for (int pass = 0; pass < 2; ++pass) graphics::BlendRect24(image, 1, 1, w - 2, h - 2, menu);
  } else if (tickColour) {
    const int c = std::clamp(*tickColour, 0, 15);
    // Colour 10 is column 2 of the lower row, so its tick goes to x 77, y 43.
    graphics::DrawTick(image, 32 * (c % 8) + 13, c < 8 ? 13 : 43);
  }
}

}  // namespace talvoc::ide
