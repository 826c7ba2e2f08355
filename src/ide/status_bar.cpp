/*
 * Turns the machine's memory and the editor's state into the status bar's text and glyph. The
 * functions only read what they are given and keep no state.
 */
#include "ide/status_bar.h"

#include <cstdlib>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "core/machine.h"

namespace talvoc {

int ListingByteCount(const Machine& m) {
  int count = 0;
  for (const basic::LineRecord& r : basic::ProgramLines(m)) {
    count += 4;
    for (uint32_t p = r.body(); p < r.end(); ++p) {
      if (m.Memory[p] == 14) {
        // Skips the five hidden bytes; the loop's own ++p then passes the marker, six bytes in
        // all.
        p += 5;
        continue;
      }
      ++count;
    }
  }
  return count;
}

std::string MemoryFiguresText(const Machine& m) {
  const int ramtop = m.GetWord(sysvar::RAMTOP), stkend = m.GetWord(sysvar::STKEND);
  const int eline = m.GetWord(sysvar::E_LINE), prog = m.GetWord(sysvar::PROG);
  const int free = ramtop - stkend;
  // Whole kilobytes, rounded down: 1023 shows as bytes, 2047 as 1 Kb.
  std::string text = free >= 1024 ? " " + std::to_string(free / 1024) + " Kb available to BASIC ("
                                  : " " + std::to_string(std::abs(free)) + " Bytes available to BASIC (";
  text += std::to_string(std::abs(eline - prog - 1)) + " Total Bytes Used";
  text += ", " + std::to_string(ListingByteCount(m)) + " Bytes in Listing)";
  return text;
}

// The first match wins, so the '!' and '?' modes show even while a program runs. The values are
// Shown, Char, Ink, Paper, Bright.
ModeGlyph StatusModeGlyph(uint8_t cursorMode, bool programActive, bool running, bool showingSyntax,
                          bool predictive) {
  ModeGlyph g;
  if (!showingSyntax && !predictive) return g;
  g.Shown = true;
  if (cursorMode == '!') {
    g = {true, '?', 7, 1, 0};
  } else if (cursorMode == '?') {
    g = {true, '?', 7, 2, 0};
  } else if (!programActive) {
    g = {true, cursorMode, 7, 0, 1};
  } else if (!running) {
    g = {true, 170, 2, 0, 0};
  } else {
    g = {true, 169, 4, 0, 0};
  }
  return g;
}

}  // namespace talvoc
