// The BEEP composer's score: two staves with their clefs, a demonstration
// sequence of notes drawn over them, the fifteen note, accidental and rest
// symbols of its palette, and the chosen symbol that follows the pointer
// over the score.
//
// All pictures are drawn here in black, white and greys: the score, the
// symbol glyphs, the clefs and the piano keyboard beside the palette. The
// window shows them and forwards its clicks and pointer moves.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fast_dib.h"

namespace talvoc::ide {

// The symbols by their button numbers (Tags).
enum BeepSymbol : int {
  WholeNote = 1, DottedHalfNote, HalfNote, DottedQuarterNote, QuarterNote, DottedEighthNote,
  EighthNote, SixteenthNote, Flat, Sharp, WholeRest, HalfRest, QuarterRest, EighthRest,
  SixteenthRest
};
inline constexpr int kBeepSymbolCount = 15;
inline constexpr int kGlyphSize = 32;
inline constexpr int kScoreWidth = 593, kScoreHeight = 145;
inline constexpr int kClefWidth = 44, kClefHeight = 125;
inline constexpr int kKeyboardWidth = 296, kKeyboardHeight = 56;

inline bool IsNoteSymbol(int tag) { return tag >= WholeNote && tag <= SixteenthNote; }
inline bool IsAccidental(int tag) { return tag == Flat || tag == Sharp; }
inline bool IsRest(int tag) { return tag >= WholeRest && tag <= SixteenthRest; }
// Notes and rests are one group of buttons, flat and sharp the other.
inline int ButtonGroup(int tag) { return IsAccidental(tag) ? 2 : 1; }

// The glyph of a symbol (1-15): 32 x 32, 32 bits, black and greys on white.
// A note's head is centred on rows 26-27, which a ledger line crosses.
platform::TFastDIB BeepSymbolGlyph(int tag);
// The treble clef above the bass clef with their staff lines (44 x 125).
platform::TFastDIB ClefPicture();
// A piano keyboard (296 x 56), for decoration.
platform::TFastDIB PianoKeyboardPicture();

// One note of the score: its staff position (1 lowest, each step half a
// staff space, 5 pixels; even positions sit on a line) and its symbol.
struct ScoreEntry {
  int Position = 0;
  int Symbol = 0;
};
// The demonstration: 40 entries, entry n at position n + 1 with symbol n + 2.
std::vector<ScoreEntry> DemonstrationScore();

class BeepComposer {
 public:
  BeepComposer();

  // The score picture (kScoreWidth x kScoreHeight, 32 bits).
  platform::TFastDIB Picture;
  std::vector<ScoreEntry> Score;  // fixed after creation

  // The palette's buttons: down or up, by Tag (index 0 unused).
  std::array<bool, kBeepSymbolCount + 1> Down{};
  int CurrentSymbol = 0;          // the chosen symbol's Tag, 0 none
  platform::TFastDIB PointerShape;  // the glyph that follows the pointer
  bool PointerHidden = false;     // the system pointer is hidden over the score
  int PointerX = 0, PointerY = 0; // centre of the shape as drawn; PointerX 0: none

  const platform::TFastDIB& Glyph(int tag) const { return glyphs_[tag]; }

  // The window is shown: nothing chosen, the score drawn afresh, every
  // button up.
  void Show();
  // Staves, clefs and notes.
  void DrawStaves();
  void DrawNotes();
  // A palette button was clicked: it goes down (the others of its group up)
  // or, when it was down, up; then the chosen symbol follows.
  void ClickButton(int tag);
  // The pointer moved over the score.
  void MouseMove(int x, int y);
  // The pointer or the input focus left the score: it is drawn afresh.
  void LeaveScore();

 private:
  void SelectSymbol(int tag);  // 0: none
  void DrawShape(const platform::TFastDIB& shape, int x, int y);

  std::array<platform::TFastDIB, kBeepSymbolCount + 1> glyphs_;
  platform::TFastDIB clef_;
  // The shape as it was drawn over the score, so that drawing it again
  // removes it even when the chosen symbol changed meanwhile.
  platform::TFastDIB drawnShape_;
  bool shapeDrawn_ = false;
};

}  // namespace talvoc::ide
