// A file kept open for appending (the log): bytes are added at its end as
// they are handed over, with no temporary file and no sync, so a line costs
// one write however long the file is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace talvoc::platform {

class AppendingFile {
 public:
  AppendingFile() = default;
  ~AppendingFile() { Close(); }
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  // Opens file for appending, creating it when missing; false when it
  // cannot be opened (or is not a regular file).
  bool Open(const std::filesystem::path& file);
  bool IsOpen() const { return fd_ >= 0; }
  // The file's length when it was opened plus what was appended since.
  std::uintmax_t Size() const { return size_; }
  // Adds bytes at the end (one write unless the system takes them in parts);
  // false when they could not all be written.
  bool Append(std::string_view bytes);
  void Close();

 private:
  int fd_ = -1;
  std::uintmax_t size_ = 0;
};

}  // namespace talvoc::platform
