#include "files/save_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "basic/bas_format.h"
#include "basic/program_area.h"
#include "core/machine.h"
#include "core/system_variables.h"
#include "files/file_ui.h"
#include "files/load_files.h"
#include "files/log.h"
#include "files/settings.h"
#include "files/snapshot.h"
#include "files/tape.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"

namespace talvoc {
namespace {


std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

enum class SaveOutcome { Written, Failed, Cancelled };

uint16_t HeaderWord(const std::vector<uint8_t>& header, size_t offset, uint16_t fallback) {
  return header.size() >= offset + 2 ? GetWord(&header[offset]) : fallback;
}

// count bytes of memory from start on, wrapping at 64 KB.
void AppendMemory(std::vector<uint8_t>& out, const Machine& m, uint16_t start, size_t count) {
  for (size_t i = 0; i < count; ++i) out.push_back(m.Memory[static_cast<uint16_t>(start + i)]);
}

// The program cannot be saved as name, for the reason why: told in a box,
// and the save ends as failed.
bool RefuseProgramSave(FileContext& c, const std::string& name, const std::string& why) {
  c.ui.ShowMessage("Could not save the file\r" + FileNamePart(name) + "\r" + why, "Save Error", MessageIcon::Warning);
  c.Raise("Save Failed");
  return false;
}

// "PROG (23755)": a system variable as a message names it.
std::string Named(const char* name, uint16_t value) { return std::string(name) + " (" + std::to_string(value) + ")"; }

// Why the system variables hold no program that a .bas text could list
// (a loader may set them to anything); empty when they hold one.
std::string ProgramAreaFault(const Machine& m) {
  const uint16_t prog = m.GetWord(sysvar::PROG), vars = m.GetWord(sysvar::VARS), eline = m.GetWord(sysvar::E_LINE);
  std::string why;
  if (prog < 0x4000) why = Named("PROG", prog) + " points into the ROM";
  else if (vars < prog) why = Named("VARS", vars) + " lies below " + Named("PROG", prog);
  else if (eline <= vars) why = Named("E_LINE", eline) + " does not lie above " + Named("VARS", vars);
  return why.empty() ? why : "The system variables point to no program: " + why + ".";
}

// The program in memory in a tape image of one entry: every byte kept.
bool WriteProgramTape(FileContext& c) {
  const std::string& name = c.transfer.TransferFileName;
  const std::optional<TTapeEntry> entry =
      CurrentProgramEntry(c.m, HeaderNameFromFile(name), HeaderWord(c.transfer.TransferHeader, 13, basic::kNoAutostart));
  if (!entry)
    return RefuseProgramSave(c, name, "The ROM's SAVE would write the " + std::to_string(ProgramSaveLength(c.m)) +
                                          " bytes from " + Named("PROG", c.m.GetWord(sysvar::PROG)) + " up to " +
                                          Named("E_LINE", c.m.GetWord(sysvar::E_LINE)) +
                                          " as one block; a tape block holds at most " +
                                          std::to_string(kMaxTapeBlockData) + ".");
  return SaveTapeImage(c.ui, name, std::span(&*entry, 1));
}

// The lines a .bas text will not give back as they are, as the question
// names them: "1, 1 (2nd), 32768 and the bytes after it".
std::string UnkeptLinesText(const std::vector<basic::UnkeptLine>& unkept) {
  constexpr size_t kNamed = 12;
  std::string text;
  for (size_t k = 0; k < unkept.size() && k < kNamed; ++k) {
    const basic::UnkeptLine& u = unkept[k];
    if (k > 0) text += k + 1 == unkept.size() ? " and " : ", ";
    if (u.bytesAfter) {
      text += "the bytes after line " + std::to_string(u.number);
      continue;
    }
    text += std::to_string(u.number);
    if (u.repeat > 0) {
      const int nth = u.repeat + 1;
      const char* suffix = nth % 10 == 2 && nth % 100 != 12 ? "nd" : nth % 10 == 3 && nth % 100 != 13 ? "rd" : "th";
      text += " (" + std::to_string(nth) + suffix + ")";
    }
  }
  if (unkept.size() > kNamed) text += " and " + std::to_string(unkept.size() - kNamed) + " more";
  return text;
}

// What a .bas text of the program cannot hold, in one sentence: "A .bas
// file cannot hold every byte of this program: line 2 will not come back
// as it is."
std::string UnkeptStatement(const std::vector<basic::UnkeptLine>& unkept) {
  const bool one = unkept.size() == 1;
  return "A .bas file cannot hold every byte of this program: " +
         std::string(unkept[0].bytesAfter ? "" : one ? "line " : "lines ") + UnkeptLinesText(unkept) +
         (one && !unkept[0].bytesAfter ? " will not come back as it is." : " will not come back as they are.");
}

// Asked before a program is written as .bas when its text will not give
// every line back: Yes keeps it as a tape image, No writes the text all
// the same, Cancel writes nothing.
MessageResult AskKeepAsTapeImage(FileUi& ui, const std::vector<basic::UnkeptLine>& unkept) {
  return ui.Ask(UnkeptStatement(unkept) + "\r\rSave a tape image (.tap) instead? It keeps every byte.",
                "Lines not kept", MessageButtons::YesNoCancel, MessageIcon::Warning);
}

// The tape image kept in place of a .bas file: the name's ".bas" becomes ".tap".
std::string TapeImageName(std::string name) {
  if (LowerExtension(name) == ".bas") name.resize(name.size() - 4);
  return name + ".tap";
}

// Writes the program as .bas text. When the text will not give some lines
// back as they are, the user is asked first and may keep the program as a
// tape image instead, or cancel.
SaveOutcome WriteBasFile(FileContext& c) {
  basic::BasWriteOptions options;
  options.autostart = HeaderWord(c.transfer.TransferHeader, 13, basic::kNoAutostart);
  options.pretty = c.settings.Opt_SavePretty;
  options.numbers = c.numbers;
  options.notes = c.host.ProjectNotes();
  std::vector<basic::UnkeptLine> unkept;
  const std::string text = basic::BuildBasText(c.m, options, &unkept);
  if (!unkept.empty()) {
    switch (AskKeepAsTapeImage(c.ui, unkept)) {
      case MessageResult::Yes: {
        const std::string tape = TapeImageName(c.transfer.TransferFileName);
        if (!AskOverwrite(c.ui, tape)) return SaveOutcome::Cancelled;
        c.transfer.TransferFileName = tape;
        return WriteProgramTape(c) ? SaveOutcome::Written : SaveOutcome::Failed;
      }
      case MessageResult::No: break;
      default: return SaveOutcome::Cancelled;
    }
  }
  c.transfer.TransferData = Bytes(basic::WithBasCheckLine(text));
  if (!WriteTransferFile(c.transfer, c.ui, c.Raiser())) return SaveOutcome::Failed;
  return SaveOutcome::Written;
}

bool WriteSnapshot(FileContext& c, bool z80) {
  const basic::ProgramModes modes = basic::ScanProgramFor128K(c.m);
  const Z80Version version = static_cast<Z80Version>(std::min<uint32_t>(c.settings.Opt_z80Version, 2));
  SnapshotSizeQuery query;
  query.Is128KMode = modes.Is128KMode;
  query.Program48KOnly = modes.Program48KOnly;
  query.RamDiskInUse = c.m.RamDiskHasFiles();
  query.SaveMode = c.settings.SnapshotSaveMode;
  query.FormatHolds128K = !z80 || version != Z80Version::V145;
  const bool as128k = ChooseSnapshotSize(c.ui, query);
  const std::string& name = c.transfer.TransferFileName;
  std::span<const uint8_t> tmpl;
  if (as128k && c.snapshotTemplate) tmpl = c.snapshotTemplate();
  return z80 ? WriteZ80File(c.ui, c.m, name, version, as128k, {}, tmpl)
             : WriteSnaFile(c.ui, c.m, name, as128k, tmpl);
}

// A block's name in its header: the file's name part, cut to ten.
void NameHeader(std::vector<uint8_t>& header, std::string_view fileName) {
  const std::string name = HeaderNameFromFile(fileName);
  std::copy(name.begin(), name.end(), header.begin() + 1);
}

// Before the program's own file is written over: asks when the program in
// memory lacks lines of it, or when another program changed it since it was
// read or saved. False: the user would not have it written.
bool ConfirmProgramFileWrite(FileContext& c, const std::string& name) {
  const ProgramFileRecord& file = c.transfer.ProgramFile;
  if (!IsRecordedFile(file, name)) return true;
  const std::string shown = FileNamePart(name);
  std::string text;
  if (file.LostLines > 0) {
    const bool one = file.LostLines == 1;
    text = shown + " did not load whole: " + (one ? "1 of its lines is" : std::to_string(file.LostLines) +
           " of its lines are") + " not in memory.\rSaving now writes the file without " + (one ? "it." : "them.");
  } else {
    return ConfirmWriteOverChanges(c.ui, file, name);
  }
  return c.ui.Ask(text + "\r\rSave anyway?", "Overwrite file?", MessageButtons::YesNo, MessageIcon::Warning) ==
         MessageResult::Yes;
}

}  // namespace

bool IsBackupFileName(std::string_view fileName) {
  std::string first8 = FileNamePart(fileName).substr(0, 8);
  const size_t b = first8.find_first_not_of(' ');
  const size_t e = first8.find_last_not_of(' ');
  return b != std::string::npos && first8.substr(b, e - b + 1) == "autoback";
}

bool SaveProgramFile(FileContext& c) {
  if (c.ChooseFile("Save BASIC Program", ftSession | ftBasic | ftSnapshot,
                   c.settings.SessionProjectFileName, true, {".bas", {".bas", ".tvs", ".sna", ".z80"}})
          .empty())
    return false;
  std::string& name = c.transfer.TransferFileName;
  const std::string ext = LowerExtension(name);
  const bool asTape = ext == ".tap" || ext == ".tzx";
  const bool asText = ext != ".tvs" && ext != ".sna" && ext != ".z80" && !asTape;
  if (asText) {
    if (const std::string why = ProgramAreaFault(c.m); !why.empty())
      return RefuseProgramSave(c, ext != ".bas" ? name + ".bas" : name, why);
  }
  if (!ConfirmProgramFileWrite(c, asText && ext != ".bas" ? name + ".bas" : name)) return false;
  bool written;
  if (ext == ".tvs") {
    // The session holds itself as the project's file, as the program's
    // file it becomes.
    written = c.host.SaveSession(c.m, name);
  } else {
    c.host.TokeniseEditText(c.m);
    if (ext == ".sna" || ext == ".z80") {
      written = WriteSnapshot(c, ext == ".z80");
    } else if (asTape) {  // a project kept as a tape image
      written = WriteProgramTape(c);
    } else {
      if (ext != ".bas") name += ".bas";
      const SaveOutcome outcome = WriteBasFile(c);
      if (outcome == SaveOutcome::Cancelled) return false;
      written = outcome == SaveOutcome::Written;
    }
  }
  if (!written) {
    if (!c.reportRaised) c.Raise("Save Failed");
    return false;
  }
  // Whatever its kind, the file written is the program's file from now on:
  // Save writes it again, and the title names it.
  if (!IsBackupFileName(name)) {
    c.host.SetProjectName(name);
    const platform::FileIdentity written = platform::IdentifyFile(name);
    c.transfer.ProgramFile = {RecordFile(name, written), 0};
    c.transfer.NoteOwnFile(written);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    if (!ec) c.transfer.ProgramFolder = absolute.parent_path().string();
    AddToRecentList(c.settings.MRUList, RecentFileEntry(name), kMaxMRUEntries);
    c.host.RecentFilesChanged();
  }
  c.settings.SavedChecksum = basic::ProgramChecksum(c.m);
  return true;
}

bool SaveCodeFile(FileContext& c) {
  if (c.transfer.TransferHeader.size() < TTapeHeader::Size) return false;
  if (c.ChooseFile("Save CODE Block", ftCode | ftAll, c.settings.SessionProjectFileName, true,
                   {".tvc", {".tvc", ".scr"}})
          .empty())
    return false;
  std::string& name = c.transfer.TransferFileName;
  if (LowerExtension(name).empty()) name += ".tvc";
  std::vector<uint8_t>& header = c.transfer.TransferHeader;
  NameHeader(header, name);
  const uint16_t length = GetWord(&header[11]), start = GetWord(&header[13]);
  std::vector<uint8_t> data;
  if (LowerExtension(name) == ".tvc") data.assign(header.begin(), header.begin() + TTapeHeader::Size);
  AppendMemory(data, c.m, start, length);
  c.transfer.TransferData = std::move(data);
  return WriteTransferFile(c.transfer, c.ui, c.Raiser());
}

bool SaveArrayFile(FileContext& c) {
  if (c.transfer.TransferHeader.size() < TTapeHeader::Size) return false;
  if (c.ChooseFile("Save Variable Array", ftData, c.settings.SessionProjectFileName, true, {".tvd", {".tvd"}})
          .empty())
    return false;
  std::string& name = c.transfer.TransferFileName;
  if (LowerExtension(name) != ".tvd") name += ".tvd";
  std::vector<uint8_t>& header = c.transfer.TransferHeader;
  NameHeader(header, name);
  std::vector<uint8_t> data(header.begin(), header.begin() + TTapeHeader::Size);
  AppendMemory(data, c.m, c.m.CPU.IX, GetWord(&header[11]));
  c.transfer.TransferData = std::move(data);
  return WriteTransferFile(c.transfer, c.ui, c.Raiser());
}

uint16_t ProgramSaveAutostart(const TransferState& transfer, const Settings& settings) {
  if (transfer.ProgramAutostart < basic::kNoAutostart) return transfer.ProgramAutostart;
  return settings.Opt_Autostart ? settings.AutostartLine : basic::kNoAutostart;
}

bool SaveProgramAs(FileContext& c, std::string_view name) {
  c.romTransfer = false;
  c.nameFromProgram = false;
  c.transfer.TransferFileName = name == kDefaultProjectName ? std::string() : std::string(name);
  TTapeHeader header;
  header.Name = TapeName("");
  header.Length = header.Param2 = 0x2020;
  header.Param1 = ProgramSaveAutostart(c.transfer, c.settings);
  const auto bytes = header.ToBytes();
  c.transfer.TransferHeader.assign(bytes.begin(), bytes.end());
  return SaveProgramFile(c);
}

bool ProgramChangedSinceSaved(FileContext& c) {
  return c.host.HasProgramText(c.m) &&
         (c.settings.SavedChecksum != basic::ProgramChecksum(c.m) || c.host.LineEdited());
}

bool AskSaveChanges(FileContext& c) {
  if (!ProgramChangedSinceSaved(c)) {
    c.settings.SavedChecksum = basic::ProgramChecksum(c.m);
    return true;
  }
  const std::string text = "Save changes to project \r'" + c.host.ProjectName() + "'?";
  switch (c.ui.Ask(text, "Save changes?", MessageButtons::YesNoCancel, MessageIcon::Question)) {
    case MessageResult::Yes: return SaveProgramAs(c, c.host.ProjectFileName());
    case MessageResult::No: return true;
    default: return false;
  }
}

std::string ProgramEntryToBasText(const TTapeEntry& entry, basic::LiteralConverter* numbers,
                                  std::vector<basic::UnkeptLine>* unkept) {
  namespace te = tape_entry;
  if (EntryKind(entry) != TapeEntryKind::Pair) return {};
  const std::span<const uint8_t> data = PairData(entry);
  std::vector<uint8_t> image(data.begin(), data.end());
  basic::BasWriteOptions options;
  options.autostart = GetWord(&entry[te::Param1]);
  options.numbers = numbers;
  return basic::BuildBasText(image, std::min<size_t>(GetWord(&entry[te::Param2]), image.size()), options, unkept);
}

bool SaveProgramBlock(FileContext& c, const TTapeEntry& entry) {
  std::vector<basic::UnkeptLine> unkept;
  const std::string text = ProgramEntryToBasText(entry, c.numbers, &unkept);
  const std::string name = FileDialog(c.ui, "Save as .bas file...", ftBasic, c.settings.SessionProjectFileName,
                                      true, false);
  if (name.empty()) return false;
  std::string& file = c.transfer.TransferFileName;
  if (!unkept.empty()) {
    switch (AskKeepAsTapeImage(c.ui, unkept)) {
      case MessageResult::Yes:
        if (!AskOverwrite(c.ui, TapeImageName(basic::BasFileName(name)))) return false;
        file = TapeImageName(basic::BasFileName(name));
        return SaveTapeImage(c.ui, file, std::span(&entry, 1));
      case MessageResult::No: break;
      default: return false;
    }
  }
  file = basic::BasFileName(name);
  return WriteFileChecked(c.ui, file, Bytes(basic::WithBasCheckLine(text)));
}

std::string DumpTextFileName(std::string_view loadedFile) {
  if (LowerExtension(loadedFile) == ".txt") return std::string(loadedFile);
  return std::string(loadedFile) + "_BASIC.txt";
}

bool WriteListingText(const Machine& m, const std::string& loadedFile, uint16_t autostart,
                      FileUi& ui, const LogSink& log, basic::LiteralConverter* numbers) {
  basic::BasWriteOptions options;
  options.autostart = autostart;
  options.numbers = numbers;
  std::vector<basic::UnkeptLine> unkept;
  const std::string text = basic::BuildBasText(m, options, &unkept);
  const std::string fileName = DumpTextFileName(loadedFile);
  // No one is there to answer a question: the text is written all the same,
  // and what it does not hold is said on standard error and in the log.
  if (!unkept.empty()) {
    const std::string said = fileName + ": " + UnkeptStatement(unkept);
    std::fprintf(stderr, "%s\n", said.c_str());
    if (log) log(said);
  }
  return WriteFileChecked(ui, fileName, Bytes(text));
}

}  // namespace talvoc
