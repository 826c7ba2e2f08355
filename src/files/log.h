// The program's log, "talvoC.log" in the per-user data folder: a new file
// starts with "TalvoC started at " and the date and time; each further line
// is the time of day, a blank and the text.
//
// The file stays open and lines are appended through a buffer: they reach
// the file when the log is flushed (when the machine stops, at the end of a
// window turn that logged, at exit) or when the buffer fills, and the file
// is never synced line by line, so logging costs the same however long the
// log is. A log that would pass its cap is renamed aside to
// "talvoC.old.log" (replacing an older one) and a new file begins: the lines
// before it stay there. Writing the log never fails the caller: a log that
// cannot be written is skipped.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/append_file.h"

namespace talvoc {

class LogFile {
 public:
  static constexpr std::uintmax_t kCapBytes = 1u << 20;
  // Lines held before they are handed to the file unasked.
  static constexpr size_t kBufferBytes = 64u << 10;

  explicit LogFile(std::filesystem::path file, std::uintmax_t capBytes = kCapBytes);
  ~LogFile() { Flush(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::filesystem::path& File() const { return file_; }
  // Adds one line stamped with now; false when the file cannot be opened.
  bool Write(std::string_view text, std::time_t now);
  // Hands the lines held to the file; false when they could not be written
  // (they are dropped).
  bool Flush();

 private:
  bool OpenFile(std::time_t now);
  void StartAnew(std::time_t now);

  std::filesystem::path file_;
  std::uintmax_t cap_;
  platform::AppendingFile out_;
  std::string held_;
};

// The file a log is renamed to when it reaches its cap ("talvoC.old.log"
// beside "talvoC.log").
std::filesystem::path PreviousLogPath(const std::filesystem::path& file);

std::filesystem::path LogFilePath();

// Adds one line to the program's log (at LogFilePath, followed when the
// data folder moves); FlushLog hands the lines held to the file (at exit
// too, by itself).
void WriteLog(std::string_view text);
void FlushLog();

}  // namespace talvoc
