// The texts Find and Replace work on: the BASIC listing of the listing
// editor and the lines of an assembler source; and the two operations as
// the dialogs run them on the listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ide/find_replace.h"

namespace talvoc::ide {

class ListingEditor;

// The listing (line 1, the column being the 1-based position in EditText).
// A replacement moves the cursor to the match and changes the text shown;
// the program in memory follows when the caller writes the text back.
class ListingSearchTarget : public SearchTarget {
 public:
  explicit ListingSearchTarget(ListingEditor& editor) : editor_(editor) {}
  std::optional<TextPoint> Find(std::string_view term, TextPoint from, bool forward,
                                bool caseSensitive) override;
  void Replace(TextPoint at, size_t length, std::string_view replacement) override;

 private:
  ListingEditor& editor_;
};

// Lines of an assembler source with letter case ignored unless asked; a
// replacement leaves the cursor after the text put in, the selection
// collapsed at the match, and the source marked modified.
class SourceLinesTarget : public SearchTarget {
 public:
  explicit SourceLinesTarget(std::vector<std::string>& lines) : lines_(lines) {}
  std::optional<TextPoint> Find(std::string_view term, TextPoint from, bool forward,
                                bool caseSensitive) override;
  void Replace(TextPoint at, size_t length, std::string_view replacement) override;
  TextPoint Cursor, Anchor;
  bool Modified = false;
  std::vector<int> ChangedLines;  // their symbols are to be read again

 private:
  std::vector<std::string>& lines_;
};

// Find in the listing from the cursor (or from its start): the cursor goes
// to the match. False when there is none.
bool FindInListing(ListingEditor& editor, std::string_view term, bool fromStart, bool forward,
                   bool caseSensitive, bool wholeWord);

// Replace in the listing: the machine is kept as the command state and an
// undo record is taken before anything changes; after the replacements the
// text is written into the program and the listing rebuilt from it, so the
// change is in memory and survives the next rebuild. Replace All goes
// through the whole text (backward: from its end). Returns the count.
int ReplaceInListing(ListingEditor& editor, ReplaceRequest request, bool fromStart);

}  // namespace talvoc::ide
