// The tape traps: the ROM's LOAD, SAVE, VERIFY and MERGE run unchanged up to
// the point where they would read or write the tape signal. Three traps take
// over there:
//   063Ah (SA-BLANK+11)  the file name of the command;
//   04C2h (SA-BYTES)     the block writer;
//   056Ch (LD-START)     the block reader, where LD-BYTES starts listening.
// Loaders enter LD-BYTES at 0556h or past any of its first instructions,
// with registers of their own; whichever of those instructions ran, the
// request stands in the registers at LD-START (see LoadBytesTrap), and the
// block is read as the ROM's loop reads it, every register as the loop
// leaves them. The loop's RET then goes to SA/LD-RET (053Fh: the border
// back, the BREAK test, EI) when the entry code pushed it, else wherever the
// loader's stack says.
// Blocks go to and from the tape list when LOAD or SAVE is redirected to it,
// and otherwise to and from files through the LOAD and SAVE back-ends, which
// ask with the file dialog when the command named no file. A file opened from
// the IDE (OpenProgramFile) arrives as a LOAD "" whose name is already chosen.
//
// From the tape list, LD-BYTES gets the tape's blocks one after the other,
// whoever calls it and for whatever flag and length, and ends with them as
// the ROM's reader would. Only the LOAD command's search for a header passes
// over the blocks that are none, as its loop around LD-BYTES does, and falls
// back to the file back-ends when the tape holds no header.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "emulation/trap_host.h"
#include "files/file_host.h"
#include "files/file_ui.h"
#include "files/tape.h"

namespace talvoc {

class Machine;
struct TCPUState;
class TapeList;
struct Settings;
struct TransferState;

// CALL LD-EDGE-1, the instruction the LD-START trap covers: the ROM's own
// reader listens to the tape.
void ListenToTheTape(Machine& m);
// What SA/LD-RET does before a report: the border colour back from BORDCR,
// interrupts on.
void EndAsSaLdRet(Machine& m);

class TapeTraps {
 public:
  static constexpr uint16_t FileNameTrap = 0x063A;
  static constexpr uint16_t SaveBytesTrap = 0x04C2;
  // LD-START. At it: A' the flag asked for, carry' set to load (clear to
  // verify), zero' clear when the first byte is the flag to compare, IX the
  // destination, DE the length, C the EAR bit (bit 5) and border colour the
  // entry code read.
  static constexpr uint16_t LoadBytesTrap = 0x056C;
  static constexpr uint16_t LdEdge1 = 0x05E7;  // LD-EDGE-1, which LD-START calls
  // Where the ROM goes on from the file-name trap.
  static constexpr uint16_t SaNameCheck = 0x063C;  // long or empty name: the ROM's checks
  static constexpr uint16_t SaNull = 0x0644;       // empty name: blank header name
  static constexpr uint16_t SaName = 0x064B;       // copy BC name bytes to the header
  static constexpr uint16_t SaLdReturn = 0x053F;   // end of the tape routines
  // Where LD-BYTES returns to when the LOAD command looks for a header (LD-LOOK-H).
  static constexpr uint16_t LdLookHReturn = 0x0771;
  // At LD-START: the request is the LOAD command's search for a header
  // (LD-LOOK-H's call, the entry code's SA/LD-RET above it).
  static bool LooksForHeader(const Machine& m);

  // settings: Opt_TapeRewind, the recent files, the saved checksum, the .bas
  // and snapshot options. transfer and tape: the machine's buffers and tape.
  TapeTraps(Settings& settings, TransferState& transfer, TapeList& tape);

  void SetHost(FileHost* host) { host_ = host ? host : &nullHost_; }  // none: the do-nothing host
  FileHost& Host() { return *host_; }
  // The BASIC debugger: a program loaded deletes its breakpoints and, while
  // profiling is on, starts a profile (none: the do-nothing one).
  void SetDebugger(TrapDebugger* debugger) { debugger_ = debugger ? debugger : &nullDebugger_; }
  // The dialogs and messages (default: none shown, every dialog cancelled).
  void SetUi(FileUi* ui) { ui_ = ui ? ui : &defaultUi_; }
  void SetLiteralConverter(basic::LiteralConverter* numbers) { numbers_ = numbers; }
  // Where a 128K snapshot's template comes from (the machine's owner).
  void SetSnapshotTemplate(std::function<std::span<const uint8_t>()> source) {
    snapshotTemplate_ = std::move(source);
  }

  // Serves a trap at one of the three addresses (PC = trap + 1 on entry);
  // false for any other address.
  bool DoTapeTrap(Machine& m, uint16_t trap);

  void FileName(Machine& m);
  void SaveBytes(Machine& m);
  void LoadBytes(Machine& m);

  // "-dumptxt": the next program loaded is also written out as text, then
  // CloseAfterDump tells the window layer to close the program.
  bool DumpTextAfterLoad = false;
  bool CloseAfterDump = false;
  // Why the program loaded was not written out (it did not load whole).
  std::string DumpRefused;
  // Why the file the IDE opened last could not be opened, as its "Could not
  // open the file" box says it (empty once a file opens).
  std::string OpenFailure;

  // True once, when the command now ending was a LOAD of a file the IDE
  // opened (no typed command waits for its Enter).
  bool TakeOpenedFile() { return std::exchange(openedFile_, false); }
  // A statement of the program runs. A LOAD ends with its report, or by
  // going on into the program it loaded (its autostart line): a file opened
  // that way has ended its LOAD, and the report still to come is the run's.
  void ProgramRuns() { openedFile_ = false; }
  // A report ends the command. A program LOAD that removed the program in
  // memory without loading its own (the ROM's "4 Out of memory" after it
  // reclaimed the old one, a data block that failed) leaves a program that
  // is not its file's: the program loses its file, so that Save asks where
  // to save it.
  void CommandReported(Machine& m);

 private:
  bool openedFile_ = false;
  FileContext Context(Machine& m);
  FileUi& Ui();
  void LoadHeader(Machine& m);
  void LoadData(Machine& m);
  // The data block of a file's LOAD, from TransferData.
  void LoadFileData(Machine& m);
  // Takes the next header of the tape for the LOAD command: the blocks before
  // it pass by, as they fail its LD-BYTES. The header's data block is then
  // the next block of the tape.
  bool TakeTapeHeader();
  // The block LD-BYTES meets next, in TAP form (an unreadable entry whole);
  // false at the end of the tape. index: its entry.
  bool NextTapeBlock(std::vector<uint8_t>& block, size_t& index);
  // The data block of entry index waits: its header block was just read.
  void WaitData(size_t index);
  // Names an unreadable block that a loader reached, once a command.
  void TellUnreadable(size_t index);
  void AdvanceTape();
  void ProgramLoaded(Machine& m);
  // The name a program loaded now goes by: the file's, else the header's.
  std::string LoadedProgramName() const;

  Settings& settings_;
  TransferState& transfer_;
  TapeList& tape_;
  FileHost nullHost_;
  FileHost* host_ = &nullHost_;
  TrapDebugger nullDebugger_;
  TrapDebugger* debugger_ = &nullDebugger_;
  std::function<std::span<const uint8_t>()> snapshotTemplate_;
  FileUi defaultUi_;
  FileUi* ui_ = &defaultUi_;
  basic::LiteralConverter* numbers_ = nullptr;
  // The current name came from the ROM's command, not from the IDE.
  bool nameFromProgram_ = false;
  // SAVE: the header block of this SAVE was seen.
  bool headerCaptured_ = false;
  // LOAD: the header request just served a header; its data waits in
  // TransferData for the data request.
  bool headerTaken_ = false;
  // LOAD: that header came from the tape list, not from a file.
  bool headerFromTape_ = false;
  // The entry whose header the tape gave last: its data block is the next
  // block while the tape stands where the header left it (at position, not
  // wound since, the entry still there).
  struct WaitingBlock {
    TTapeEntry entry;
    size_t index = 0;
    uint32_t position = 0;
    uint32_t windings = 0;
  };
  std::optional<WaitingBlock> waiting_;
  // The unreadable entries named since the command began.
  std::set<size_t> toldUnreadable_;
  // LOAD: a program header was served; the program area (PROG to E_LINE)
  // as it was then, until the program loads or the command reports.
  bool programLoadPending_ = false;
  std::vector<uint8_t> programBefore_;
};

}  // namespace talvoc
