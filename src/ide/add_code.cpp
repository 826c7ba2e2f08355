/*
 * Gathers loose text items into whole BASIC lines, then feeds them to the listing editor through
 * MergeHost. AddProgramLines holds one line back in pending until the next item shows whether it
 * is complete. MergeProgramLines works from the front of the same list and erases what it has
 * dealt with, so whatever is left afterwards is still to be entered.
 */
#include "ide/add_code.h"

#include "basic/char_codes.h"
#include "files/ascii.h"

namespace talvoc::ide {
namespace {

// The cast keeps bytes from 128 up out of the test where char is signed and they would be
// negative.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Whether a line continues on the next item: its last visible character is
// ":" or "\", or it ends in THEN.
bool Continues(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && IsBlankOrControl(line[end - 1])) --end;
  if (end == 0) return false;
  const char last = line[end - 1];
  if (last == ':' || last == '\\') return true;
  return end >= 4 && ToLowerAscii(line.substr(end - 4, 4)) == "then";
}

}  // namespace

void AddProgramLines(std::vector<std::string>& lines, const std::vector<std::string>& items) {
  // Starts empty, so an item is not joined to a line already in lines from an earlier call.
  std::string pending;
  for (const std::string& raw : items) {
    size_t start = 0;
    while (start < raw.size() && IsBlankOrControl(raw[start])) ++start;
    if (start == raw.size()) continue;
    std::string item = raw.substr(start);
    if (basic::IsDigit(item[0])) {
      if (!pending.empty()) lines.push_back(std::move(pending));
      pending = std::move(item);
    } else if (!pending.empty()) {
      // "10 PRINT 1:" followed by "PRINT 2" becomes "10 PRINT 1:PRINT 2"; without the colon they
      // would be two lines.
      if (Continues(pending)) {
        pending += item;
      } else {
        lines.push_back(std::move(pending));
        pending = std::move(item);
      }
    } else {
      pending = std::move(item);
    }
  }
  if (!pending.empty()) lines.push_back(std::move(pending));
}

std::string OverwriteQuestion(std::string_view number) {
  return "Line " + std::string(number) + " Will be overwritten with new code.\rContinue overwrite?";
}

namespace {

bool MergeEachLine(std::vector<std::string>& lines, MergeHost& host, bool askOverwrite) {
  const size_t count = lines.size();
  for (size_t n = 0; n < count && !lines.empty(); ++n) {
    const std::string line = lines.front();
    // Taken afresh before each AddLine, so Cancel puts back the text as it stood before the line
    // in question was tried.
    const std::string saved = host.EditText();
    if (host.AddLine(line)) {
      lines.erase(lines.begin());
      continue;
    }
    // AddLine returns false both for an existing number and for a syntax error; this flag tells
    // them apart.
    if (host.OverwriteConfirm()) {
      size_t digits = 0;
      while (digits < line.size() && basic::IsDigit(line[digits])) ++digits;
      OverwriteAnswer answer = OverwriteAnswer::Yes;
      if (askOverwrite) answer = host.AskOverwrite(std::string_view(line).substr(0, digits));
      if (answer == OverwriteAnswer::Cancel) {
        // The user stopped the merge: the listing goes back to how it was
        // and no line of the rest is entered later behind the user's back.
        host.SetEditText(saved);
        lines.clear();
        break;
      }
      // Changes only this call's copy, so the next merge asks again.
      if (answer == OverwriteAnswer::YesToAll) askOverwrite = false;
      host.SetOverwriteConfirm(true);
      host.AddLine(line);
      lines.erase(lines.begin());
      continue;
    }
    // A line the syntax checker refused.
    if (host.MachineRunning()) {
      // With the machine running, the refused line is dropped and the run ends at once, leaving
      // the later lines in the list.
      lines.erase(lines.begin());
      return true;
    }
    host.ShowLogWindow();
    host.PlayErrorTone();
    host.SetOverwriteConfirm(false);
    host.DrawListing();
    return false;
  }
  host.SetOverwriteConfirm(false);
  host.DrawListing();
  return true;
}

}  // namespace

bool MergeProgramLines(std::vector<std::string>& lines, MergeHost& host, bool askOverwrite) {
  host.MergeStarts();
  // The early returns stay inside MergeEachLine, so MergeEnded follows on each of them.
  const bool merged = MergeEachLine(lines, host, askOverwrite);
  host.MergeEnded();
  return merged;
}

}  // namespace talvoc::ide
