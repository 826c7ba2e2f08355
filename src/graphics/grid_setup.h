// The grid setup dialog without its window: one small dialog serving four
// callers, each mode with its title, heading, fields and checks. Mode 0 the
// UDG editor's editing grid, 1 the paint grid, 2 the paint program's
// "Define selection...", 3 the UDG editor's character count and address.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/udg_dialogs.h"

namespace talvoc::graphics {

enum GridSetupMode { kGridEditing = 0, kGridPaint = 1, kGridSelection = 2, kGridCharacters = 3 };

// The dialog's fields, in the order the checks name them.
enum GridSetupBox { kBoxLeft = 0, kBoxTop, kBoxWidth, kBoxHeight, kBoxCount, kBoxAddress };

const char* GridSetupTitle(int mode);
const char* GridSetupHeading(int mode);

struct GridSetupTexts {
  std::string Left{}, Top{}, Width{}, Height{}, Count{}, Address{};
};

// The outcome of Okay: FailedBox is the field of the first failed check (-1
// when all pass) with the warning's text and caption; the values are the
// accepted ones.
struct GridSetupCheck {
  int FailedBox = -1;
  std::string Text, Caption;
  int32_t SizeX = 0, SizeY = 0, OffsetX = 0, OffsetY = 0, CharCount = 0, StartAddress = 0;
};

// The highest start address of a character set: one 8-byte character still
// ends at 65535.
inline constexpr int32_t kMaxCharSetAddress = 65528;

// Checks the fields of a mode in order; each field is a BASIC expression
// (-1 for text that is no number), rounded half to even. The character count
// must be 1 or more and fit 32 bits (checked before rounding), the start
// address lie in 0..65528.
GridSetupCheck CheckGridSetup(const NumberEvaluator& evaluate, int mode, const GridSetupTexts& texts);

}  // namespace talvoc::graphics
