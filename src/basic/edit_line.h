// The ROM's edit line in the emulated memory: reading and rewriting it in
// place with the pointer variables kept consistent, its selection, cursor
// keys, the lines still to be pasted and automatic line numbers. Cut, copy
// and paste are in edit_clipboard.h.
//
// Layout, as the ROM keeps it:
//  - editing a command or program line (FLAGX bit 5 clear): from E_LINE,
//    the text, 13, 128; WORKSP points right after the 128;
//  - INPUT (FLAGX bit 5 set): from WORKSP, the text, 13; STKBOT follows.
// K_CUR is the address of the character after the cursor (the 13 at the end).
//
// The selection is the half-open stretch [min(EditAnchor, K_CUR),
// max(EditAnchor, K_CUR)) of the line: display, copy, cut, delete and typing
// over all use this one rule (EditSelection).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvoc {
class Machine;
}

namespace talvoc::basic {

// Where the edit line starts (E_LINE, or WORKSP during INPUT) and the address
// of its closing 13.
struct EditLineSpan {
  uint16_t start = 0;
  uint16_t end = 0;  // the 13
};
EditLineSpan GetEditLineSpan(const Machine& m);

// The edit line's text without its 13. Empties the typed-character queue.
std::string GetEditLineText(Machine& m);

// Replaces the edit line of m (the live machine, or the evaluator's private
// one) by text and moves the bytes above it and the pointer variables; the
// mode (edit or INPUT) is m's own. In edit mode, a text starting with "."
// gets a line number first (AutoLineNumber, when m's AutoListOption is
// on and m is not the running evaluator's machine), and the cursor goes
// to the end of the text, or after its leading digits when the ROM stands at
// its EDIT trap. During INPUT the cursor stays. No selection afterwards; the
// typed-character queue is emptied. Unless the evaluator runs, the display
// window is raised and the status bar refreshed.
// An empty text does nothing. Returns false (nothing changed) when the new
// line does not fit in memory.
bool SetEditLineText(Machine& m, std::string_view text);

// K_CUR minus the start of the edit line.
uint16_t GetEditCursorOffset(const Machine& m);

// The statement holding the cursor and everything before it: text up to (not
// including) the first ":" at or after the character before the cursor, with
// trailing colons removed.
std::string GetEditStatementText(std::string_view text, size_t cursorOffset);

// Cursor keys of the emulated editor.
enum EditKey { KeyUp = 0, KeyDown = 1, KeyHome = 2, KeyEnd = 3, KeyPageUp = 4, KeyPageDown = 5 };
// Moves the cursor; returns the editor code to pass to the ROM (11 up,
// 10 down, 14 redisplay), 255 for none. Shift extends the selection. Ctrl with
// Home or End makes the first or last program line current (E_PPC) and queues
// the ROM's cursor-up or cursor-down code. Page Up and Page Down recall the
// previous or next command (recall(-1) / recall(+1)) into the line.
// Nothing happens while typed characters wait.
uint8_t EditLineCursorKey(Machine& m, int key, bool shift, bool ctrl,
                          const std::function<void(int)>& recall = {});

// The selection as addresses [lo, hi); lo == hi when nothing is selected.
struct EditSelectionRange {
  uint16_t lo = 0;
  uint16_t hi = 0;
  bool empty() const { return lo >= hi; }
};
EditSelectionRange EditSelection(const Machine& m);
// Whether the character at address is selected (the editor traps draw it
// inverted).
bool IsEditCharSelected(const Machine& m, uint16_t address);

// Inserts text before the 1-based position pos of the line and writes the
// line back; false when it does not fit.
bool InsertIntoEditLine(Machine& m, std::string_view text, size_t pos);

// Replaces the selected characters by text; the cursor goes to where the
// selection started, with nothing selected. Only while the ROM works in the
// lower screen and the selection lies inside the line.
void ReplaceEditSelection(Machine& m, std::string_view text);
void RemoveEditSelection(Machine& m);

// The Delete command: with nothing selected the line is emptied (through
// the ROM's DELETE; during INPUT through its EDIT key), else the selection
// is removed (during INPUT by the ROM's DELETE).
void DeleteEditSelection(Machine& m);

// Entry i of the lines still to be pasted (empty when there is none).
std::string GetPastedLine(const Machine& m, size_t i);

// text with its leading "." replaced by a new line number after the current
// line (E_PPC): 10 in an empty program, else the current line + 10 or halfway
// to the next line, whichever is smaller; text unchanged when no number fits.
std::string AutoLineNumber(const Machine& m, std::string_view text);

// Appends a character to the typed-character queue as the keyboard does
// (replacing the queue while interrupts are disabled; at most 5 wait).
void QueueTypedChar(Machine& m, uint8_t c);

}  // namespace talvoc::basic
