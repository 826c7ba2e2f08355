/*
 * Moves whole files between disk and memory and turns failures into message boxes, short report
 * texts or both. A load goes through ReadTransferFile, which fills FileBuffer and explains a
 * failure by looking at the disk again. A save goes through WriteTransferFile, which leaves the
 * name check, the write and the box to WriteFileChecked. Both enter the file in OwnFiles, where
 * IsOwnFile later looks it up. The writers ask nothing about outside changes: a caller holding a
 * FileRecord must call ConfirmWriteOverChanges first.
 */
#include "files/transfer.h"

#include <sys/stat.h>

#include <system_error>

#include "files/ascii.h"
#include "files/file_ui.h"
#include "platform/file_io.h"

namespace talvoc {
namespace fs = std::filesystem;

namespace {

void FileError(FileUi& ui, const std::string& text) {
  ui.ShowMessage(text, "File Error", MessageIcon::Warning);
}

bool IsRegularFile(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(name, ec);
}

}  // namespace

FileRecord RecordFile(const std::string& path, const platform::FileIdentity& identity) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec || path.empty()) return {};
  return {absolute.string(), identity};
}

bool RecordedFileChanged(const FileRecord& record) {
  return !record.Path.empty() && platform::FileChangedSince(record.Identity, record.Path);
}

bool IsRecordedFile(const FileRecord& record, const std::string& name) {
  // An empty record or name matches nothing; fs::equivalent also fails when a file is gone, so no
  // question is asked about it.
  if (record.Path.empty() || name.empty()) return false;
  std::error_code ec;
  return fs::equivalent(record.Path, name, ec) && !ec;
}

bool ConfirmWriteOverChanges(FileUi& ui, const FileRecord& record, const std::string& name) {
  if (!IsRecordedFile(record, name) || !RecordedFileChanged(record)) return true;
  return ui.Ask(FileNamePart(name) + " was changed by another program since it was opened or saved.\r"
                "Saving now writes over those changes.\r\rSave anyway?",
                "Overwrite file?", MessageButtons::YesNo, MessageIcon::Warning) == MessageResult::Yes;
}

void TransferState::NoteOwnFile(const platform::FileIdentity& identity) {
  // An identity that is not Known is passed over, so it cannot match in IsOwnFile.
  if (identity.Known) OwnFiles.insert({identity.Device, identity.Inode});
}

bool TransferState::IsOwnFile(const std::string& name) const {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 &&
         OwnFiles.count({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) > 0;
}

std::string FileNamePart(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LowerExtension(std::string_view path) {
  // Cutting the folders off first keeps their dots out: "a.b/c" has no extension, "a.b/c.TAP"
  // gives ".tap".
  std::string name = FileNamePart(path);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  return ToLowerAscii(name.substr(dot));
}

std::string ReadTransferFile(TransferState& t, std::string_view defaultExt,
                             const ReportRaiser& raise, std::string* detail) {
  // Kept because the next line may change the name for good, even when the read then fails.
  const std::string asNamed = t.TransferFileName;
  if (!IsRegularFile(t.TransferFileName)) t.TransferFileName += defaultExt;
  if (auto bytes = platform::ReadWholeFile(t.TransferFileName, kMaxTransferFileBytes, &t.FileBufferIdentity)) {
    t.FileBuffer = std::move(*bytes);
    t.NoteOwnFile(t.FileBufferIdentity);
    return "Ok";
  }
  // The reason is the named file's when the name with the extension is not there either.
  std::error_code ec;
  const bool extended = fs::exists(t.TransferFileName, ec);
  // With "game" a folder and no "game.bas", the reason is "Not a file" for "game", not "File not
  // found" for a name the user never gave.
  const std::string& failed = extended ? t.TransferFileName : asNamed;
  const std::string why = ReadFailure(failed, kMaxTransferFileBytes);
  if (detail) *detail = ReadFailureDetail(failed, kMaxTransferFileBytes);
  if (raise) raise(why);
  return why;
}

std::string ReadFailure(const std::string& fileName, std::uintmax_t maxBytes) {
  std::error_code ec;
  const fs::file_status status = fs::status(fileName, ec);
  if (!fs::exists(status)) return "File not found";
  if (!fs::is_regular_file(status)) return "Not a file";
  const std::uintmax_t size = fs::file_size(fileName, ec);
  // A file of exactly maxBytes is not too large. On an error file_size returns the largest
  // uintmax_t, so ec must be tested before the size.
  if (!ec && size > maxBytes) return "File too large";
  return "File unreadable";
}

std::string ReadFailureDetail(const std::string& fileName, std::uintmax_t maxBytes) {
  std::string why = ReadFailure(fileName, maxBytes);
  std::error_code ec;
  if (why == "File too large") {
    const std::uintmax_t size = fs::file_size(fileName, ec);
    // If the size can no longer be had, the short reason stands.
    if (!ec) why = FileTooLargeText(size, maxBytes);
  }
  return why;
}

std::string FileTooLargeText(std::uintmax_t size, std::uintmax_t limit) {
  std::string text = "File too large: " + std::to_string(size) + " bytes; the limit is " + std::to_string(limit) +
                     " bytes";
  constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
  // 16777216 adds " (16 MiB)", 1500000 adds nothing; the first test keeps a limit of 0 from giving
  // "(0 MiB)".
  if (limit >= kMiB && limit % kMiB == 0) text += " (" + std::to_string(limit / kMiB) + " MiB)";
  return text + ".";
}

bool CheckFileName(FileUi& ui, const std::string& fileName) {
  // Unsigned, because UTF-8 bytes from 80h up would be negative in a signed char and be refused as
  // control characters. An empty name passes.
  for (unsigned char c : fileName) {
    if (c <= 31) {
      FileError(ui, "Invalid Filename:\r" + FileNamePart(fileName));
      return false;
    }
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadFileChecked(FileUi& ui, const std::string& fileName,
                                                    std::uintmax_t maxBytes, platform::FileIdentity* identity) {
  if (!CheckFileName(ui, fileName)) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(fileName, ec)) {
    FileError(ui, "Could not open the file:\r" + FileNamePart(fileName) +
                      "\rThe file does not exist.");
    return std::nullopt;
  }
  auto bytes = platform::ReadWholeFile(fileName, maxBytes, identity);
  if (!bytes) {
    // What is not a regular file counts as size 0, with ec still clear from fs::exists, and so
    // gets the general message.
    const std::uintmax_t size = IsRegularFile(fileName) ? fs::file_size(fileName, ec) : 0;
    const std::string why = !ec && size > maxBytes ? FileTooLargeText(size, maxBytes)
                                                   : std::string("Another app may be using this file.");
    FileError(ui, "Could not open the file:\r" + FileNamePart(fileName) + "\r" + why);
  }
  return bytes;
}

bool WriteFileChecked(FileUi& ui, const std::string& fileName, std::span<const uint8_t> bytes,
                      platform::FileIdentity* written) {
  if (!CheckFileName(ui, fileName)) return false;
  // Stands for an empty name, which never reaches WriteFileAtomic.
  std::string why = "The file has no name.";
  if (!fileName.empty() && platform::WriteFileAtomic(fileName, bytes, &why, written)) return true;
  FileError(ui, "Could not write the file:\r" + FileNamePart(fileName) + "\r" + why);
  return false;
}

bool WriteTransferFile(TransferState& t, FileUi& ui, const ReportRaiser& raise) {
  platform::FileIdentity written;
  if (WriteFileChecked(ui, t.TransferFileName, t.TransferData, &written)) {
    t.NoteOwnFile(written);
    return true;
  }
  if (raise) raise("Save Failed");
  return false;
}

}  // namespace talvoc
