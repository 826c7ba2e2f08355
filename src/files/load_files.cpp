#include "files/load_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "basic/bas_format.h"
#include "basic/spectrum_number.h"
#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "core/machine.h"
#include "files/file_ui.h"
#include "files/settings.h"
#include "files/snapshot.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "platform/file_io.h"

namespace talvoc {
namespace {

namespace fs = std::filesystem;
using Header = std::array<uint8_t, TTapeHeader::Size>;

constexpr uint8_t kCarry = 0x01;

// The request the LOAD built, just below IX.
uint16_t RequestAddress(const Machine& m) { return static_cast<uint16_t>(m.CPU.IX - 17); }
uint8_t RequestByte(const Machine& m, int offset) {
  return m.Memory[static_cast<uint16_t>(RequestAddress(m) + offset)];
}
uint16_t RequestWord(const Machine& m, int offset) {
  return m.GetWord(static_cast<uint16_t>(RequestAddress(m) + offset));
}

// Puts name bytes over the requested name, so that the ROM takes the block.
void WriteRequestName(Machine& m, const uint8_t* name) {
  for (int i = 0; i < 10; ++i) {
    const uint16_t at = static_cast<uint16_t>(RequestAddress(m) + 1 + i);
    if (at >= 0x4000) m.Memory[at] = name[i];
  }
}


// Names the header after the file: name, then blanks in the length and
// parameter fields. The name goes over the request when the LOAD named a
// file, or when the path is short enough to be a name typed in the LOAD.
Header NameHeaderFromFile(FileContext& c) {
  c.transfer.TransferData.clear();
  Header h;
  h.fill(' ');
  const std::string name = HeaderNameFromFile(c.transfer.TransferFileName);
  std::copy(name.begin(), name.end(), h.begin() + 1);
  if (RequestByte(c.m, 1) != 0xFF || c.transfer.TransferFileName.size() < 10)
    WriteRequestName(c.m, h.data() + 1);
  return h;
}

void Finish(FileContext& c, Header& h, uint8_t type) {
  h[0] = type;
  c.transfer.TransferHeader.assign(h.begin(), h.end());
  c.transfer.FileBuffer.clear();
}

// The folder of a loaded program or tape becomes the current folder and the
// program folder (the name is made absolute first, so that it still names
// the file).
void EnterFileFolder(FileContext& c) {
  std::string& fileName = c.transfer.TransferFileName;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fileName, ec);
  if (ec) return;
  fileName = absolute.string();
  c.transfer.ProgramFolder = absolute.parent_path().string();
  fs::current_path(absolute.parent_path(), ec);
}

bool IsLoadCommand(const Machine& m) { return m.Memory[sysvar::T_ADDR] == 1; }

// The steps every back-end starts with: the file (asked for when not named;
// cancelText when the dialog is cancelled), a tape image handed to the tape
// list, or the file read into FileBuffer (defaultExt tried when the name
// alone does not exist). A result ends the back-end; nullopt: the file is in
// FileBuffer.
std::optional<LoadResult> ReadRequestedFile(FileContext& c, std::string_view title, uint32_t mask,
                                            std::string_view cancelText, std::string_view defaultExt) {
  if (c.ChooseFile(title, mask, c.settings.SessionProjectFileName, false, {defaultExt, {}}).empty()) {
    c.Raise(cancelText);
    return LoadResult::Reported;
  }
  if (NamesTapeImage(c.transfer.TransferFileName)) {
    if (!AttachTapeImage(c, c.transfer.TransferFileName, cancelText)) return LoadResult::Reported;
    // The name was the tape's own file name, which no header on it carries:
    // the LOAD takes the first block of its kind, as LOAD "" would.
    const uint16_t name = static_cast<uint16_t>(RequestAddress(c.m) + 1);
    if (name >= 0x4000) c.m.Memory[name] = 0xFF;
    return LoadResult::TapeAttached;
  }
  std::string detail;
  if (ReadTransferFile(c.transfer, defaultExt, [&](std::string_view why) { c.Raise(why, detail); }, &detail) != "Ok")
    return LoadResult::Reported;
  return std::nullopt;
}

// The most bytes of program and variables a LOAD can bring in now. The ROM
// reclaims the program and its variables (PROG up to the byte before E_LINE),
// then makes room for the block, which must leave 80 bytes free below the
// machine stack; the stack pointer then stands 2 bytes below where it is at
// the header's request (LD-START, with SA/LD-RET stacked on LD-LOOK-H's
// return). What lies from E_LINE up stays (the edit line, the work space and
// the calculator's stack), however little STKEND says.
size_t ProgramLoadRoom(const Machine& m) {
  const int64_t prog = m.GetWord(sysvar::PROG), eline = m.GetWord(sysvar::E_LINE);
  const int64_t top = std::max<int64_t>(m.GetWord(sysvar::STKEND), eline);
  const int64_t stkend = top - std::max<int64_t>(eline - 1 - prog, 0);
  const int64_t room = static_cast<int64_t>(m.CPU.SP) - 2 - 81 - stkend;
  return static_cast<size_t>(std::max<int64_t>(room, 0));
}

// Leaves out of a .bas load what does not fit in room bytes, so that the ROM
// does not refuse the whole program (and lose the one in memory) with "4 Out
// of memory": the variables first, from the last, then the last lines. The
// log says what was left out; the result is the number of file lines.
size_t FitInRoom(basic::BasLoad& bas, size_t room) {
  const auto fits = [&] { return bas.program.size() + bas.variables.size() <= room; };
  size_t lost = 0;
  const auto vars = basic::VariableRecords(
      std::span(reinterpret_cast<const uint8_t*>(bas.variables.data()), bas.variables.size()));
  size_t kept = vars.size();
  while (kept > 0 && !fits()) bas.variables.resize(vars[--kept].offset);
  if (kept < vars.size()) {
    const size_t dropped = vars.size() - kept;
    bas.log.push_back("Loading BAS file - No room in memory for " + std::to_string(dropped) +
                      (dropped == 1 ? " variable" : " variables"));
    lost += dropped;
  }
  // The line records: number (high byte first), length, body.
  struct Line {
    size_t start;
    int number;
  };
  std::vector<Line> lines;
  const auto* bytes = reinterpret_cast<const uint8_t*>(bas.program.data());
  for (size_t at = 0; at + 4 <= bas.program.size(); at += 4 + GetWord(bytes + at + 2))
    lines.push_back({at, bytes[at] << 8 | bytes[at + 1]});
  kept = lines.size();
  while (kept > 0 && !fits()) bas.program.resize(lines[--kept].start);
  if (kept < lines.size()) {
    bas.variablesInLines = 0;  // the line they started in is gone
    const size_t dropped = lines.size() - kept;
    const std::string first = std::to_string(lines[kept].number), last = std::to_string(lines.back().number);
    bas.log.push_back("Loading BAS file - No room in memory for " +
                      (dropped == 1 ? "line " + first : "lines " + first + " to " + last));
    lost += dropped;
  }
  return lost;
}

// Tells, as the load happens, that lines of the file were left out.
void TellLostLines(FileContext& c, size_t lost) {
  const std::string file = FileNamePart(c.transfer.TransferFileName);
  const bool merge = c.m.Memory[sysvar::T_ADDR] == 3;
  const std::string them = lost == 1 ? "it" : "them";
  std::string text = std::to_string(lost) + (lost == 1 ? " line of " : " lines of ") + file + " could not be " +
                     (merge ? "merged" : "loaded") + "; the Log Window lists " + them + ".";
  if (!merge) text += "\rSave asks for a file name, so that " + file + " is not written over without " + them + ".";
  c.ui.ShowMessage(text, "File Error", MessageIcon::Warning);
}

// A program of image bytes with programLength bytes of lines: the header's
// fields and the data. autostart: the line the LOAD starts it at; own: the
// autostart line the program keeps (a .bas Auto line that does not start
// it). lostLines: lines of the file that did not load.
LoadResult ProgramReady(FileContext& c, Header& h, std::string_view image, uint16_t autostart, uint16_t own,
                        size_t programLength, size_t lostLines = 0) {
  if (image.size() > kMaxTapeBlockData) {
    c.Raise("File too large");
    return LoadResult::Reported;
  }
  PutWord(&h[11], static_cast<uint16_t>(image.size()));
  PutWord(&h[13], autostart);
  PutWord(&h[15], static_cast<uint16_t>(programLength));
  c.transfer.TransferData.assign(image.begin(), image.end());
  c.transfer.LoadingAutostart = own;
  Finish(c, h, 0);
  if (IsLoadCommand(c.m)) {
    const std::string& name = c.transfer.TransferFileName;
    c.transfer.ProgramFile = {RecordFile(name, c.transfer.FileBufferIdentity), lostLines};
    // A program that did not load whole has no file of its own: its first
    // Save asks where to save it.
    if (lostLines > 0) c.host.SetProjectNameWithoutFile(name);
    else c.host.SetProjectName(name);
  }
  return LoadResult::Ready;
}

LoadResult LoadSnapshotProgram(FileContext& c, Header& h, const std::string& ext) {
  std::vector<uint8_t> sna;
  std::string error;  // why a .z80 file could not be read
  if (ext == ".z80") {
    if (auto converted = ReadZ80File(c.transfer.FileBuffer, &error)) sna = std::move(*converted);
  } else {
    sna = std::move(c.transfer.FileBuffer);
  }
  c.transfer.FileBuffer.clear();
  const auto view = Sna48View(sna);
  const auto program = view ? SnaToProgram(*view) : std::nullopt;
  if (!program) {
    // A file being opened gets one box, naming it, with the reason; a
    // program's LOAD gets the reason in a box and stops with the report.
    if (!error.empty() && !c.m.OpenFilePending)
      c.ui.ShowMessage(error, error == kZ80DecompressionError ? kZ80DecompressionCaption : "Snapshot Error",
                       MessageIcon::Warning);
    c.Raise("Snapshot Error", error);
    return LoadResult::Reported;
  }
  const std::string_view image(reinterpret_cast<const char*>(program->Data.data()), program->Length);
  const LoadResult result = ProgramReady(c, h, image, basic::kNoAutostart, basic::kNoAutostart, program->ProgramLength);
  // A LOAD takes RAMTOP, the memory above it and the RAM disk along, and the
  // program's notes (a snapshot holds none) replace the old program's;
  // MERGE and VERIFY leave them alone.
  if (result == LoadResult::Ready && IsLoadCommand(c.m)) {
    RestoreSnapshotState(c.m, sna, *view);
    c.host.NotesRead({});
  }
  return result;
}

LoadResult LoadBasProgram(FileContext& c, Header& h) {
  basic::ExactLiteralConverter exact;
  basic::BasReadOptions options;
  options.fileName = c.transfer.TransferFileName;
  options.acceptAutostart = c.settings.Opt_LoadAutoStart && !c.host.ShiftHeld();
  options.numbers = c.numbers ? c.numbers : &exact;
  basic::BasLoad bas = basic::ParseBasFile(c.transfer.FileBuffer, options);
  c.transfer.FileBuffer.clear();
  size_t lost = bas.lostLines;
  if (bas.report.empty() && IsLoadCommand(c.m)) lost += FitInRoom(bas, ProgramLoadRoom(c.m));
  // Read whole, but more than a Spectrum file can hold (a MERGE is not cut
  // to the room left): the log ends with why it is refused.
  if (const size_t size = bas.program.size() + bas.variables.size(); bas.report.empty() && size > kMaxTapeBlockData)
    bas.log.push_back("Loading BAS file - " + FileTooLargeText(size, kMaxTapeBlockData));
  c.host.AddLogLines(bas.log);
  if (!bas.report.empty()) {
    c.Raise(bas.report);
    return LoadResult::Reported;
  }
  if (lost > 0 && c.m.Memory[sysvar::T_ADDR] != 2) TellLostLines(c, lost);  // not for VERIFY
  c.host.NotesRead(bas.notes);
  if (bas.autostart < basic::kNoAutostart) c.host.BringDisplayToFront();
  return ProgramReady(c, h, bas.program + bas.variables, bas.autostart, bas.autoLine, bas.ProgramLength(), lost);
}

LoadResult LoadArrayFile(FileContext& c, uint8_t type) {
  const bool numbers = type == 1;
  if (auto done = ReadRequestedFile(c, numbers ? "Load Numeric Variable" : "Load String Variable",
                                    numbers ? ftData | ftTape : ftData, "DATA Load cancelled", ".tvd"))
    return *done;
  const std::vector<uint8_t>& file = c.transfer.FileBuffer;
  if (!file.empty() && file[0] != type) {
    c.transfer.FileBuffer.clear();
    c.Raise("Wrong Var Type");
    return LoadResult::Reported;
  }
  const size_t length = file.size() >= TTapeHeader::Size ? GetWord(&file[11]) : 0;
  if (file.size() < TTapeHeader::Size || file.size() - TTapeHeader::Size < length) {
    c.transfer.FileBuffer.clear();
    c.Raise("File too small");
    return LoadResult::Reported;
  }
  Header h;
  std::copy_n(file.begin(), TTapeHeader::Size, h.begin());
  c.transfer.TransferData.assign(file.begin() + TTapeHeader::Size,
                                 file.begin() + TTapeHeader::Size + static_cast<ptrdiff_t>(length));
  // The file's own name answers the request, whatever name was typed.
  if (RequestByte(c.m, 1) != 0xFF) WriteRequestName(c.m, h.data() + 1);
  Finish(c, h, type);
  return LoadResult::Ready;
}

}  // namespace

bool NamesTapeImage(std::string_view fileName) {
  const std::string ext = LowerExtension(fileName);
  return ext == ".tap" || ext == ".tzx";
}

std::string HeaderNameFromFile(std::string_view fileName) {
  std::string name = FileNamePart(fileName);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  name.resize(10, ' ');
  return name;
}

bool AttachTapeImage(FileContext& c, const std::string& fileName, std::string_view cancelText) {
  auto bytes = platform::ReadWholeFile(fileName, kMaxTransferFileBytes);
  if (!bytes) {
    c.Raise(ReadFailure(fileName, kMaxTransferFileBytes), ReadFailureDetail(fileName, kMaxTransferFileBytes));
    return false;
  }
  auto entries = ReadTapeImageFile(c.ui, fileName, *bytes);
  if (!entries || entries->empty()) {
    c.Raise("File not recognised");
    return false;
  }
  if (!ConfirmTapeReplace(c.ui, c.tape)) {
    c.Raise(cancelText);
    return false;
  }
  c.tape.ReplaceEntries(std::move(*entries));
  c.tape.RedirectLoad = true;
  c.host.UpdateTapeList();
  return true;
}

LoadResult LoadProgramFile(FileContext& c) {
  if (auto done = ReadRequestedFile(c, "Load BASIC Program", ftSession | ftBasic | ftSnapshot | ftTape,
                                    "PROG Load cancelled", ".bas")) {
    if (*done == LoadResult::TapeAttached) EnterFileFolder(c);
    return *done;
  }
  const std::string ext = LowerExtension(c.transfer.TransferFileName);
  EnterFileFolder(c);
  Header h = NameHeaderFromFile(c);
  if (ext == ".tvs") {
    c.transfer.FileBuffer.clear();
    std::string why;
    // The session brings its own project, whose file the host records.
    ProgramFileRecord before = std::exchange(c.transfer.ProgramFile, {});
    if (!c.host.LoadSession(c.m, c.transfer.TransferFileName, why)) {
      c.transfer.ProgramFile = std::move(before);
      c.Raise("Snapshot Error", why);
      return LoadResult::Reported;
    }
    c.transfer.ProgramAutostart = basic::kNoAutostart;
    // The session may have entered a folder of its own inside the file's.
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    if (!ec) c.transfer.ProgramFolder = folder.string();
    c.m.Memory[sysvar::FLAGX] &= static_cast<uint8_t>(~0x20);
    c.m.ProgramActive = 0;
    c.m.Host().SetRunning(c.m, false);
    return LoadResult::MachineReplaced;
  }
  if (ext == ".sna" || ext == ".z80") return LoadSnapshotProgram(c, h, ext);
  if (ext == ".bas" || ext.empty()) return LoadBasProgram(c, h);
  c.m.CPU.F &= static_cast<uint8_t>(~kCarry);
  c.Raise("File not recognised");
  Finish(c, h, 0);
  return LoadResult::Reported;
}

LoadResult LoadNumberArrayFile(FileContext& c) { return LoadArrayFile(c, 1); }
LoadResult LoadCharArrayFile(FileContext& c) { return LoadArrayFile(c, 2); }

LoadResult LoadCodeFile(FileContext& c) {
  uint32_t start = RequestWord(c.m, 13);
  uint32_t length = RequestWord(c.m, 11);
  const uint32_t mask = start == 0 ? ftCode | ftTape : ftCode | ftScreen | ftTape | ftAll;
  if (auto done = ReadRequestedFile(c, "Load Code Block", mask, "CODE Load cancelled", ".tvc")) return *done;
  Header h = NameHeaderFromFile(c);
  const std::vector<uint8_t>& file = c.transfer.FileBuffer;
  const std::string ext = LowerExtension(c.transfer.TransferFileName);
  auto tooSmall = [&](const char* text) {
    c.transfer.FileBuffer.clear();
    c.Raise(text);
    return LoadResult::Reported;
  };
  size_t dataStart = 0, available = file.size();
  if (ext == ".tvc") {
    if (file.size() < TTapeHeader::Size) return tooSmall("File too small");
    dataStart = TTapeHeader::Size;
    const uint32_t own = GetWord(&file[11]);
    if (file.size() - TTapeHeader::Size < own) return tooSmall("File too small");
    available = own;
    if (start == 0) start = GetWord(&file[13]);
    if (length == 0) length = own;
    else if (own < length) return tooSmall("File too small");
  } else {
    if (start == 0) {
      if (ext != ".scr") return tooSmall("Address not specified");
      start = 16384;
      length = 6912;
    }
    if (file.size() < length) return tooSmall("File too small");
    if (length == 0) length = static_cast<uint32_t>(std::min<size_t>(file.size(), 0xFFFF));
  }
  // The block ends at 65535 at the latest.
  length = std::min<uint32_t>({length, 0x10000 - start, static_cast<uint32_t>(available)});
  PutWord(&h[11], static_cast<uint16_t>(length));
  PutWord(&h[13], static_cast<uint16_t>(start));
  c.transfer.TransferData.assign(file.begin() + static_cast<ptrdiff_t>(dataStart),
                                 file.begin() + static_cast<ptrdiff_t>(dataStart + length));
  Finish(c, h, 3);
  return LoadResult::Ready;
}

LoadResult LoadFileForType(FileContext& c, uint8_t type) {
  switch (type) {
    case 1: return LoadNumberArrayFile(c);
    case 2: return LoadCharArrayFile(c);
    case 3: return LoadCodeFile(c);
    default: return LoadProgramFile(c);
  }
}

}  // namespace talvoc
