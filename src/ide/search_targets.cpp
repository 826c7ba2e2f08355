/*
 * Puts two kinds of text behind one Find and Replace interface. The listing target passes searches
 * on to the editor and redraws after each change, while the source target scans its own lines and
 * records what it changed. FindInListing and ReplaceInListing drive the editor for the dialogs;
 * the second also writes the changed text back into the program, in a fixed order of save,
 * replace, tokenise and rebuild.
 */
#include "ide/search_targets.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/machine.h"
#include "ide/listing_editor.h"

namespace talvoc::ide {

std::optional<TextPoint> ListingSearchTarget::Find(std::string_view term, TextPoint from,
                                                   bool forward, bool caseSensitive) {
  const int p = forward ? editor_.FindForward(term, from.Column, false, caseSensitive)
                        : editor_.FindBackward(term, from.Column, false, caseSensitive);
  // The editor answers with a 1-based position, so zero or less means no match.
  if (p <= 0) return std::nullopt;
  return TextPoint{1, p};
}

void ListingSearchTarget::Replace(TextPoint at, size_t length, std::string_view replacement) {
  const int p = at.Column;
  // The cursor is placed while EditText still holds the old text; the change and the redraw
  // follow.
  editor_.GoToLine(editor_.CursorLine, editor_.CursorStatement);
  editor_.CursorPos = p;
  editor_.UpdateCursorPos(p, false);
  std::string& text = editor_.EditText;
  text.replace(static_cast<size_t>(p - 1), length, replacement);
  // ListingCopy is kept equal to EditText after each replacement.
  editor_.ListingCopy = text;
  editor_.DrawListing(false);
  editor_.ScrollToCursor();
}

namespace {

bool SameChar(char a, char b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  // The casts matter: toupper is undefined for a negative char, which bytes above 127 can be.
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

bool MatchAt(const std::string& line, int column, std::string_view term, bool caseSensitive) {
  // Column 0 would wrap to a huge offset here, but the test below refuses it before the offset is
  // used.
  const size_t at = static_cast<size_t>(column - 1);
  if (column < 1 || at + term.size() > line.size()) return false;
  for (size_t i = 0; i < term.size(); ++i)
    if (!SameChar(line[at + i], term[i], caseSensitive)) return false;
  return true;
}

}  // namespace

std::optional<TextPoint> SourceLinesTarget::Find(std::string_view term, TextPoint from,
                                                 bool forward, bool caseSensitive) {
  const int count = static_cast<int>(lines_.size());
  if (term.empty() || count == 0) return std::nullopt;
  if (forward) {
    for (int l = std::max(from.Line, 1); l <= count; ++l) {
      const int length = static_cast<int>(lines_[l - 1].size());
      // Only the starting line begins at from.Column; later lines are searched from column 1.
      for (int c = l == from.Line ? std::max(from.Column, 1) : 1; c <= length; ++c)
        if (MatchAt(lines_[l - 1], c, term, caseSensitive)) return TextPoint{l, c};
    }
    return std::nullopt;
  }
  // Column 0 stands for the end of the line before.
  int column = from.Line > count ? INT_MAX : from.Column;
  for (int line = std::min(from.Line, count); line >= 1; --line, column = INT_MAX) {
    const int length = static_cast<int>(lines_[line - 1].size());
    for (int c = std::min(column, length); c >= 1; --c)
      if (MatchAt(lines_[line - 1], c, term, caseSensitive)) return TextPoint{line, c};
  }
  return std::nullopt;
}

void SourceLinesTarget::Replace(TextPoint at, size_t length, std::string_view replacement) {
  std::string& line = lines_[at.Line - 1];
  line.replace(static_cast<size_t>(at.Column - 1), length, replacement);
  Anchor = at;
  // A match at column 5 replaced by three characters leaves the cursor at column 8.
  Cursor = {at.Line, at.Column + static_cast<int>(replacement.size())};
  Modified = true;
  // A line with several replacements is entered once for each.
  ChangedLines.push_back(at.Line);
}

bool FindInListing(ListingEditor& editor, std::string_view term, bool fromStart, bool forward,
                   bool caseSensitive, bool wholeWord) {
  // Searching forward from a match at 7 starts at 8, so repeating the search moves on instead of
  // finding the same place.
  const int start = fromStart ? 1 : editor.CursorPos + 1;
  const int p = forward ? editor.FindForward(term, start, wholeWord, caseSensitive)
                        : editor.FindBackward(term, start, wholeWord, caseSensitive);
  if (p <= 0) return false;
  editor.GoToLine(editor.CursorLine, editor.CursorStatement);
  editor.UpdateCursorPos(p, false);
  editor.DrawListing(false);
  editor.ScrollToCursor();
  return true;
}

int ReplaceInListing(ListingEditor& editor, ReplaceRequest request, bool fromStart) {
  // Replace All covers the whole text: from its start, or from its end when
  // searching backward.
  int from = fromStart ? 1 : editor.CursorPos;
  if (request.All) from = request.Forward ? 1 : static_cast<int>(editor.EditText.size());
  request.From = {1, from};
  ListingSearchTarget target(editor);
  // A trial search: with no match the function returns before the command state is overwritten or
  // an undo record is made.
  if (request.Term.empty() ||
      !target.Find(request.Term, request.From, request.Forward, request.CaseSensitive))
    return 0;
  Machine& m = editor.M();
  m.SaveMachineState(m.CommandState);
  // Every replacement, in the text and then in memory, is one undo step.
  UndoStep step(editor);
  const int count = RunReplace(target, request);
  // Taken before the text is tokenised and the listing rebuilt, then put back, so the cursor ends
  // where the last replacement left it.
  const int cursor = editor.CursorPos;
  // Must come before RebuildListing, which makes the text anew from the program and would
  // otherwise lose the replacements.
  editor.TokeniseEditText(false);
  editor.RebuildListing();
  editor.UpdateCursorPos(cursor, false);
  editor.DrawListing(false);
  editor.ScrollToCursor();
  return count;
}

}  // namespace talvoc::ide
