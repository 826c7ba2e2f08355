// The keyword under the mouse in the ROM's edit line, for the display
// window's token popup: a token byte, or a keyword spelt out in letters.
#pragma once

#include <string>

namespace talvoc {

class Machine;

struct EditLineToken {
  bool Found = false;
  std::string Keyword;    // the keyword's text ("RND", "GO TO")
  bool Tokenise = false;  // spelt out (offer "Tokenise") rather than a token
};

// sx, sy: a point of the 256 x 192 paper. Points outside the edit line's
// lines (the lower screen but its first line) or past its end find nothing.
EditLineToken TokenAtScreenPoint(const Machine& m, int sx, int sy);

}  // namespace talvoc
