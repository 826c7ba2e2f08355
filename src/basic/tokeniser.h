// Conversion between typed BASIC text and the Spectrum's token form.
//
// Both work on one line body (no line number) as a byte string of Spectrum
// codes and return a new string. The tokeniser adds no hidden numbers
// (InsertHiddenNumbers does that afterwards).
#pragma once

#include <string>
#include <string_view>

namespace talvoc::basic {

// Keywords typed in either case become their tokens; blanks outside strings
// and REM text are dropped; "<=", ">=" and "<>" become their tokens.
// inStrings: also tokenise inside string literals. editMode: the ROM is
// editing a line (false during INPUT); while it is set the first word of a
// statement ends at the first non-letter, so "PRINT1" is PRINT and 1.
// defFnPlaceholders: put the argument placeholder after each DEF FN
// parameter, as a stored line holds it; off for a line handed to the ROM's
// own syntax check, which makes that room itself. escapes: the text holds
// the escapes of .bas text, each copied whole (its blanks, letters and
// digits are no part of a word, a number or a keyword).
std::string TokeniseLine(std::string_view text, bool inStrings = false, bool editMode = true,
                         bool defFnPlaceholders = true, bool escapes = false);

// Spells a token-form line body out with the listing's spacing; hidden
// numbers vanish (except after REM, where nothing is touched). inStrings:
// also spell out tokens inside string literals.
std::string DeTokeniseLine(std::string_view text, bool inStrings = false);

}  // namespace talvoc::basic
