/*
 * Keeps recent command lines, steps through them in the ROM's edit line, and finds room in the
 * listing editor's text for one of them. Add orders entries_ from oldest to newest and points
 * index_ at the newest; Recall moves index_ round the same list. PrepareEditorLine uses none of
 * that state and changes the caller's text and cursor through the references in EditorPlace.
 */
#include "debugger/command_history.h"

#include <algorithm>
#include <cctype>

#include "basic/edit_line.h"
#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "basic/tokeniser.h"

namespace talvoc::debugger {

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void CommandHistory::Add(std::string_view text) {
  std::erase_if(entries_, [&](const std::string& e) { return SameIgnoringCase(e, text); });
  // Equal entries have gone by now, so repeating a line in a full list costs no other entry. With
  // 129 different entries the oldest goes, and index_ becomes 128, which fits its uint8_t.
  if (entries_.size() > kMaxEntries - 1) entries_.erase(entries_.begin());
  entries_.emplace_back(text);
  index_ = static_cast<uint8_t>(entries_.size() - 1);
  ++version_;
  Changed.Notify();
}

void CommandHistory::AddFromEditLine(Machine& m) {
  Add(basic::EscapeSpectrumText(basic::DeTokeniseLine(basic::GetEditLineText(m))));
}

void CommandHistory::Recall(Machine& m, int direction) {
  if (!basic::IsEditMode(m) || entries_.empty()) return;
  const auto last = static_cast<uint8_t>(entries_.size() - 1);
  if (index_ > last) index_ = last;
  if (direction == 1) {
    index_ = index_ >= last ? 0 : static_cast<uint8_t>(index_ + 1);
    basic::SetEditLineText(m, basic::UnescapeSpectrumText(entries_[index_]));
  } else {
    // Shown before index_ moves, so the first Page Up after Add brings back the newest entry.
    // Going back from 0 gives 255, which wraps to last.
    basic::SetEditLineText(m, basic::UnescapeSpectrumText(entries_[index_]));
    index_ = static_cast<uint8_t>(index_ + direction);
    if (index_ == 255 || index_ > last) index_ = last;
  }
}

bool PrepareEditorLine(EditorPlace place, bool editMode, bool rowSelected, bool checkOnly) {
  std::string& text = place.Text;
  if (text.empty()) {
    // Done even under checkOnly, so that the 1-based positions below have a character to refer to.
    text = "\r";
    place.CursorLineStart = 1;
  }
  if (!editMode || !rowSelected) return false;
  const int len = static_cast<int>(text.size());
  const auto at = [&](int p) { return text[static_cast<size_t>(p - 1)]; };
  // Back to the start of the cursor's line, then on past blank lines. With no text left p is len +
  // 1, which e limits to len.
  int p = std::clamp(place.CursorLineStart, 1, len);
  while (p > 1 && at(p - 1) != '\r') --p;
  while (p <= len && at(p) == '\r') ++p;
  const int e = std::min(p, len);

  // Is the line at p a stored program line (a number, then a keyword)?
  bool free = true;
  if (p <= len && IsDigit(at(p))) {
    int q = p;
    while (q <= len && IsDigit(at(q))) ++q;
    const std::string number = text.substr(static_cast<size_t>(p - 1), static_cast<size_t>(q - p));
    while (q <= len && static_cast<unsigned char>(at(q)) <= 32 && at(q) != '\r') ++q;
    free = q > len || !IsLetter(at(q));
    if (!free) {
      // Another line that starts with the same number: the line at p is a
      // copy being typed, not the stored line.
      size_t start = 0;
      while (start < text.size()) {
        const size_t end = text.find('\r', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        // The digit test keeps 10 from matching a line that starts with 100.
        if (static_cast<int>(start) != p - 1 && text.compare(start, number.size(), number) == 0 &&
            (start + number.size() >= stop || !IsDigit(text[start + number.size()]))) {
          free = true;
          break;
        }
        start = stop + 1;
      }
    }
  }

  if (free) {
    if (checkOnly) return true;
    const size_t from = static_cast<size_t>(e - 1);
    const size_t cr = text.find('\r', from);
    text.erase(from, (cr == std::string::npos ? text.size() : cr) - from);
    place.CursorPos = e;
    return true;
  }
  if (place.LineEdited) return false;
  if (checkOnly) return true;
  size_t cr = text.find('\r', static_cast<size_t>(p - 1));
  if (cr == std::string::npos) {
    text.push_back('\r');
    cr = text.size() - 1;
  }
  // For "10 CLS\r" cr is 6: a CR goes in at 7 and CursorPos becomes 8, the new blank line. A blank
  // line already there is used instead.
  if (cr + 1 >= text.size() || text[cr + 1] != '\r') text.insert(cr + 1, "\r");
  place.CursorPos = static_cast<int>(cr) + 2;
  return true;
}

}  // namespace talvoc::debugger
