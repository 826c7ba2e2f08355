// What the LOAD and SAVE back-ends and the tape traps need of the IDE: the
// listing editor, the project's name, the tape window, the display window and
// the session. The window layer implements FileHost; every method has a
// do-nothing default, so loading and saving run headless in tests and tools.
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
  // Breakpoints and run targets start over (a program was loaded).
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
  // A program was loaded while profiling is on.
  virtual void StartProfile(Machine& m) {}

  // --- Project notes ------------------------------------------------------------
  // The notes kept with the program, one line each ("#Note" lines of .bas
  // files).
  virtual std::vector<std::string> ProjectNotes() { return {}; }
  // A .bas file was read: its notes replace the notes kept (none clears them).
  virtual void NotesRead(const std::vector<std::string>& notes) {}

  // --- Session files ------------------------------------------------------------
  // Restores the machine states, folder and project from a session file;
  // false when it could not be read.
  virtual bool LoadSession(Machine& m, const std::string& fileName) { return false; }
  // Writes the machine (as it is now) as a session file.
  virtual bool SaveSession(Machine& m, const std::string& fileName) { return false; }
};

// The do-nothing host.
FileHost& NullFileHost();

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
  std::function<std::span<const uint8_t>()> snapshotTemplate;
  // TransferFileName was given by the running program (typed in a LOAD or
  // SAVE), not chosen by the user: it must stay inside the current folder.
  bool nameFromProgram = false;
  // The ROM's LOAD or SAVE is under way: failures stop it with a report R.
  // Otherwise (Save As, the backup timer) they are only noted.
  bool romTransfer = true;
  // A back-end raised a Spectrum report (the LOAD or SAVE stops with it).
  bool reportRaised = false;

  // Raises report R with text (when romTransfer) and notes that it was raised.
  void Raise(std::string_view text);
  ReportRaiser Raiser();

  // The file to work on: TransferFileName, or the user's choice in the file
  // dialog when it is empty. A name from the running program that leaves the
  // current folder goes through the dialog too, offered as the name for the
  // user to confirm. The result is stored in TransferFileName (empty when the
  // dialog was cancelled).
  const std::string& ChooseFile(std::string_view title, uint32_t mask, std::string_view startPath,
                                bool save);
};

// Whether a file name stays inside the current folder: not empty, not
// absolute, no ".." part and no control character.
bool NameStaysInFolder(std::string_view name);

}  // namespace talvoc
