// Spectrum text as plain PC text, and helpers over tokenised line bodies.
//
// Spectrum text is a byte string of Spectrum character codes. The escaped
// form uses a backslash for everything that is not plain printable ASCII:
//   "\@" "\\" "\`" (pound, 96) "\*" (copyright, 127)
//   "\" + two of " '.:" for the block graphics 128..143
//   "\a".."\u" for the user-defined graphics 144..164
//   "\{i2p7}" for colour and position controls 16..23 with their parameters
//   "\#013" for any other code below 32 or above 164.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/spectrum_number.h"

namespace talvoc::basic {

// The two characters of each block graphic 128..143: left and right half of
// the cell, " " empty, "'" upper quarter, "." lower quarter, ":" both.
extern const std::array<std::string_view, 16> BlockGraphicEscapes;
// Letters of the controls 16..23 inside a brace group.
inline constexpr std::string_view ColourEscapeLetters = "ipfbvoat";

// The parameter bytes that follow a control code: one for INK, PAPER, FLASH,
// BRIGHT, INVERSE and OVER (16..21), two for AT and TAB (22, 23), none for
// any other code. They are bytes, never characters or tokens.
inline constexpr size_t ControlParameterCount(uint8_t code) {
  return code < 16 || code > 23 ? 0 : code >= 22 ? 2 : 1;
}

// Spectrum codes to escaped text. A control whose parameter cannot be
// written in a brace group (above 9, other than AT), or whose parameter
// bytes are missing at the end of the text, is written as "\#0nn" with its
// parameter bytes as ordinary text, so that every text reads back as it was.
std::string EscapeSpectrumText(std::string_view codes);

// A faulty escape group found while decoding. Decoding goes on after it; the
// caller decides what to do (the .bas loader logs logText when it is not
// empty and raises reportText as a Spectrum report).
struct EscapeError {
  size_t position = 0;     // offset of the fault in the escaped text
  std::string logText;     // "Invalid Escape code - ..." or empty
  std::string reportText;  // "BAS: ..."
};

// Length of the escape that starts with the "\\" at i, as the decoder reads
// it: 3 for a block graphic pair, 5 for "\\#nnn", up to the "}" of a brace
// group, 2 for any other; never past the end of text.
size_t EscapeLength(std::string_view text, size_t i);

// Escaped text to Spectrum codes. Carriage returns and characters 32 and
// above are kept, other control characters dropped; UTF-8 "£" and "©" become
// the Spectrum's codes 96 and 127.
std::string UnescapeSpectrumText(std::string_view text, std::vector<EscapeError>* errors = nullptr);

// Pasted text to Spectrum codes: each line end of any system (CR LF, LF or
// CR) becomes one 13, then the escapes are decoded as above.
std::string UnescapePastedText(std::string_view text);

// ---- Tokenised line bodies ---------------------------------------------------

// Adds the marker 14 and the 5-byte form after every numeric literal of a
// tokenised line body (not inside strings, not after REM, not in names; BIN's
// binary operand included) and removes blanks outside strings and REM text.
// Markers already present are kept. Fails (nullopt) when a literal cannot be
// stored; badLiteral then receives its text.
std::optional<std::string> InsertHiddenNumbers(std::string_view line, LiteralConverter& conv,
                                               std::string* badLiteral = nullptr);

// Removes every marker 14 with its 5 bytes outside string literals.
std::string StripHiddenNumbers(std::string_view line);

// Removes blanks and control codes outside string literals. The last
// character is never copied (callers pass a line body with its closing 13).
std::string StripSpaces(std::string_view line);

// Copies from pos up to (not including) the first stop character or the end;
// pos is left on the stop character or at the end.
std::string CopyUntilChar(std::string_view text, size_t& pos, char stop);

// Puts the placeholder 14,0,0,0,0,0 after every parameter name of every
// DEF FN (the ROM keeps the argument values there). Parameters that already
// have it are left alone.
void ConvertDefFnParams(std::string& line);

}  // namespace talvoc::basic
