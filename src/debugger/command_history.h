// The command history: lines that passed through the ROM's edit line
// (direct commands and lines typed in the Spectrum's own editor), oldest
// first, no two equal without regard to letter case, at most 129. Page Up
// and Page Down step through them in the edit line; "Send To Edit" puts one
// into the listing editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observers.h"

namespace talvoc {
class Machine;
}

namespace talvoc::debugger {

class CommandHistory {
 public:
  static constexpr size_t kMaxEntries = 129;

  // An entry as text (detokenised and escaped).
  void Add(std::string_view text);
  // The edit line of m, detokenised and escaped.
  void AddFromEditLine(Machine& m);
  // Page Up (-1) and Page Down (+1): an entry into the edit line of m; only
  // while the ROM edits (not during INPUT).
  void Recall(Machine& m, int direction);

  const std::vector<std::string>& Entries() const { return entries_; }
  uint8_t Index() const { return index_; }
  uint64_t Version() const { return version_; }
  // An entry was added.
  Observers<> Changed;

 private:
  std::vector<std::string> entries_;
  uint8_t index_ = 0;
  uint64_t version_ = 0;
};

// The listing editor's text and cursor as "Send To Edit" sees them
// (positions 1-based, lines ended by CR).
struct EditorPlace {
  std::string& Text;
  int& CursorLineStart;
  int& CursorPos;
  bool LineEdited = false;
};

// Whether an entry can go into the listing now and, unless checkOnly, makes
// the place for it: the cursor's line when it holds no stored program line
// (the rest of it is cleared), else a new line below that program line.
bool PrepareEditorLine(EditorPlace place, bool editMode, bool rowSelected, bool checkOnly);

}  // namespace talvoc::debugger
