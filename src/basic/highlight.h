// Markup understood by the syntax helper's label: colour switches in hint
// templates and bold marks round keywords in verdict messages.
#pragma once

#include <string>
#include <string_view>

namespace talvoc::basic {

inline constexpr char kColourMark = 16;  // followed by a colour 0..15
inline constexpr char kBoldMark = 25;    // followed by 1 (bold on) or 0 (off)

// Colour numbers the syntax checker uses.
inline constexpr char kColourNormal = 0, kColourTyping = 1, kColourError = 2, kColourExpected = 4;

// Wraps every upper-case BASIC keyword of text (outside string literals and
// before REM) in the bold marks 25,1 ... 25,0. Words with lower-case letters
// are left alone; keywords of two words are marked word by word, so only the
// TO of "GO TO" and the FN of "DEF FN" are marked.
std::string HighlightKeywords(std::string_view text);

}  // namespace talvoc::basic
