// The transfer buffers through which every LOAD, SAVE, import and export
// passes, and the checked whole-file reads and writes they use.
//
// Failures outside the emulated machine are shown as "File Error" boxes
// through FileUi; failures inside a running LOAD or SAVE are also raised as a
// Spectrum report R through the ReportRaiser the caller gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/bas_format.h"
#include "platform/file_io.h"

namespace talvoc {

class FileUi;

// Raises the Spectrum report R with a text of the system's own (the BASIC
// services' RaiseCustomReport with code 26). May be empty.
using ReportRaiser = std::function<void(std::string_view text)>;

// The file an editor's document was read from or last written to, as it
// was then: every editor that saves keeps one for each document, and asks
// before a save writes over the file when another program changed it since.
struct FileRecord {
  std::string Path;  // absolute; empty: the document has no file
  platform::FileIdentity Identity;
};

// The record of path with the identity taken when it was read or written
// (empty when the path cannot be made absolute).
FileRecord RecordFile(const std::string& path, const platform::FileIdentity& identity);
// Whether the file of a record was changed or replaced since
// (platform::FileChangedSince); false when it is gone.
bool RecordedFileChanged(const FileRecord& record);
// Whether name is the file of a record (the same file, however named).
bool IsRecordedFile(const FileRecord& record, const std::string& name);
// Before a save writes name: when name is the record's file and another
// program changed it since, asks whether to write over those changes
// ("Overwrite file?"). True: write.
bool ConfirmWriteOverChanges(FileUi& ui, const FileRecord& record, const std::string& name);

// The program's own file: a save also asks when the program in memory lacks
// lines of it.
struct ProgramFileRecord : FileRecord {
  // Lines of the file that a load could not bring into memory.
  size_t LostLines = 0;
};

struct TransferState {
  // The file of the current load, save, import or export; empty: ask.
  std::string TransferFileName;
  // The 17-byte tape header of the block (while a LOAD back-end works, the
  // 16 bytes without the type byte).
  std::vector<uint8_t> TransferHeader;
  // The data block's bytes.
  std::vector<uint8_t> TransferData;
  // The whole file as read by ReadTransferFile, and that file's identity.
  std::vector<uint8_t> FileBuffer;
  platform::FileIdentity FileBufferIdentity;
  // The folder of the program file last opened or saved (absolute). A name
  // typed by a running program must lead inside it; while it is empty (no
  // file opened or saved yet) every such name is confirmed in the dialog.
  std::string ProgramFolder;
  // The file the program in memory was loaded from or last saved to.
  ProgramFileRecord ProgramFile;
  // The files this run read or wrote through a LOAD, a SAVE or a save of the
  // program (by device and inode): a running program's SAVE writes over one
  // of them without a question, over any other file only when the user says
  // so.
  std::set<std::pair<uint64_t, uint64_t>> OwnFiles;
  void NoteOwnFile(const platform::FileIdentity& identity);
  // Whether the file name leads to (through symbolic links) is one of OwnFiles.
  bool IsOwnFile(const std::string& name) const;
  // The program's own autostart line: the one of the header or the .bas
  // Auto line it was loaded with, or of the SAVE that last wrote it; 32768
  // or more: it has none. LoadingAutostart holds the one of the program a
  // LOAD is bringing in, until it has loaded.
  uint16_t ProgramAutostart = basic::kNoAutostart;
  uint16_t LoadingAutostart = basic::kNoAutostart;
};

// Largest file the loaders read whole.
inline constexpr std::uintmax_t kMaxTransferFileBytes = 16u << 20;

// Reads TransferFileName into FileBuffer. When no such file exists, defaultExt
// is appended to the name (the change stays) and tried. Returns "Ok", or
// the reason (ReadFailure) after raising it as the report; detail (when
// given) then holds the reason in full (ReadFailureDetail), set before the
// report is raised.
std::string ReadTransferFile(TransferState& t, std::string_view defaultExt,
                             const ReportRaiser& raise, std::string* detail = nullptr);

// Writes TransferData to TransferFileName (atomically). On failure shows the
// "File Error" box, raises "Save Failed" and returns false.
bool WriteTransferFile(TransferState& t, FileUi& ui, const ReportRaiser& raise);

// Why a whole-file read of fileName failed, as a report's text: "File not
// found", "Not a file" (a folder, a FIFO, a device), "File too large" or
// "File unreadable".
std::string ReadFailure(const std::string& fileName, std::uintmax_t maxBytes);
// The same reason in full, for a message box: a file too large gives its
// size and the limit (FileTooLargeText).
std::string ReadFailureDetail(const std::string& fileName, std::uintmax_t maxBytes);

// "File too large: " with the file's size and the limit, in bytes (and in
// MiB when the limit is a whole number of them).
std::string FileTooLargeText(std::uintmax_t size, std::uintmax_t limit);

// A file name holding a control character is refused with "Invalid
// Filename:" before any file is touched.
bool CheckFileName(FileUi& ui, const std::string& fileName);

// Reads a file the user named, with the system's messages for a bad name, a
// missing file, a file over maxBytes (its size and the limit) and a file that
// cannot be read. identity, when given, receives the identity of the file read.
std::optional<std::vector<uint8_t>> ReadFileChecked(FileUi& ui, const std::string& fileName,
                                                    std::uintmax_t maxBytes = kMaxTransferFileBytes,
                                                    platform::FileIdentity* identity = nullptr);

// Writes a file atomically, with the system's messages for a bad name and a
// file that cannot be written. written, when given, receives the identity of
// the file written.
bool WriteFileChecked(FileUi& ui, const std::string& fileName, std::span<const uint8_t> bytes,
                      platform::FileIdentity* written = nullptr);

// The file-name part of a path ("c/d/e.bas" gives "e.bas").
std::string FileNamePart(std::string_view path);
// The extension in lower case, with its dot (".bas"; empty when none).
std::string LowerExtension(std::string_view path);

}  // namespace talvoc
