#include "ide/workbench.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "files/file_ui.h"
#include "emulation/spectrum.h"
#include "ide/listing_editor.h"

namespace talvoc::ide {

Workbench::Workbench(Spectrum& zx, ListingEditor& editor, TProject& project, FileUi& ui)
    : zx_(zx), editor_(editor), project_(project), ui_(ui), shownProgramActive_(!zx.M().ProgramActive) {}

void Workbench::UpdateRunButtons() {
  editor_.UpdateRunButtons();
  shownProgramActive_ = zx_.M().ProgramActive != 0;
}

void Workbench::RunTakenBack() {
  Machine& m = zx_.M();
  // No report names a line to go to: the cursor goes after the program's
  // last line, in the listing of the program the machine has again.
  editor_.RebuildListing();
  editor_.UpdateCursorPos(TextLength(editor_.EditText), false);
  editor_.DrawListing(true);
  editor_.ScrollToCursor();
  // Nothing of the run taken back is left to do: no Continue chosen in a
  // report box of it, no open it was part of (whose LOAD typed no line).
  editor_.ErrorSession.Continued = false;
  zx_.Tape.TakeOpenedFile();
  zx_.Traps.Run.PendingEnter = true;
  if (!m.CPU.Running) ReturnToEditor(m);
}

void Workbench::OpeningEnded() { zx_.Traps.Run.NewRunKeys(); }

// --- TrapHost ----------------------------------------------------------------------------------

void Workbench::ReturnToEditor(Machine&) {
  editor_.ReturnToEditor();
  EditorTookOver.Notify();
}

void Workbench::MarkSyntaxHelperDirty() { editor_.SyntaxHelperDirty = true; }

void Workbench::StoppedAtStatement(Machine&) {
  UpdateRunButtons();
  Stopped.Notify();
}

void Workbench::GoToLine(uint16_t line, uint8_t statement) { editor_.GoToLine(line, statement); }

void Workbench::GoToStatement(Machine&, uint16_t line, uint8_t statement) { editor_.GoToStatement(line, statement); }

void Workbench::ResetDebugState() { editor_.ResetDebugState(); }

void Workbench::UpdateCursorPos(int position) { editor_.UpdateCursorPos(position, false); }

void Workbench::DrawListing() { editor_.DrawListing(true); }

void Workbench::SetProjectUntitled() {
  project_.SetUntitled();
  zx_.Transfer.ProgramFile = {};
  zx_.Transfer.ProgramAutostart = basic::kNoAutostart;
  CaptionChanged.Notify();
}

void Workbench::ResetSound() { zx_.Devices->Snd.ResetSound(); }

// --- FileHost ----------------------------------------------------------------------------------

void Workbench::RebuildListing(Machine&) { editor_.RebuildListing(); }

namespace {

// The lines of a listing text that hold something: an empty line (the one
// the editor opens for the next command after a run) is no program line.
std::string FilledLines(std::string_view text) {
  std::string lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\r', start), text.size());
    if (end > start) lines.append(text.substr(start, end - start)).push_back('\r');
    start = end + 1;
  }
  return lines;
}

}  // namespace

// The listing as typed goes into memory (before a save), without a check,
// when it holds an edit that memory does not: a listing written back whole
// loses what its text does not show (hidden numbers, blanks, lines of one
// number, pointers a loader set), so an unchanged one is left alone. A
// typed row it enters is then an entered change, undone in one step.
void Workbench::TokeniseEditText(Machine&) {
  if (FilledLines(editor_.EditText) == FilledLines(editor_.ListingCopy)) return;
  UndoStep step(editor_);
  editor_.TokeniseEditText(false);
}

bool Workbench::HasProgramText(Machine&) { return editor_.EditText.size() >= 2; }

bool Workbench::LineEdited() { return editor_.LineEdited; }

void Workbench::SetProjectName(const std::string& fileName) {
  project_.SetProjectName(fileName);
  CaptionChanged.Notify();
}

void Workbench::SetProjectNameWithoutFile(const std::string& name) {
  project_.SetProjectNameWithoutFile(name);
  CaptionChanged.Notify();
}

void Workbench::UpdateTapeList() { zx_.Tapes.ListChanged.Notify(); }

void Workbench::ClearTapeSelection() { zx_.Tapes.SelectionCleared.Notify(); }

std::vector<std::string> Workbench::ProjectNotes() {
  return Answers.ProjectNotes ? Answers.ProjectNotes() : std::vector<std::string>{};
}

bool Workbench::LoadSession(Machine&, const std::string& fileName, std::string& why) {
  return Answers.LoadSession && Answers.LoadSession(fileName, why);
}

bool Workbench::SaveSession(Machine&, const std::string& fileName) {
  return Answers.SaveSession && Answers.SaveSession(fileName);
}

// --- ProgramRunHost ----------------------------------------------------------------------------

void Workbench::WarnAutoBackup() { ui_.ShowMessage(basic::kAutoBackupWarning, "Warning", MessageIcon::Warning); }

}  // namespace talvoc::ide
