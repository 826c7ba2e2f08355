// The program listing as a picture for printing: the program read again
// from its bytes and cut into rows of coloured pieces, each in one of the
// listing's colour classes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/settings.h"
#include "ide/editor_font.h"
#include "platform/fast_dib.h"

namespace talvoc {
class Machine;
}

namespace talvoc::ide {

// One piece of a printed row: Spectrum characters (codes 32-171) drawn
// from a column (character cells from the left) in one colour class.
struct ListingPiece {
  int Column = 0;
  HighlightClass Class = HighlightClass::Symbols;
  std::string Text;
  bool operator==(const ListingPiece&) const = default;
};
using ListingPrintRow = std::vector<ListingPiece>;

// Whether a variable of that name exists (the variables window's view).
using VarExistsFn = std::function<bool(std::string_view name)>;

// The colour rows of the program from PROG up to VARS, for a picture
// `width` characters wide: each line's number right-aligned in 4 cells, its
// body from column 4; a new row after ":" and for the token after THEN; a
// piece that would pass the right edge goes on in the next row after five
// blanks. A literal or number left open ends with its line.
std::vector<ListingPrintRow> ListingColourRows(const Machine& m, int width, const VarExistsFn& varExists);

// The listing picture for printing: 32 bits, the longest printed line
// times 8 pixels wide, 8 pixels a row, white. printedLines: the program cut
// into printed lines at the break column. With Opt_SyntaxHightlight off
// they are drawn in black; with it on, the colour rows of the program are
// drawn in their classes' colours (bold twice, a pixel apart), the picture
// being tall enough for all of them.
platform::TFastDIB ListingPrintImage(const std::vector<std::string>& printedLines, const Machine& m,
                                     const Settings& settings, const TEditorFont& font,
                                     const TSpectrumColours& colours, const VarExistsFn& varExists);

// The variables of the program's variables area (names compared without
// regard to letter case).
VarExistsFn ProgramVariables(const Machine& m);

}  // namespace talvoc::ide
