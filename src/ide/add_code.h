// The Add Program Lines list: BASIC lines produced elsewhere (a pasted
// text, loader generators, the assembler, the palette editor), gathered into
// whole program lines and entered into the program one by one with the
// overwrite questions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvoc::ide {

// Appends the items as program lines (escaped text, one BASIC line each):
// leading blanks and control characters are dropped, an item that starts
// with a digit starts a new line, and an item without a line number
// continues the line before when that ends in ":", "\" or "THEN" (any
// letter case; appended directly), else it stands as a line of its own.
void AddProgramLines(std::vector<std::string>& lines, const std::vector<std::string>& items);

// The answer to "Line n Will be overwritten with new code. Continue overwrite?".
enum class OverwriteAnswer { Yes, YesToAll, Cancel };

inline constexpr std::string_view kOverwriteCaption = "Warning";
// The question for a line whose number n already exists.
std::string OverwriteQuestion(std::string_view number);

// What merging needs of the listing editor and the windows.
class MergeHost {
 public:
  virtual ~MergeHost() = default;
  // Enters one line (escaped text); false when it was refused.
  virtual bool AddLine(const std::string& line) = 0;
  // Set by a refused AddLine when the line's number exists and overwrite
  // protection wants a confirmation; setting it lets the next AddLine replace.
  virtual bool OverwriteConfirm() = 0;
  virtual void SetOverwriteConfirm(bool on) = 0;
  // The listing text, kept and put back around a cancelled overwrite.
  virtual std::string EditText() = 0;
  virtual void SetEditText(const std::string& text) = 0;
  virtual OverwriteAnswer AskOverwrite(std::string_view number) = 0;
  // The merge was started by the editor taking over from a running machine.
  virtual bool MachineRunning() = 0;
  // Around the lines entered by one merge, which are one change of the
  // program (undone in one step).
  virtual void MergeStarts() {}
  virtual void MergeEnded() {}
  // A refused line: the log window and the error tone.
  virtual void ShowLogWindow() {}
  virtual void PlayErrorTone() {}
  virtual void DrawListing() {}
};

// Enters the lines, first to last, removing each one entered (or answered).
// Returns false when a line was refused while the machine was stopped: that
// line and the later ones stay in lines. Cancel in an overwrite question
// restores the listing text and drops the rest, which are never entered
// (true).
// askOverwrite: overwrite protection is on (questions are asked).
bool MergeProgramLines(std::vector<std::string>& lines, MergeHost& host, bool askOverwrite);

}  // namespace talvoc::ide
