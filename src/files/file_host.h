// What the LOAD and SAVE back-ends and the tape traps need of the IDE: the
// listing editor, the project's name, the tape window, the display window and
// the session. The IDE's workbench (ide/workbench.h) implements FileHost;
// every method has a do-nothing default, so loading and saving run headless
// in tests and tools.
//
// FileContext bundles what one LOAD or SAVE works on.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/transfer.h"

namespace talvoc {

class Machine;
class FileUi;
class TapeList;
struct Settings;
namespace basic {
class LiteralConverter;
}

class FileHost {
 public:
  virtual ~FileHost() = default;

  // --- Listing editor ---------------------------------------------------------
  // Rebuilds the listing from the program in memory.
  virtual void RebuildListing(Machine& m) {}
  virtual void DrawListing() {}
  virtual void FormResize() {}
  // Run targets, steps and the view start over (a program was loaded).
  virtual void ResetDebugState() {}
  // The listing cursor to a character position (1 = the start).
  virtual void UpdateCursorPos(int position) {}
  // Writes the line being edited into the program area (before a save).
  virtual void TokeniseEditText(Machine& m) {}
  // The listing editor's whole text is at least two characters long.
  virtual bool HasProgramText(Machine& m) { return true; }
  // The cursor line was edited and not entered.
  virtual bool LineEdited() { return false; }
  // Shift is held (a .bas file's Auto line is then ignored).
  virtual bool ShiftHeld() { return false; }
  // Lines for the log window (the .bas reader's findings).
  virtual void AddLogLines(const std::vector<std::string>& lines) {}

  // --- Project ----------------------------------------------------------------
  // The project takes the file's name (caption, "Project " label).
  virtual void SetProjectName(const std::string& fileName) {}
  // A program loaded from the tape: the project takes the name (a header's
  // name or the tape image's file) but has no file of its own yet.
  virtual void SetProjectNameWithoutFile(const std::string& name) {}
  virtual std::string ProjectName() { return "Untitled"; }
  virtual std::string ProjectFileName() { return "Untitled"; }
  // The recent-file list in the settings changed.
  virtual void RecentFilesChanged() {}

  // --- Windows ----------------------------------------------------------------
  virtual void UpdateTapeList() {}
  virtual void ClearTapeSelection() {}
  virtual void ShowTapeWindow() {}
  // A loaded program will run: the display window comes to the front.
  virtual void BringDisplayToFront() {}
  virtual void UpdateRunButtons() {}
  // An opening that brought nothing gave the machine back as it was before:
  // its run has ended, and nothing it asked for is left (a BREAK).
  virtual void OpeningEnded() {}

  // --- Project notes ------------------------------------------------------------
  // The notes kept with the program, one line each ("#Note" lines of .bas
  // files).
  virtual std::vector<std::string> ProjectNotes() { return {}; }
  // A .bas file was read: its notes replace the notes kept (none clears them).
  virtual void NotesRead(const std::vector<std::string>& notes) {}

  // --- Session files ------------------------------------------------------------
  // Restores the machine states, folder and project from a session file;
  // false when it could not be read, why then saying what is wrong with it.
  virtual bool LoadSession(Machine& m, const std::string& fileName, std::string& why) { return false; }
  // Writes the machine (as it is now) as a session file.
  virtual bool SaveSession(Machine& m, const std::string& fileName) { return false; }
};

// The file types of one kind of LOAD or SAVE: the extension a name without
// one of them gets, and the ones that are read back as that kind.
struct FileKind {
  std::string_view defaultExt;
  std::vector<std::string_view> readBack;
};

// What one LOAD or SAVE works on.
struct FileContext {
  Machine& m;
  TransferState& transfer;
  TapeList& tape;
  Settings& settings;
  FileUi& ui;
  FileHost& host;
  // The 5-byte forms of .bas literals; exact conversion when null.
  basic::LiteralConverter* numbers = nullptr;
  // The machine's 128K snapshot template, asked for only when a 128K
  // snapshot is written (none: the fixed one).
  std::function<std::span<const uint8_t>()> snapshotTemplate{};
  // TransferFileName was given by the running program (typed in a LOAD or
  // SAVE), not chosen by the user: it must stay inside the current folder.
  bool nameFromProgram = false;
  // The ROM's LOAD or SAVE is under way: failures stop it with a report R.
  // Otherwise (Save As, the backup timer) they are only noted.
  bool romTransfer = true;
  // A back-end raised a Spectrum report (the LOAD or SAVE stops with it),
  // the report's text, and the reason in full for a message box (the text
  // when there is no more to say than the report does).
  bool reportRaised = false;
  std::string reportText{};
  std::string reportDetail{};

  // Raises report R with text (when romTransfer) and notes that it was
  // raised; detail: the whole reason, when the report's short text leaves
  // some out.
  void Raise(std::string_view text, std::string_view detail = {});
  ReportRaiser Raiser();

  // The file to work on: TransferFileName, or the user's choice in the file
  // dialog when it is empty. A name from the running program is first given
  // its kind's type (see ProgramFileName); when it then leads outside the
  // program folder, after symbolic links, it goes through the dialog too,
  // offered as the name for the user to confirm. The result is stored in
  // TransferFileName (empty when the dialog was cancelled); nameFromProgram
  // stays set only when the program's own name is used.
  const std::string& ChooseFile(std::string_view title, uint32_t mask, std::string_view startPath,
                                bool save, const FileKind& kind = {});
};

// Whether a file name stays inside the current folder: not empty, not
// absolute, no part beginning with "." (no "..", no hidden file) and no
// control character.
bool NameStaysInFolder(std::string_view name);

// The path a name typed by a running program stands for: folder/name when
// the name stays in the folder and, after symbolic links, still leads inside
// it; empty otherwise (and when no folder is known).
std::string PathInsideFolder(std::string_view folder, std::string_view name);

// The name a running program's SAVE or LOAD works on: for a save, the name
// keeps its extension only when it is one the kind reads back, and otherwise
// gets the kind's default one; for a load, the default extension is added
// when only the name with it exists (in folder).
std::string ProgramFileName(std::string_view folder, std::string name, bool save, const FileKind& kind);

}  // namespace talvoc
