// Keys and mouse in the listing: editing, cursor movement (leaving a changed
// line enters it), graphics characters, automatic line numbers and
// brackets, keyword prediction, and the mouse placing and dragging.

#include <algorithm>

#include "basic/program_area.h"
#include "basic/char_codes.h"
#include "core/system_variables.h"
#include "core/machine.h"
#include "emulation/keyboard.h"
#include "files/settings.h"
#include "ide/keyword_prediction.h"
#include "ide/listing_editor.h"

namespace talvoc::ide {


// Callers pass 1 for an ordinary key, 2 for a line that was entered and 3 for one that TestLine
// refused.
void ListingEditor::PlayEditorClick(int kind) {
  if (settings_.Opt_EditorSounds) host_->PlayClick(kind);
}

void ListingEditor::ScaleCursorPoint() {
  // The layout already gives the cursor's point at the font scale.
}

// The shared last steps of a key: cases that break out of EditorKeyDown's switch come here, while
// those that return skip it.
void ListingEditor::CommonKeyEnding() {
  DrawListing(false);
  UpdateParseText();
  ScaleCursorPoint();
  ScrollToCursor();
}

// Saves no undo step itself, so a caller that wants one calls SaveUndo first. SelLength is signed,
// hence the abs for the count. Afterwards the cursor is kept within the 1-based text and the
// selection is empty.
void ListingEditor::ReplaceSelection() {
  if (SelLength == 0) return;
  const int start = SelectionStart();
  DeleteAt(start, std::abs(SelLength));
  CursorPos = std::clamp(start, 1, std::max(1, TextLength(EditText)));
  SelAnchor = CursorPos;
  SelLength = 0;
}

// Called before the cursor leaves a line. True means it may go, because the line was unchanged or
// TestLine accepted it. On false the caller must leave the cursor move undone; executed then tells
// whether the refusal click was left out.
bool ListingEditor::LeaveLine(bool& executed) {
  executed = false;
  if (!LineEdited) return true;
  const int before = CursorPos;
  if (TestLine(true, executed)) return true;
  if (!executed) {
    PlayEditorClick(3);
    // Unless ErrorCursor is set, the cursor returns to where it was before the test, cut to the
    // text length in case the text became shorter.
    if (!ErrorCursor) UpdateCursorPos(std::min(before, TextLength(EditText)), false);
  }
  DrawListing(true);
  return false;
}

void ListingEditor::MoveVertical(bool down, bool shift) {
  DrawListing(false);
  const int row = RowOfPos(CursorPos);
  const int target = down ? row + 1 : row - 1;
  if (target < 0 || target >= static_cast<int>(rows_.size())) return;
  // The column is measured on the current row, then the target row is walked from its own start
  // column until it is reached.
  const int wantColumn = ColumnOfPos(CursorPos);
  const ListingRow& r = rows_[static_cast<size_t>(target)];
  // The limit is the position before the next row, so a short row can't spill over. With rows
  // starting at 10 and 15 and column 8 wanted, the cursor stops at 14.
  const int last = target + 1 < static_cast<int>(rows_.size())
                       ? rows_[static_cast<size_t>(target + 1)].Start - 1
                       : TextLength(EditText);
  int p = r.Start;
  int column = r.Column;
  while (p < last && column < wantColumn && CharAt(EditText, p) != '\r') {
    ++p;
    ++column;
  }
  UpdateCursorPos(p, shift);
}

void ListingEditor::EditorKeyDown(int key, KeyModifiers mods, uint8_t ch) {
  if (m_.EmuState == esStarting) return;
  ErrorCursor = false;
  // OverwriteConfirm lasts only while Return follows Return.
  if (key != VkReturn) OverwriteConfirm = false;
  // While busy, the editing keys change nothing, but cursor movement still works.
  const bool busy = MachineRunning() || ProgramActive();
  // The length before the key acts; it is used only in tests made before the text changes.
  const int n = TextLength(EditText);
  bool executed = false;

  auto dropPrediction = [&] {
    if (PredictionShown) ClearPrediction();
  };

  switch (key) {
    case VkBack: {
      // The "\r" before the cursor is left alone, so deleting a single character can't join a line
      // to the one above.
      if (busy || CursorPos <= 1 || CharAt(EditText, CursorPos - 1) == '\r') break;
      if (SelLength != 0) {
        SaveUndo();
        ReplaceSelection();
      } else {
        const int lineStart = LineStartOf(EditText, CursorPos);
        if (CursorPos <= lineStart && basic::IsDigit(CharAt(EditText, CursorPos))) return;
        SaveUndo();
        DeleteAt(CursorPos - 1, 1);
        UpdateCursorPos(CursorPos - 1, false);
      }
      LineEdited = true;
      PlayEditorClick(1);
      break;
    }
    case VkTab:
      PlayEditorClick(1);
      if (mods.Shift || busy) break;
      SaveUndo();
      ReplaceSelection();
      InsertAt(CursorPos, "   ");
      LineEdited = true;
      UpdateCursorPos(CursorPos + 3, false);
      break;
    case VkReturn: {
      // Entering the line is the program's undo step; the row opened below
      // is no change to take back.
      if (PredictionShown && SelLength != 0) ClearPrediction();
      if (busy) {
        LeftColumn = 0;
        break;
      }
      if (LineEdited) {
        if (!TestLine(true, executed)) {
          DrawListing(true);
          if (!executed) PlayEditorClick(3);
          ScrollToCursor();
          return;
        }
        PlayEditorClick(2);
      } else {
        // Return on an unchanged line closes up empty lines, except a last one at the end of the
        // text. In "A\rB" with a doubled "\r" at positions 2 and 3, the one at 3 goes and a cursor
        // on B moves from 4 to 3. Since p stays put after a deletion, longer runs shrink to one as
        // well.
        for (int p = 1; p < TextLength(EditText);) {
          if (CharAt(EditText, p) == '\r' && CharAt(EditText, p + 1) == '\r' &&
              p + 1 != TextLength(EditText)) {
            DeleteAt(p + 1, 1);
            if (CursorPos > p) --CursorPos;
          } else {
            ++p;
          }
        }
      }
      if (EditText.empty()) {
        EditText = "\r";
        UpdateCursorPos(1, false);
        DrawListing(true);
        return;
      }
      // A cursor already on an empty line gets no second one.
      const bool emptyLine = CharAt(EditText, CursorPos) == '\r' &&
                             (CursorPos == 1 || CharAt(EditText, CursorPos - 1) == '\r');
      if (EditText == "\r" || emptyLine) {
        DrawListing(true);
        LeftColumn = 0;
        ScrollToCursor();
        return;
      }
      ReplaceSelection();
      // The new row opens after the whole line, so Return in mid-line doesn't split it. For "10
      // PRINT" the "\r" is at 9; a second goes in and the cursor lands on it at 10.
      const int end = LineEndOf(EditText, CursorPos);
      InsertAt(end, "\r");
      UpdateCursorPos(end + 1, false);
      LeftColumn = 0;
      break;
    }
    case VkControl:
      // Graphics method 0 lasts while Control is held and ends in EditorKeyUp; methods 1 and 2 are
      // toggled by Scroll Lock and Num Lock below.
      if (settings_.Opt_GraphicsMethod == 0 && mods.RightAlt) GraphicsMode = true;
      // A shortcut may follow: its menu item must be enabled as things stand now.
      host_->MenuChanged();
      break;
    case VkEscape:
      PlayEditorClick(1);
      if (ProgramActive() && MachineRunning()) host_->BreakKey();
      break;
    case VkPrior:
    case VkNext: {
      dropPrediction();
      // These are read before LeaveLine and the scrolling, which can change what is visible. The
      // cursor goes to the old first or last visible row.
      const int firstVisible = FirstVisiblePos, lastVisible = LastVisibleRowStart;
      if (!LeaveLine(executed)) return;
      KeyScrolling = true;
      const int scale = std::max(1, settings_.Opt_FontScale);
      // At least one row is scrolled, even in a view lower than the 128 scaled pixels subtracted
      // here.
      const int page = std::max(Cell(), (viewHeight_ - 128 * scale)) / Cell();
      TopRow = key == VkPrior ? std::max(0, TopRow - page) : TopRow + page;
      host_->ScrollPositionChanged(Cell() * LeftColumn, Cell() * TopRow);
      const int to = key == VkPrior ? firstVisible : lastVisible;
      if (to > 0) UpdateCursorPos(to, mods.Shift);
      KeyScrolling = false;
      PlayEditorClick(1);
      break;
    }
    case VkEnd:
      dropPrediction();
      if (mods.Ctrl) {
        if (!LeaveLine(executed)) return;
        UpdateCursorPos(TextLength(EditText), mods.Shift);
      } else {
        DrawListing(false);
        const int row = RowOfPos(CursorPos);
        int end = LineEndOf(EditText, CursorPos);
        // When the line wraps, End stops at the last position of the current row: if the next row
        // starts at 40, the cursor goes to 39.
        if (row + 1 < static_cast<int>(rows_.size()) &&
            !rows_[static_cast<size_t>(row + 1)].LineStart)
          end = std::min(end, rows_[static_cast<size_t>(row + 1)].Start - 1);
        UpdateCursorPos(end, mods.Shift);
      }
      PlayEditorClick(1);
      break;
    case VkHome:
      dropPrediction();
      if (mods.Ctrl) {
        if (!LeaveLine(executed)) return;
        UpdateCursorPos(1, mods.Shift);
      } else {
        DrawListing(false);
        UpdateCursorPos(CursorLineStart, mods.Shift);
      }
      PlayEditorClick(1);
      break;
    case VkLeft: {
      dropPrediction();
      DrawListing(false);
      if (CursorPos <= 1) break;
      // Only a step left from the line's start leaves the line, so only then is it entered.
      if (CursorPos == LineStartOf(EditText, CursorPos)) {
        if (!LeaveLine(executed)) return;
      }
      UpdateCursorPos(CursorPos - 1, mods.Shift);
      PlayEditorClick(1);
      break;
    }
    case VkUp: {
      dropPrediction();
      DrawListing(false);
      if (RowOfPos(CursorPos) == 0) break;
      const int row = RowOfPos(CursorPos);
      // Moving up within a wrapped line doesn't enter it. MoveVertical looks the row up again,
      // since entering the line may have changed the rows.
      if (rows_[static_cast<size_t>(row)].LineStart) {
        if (!LeaveLine(executed)) return;
      }
      MoveVertical(false, mods.Shift);
      PlayEditorClick(1);
      break;
    }
    case VkRight: {
      if (PredictionShown && SelectionEnd() > CursorPos) {
        SaveUndo();
        AcceptPrediction();
        return;
      }
      if (CharAt(EditText, CursorPos) != '\r') {
        if (CursorPos < n) UpdateCursorPos(CursorPos + 1, mods.Shift);
        PlayEditorClick(1);
      } else {
        // At a line's end, Right goes on to the next line only if this one has a number followed
        // by a letter, with spaces allowed between, and isn't at the end of the text.
        const int start = LineStartOf(EditText, CursorPos);
        int q = start;
        while (basic::IsDigit(CharAt(EditText, q))) ++q;
        const bool numbered = q > start;
        while (CharAt(EditText, q) == ' ') ++q;
        if (numbered && basic::IsLetter(CharAt(EditText, q)) && CursorPos < n) {
          if (!LeaveLine(executed)) return;
          UpdateCursorPos(CursorPos + 1, mods.Shift);
          PlayEditorClick(1);
        }
      }
      break;
    }
    case VkDown: {
      dropPrediction();
      DrawListing(false);
      const int row = RowOfPos(CursorPos);
      const bool lastRowOfLine = row + 1 >= static_cast<int>(rows_.size()) ||
                                 rows_[static_cast<size_t>(row + 1)].LineStart;
      if (lastRowOfLine) {
        if (!LeaveLine(executed)) return;
      }
      MoveVertical(true, mods.Shift);
      PlayEditorClick(1);
      break;
    }
    case VkInsert:
      InsertMode = !InsertMode;
      host_->StatusTextChanged();  // the status bar names the mode
      break;
    case VkDelete:
      // Without a selection a "\r" is not deleted, so Delete can't join the next line to this one.
      if (busy || CursorPos > n || (CharAt(EditText, CursorPos) == '\r' && SelLength == 0)) break;
      SaveUndo();
      LineEdited = true;
      if (SelLength == 0) {
        DeleteAt(CursorPos, 1);
      } else {
        ReplaceSelection();
        ListingCopy = EditText;
      }
      UpdateCursorPos(CursorPos, false);
      PlayEditorClick(1);
      break;
    case VkF1:
      if (GraphicsMode)
        host_->SendTokenTableEntry(mods.Shift ? 17 : 25);
      else if (mods.Ctrl || mods.Shift)
        host_->ShowHelp(true);
      break;
    case VkF2:
      if (GraphicsMode)
        host_->SendTokenTableEntry(mods.Shift ? 18 : 26);
      else
        settings_.Opt_Indenting = !settings_.Opt_Indenting;
      break;
    case 114: case 115: case 116: case 117: case 118: {  // F3..F7
      // k runs from 0 to 4. In graphics mode F3 sends 27, or 19 with Shift, continuing the run
      // from F1 and F2; otherwise Shift+F3 sends 5 and Shift+F7 sends 1.
      const int k = key - 114;
      if (GraphicsMode)
        host_->SendTokenTableEntry(mods.Shift ? 19 + k : 27 + k);
      else if (mods.Shift)
        host_->SendTokenTableEntry(5 - k);
      break;
    }
    case VkF8:
      if (GraphicsMode) host_->SendTokenTableEntry(mods.Shift ? 16 : 24);
      break;
    case VkNumLock:
      if (settings_.Opt_GraphicsMethod == 2) GraphicsMode = !GraphicsMode;
      break;
    case VkScroll:
      if (settings_.Opt_GraphicsMethod == 1) GraphicsMode = !GraphicsMode;
      break;
    default:
      if (busy) break;
      // CharacterEntry does its own redrawing and scrolling, so the shared ending is skipped.
      CharacterEntry(ch, mods, key);
      return;
  }
  CommonKeyEnding();
}

void ListingEditor::EditorKeyUp(int key) {
  if (key == VkControl && settings_.Opt_GraphicsMethod == 0 && GraphicsMode) {
    GraphicsMode = false;
    UpdateParseText();
  } else if (key == VkF1 && !GraphicsMode) {
    host_->ShowHelp(false);
  }
}

void ListingEditor::CharacterEntry(uint8_t ch, KeyModifiers mods, int key) {
  const bool is128 = m_.Is128KMode != 0;
  uint8_t c = 0;
  if (GraphicsMode) {
    if (key >= '1' && key <= '8') {
      const int d = key - '0';
      // Shift gives the inverse block: key 3 gives 131 plain and 140 shifted, and key 8 gives 128
      // or 143.
      if (mods.Shift)
        c = static_cast<uint8_t>(d == 8 ? 143 : 142 - (d - 1));
      else
        c = static_cast<uint8_t>(d == 8 ? 128 : 128 + d);
    } else if (key >= 'A' && key <= 'U') {
      c = static_cast<uint8_t>(144 + (key - 'A'));
      // On the 128K machine codes 163 and 164 are keywords instead of user-defined graphics, so T
      // and U give nothing.
      if (is128 && c >= 163) c = 0;
    }
    if (c == 0) {
      DrawListing(true);
      return;
    }
  } else {
    if (mods.Ctrl && key >= '0' && key <= '9') {
      if (mods.Shift)
        SetMarker(key - '0');
      else
        GotoMarker(key - '0');
    }
    if (ch == 0) {
      DrawListing(true);
      return;
    }
    c = ch;
    if (basic::IsLetter(static_cast<char>(c))) {
      const int idx = (c | 0x20) - 'a';
      // With the machine's MODE at 2 a letter becomes a user-defined graphic; just A to U have
      // one, so later letters are ignored.
      if (m_.GetByte(sysvar::MODE) == 2) {
        if (idx > 20) {
          DrawListing(true);
          return;
        }
        c = static_cast<uint8_t>(144 + idx);
      } else {
        // The case comes from Shift and the emulated machine's caps lock, not from ch. Shift with
        // caps lock on still gives a capital.
        c = static_cast<uint8_t>((mods.Shift || CapsLockOn(m_)) ? 'A' + idx : 'a' + idx);
      }
    } else if (c == '`') {
      c = 127;
    } else if (c == 163) {
      // The pound sign, 163 in Latin-1, is code 96 in the Spectrum set.
      c = 96;
    } else if (c > 126) {
      c = 127;
    }
  }
  SaveUndo();
  if (PredictionShown && c == '.') {
    AcceptPrediction();
    return;
  }
  // A shown prediction is held as the selection, so typing on replaces it.
  ReplaceSelection();
  // Overtyping spares the "\r", so at a line's end characters are added instead.
  if (!InsertMode && CharAt(EditText, CursorPos) != '\r') DeleteAt(CursorPos, 1);

  const bool onEmptyLine = CharAt(EditText, CursorPos) == '\r' &&
                           (CursorPos == 1 || CharAt(EditText, CursorPos - 1) == '\r');
  if (settings_.Opt_AutoList && c == '.' && onEmptyLine) {
    // A number halfway between the lines above and below.
    int above = 0;
    const int prevLineStart = CursorPos > 1 ? LineStartOf(EditText, CursorPos - 1) : 0;
    if (prevLineStart > 0) {
      // Steps back line by line until one with a number is found; with none, above stays 0.
      for (int p = prevLineStart; p >= 1; p = p > 1 ? LineStartOf(EditText, p - 1) : 0) {
        const int v = LineNumberAt(EditText, p);
        if (v >= 0) {
          above = v;
          break;
        }
        if (p == 1) break;
      }
    }
    int below = -1;
    for (int p = CursorPos + 1; p <= TextLength(EditText); p = LineEndOf(EditText, p) + 1) {
      const int v = LineNumberAt(EditText, p);
      if (v >= 0) {
        below = v;
        break;
      }
    }
    if (below < 0) below = above + 20;
    const int number = std::min(above + (below - above) / 2, 10000);
    // Numbers from 10000 up are not offered: after 9990 the sum is 10000, and the typed "." goes
    // in instead.
    const std::string text = number >= 10000 ? std::string(".") : std::to_string(number);
    InsertAt(CursorPos, text);
    LineEdited = true;
    UpdateCursorPos(CursorPos + TextLength(text), false);
    PlayEditorClick(1);
    CommonKeyEnding();
    return;
  }
  // The pair is added only where nothing but a line end or a closing bracket follows, and the
  // cursor ends up between the two.
  if (settings_.Opt_AutoBracket == 1 && c == '(' &&
      (CharAt(EditText, CursorPos) == '\r' || CharAt(EditText, CursorPos) == ')')) {
    InsertAt(CursorPos, "()");
    LineEdited = true;
    UpdateCursorPos(CursorPos + 1, false);
    PlayEditorClick(1);
    CommonKeyEnding();
    return;
  }
  if (settings_.Opt_AutoBracket == 2) {
    if (c == '(') ++OpenBrackets;
    if (c == ')') --OpenBrackets;
  }
  // Redrawn before CursorMode and CursorInString are read, since the deletions above may have
  // changed the text.
  DrawListing(false);
  // A cursor mode not listed leaves -1, which turns prediction off for this character.
  int mode = -1;
  if (CursorMode == 'K') mode = 0;
  else if (CursorMode == '!') mode = 2;
  else if (CursorMode == 'C' || CursorMode == 'L') mode = 1;
  const bool predictable = basic::IsLetter(static_cast<char>(c)) || basic::IsDigit(static_cast<char>(c)) || c == ' ';
  if (settings_.Opt_Predictive && CharAt(EditText, CursorPos) == '\r' && !CursorInString &&
      predictable && mode >= 0) {
    std::string word;
    int p = CursorPos - 1;
    while (p >= 1 && (basic::IsLetter(CharAt(EditText, p)) || basic::IsDigit(CharAt(EditText, p)))) {
      word.insert(word.begin(), CharAt(EditText, p));
      --p;
    }
    if (p >= 1 && CharAt(EditText, p) == ' ') {
      // Two-word keywords are matched whole: after "GO ", typing S looks up "GO S". The letter
      // test before it keeps the end of a longer word, such as "LOGO", from counting as GO.
      if (MatchesAt(EditText, p - 2, "GO") && (p - 3 < 1 || !basic::IsLetter(CharAt(EditText, p - 3))))
        word = "GO " + word;
      else if (MatchesAt(EditText, p - 3, "DEF") && (p - 4 < 1 || !basic::IsLetter(CharAt(EditText, p - 4))))
        word = "DEF " + word;
    }
    word.push_back(static_cast<char>(c));
    std::string predicted = PredictKeyword(word, mode);
    if (!predicted.empty()) {
      if (c >= 'a' && c <= 'z')
        for (char& k : predicted) k = static_cast<char>(k >= 'A' && k <= 'Z' ? k + 32 : k);
      // The typed character stays as typed, and the rest of the keyword is selected after it. A
      // keyword of five letters leaves SelLength at 4, ready for Right or "." to accept.
      predicted[0] = static_cast<char>(c);
      InsertAt(CursorPos, predicted);
      UpdateCursorPos(CursorPos + 1, false);
      SelAnchor = CursorPos;
      SelLength = TextLength(predicted) - 1;
      PredictionShown = true;
      LineEdited = true;
      PlayEditorClick(1);
      DrawListing(false);
      UpdateParseText();
      ScrollToCursor();
      return;
    }
  }
  InsertAt(CursorPos, std::string(1, static_cast<char>(c)));
  UpdateCursorPos(CursorPos + 1, false);
  PredictionShown = false;
  LineEdited = true;
  PlayEditorClick(1);
  CommonKeyEnding();
}

void ListingEditor::InsertText(std::string_view text) {
  if (text.empty()) return;
  // One undo step covers the whole text, and in overtype mode it replaces a single character
  // however long it is.
  SaveUndo();
  if (SelLength != 0)
    ReplaceSelection();
  else if (!InsertMode && CharAt(EditText, CursorPos) != '\r')
    DeleteAt(CursorPos, 1);
  PredictionShown = false;
  InsertAt(CursorPos, text);
  LineEdited = true;
  UpdateCursorPos(CursorPos + TextLength(text), false);
  host_->PlayClick(1);
  CommonKeyEnding();
}

// ---- Mouse ------------------------------------------------------------------------------------------

void ListingEditor::MouseDown(int x, int y, bool left, bool shift) {
  if (left && FirstVisiblePos > 0) {
    const int p = PointToTextPos(x, y);
    if (p != CursorPos) {
      bool executed = false;
      // Kept from before LeaveLine, so that the click below can tell an entered line (2) from a
      // plain cursor move (1).
      const bool edited = LineEdited;
      if (!ProgramActive() && (p < CursorBasicLineStart || p > CursorBasicLineEnd)) {
        // Returning here also leaves MouseDragging unset, so a refused line can't start a drag.
        if (!LeaveLine(executed)) return;
      }
      // Entering the line may have shortened the text since p was found.
      UpdateCursorPos(std::min(p, TextLength(EditText)), shift);
      DrawListing(true);
      if (!executed) PlayEditorClick(edited && !LineEdited ? 2 : 1);
      UpdateParseText();
      ScrollToCursor();
    }
    MouseDragging = true;
  }
  MouseX = x;
  MouseY = y;
}

void ListingEditor::MouseMove(int x, int y) {
  if ((x != MouseX || y != MouseY) && MouseDragging) {
    const int p = PointToTextPos(x, y);
    if (p != CursorPos) {
      // Passing true extends the selection from where the button went down.
      UpdateCursorPos(p, true);
      DrawListing(true);
      UpdateParseText();
      ScrollToCursor();
    }
  }
  MouseX = x;
  MouseY = y;
  if (settings_.Opt_CharacterRuler) DrawRuler();
}

void ListingEditor::MouseUp() { MouseDragging = false; }

void ListingEditor::DoubleClick() {
  // No point is passed, so this acts on the line and statement at the cursor, which MouseDown has
  // to place first.
  if (!EditText.empty()) host_->ToggleBreakpoint(CursorLine, CursorStatement);
}

}  // namespace talvoc::ide
