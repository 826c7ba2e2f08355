// Making the ROM act for the system: entering a line as if typed, opening a
// program file through the ROM's LOAD, and continuing a stopped program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/custom_report.h"

namespace talvoc {
class Machine;
struct TransferState;
}

namespace talvoc::basic {

// What opening and continuing need of the IDE and the file code; the
// defaults do nothing.
class ProgramRunHost {
 public:
  virtual ~ProgramRunHost() = default;
  // The stored machine waiting inside LOAD (the "LOAD.sna" entry of the data
  // archive) as a 48K SNA image; empty when it cannot be had. The default
  // reads the data archive where the program keeps it (emulation/data_archive.h).
  virtual std::vector<uint8_t> LoadSnapshot();
  // Shows kAutoBackupWarning in a warning box with an OK button.
  virtual void WarnAutoBackup() {}
  // The run buttons already show an active program.
  virtual bool ShownProgramActive() { return false; }
  virtual void MarkSyntaxHelperDirty() {}
  // The ROM's next BREAK test sees BREAK pressed.
  virtual void RequestBreak() {}
  // ENTER to the listing editor's key handler.
  virtual void EditorEnter() {}
};

inline constexpr std::string_view kAutoBackupWarning =
    "This is a automatic backup file.\r\rYou should save this file as different filename to keep "
    "it.\r\rAutosave feature will not work if your project is named as Autoback.";

// A .bas file whose name starts with "autoback" (the program's backups).
bool IsAutoBackupFile(std::string_view fileName);

// Opens a program, tape, snapshot or session file through the ROM's LOAD:
// the machine is saved in LoadState, the stored machine waiting inside LOAD
// is restored with the load trap about to run again, OpenFilePending tells
// that trap to take transferFileName (already set by the caller), and the
// machine starts. False (machine untouched) when the stored machine is not
// available. transfer: the machine's transfer state, which takes the name.
bool OpenProgramFile(Machine& m, TransferState& transfer, std::string_view fileName,
                     ProgramRunHost& host);

// The ROM's editor, waiting for a key in ED-LOOP as the traps leave it for
// the listing editor, takes the edit line as if it had been typed and ENTER
// pressed: the line is shown in the lower screen the way the editor shows a
// typed line (after clearing a report left there), which grows the lower
// screen and moves the upper screen up when the line needs the room; then
// ED-LOOP goes on with the ENTER key. The machine is not started.
void EnterEditLine(Machine& m);

// The machine waits in ED-LOOP's key wait as the editor's trap leaves it for
// the listing editor: the listing editor has it, and no run is under way.
bool WaitsInEditor(const Machine& m);

// The ROM leaves whatever it was doing (a LOAD halfway) for its editor, as
// MAIN-4 leaves a statement's report but printing none: the machine stack
// back at the main loop's level below ERR_SP, interrupts on, no INPUT, jump
// or error marker left, the lower screen cleared (CLS-LOWER), then MAIN-1
// empties the work areas and enters the editor. Once started, the machine
// comes to wait in ED-LOOP for the listing editor.
void LeaveForEditor(Machine& m);

// The Continue command: while a program runs, BREAK and ENTER; otherwise
// CONTINUE is entered in the ROM's editor as if typed.
void ContinueProgram(Machine& m, ProgramRunHost& host);

}  // namespace talvoc::basic
