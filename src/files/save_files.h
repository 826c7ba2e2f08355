// The SAVE back-ends: at the data block of a SAVE the tape trap hands the
// block to the back-end for its type, which writes it to a file instead of a
// tape. The program back-end also serves Save, Save As, the backup timer and
// the question asked before a changed program is lost.
//
// At the data block TransferHeader holds the 17 bytes of the SAVE's header
// block and TransferFileName the name given to the SAVE (empty: ask).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/bas_format.h"
#include "files/file_host.h"
#include "files/log.h"
#include "files/tape.h"

namespace talvoc {

inline constexpr std::string_view kDefaultProjectName = "Untitled";

// The program's own backups ("autoback1.bas"...: the first eight characters
// of the name part, trimmed, are "autoback") stay out of the recent files
// and do not rename the project.
bool IsBackupFileName(std::string_view fileName);

// Writes the program in memory to TransferFileName (asking when it is empty)
// as .bas text, an .sna or .z80 snapshot, a session or a .tap or .tzx tape
// image, by its extension (a name with another extension or none gets
// ".bas"). True only when a file
// was written; then the recent-file list and the saved checksum follow.
bool SaveProgramFile(FileContext& c);
// Write the CODE block (start and length from TransferHeader) or the array
// (IX, with the header's length) of the current SAVE. False when nothing was
// written (no name, or the write failed: report "Save Failed").
bool SaveCodeFile(FileContext& c);
bool SaveArrayFile(FileContext& c);
inline bool SaveNumberArrayFile(FileContext& c) { return SaveArrayFile(c); }

// The autostart line the program is saved with by the IDE (Save, Save As,
// the tape window): its own (ProgramAutostart), or when it has none the
// options' (AutostartLine when Opt_Autostart is set).
uint16_t ProgramSaveAutostart(const TransferState& transfer, const Settings& settings);

// Saves the program under name, or asks for one when name is empty or
// "Untitled", with the autostart line of ProgramSaveAutostart.
bool SaveProgramAs(FileContext& c, std::string_view name);

// Whether the program was changed since its last load or save (the program
// area's checksum differs from the one then, or the listing's cursor line
// was edited and not entered); a program without text never is.
bool ProgramChangedSinceSaved(FileContext& c);
// Asks whether to save a changed program (ProgramChangedSinceSaved). True
// when the caller may go on.
bool AskSaveChanges(FileContext& c);

// The .bas text of a tape entry's program (its image followed by the
// variables' end marker); nothing in memory is touched. unkept, when given,
// receives the lines the text will not give back as they are.
std::string ProgramEntryToBasText(const TTapeEntry& entry, basic::LiteralConverter* numbers,
                                  std::vector<basic::UnkeptLine>* unkept = nullptr);
// The tape window's "Save As..." of a program entry: asks for a .bas name and
// writes the text. When the text will not give some lines back as they are,
// the question of the program's own save comes first: Yes writes the entry
// alone as a tape image (the name's ".bas" becomes ".tap"), No the text,
// Cancel nothing.
bool SaveProgramBlock(FileContext& c, const TTapeEntry& entry);

// The listing file written for "-dumptxt": the loaded file's name with
// "_BASIC.txt" added, unless it already ends in ".txt".
std::string DumpTextFileName(std::string_view loadedFile);
// Writes the program in memory as .bas text (no Check line; an Auto line when
// autostart is below 32768) to DumpTextFileName(loadedFile). Lines the text
// will not give back as they are are named on standard error and in the log
// (log); the text is written all the same.
bool WriteListingText(const Machine& m, const std::string& loadedFile, uint16_t autostart,
                      FileUi& ui, const LogSink& log, basic::LiteralConverter* numbers = nullptr);

}  // namespace talvoc
