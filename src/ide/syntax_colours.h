// The syntax colours window without the window: its eleven items and the
// settings each one edits, the palette picture with its tick, and which
// colour a click on the palette picks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/settings.h"
#include "ide/editor_font.h"
#include "platform/fast_dib.h"

namespace talvoc::ide {

inline constexpr int kColourItemCount = 11;
// Items 0..8 are the colour classes; 9 and 10 the editor's foreground and
// background, always on and never bold or italic.
inline constexpr int kForegroundItem = 9, kBackgroundItem = 10;
// Items below this one are colour classes (bold, italic, switchable).
inline constexpr int kHighlightClassCountItems = kHighlightClassCount;
inline constexpr std::array<std::string_view, kColourItemCount> kColourItemNames = {
    "Keywords", "Functions",    "Comments",          "Symbols",          "Variables", "Undefined Variables",
    "Numbers",  "Line Numbers", "Strings",           "Editor Foreground", "Editor Background"};

// The palette picture's size.
inline constexpr int kPaletteWidth = 259, kPaletteHeight = 63;

bool ItemOn(const Settings& s, int item);
void SetItemOn(Settings& s, int item, bool on);
int ItemColour(const Settings& s, int item);
void SetItemColour(Settings& s, int item, int colour);
bool ItemBold(const Settings& s, int item);
bool ItemItalic(const Settings& s, int item);
void SetItemBold(Settings& s, int item, bool on);
void SetItemItalic(Settings& s, int item, bool on);

// The colour a click at (x, y) picks: the swatch's column (7 from x 256 on),
// plus 8 below half the height.
int PaletteColourAt(int x, int y, int height = kPaletteHeight);

// Draws the palette into a 24-bit top-down image of the palette's size: the
// sixteen swatches on the menu colour, the tick on tickColour when given, and
// everything faded when faded.
void DrawColourPalette(platform::TFastDIB& image, const TSpectrumColours& colours, uint32_t menuColour,
                       std::optional<int> tickColour, bool faded);

}  // namespace talvoc::ide
