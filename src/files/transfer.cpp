#include "files/transfer.h"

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

ProgramFileRecord RecordProgramFile(const std::string& path, size_t lostLines) {
  std::error_code ec, sizeError;
  ProgramFileRecord r;
  r.Time = fs::last_write_time(path, ec);
  r.Size = fs::file_size(path, sizeError);
  if (ec || sizeError) return {};
  r.Path = fs::absolute(path, ec).string();
  if (ec) return {};
  r.LostLines = lostLines;
  return r;
}

bool ProgramFileChanged(const ProgramFileRecord& record) {
  if (record.Path.empty()) return false;
  std::error_code ec, sizeError;
  const fs::file_time_type time = fs::last_write_time(record.Path, ec);
  const std::uintmax_t size = fs::file_size(record.Path, sizeError);
  if (ec || sizeError) return false;
  return time != record.Time || size != record.Size;
}

bool IsRecordedFile(const ProgramFileRecord& record, const std::string& name) {
  if (record.Path.empty() || name.empty()) return false;
  std::error_code ec;
  return fs::equivalent(record.Path, name, ec) && !ec;
}

std::string FileNamePart(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LowerExtension(std::string_view path) {
  std::string name = FileNamePart(path);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  return ToLowerAscii(name.substr(dot));
}

std::string ReadTransferFile(TransferState& t, std::string_view defaultExt,
                             const ReportRaiser& raise, std::string* detail) {
  const std::string asNamed = t.TransferFileName;
  if (!IsRegularFile(t.TransferFileName)) t.TransferFileName += defaultExt;
  if (auto bytes = platform::ReadWholeFile(t.TransferFileName, kMaxTransferFileBytes)) {
    t.FileBuffer = std::move(*bytes);
    return "Ok";
  }
  // The reason is the named file's when the name with the extension is not there either.
  std::error_code ec;
  const bool extended = fs::exists(t.TransferFileName, ec);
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
  if (!ec && size > maxBytes) return "File too large";
  return "File unreadable";
}

std::string ReadFailureDetail(const std::string& fileName, std::uintmax_t maxBytes) {
  std::string why = ReadFailure(fileName, maxBytes);
  std::error_code ec;
  if (why == "File too large") {
    const std::uintmax_t size = fs::file_size(fileName, ec);
    if (!ec) why = FileTooLargeText(size, maxBytes);
  }
  return why;
}

std::string FileTooLargeText(std::uintmax_t size, std::uintmax_t limit) {
  std::string text = "File too large: " + std::to_string(size) + " bytes; the limit is " + std::to_string(limit) +
                     " bytes";
  constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
  if (limit >= kMiB && limit % kMiB == 0) text += " (" + std::to_string(limit / kMiB) + " MiB)";
  return text + ".";
}

bool CheckFileName(FileUi& ui, const std::string& fileName) {
  for (unsigned char c : fileName) {
    if (c <= 31) {
      FileError(ui, "Invalid Filename:\r" + FileNamePart(fileName));
      return false;
    }
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadFileChecked(FileUi& ui, const std::string& fileName,
                                                    std::uintmax_t maxBytes) {
  if (!CheckFileName(ui, fileName)) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(fileName, ec)) {
    FileError(ui, "Could not open the file:\r" + FileNamePart(fileName) +
                      "\rThe file does not exist.");
    return std::nullopt;
  }
  auto bytes = platform::ReadWholeFile(fileName, maxBytes);
  if (!bytes) {
    const std::uintmax_t size = IsRegularFile(fileName) ? fs::file_size(fileName, ec) : 0;
    const std::string why = !ec && size > maxBytes ? FileTooLargeText(size, maxBytes)
                                                   : std::string("Another app may be using this file.");
    FileError(ui, "Could not open the file:\r" + FileNamePart(fileName) + "\r" + why);
  }
  return bytes;
}

bool WriteFileChecked(FileUi& ui, const std::string& fileName, std::span<const uint8_t> bytes) {
  if (!CheckFileName(ui, fileName)) return false;
  std::string why = "The file has no name.";
  if (!fileName.empty() && platform::WriteFileAtomic(fileName, bytes, &why)) return true;
  FileError(ui, "Could not write the file:\r" + FileNamePart(fileName) + "\r" + why);
  return false;
}

bool WriteTransferFile(TransferState& t, FileUi& ui, const ReportRaiser& raise) {
  if (WriteFileChecked(ui, t.TransferFileName, t.TransferData)) return true;
  if (raise) raise("Save Failed");
  return false;
}

}  // namespace talvoc
