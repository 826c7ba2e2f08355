// The main window's engine: the listing editor and the project as the ROM
// traps (TrapHost: the editor's and the main window's role), the LOAD and
// SAVE code (FileHost) and the opening of files (ProgramRunHost) see them.
// It answers what the editor, the project or the machine knows itself; what
// only windows can do it announces through its observers, which the main
// window subscribes to, and what only windows know it asks through Answers.
// Left alone (nothing subscribed, no answers) it runs headless.
//
// The tape list's windows follow the tape list itself (TapeList::ListChanged),
// the BASIC debugger's windows the debugger (debugger::BasicDebugger).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "emulation/program_control.h"
#include "emulation/trap_host.h"
#include "files/file_host.h"
#include "ide/window_helpers.h"
#include "platform/observers.h"

namespace talvoc {
class FileUi;
class Spectrum;
}  // namespace talvoc

namespace talvoc::ide {

class ListingEditor;

class Workbench : public TrapHost, public FileHost, public basic::ProgramRunHost {
 public:
  // zx: the machine the editor works on. All four must outlive the workbench.
  Workbench(Spectrum& zx, ListingEditor& editor, TProject& project, FileUi& ui);

  ListingEditor& Editor() { return editor_; }
  TProject& Project() { return project_; }

  // Force BREAK took the run back (ForceBreakMachine): the run ends as a
  // report ends one, with the listing editor taking the machine over (now,
  // or when the ROM reaches its editor) and the Enter that follows a report,
  // which opens a fresh line, here below the program.
  void RunTakenBack();

  // The run buttons as the editor works them out, and whether they show an
  // active program.
  void UpdateRunButtons() override;
  void OpeningEnded() override;

  // --- What the main window follows ------------------------------------------------------
  // The listing editor has taken the machine over (the ROM waits for a key).
  Observers<> EditorTookOver;
  // The menus' states may differ.
  Observers<> MenuChanged;
  // The UDGs or the character set in use changed, or the BASIC in use may
  // have: the token table, when shown, draws them anew.
  Observers<> TokenTableChanged;
  // The project's name changed, or BREAK: the caption is set again.
  Observers<> CaptionChanged;
  // The running program stopped at a statement: the main window comes up.
  Observers<> Stopped;
  // A report for the error window (its notify flag is set).
  Observers<> ReportToShow;
  // The display window should come to the front (a loaded program will run).
  Observers<> DisplayToFront;
  // LOAD took a block from the tape list: the Tape window shows.
  Observers<> TapeWindowWanted;
  // Lines for the log (the .bas reader's findings).
  Observers<const std::vector<std::string>&> LogLinesAdded;
  // A .bas file's notes were read (none: the notes are cleared).
  Observers<const std::vector<std::string>&> NotesLoaded;

  // What only the windows know; an answer not given is the default below.
  struct WindowAnswers {
    // Shift is held (false).
    std::function<bool()> ShiftHeld;
    // Escape is held while one of the program's windows is in front (false).
    std::function<bool()> EscapeHeld;
    // The notes kept with the program (none).
    std::function<std::vector<std::string>()> ProjectNotes;
    // A session file restored or written (false).
    std::function<bool(const std::string& fileName, std::string& why)> LoadSession;
    std::function<bool(const std::string& fileName)> SaveSession;
    // Before NEW: the save-changes question; false (cancel) keeps the
    // program (true: NEW goes on).
    std::function<bool()> AskSaveChanges;
  };
  WindowAnswers Answers;

  // --- TrapHost (with what FileHost shares of it) -----------------------------------------
  void ReturnToEditor(Machine& m) override;
  void MarkSyntaxHelperDirty() override;
  void UpdateMenu() override { MenuChanged.Notify(); }
  void StoppedAtStatement(Machine& m) override;
  void SetCaption() override { CaptionChanged.Notify(); }
  void GoToLine(uint16_t line, uint8_t statement) override;
  void GoToStatement(Machine& m, uint16_t line, uint8_t statement) override;
  void ResetDebugState() override;
  void UpdateCursorPos(int position) override;
  void DrawListing() override;
  void SetProjectUntitled() override;
  bool AskSaveChanges() override { return !Answers.AskSaveChanges || Answers.AskSaveChanges(); }
  void ReportNotified(Machine& m) override { ReportToShow.Notify(); }
  void ResetSound() override;
  void RedrawTokenTable() override { TokenTableChanged.Notify(); }
  bool BreakKeyDown() override { return Answers.EscapeHeld && Answers.EscapeHeld(); }

  // --- FileHost ------------------------------------------------------------------------------
  void RebuildListing(Machine& m) override;
  void TokeniseEditText(Machine& m) override;
  // An empty listing is a lone carriage return: nothing to ask about saving.
  bool HasProgramText(Machine& m) override;
  bool LineEdited() override;
  bool ShiftHeld() override { return Answers.ShiftHeld && Answers.ShiftHeld(); }
  void AddLogLines(const std::vector<std::string>& lines) override { LogLinesAdded.Notify(lines); }
  void SetProjectName(const std::string& fileName) override;
  void SetProjectNameWithoutFile(const std::string& name) override;
  std::string ProjectName() override { return project_.ProjectName; }
  std::string ProjectFileName() override { return project_.ProjectFileName; }
  void UpdateTapeList() override;
  void ClearTapeSelection() override;
  void ShowTapeWindow() override { TapeWindowWanted.Notify(); }
  void BringDisplayToFront() override { DisplayToFront.Notify(); }
  std::vector<std::string> ProjectNotes() override;
  void NotesRead(const std::vector<std::string>& notes) override { NotesLoaded.Notify(notes); }
  bool LoadSession(Machine& m, const std::string& fileName, std::string& why) override;
  bool SaveSession(Machine& m, const std::string& fileName) override;

  // --- ProgramRunHost -----------------------------------------------------------------------
  void WarnAutoBackup() override;
  bool ShownProgramActive() override { return shownProgramActive_; }

 private:
  Spectrum& zx_;
  ListingEditor& editor_;
  TProject& project_;
  FileUi& ui_;
  // What the run buttons show: set by UpdateRunButtons; opposite to the
  // machine at first, so the first start refreshes them.
  bool shownProgramActive_;
};

}  // namespace talvoc::ide
