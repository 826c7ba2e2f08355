// Small drawing pieces of the listing: the tiny font of the ruler, hex
// codes and marker digits, the numeric-word test of the colouring, and the
// status strip's glyph cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fast_dib.h"

namespace talvoc::ide {

// Draws text in the 5 x 5 tiny font (digits, "-", A-F in either case, and a
// blank as the marker glyph), one glyph every 4 pixels, top row at y. Nothing
// when the bitmap is less than y + 4 rows high; stops at the right edge.
void DrawRulerText(platform::TFastDIB& bitmap, std::string_view text, int x, uint32_t colour, int y);

// Digits with at most one "E" (either case) and, after it, one sign.
bool IsNumericWord(std::string_view word);

// One 8 x 8 glyph (top row first, bit 7 leftmost): clear bits in colour0,
// set bits in colour1; nothing when it does not fit.
void DrawStatusGlyph(platform::TFastDIB& bitmap, const uint8_t* glyph, int x, int y, uint32_t colour0,
                     uint32_t colour1);

}  // namespace talvoc::ide
