#include "emulation/tape_traps.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "basic/program_area.h"
#include "core/system_variables.h"
#include "core/luts.h"
#include "core/machine.h"
#include "files/file_ui.h"
#include "files/load_files.h"
#include "files/save_files.h"
#include "files/settings.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "files/transfer.h"

namespace talvoc {
namespace {

// The tape command in T_ADDR.
enum TapeCommand : uint8_t { kCommandSave = 0, kCommandLoad = 1, kCommandVerify = 2, kCommandMerge = 3 };

uint8_t CommandOf(const Machine& m) { return m.Memory[sysvar::T_ADDR]; }

std::vector<uint8_t> ReadMemory(const Machine& m, uint16_t start, size_t count) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = m.Memory[static_cast<uint16_t>(start + i)];
  return out;
}

// The program and its variables, PROG up to E_LINE.
std::vector<uint8_t> ProgramArea(const Machine& m) {
  const uint16_t prog = m.GetWord(sysvar::PROG);
  return ReadMemory(m, prog, static_cast<uint16_t>(m.GetWord(sysvar::E_LINE) - prog));
}

bool IsHostFile(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

std::string TrimmedName(const std::vector<uint8_t>& header) {
  std::string name(header.begin() + 1, header.begin() + 11);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

void ListenToTheTape(Machine& m) {
  m.CPU.PC = TapeTraps::LoadBytesTrap;
  m.EmulateCall(TapeTraps::LdEdge1);
}

TapeTraps::TapeTraps(Settings& settings, TransferState& transfer, TapeList& tape)
    : settings_(settings), transfer_(transfer), tape_(tape) {}

FileUi& TapeTraps::Ui() { return *ui_; }

FileContext TapeTraps::Context(Machine& m) {
  FileContext c{m, transfer_, tape_, settings_, Ui(), *host_};
  c.numbers = numbers_;
  c.snapshotTemplate = snapshotTemplate_;
  c.nameFromProgram = nameFromProgram_;
  return c;
}

bool TapeTraps::DoTapeTrap(Machine& m, uint16_t trap) {
  switch (trap) {
    case FileNameTrap: FileName(m); return true;
    case SaveBytesTrap: SaveBytes(m); return true;
    case LoadBytesTrap: LoadBytes(m); return true;
    default: return false;
  }
}

// --- The file name ---------------------------------------------------------------
// Covers JR NC,SA-NAME after the name was fetched: DE its address, BC its
// length, carry set when the length is 0 or above 10.

void TapeTraps::FileName(Machine& m) {
  TCPUState& c = m.CPU;
  headerCaptured_ = headerTaken_ = false;  // a new command starts
  openedFile_ = false;
  // The tape ran on while the command was typed: a data block that waited
  // has passed.
  waiting_.reset();
  toldUnreadable_.clear();
  if (m.OpenFilePending) {
    nameFromProgram_ = false;  // the IDE chose the file
  } else {
    transfer_.TransferFileName = basic::MemoryToString(m, c.DE, c.BC);
    nameFromProgram_ = true;
  }
  const bool badLength = c.F & FlagC;
  if (CommandOf(m) == kCommandSave && !tape_.RedirectSave) {
    // Any name does for a file; only its first ten characters go into the
    // header. Without a name the back-end asks.
    if (transfer_.TransferFileName.empty()) {
      c.PC = SaNull;
    } else {
      c.BC = std::min<uint16_t>(c.BC, 10);
      c.PC = SaName;
    }
    return;
  }
  // A name of 1 to 10 characters is copied as it is; the ROM's own checks
  // handle the others (a long name is cut to ten, except for a SAVE).
  c.PC = badLength ? SaNameCheck : SaName;
}

// --- SA-BYTES: A = flag, IX = start, DE = length ------------------------------------

void TapeTraps::SaveBytes(Machine& m) {
  TCPUState& c = m.CPU;
  if (c.A == 0) {
    transfer_.TransferHeader = ReadMemory(m, c.IX, TTapeHeader::Size);
    headerCaptured_ = true;
    c.PC = SaLdReturn;
    return;
  }
  const bool withHeader = headerCaptured_ && transfer_.TransferHeader.size() == TTapeHeader::Size;
  headerCaptured_ = false;
  FileContext ctx = Context(m);
  bool programSaved = false;
  if (!withHeader || tape_.RedirectSave) {
    // To the tape: a header and its data as one entry; a block saved without
    // a header of its own (machine code calling SA-BYTES) as a lone block.
    const std::vector<uint8_t> data = ReadMemory(m, c.IX, c.DE);
    std::optional<TTapeEntry> entry =
        withHeader ? MakeTapeEntry(std::span<const uint8_t, TTapeHeader::Size>(
                                       transfer_.TransferHeader.data(), TTapeHeader::Size),
                                   data, c.A)
                   : MakeTapBlock(c.A, data);
    if (!entry) {
      ctx.Raise("File too large");
      return;
    }
    host_->ClearTapeSelection();
    tape_.AddTapeEntry(std::move(*entry));
    host_->UpdateTapeList();
    programSaved = withHeader && transfer_.TransferHeader[0] == 0;
  } else {
    switch (transfer_.TransferHeader[0]) {
      case 0:
        host_->RebuildListing(m);
        host_->DrawListing();
        programSaved = SaveProgramFile(ctx);
        break;
      case 1: SaveNumberArrayFile(ctx); break;
      case 2: SaveArrayFile(ctx); break;
      case 3: SaveCodeFile(ctx); break;
      default: break;
    }
  }
  // The program keeps the autostart line (or none) its SAVE gave it.
  if (programSaved) transfer_.ProgramAutostart = GetWord(&transfer_.TransferHeader[13]);
  nameFromProgram_ = false;
  if (!ctx.reportRaised) c.PC = SaLdReturn;
}

// --- LD-BYTES, at LD-START: the request in A', F', IX and DE ------------------------

namespace {

// The flags of CP n.
uint8_t CompareFlags(uint8_t a, uint8_t n) {
  const uint8_t r = static_cast<uint8_t>(a - n);
  return static_cast<uint8_t>((r & FlagS) | (r == 0 ? FlagZ : 0) | (n & (Flag5 | Flag3)) | ((a ^ n ^ r) & FlagH) |
                              (((a ^ n) & (a ^ r) & 0x80) ? FlagPV : 0) | FlagN | (a < n ? FlagC : 0));
}

// LD-BYTES from LD-START to its last RET, over one block as the tape carries
// it (flag, data, parity byte), every register as the ROM's loop leaves it.
// The lead-in and the sync pulses come first: each edge the ROM meets turns
// C over, and they end with the EAR bit high (a standard block's lead-in and
// sync pulses make an odd number of edges after the silence before it);
// then C's colours become blue and yellow. Each byte then takes eight pairs
// of edges (C as it was), and goes where the CPU may write it, or is
// compared for VERIFY: a byte that differs, or a flag that is not the one
// asked for, ends the loop at once. After the bytes asked for comes the
// parity byte, which must leave the XOR of all the bytes read at 0. A block
// that ends before the loop does leaves LD-EDGE-1 waiting until its count
// runs out. The border keeps the colour of the last edge: C as the edges
// leave it, before LD-FLAG's RL C (a flag that is not the one asked for
// ends the loop with C shifted, and no edge writes the border after that).
void ReadBlockAsTheRom(Machine& m, std::span<const uint8_t> bytes) {
  TCPUState& c = m.CPU;
  if (!(c.C & 0x20)) c.C = static_cast<uint8_t>(~c.C);
  c.C ^= 0x03;
  c.H = 0;
  const uint8_t border = static_cast<uint8_t>((c.C & 0x07) | 0x08);
  for (size_t at = 0;; ++at) {
    if (at == bytes.size()) {  // LD-8-BITS: INC B reaches 0 in LD-SAMPLE
      c.A = 0;
      c.F = FlagZ | FlagH;
      c.B = 0;
      c.L = 0x01;
      break;
    }
    c.L = bytes[at];
    c.B = 0xB0;
    c.H ^= c.L;
    c.A = c.D | c.E;
    c.F = LogicFlags(c.A);
    if (c.A == 0) {  // all read: LD A,H; CP $01; RET
      c.A = c.H;
      c.F = CompareFlags(c.H, 0x01);
      break;
    }
    std::swap(c.AF, c.AltAF);  // LD-LOOP
    if (!(c.F & FlagZ)) {
      // LD-FLAG: RL C, XOR L, RET NZ; LD A,C, RRA, LD C,A (bit 7 of C lost).
      c.C = static_cast<uint8_t>(c.C << 1 | (c.F & FlagC));
      c.A ^= c.L;
      c.F = LogicFlags(c.A);
      if (c.A != 0) break;
      const uint8_t carry = c.C & FlagC;
      c.A = static_cast<uint8_t>(c.C >> 1);
      c.F = static_cast<uint8_t>((c.F & (FlagS | FlagZ | FlagPV)) | (c.A & (Flag5 | Flag3)) | carry);
      c.C = c.A;
    } else if (!(c.F & FlagC)) {
      // LD-VERIFY
      c.A = m.Memory[c.IX] ^ c.L;
      c.F = LogicFlags(c.A);
      if (c.A != 0) break;
      ++c.IX;
      --c.DE;
    } else {
      if (m.CpuMayWrite(c.IX)) m.Memory[c.IX] = c.L;
      ++c.IX;
      --c.DE;
    }
    std::swap(c.AF, c.AltAF);  // LD-DEC
  }
  m.PortOut(static_cast<uint16_t>(border << 8 | 0xFE), border);
}

}  // namespace

void EndAsSaLdRet(Machine& m) {
  const uint8_t border = static_cast<uint8_t>((m.Memory[sysvar::BORDCR] & 0x38) >> 3);
  m.PortOut(static_cast<uint16_t>(border << 8 | 0xFE), border);
  m.CPU.IFF = m.CPU.IFF2 = 1;
}

bool TapeTraps::LooksForHeader(const Machine& m) {
  const TCPUState& c = m.CPU;
  return c.AltA == 0 && m.GetWord(c.SP) == SaLdReturn && m.GetWord(static_cast<uint16_t>(c.SP + 2)) == LdLookHReturn;
}

void TapeTraps::LoadBytes(Machine& m) {
  // The LOAD command looking for its header (LD-LOOK-H's call, the entry
  // code's SA/LD-RET above it); every other request (the LOAD's data block,
  // a program's own loader) takes the blocks as they come.
  if (LooksForHeader(m))
    LoadHeader(m);
  else
    LoadData(m);
}

void TapeTraps::AdvanceTape() {
  ++tape_.TapePosition;
  if (settings_.Opt_TapeRewind && tape_.TapePosition >= tape_.TapeEntries.size())
    tape_.TapePosition = 0;
}

void TapeTraps::TellUnreadable(size_t index) {
  if (index >= tape_.TapeEntries.size() || !toldUnreadable_.insert(index).second) return;
  Ui().ShowMessage("Block " + std::to_string(index + 1) + " of the tape cannot be loaded: it is a " +
                       UnreadableBlockName(tape_.TapeEntries[index]) + kUnreadableReason +
                       "\rThe loader goes on as if the block "
                       "had not loaded.",
                   "Tape Loading", MessageIcon::Warning);
}

bool TapeTraps::TakeTapeHeader() {
  waiting_.reset();
  const size_t count = tape_.TapeEntries.size();
  for (size_t tries = 0; tries < count && tape_.TapePosition < count; ++tries) {
    const size_t index = tape_.TapePosition;
    const TTapeEntry& e = tape_.TapeEntries[index];
    AdvanceTape();
    if (EntryKind(e) == TapeEntryKind::Unreadable) {
      TellUnreadable(index);
      continue;
    }
    const auto blocks = TapBlocks(e);
    // A header block whose parity fails does not load either.
    if (blocks.empty() || !IsLoadableHeaderBlock(blocks[0])) continue;
    transfer_.TransferHeader.assign(blocks[0].begin() + 3, blocks[0].begin() + 3 + TTapeHeader::Size);
    transfer_.LoadingAutostart = GetWord(&transfer_.TransferHeader[13]);
    if (blocks.size() > 1) WaitData(index);
    headerFromTape_ = true;
    host_->UpdateTapeList();
    host_->ShowTapeWindow();
    return true;
  }
  return false;
}

void TapeTraps::WaitData(size_t index) {
  waiting_ = WaitingBlock{tape_.TapeEntries[index], index, tape_.TapePosition, tape_.Windings};
}

bool TapeTraps::NextTapeBlock(std::vector<uint8_t>& block, size_t& index) {
  const std::optional<WaitingBlock> waiting = std::exchange(waiting_, std::nullopt);
  if (waiting && waiting->position == tape_.TapePosition && waiting->windings == tape_.Windings &&
      waiting->index < tape_.TapeEntries.size() && tape_.TapeEntries[waiting->index] == waiting->entry) {
    const auto data = TapBlocks(waiting->entry)[1];
    block.assign(data.begin(), data.end());
    index = waiting->index;
    return true;
  }
  if (tape_.TapePosition >= tape_.TapeEntries.size()) return false;
  index = tape_.TapePosition;
  const TTapeEntry& e = tape_.TapeEntries[index];
  AdvanceTape();
  host_->UpdateTapeList();
  if (EntryKind(e) == TapeEntryKind::Unreadable) {
    block = e;
    return true;
  }
  const auto blocks = TapBlocks(e);
  block.clear();
  if (!blocks.empty()) block.assign(blocks[0].begin(), blocks[0].end());
  if (blocks.size() > 1) WaitData(index);
  return true;
}

void TapeTraps::LoadHeader(Machine& m) {
  TCPUState& c = m.CPU;
  const uint8_t wanted = m.Memory[static_cast<uint16_t>(c.IX - 17)];
  const bool opening = m.OpenFilePending;
  if (opening) OpenFailure.clear();
  const std::string named = transfer_.TransferFileName;  // before a type is added to it
  headerTaken_ = headerFromTape_ = false;
  FileContext ctx = Context(m);
  // A file chosen in the IDE is loaded even while a tape is attached.
  const bool chosenFile = opening && !transfer_.TransferFileName.empty();
  // A LOAD naming a tape image attaches that tape afresh, even over a tape
  // already attached; the back-end then lets any name of the kind answer.
  const bool namedTape = m.Memory[static_cast<uint16_t>(c.IX - 16)] != 0xFF &&
                         NamesTapeImage(transfer_.TransferFileName);
  bool ready = !chosenFile && !namedTape && tape_.RedirectLoad && TakeTapeHeader();
  if (!ready) {
    switch (LoadFileForType(ctx, wanted)) {
      case LoadResult::Ready: ready = true; break;
      case LoadResult::TapeAttached:
        // A tape opened as a program must bring one whole: otherwise the
        // ROM would take away the program in memory for nothing (or seek a
        // program for ever). The tape stays attached for its other blocks.
        if (opening) {
          if (const std::string why = TapeProgramFault(tape_.TapeEntries); !why.empty()) {
            ctx.Raise("Tape loading error", why);
            break;
          }
        }
        ready = TakeTapeHeader();
        if (!ready) ctx.Raise("File not recognised");
        break;
      case LoadResult::MachineReplaced:
        // A session replaced the whole machine: the LOAD does not go on.
        m.OpenFilePending = 0;
        host_->OpeningEnded();
        return;
      case LoadResult::Reported: break;
    }
  }
  if (!ready || transfer_.TransferHeader.size() != TTapeHeader::Size) {
    if (!ctx.reportRaised) ctx.Raise("Tape loading error");
    EndAsSaLdRet(m);
    if (opening) {
      // Opening failed: back to the machine as it was before, which erases
      // the report; the user is told why in a box instead (a cancelled
      // dialog needs no telling).
      m.RestoreMachineState(m.LoadState, true);
      host_->OpeningEnded();
      host_->UpdateRunButtons();
      m.OpenFilePending = 0;
      OpenFailure = ctx.reportDetail;
      const std::string& why = ctx.reportText;
      if (why.size() < 9 || why.compare(why.size() - 9, 9, "cancelled") != 0)
        ctx.ui.ShowMessage("Could not open the file:\r" +
                               FileNamePart(named.empty() ? transfer_.TransferFileName : named) + "\r" +
                               OpenFailure,
                           "File Error", MessageIcon::Warning);
    }
    return;
  }
  std::vector<uint8_t> block = {0};  // the header block
  block.insert(block.end(), transfer_.TransferHeader.begin(), transfer_.TransferHeader.end());
  block.push_back(XorChecksum(block));
  ReadBlockAsTheRom(m, block);
  headerTaken_ = true;
  // A program the ROM takes is loaded in place of the one in memory, which
  // the ROM reclaims first.
  programLoadPending_ = wanted == 0 && transfer_.TransferHeader[0] == 0 && CommandOf(m) == kCommandLoad;
  if (programLoadPending_) programBefore_ = ProgramArea(m);
  m.PopPC();
  if (wanted == 0) {
    host_->UpdateCursorPos(1);
    const std::string& name = transfer_.TransferFileName;
    if (IsHostFile(name) && !IsBackupFileName(name)) {
      AddToRecentList(settings_.MRUList, RecentFileEntry(name), kMaxMRUEntries);
      host_->RecentFilesChanged();
    }
    m.FastMode = 0;
  }
  if (opening) {
    m.CommandState = m.LoadState;
    m.OpenFilePending = 0;
    openedFile_ = true;
    // A program that starts itself once loaded: its run has begun.
    if (programLoadPending_ && GetWord(&transfer_.TransferHeader[13]) < 0x8000) host_->BringDisplayToFront();
    // The machine is the opened file's from here on, past any start-up: a
    // file opened while the ROM was still starting ends that start-up.
    m.EmuState = esNormal;
  }
}

void TapeTraps::LoadData(Machine& m) {
  const bool withHeader = std::exchange(headerTaken_, false);
  if (withHeader && !headerFromTape_) {
    LoadFileData(m);
    return;
  }
  if (!withHeader && !tape_.RedirectLoad) {
    ListenToTheTape(m);  // no tape to take blocks from: the ROM's own reader runs
    return;
  }
  std::vector<uint8_t> block;
  size_t index = 0;
  // Nothing comes at the end of the tape, nor from a block that cannot load.
  std::span<const uint8_t> bytes;
  if (NextTapeBlock(block, index)) {
    if (EntryKind(block) == TapeEntryKind::Unreadable)
      TellUnreadable(index);
    else if (block.size() > 2)
      bytes = std::span<const uint8_t>(block).subspan(2);
  }
  ReadBlockAsTheRom(m, bytes);
  const bool ok = m.CPU.F & FlagC;
  m.PopPC();
  if (withHeader && ok && transfer_.TransferHeader[0] == 0 && CommandOf(m) != kCommandVerify) ProgramLoaded(m);
}

void TapeTraps::LoadFileData(Machine& m) {
  const TCPUState& c = m.CPU;
  // The file's data as a block of the flag asked for. The ROM reads the
  // length asked for: a longer file loads, a shorter one runs out.
  const std::vector<uint8_t>& data = transfer_.TransferData;
  const size_t count = std::min<size_t>(c.DE, data.size());
  std::vector<uint8_t> block = {c.AltA};
  block.insert(block.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(count));
  if (count == c.DE) block.push_back(XorChecksum(block));
  ReadBlockAsTheRom(m, block);
  const bool ok = m.CPU.F & FlagC;
  m.PopPC();
  if (ok && transfer_.TransferHeader[0] == 0 && CommandOf(m) != kCommandVerify) ProgramLoaded(m);
}

std::string TapeTraps::LoadedProgramName() const {
  const std::string& name = transfer_.TransferFileName;
  return name.empty() ? TrimmedName(transfer_.TransferHeader) : name;
}

void TapeTraps::CommandReported(Machine& m) {
  if (!std::exchange(programLoadPending_, false) || ProgramArea(m) == programBefore_) return;
  transfer_.ProgramFile = {};
  transfer_.ProgramAutostart = basic::kNoAutostart;
  host_->SetProjectNameWithoutFile(LoadedProgramName());
}

void TapeTraps::ProgramLoaded(Machine& m) {
  programLoadPending_ = false;
  host_->ResetDebugState();
  debugger_->ResetDebugState();
  host_->RebuildListing(m);
  host_->FormResize();
  if (CommandOf(m) == kCommandLoad) {
    basic::ScanProgramFor128K(m);
    transfer_.ProgramAutostart = transfer_.LoadingAutostart;
    const std::string& name = transfer_.TransferFileName;
    const std::string projectName = LoadedProgramName();
    // A program from the tape has no file of its own: what its name names
    // (a file of that name, or the tape image) is not the program's to
    // overwrite, so its first Save asks where to save. Nor has a program
    // that lost lines of its file on the way in.
    if (headerFromTape_) transfer_.ProgramFile = {};
    if (headerFromTape_ || transfer_.ProgramFile.LostLines > 0) {
      host_->SetProjectNameWithoutFile(projectName);
      if (headerFromTape_) host_->NotesRead({});  // a tape holds no notes: the old program's go
    } else {
      host_->SetProjectName(projectName);
    }
    const LogSink log = [&m](std::string_view text) { m.Host().WriteLog(text); };
    if (DumpTextAfterLoad && !name.empty() && transfer_.ProgramFile.LostLines > 0) {
      // Only part of the file is in memory: its listing would pass for the whole.
      const size_t lost = transfer_.ProgramFile.LostLines;
      DumpRefused = FileNamePart(name) + " does not fit in memory: " +
                    (lost == 1 ? "1 of its lines" : std::to_string(lost) + " of its lines") +
                    " could not be loaded, so no listing was written.";
      log(DumpRefused);
      DumpTextAfterLoad = false;
    } else if (DumpTextAfterLoad && !name.empty() &&
               WriteListingText(m, name, GetWord(&transfer_.TransferHeader[13]), Ui(), log, numbers_)) {
      DumpTextAfterLoad = false;
      CloseAfterDump = true;
    }
  }
  m.Host().PostMainMessage(MainMessage::ProgramChanged, 1, 0);
  m.Host().PostMainMessage(MainMessage::VariablesChanged, 0, 0);
  if (m.ProfilingEnabled) debugger_->StartProfile(m);
  m.SaveMachineState(m.PreRunState);
}

}  // namespace talvoc
