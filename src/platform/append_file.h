// A file kept open for appending (the log): bytes are added at its end as
// they are handed over, with no temporary file and no sync, so a line costs
// one write however long the file is. Several writers (copies of the
// program) may append to one file: each takes the file's lock around what
// must not mix with another's (the log's turn to a new file), and sees
// when the name no longer leads to the file it holds open.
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
  // The file's length now, with what every writer appended.
  std::uintmax_t Size() const;
  // Adds bytes at the end (one write unless the system takes them in parts);
  // false when they could not all be written.
  bool Append(std::string_view bytes);
  // Empties the file.
  bool Truncate();
  // Takes the file's lock when no other writer holds it, without waiting:
  // false when another does (or it cannot be had). Unlock lets it go.
  bool TryLock();
  void Unlock();
  // Whether file (the name it was opened by) still leads to the file held
  // open: false once another writer renamed it aside or it was removed.
  bool IsNamedBy(const std::filesystem::path& file) const;
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace talvoc::platform
