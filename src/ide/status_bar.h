// The main window's status bar figures: the memory line of panel 1, the
// editor-mode glyph of panel 0 and the insert/overwrite text of panel 2.
#pragma once

#include <cstdint>
#include <string>

namespace talvoc {

class Machine;

// Bytes of the program's lines as the listing walks them
// (basic::ProgramLines): 4 for each line's number and length, then every
// byte up to and including its closing 13, except that a number marker 14
// and its five hidden bytes count nothing.
int ListingByteCount(const Machine& m);

// " 41 Kb available to BASIC (23 Total Bytes Used, 20 Bytes in Listing)".
std::string MemoryFiguresText(const Machine& m);

// The glyph of panel 0.
struct ModeGlyph {
  bool Shown = false;  // panel 0 has a width
  uint8_t Char = ' ';
  int Ink = 7, Paper = 0, Bright = 0;
};
ModeGlyph StatusModeGlyph(uint8_t cursorMode, bool programActive, bool running, bool showingSyntax,
                          bool predictive);

inline const char* InsertPanelText(bool insertMode) { return insertMode ? " Insert" : " Overwrite"; }

}  // namespace talvoc
