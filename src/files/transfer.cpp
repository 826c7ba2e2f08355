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
                             const ReportRaiser& raise) {
  if (!IsRegularFile(t.TransferFileName)) t.TransferFileName += defaultExt;
  if (auto bytes = platform::ReadWholeFile(t.TransferFileName, kMaxTransferFileBytes)) {
    t.FileBuffer = std::move(*bytes);
    return "Ok";
  }
  if (raise) raise("File not found");
  return "File not found";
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
  if (!bytes)
    FileError(ui, "Could not open the file:\r" + FileNamePart(fileName) +
                      "\rAnother app may be using this file.");
  return bytes;
}

bool WriteFileChecked(FileUi& ui, const std::string& fileName, std::span<const uint8_t> bytes) {
  if (!CheckFileName(ui, fileName)) return false;
  if (!fileName.empty() && platform::WriteFileAtomic(fileName, bytes)) return true;
  FileError(ui, "Could not open the file:\r" + FileNamePart(fileName) +
                    "\rAnother app may be using this file.");
  return false;
}

bool WriteTransferFile(TransferState& t, FileUi& ui, const ReportRaiser& raise) {
  if (WriteFileChecked(ui, t.TransferFileName, t.TransferData)) return true;
  if (raise) raise("Save Failed");
  return false;
}

}  // namespace talvoc
