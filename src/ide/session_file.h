// Session files: the live machine, the two machine states the IDE returns
// to (the state before the last command line and before the last run) and
// the current folder, kept between runs of the program ("Session.bin") or
// under a name of the user's choice (".tvs").
//
// The file is an archive (archive.h) whose first entry is named "Session",
// followed by CR LF. That entry's payload is the three 65608-byte machine
// states, each with its ROM area (0000h-3FFFh) zeroed, then the folder's
// bytes. The ROM is never taken from the file: it comes from the machine on
// reading. A second entry, "Project", names the project the session was
// saved with (SessionProject); a file without it leaves the project to the
// caller.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine.h"

namespace talvoc {
class FileUi;
}

namespace talvoc::ide {

inline constexpr std::string_view kSessionEntryName = "Session";
inline constexpr size_t kSessionStatesSize = 3 * TMachineSnapshot::Size;  // 196824
// Longest folder text a session may hold.
inline constexpr size_t kMaxSessionFolderBytes = 4096;
inline constexpr std::string_view kSessionFileName = "Session.bin";

inline constexpr std::string_view kSessionRestoreErrorText =
    "The previous Talvo Session\rcould not be restored.";
inline constexpr std::string_view kSessionRestoreErrorCaption = "Auto Session Restore Error";

inline constexpr std::string_view kSessionProjectEntryName = "Project";

// The project a session gives back: its names, whether it has one, and the
// program checksum at its last load or save (so that a session restored
// unchanged asks nothing at exit, and unsaved work still does). The entry
// holds each text as a 32-bit length and its bytes, then the flag byte and
// the 32-bit checksum.
struct SessionProject {
  std::string Name, FileName, LastFileOpened;
  bool Named = false;
  uint32_t SavedChecksum = 0;
  bool operator==(const SessionProject&) const = default;
};

// The bytes of a session file (with the project's entry when one is given).
std::vector<uint8_t> BuildSessionFile(const TMachineSnapshot& live, const TMachineSnapshot& command,
                                      const TMachineSnapshot& preRun, std::string_view folder,
                                      const SessionProject* project = nullptr);

struct SessionContents {
  TMachineSnapshot Live, Command, PreRun;  // ROM areas zero as stored
  std::string Folder;
  std::optional<SessionProject> Project;
};

// Reads a session file, checked whole: one directory entry named "Session"
// whose stored size lies inside the file, a packed block that decodes to
// exactly the length it declares, three complete machine states and a
// folder of sane length. nullopt for anything else.
std::unique_ptr<SessionContents> ParseSessionFile(std::span<const uint8_t> file);

// Writes the session file for the machine (live: its state taken by the
// caller) and the project. The file keeps no 128K paging: each state is
// kept with its memory as the program has it (Machine::ProgramsPage), as
// in a 48K snapshot. Failures show the "File Error" box and return false.
bool SaveSession(const Machine& m, const TMachineSnapshot& live, const SessionProject& project,
                 const std::filesystem::path& file, FileUi& ui);

// What a restored session asks of its caller.
struct SessionRestore {
  // The session was saved while a program ran: the caller brings the
  // machine back to its pre-run state (Force BREAK).
  bool ProgramWasActive = false;
  // The project the session was saved with (none in a file of an earlier
  // version).
  std::optional<SessionProject> Project;
};

// Restores a session into the machine: the states run the 48K ROM, which
// the machine pages in (leaving a 128K ROM, its spell in ROM 0 or a
// borrowed page, as at the end of a run) and which stands in for the ROM
// area of the three states, the command and pre-run
// states are replaced, the current folder changes to the session's when it
// exists, and the live state is restored without notifying the window. A
// missing, unreadable or damaged file changes nothing and gives nullopt:
// with why given, why says what is wrong with the file (its caller tells
// the user); without, the "Auto Session Restore Error" box is shown. A
// session opened as a file (foreign) enters its folder only when that leads
// inside the session file's own folder, after symbolic links, as any name
// from a program must.
std::optional<SessionRestore> LoadSession(Machine& m, const std::filesystem::path& file,
                                          FileUi& ui, bool foreign = false, std::string* why = nullptr);

// Why a session file that could be read was refused.
inline constexpr std::string_view kSessionDamagedText = "The file is not a session file, or it is damaged.";

}  // namespace talvoc::ide
