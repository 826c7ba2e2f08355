// The program's log, "talvoC.log" in the per-user data folder: a new file
// starts with "TalvoC started at " and the date and time; each further line
// is the time of day, a blank and the text.
//
// The file stays open and lines are appended through a buffer: they reach
// the file when the log is flushed (when the machine stops, at the end of a
// window turn that logged, at exit), when the buffer fills, and at the
// latest kFlushDelay after they were written (the log's own thread hands
// them over), so a line logged before the program is killed or crashes is
// there. The file is never synced line by line, so logging costs the same
// however long the log is. A log that would pass its cap is renamed aside
// to "talvoC.old.log" (replacing an older one) and a new file begins: the
// lines before it stay there. Copies of the program may share the log: the
// turn to a new file is made under the file's lock, the size that counts is
// the file's own, and a writer whose file was turned aside by another
// opens the new one. The lock is never waited for, so a lock held elsewhere
// (another program) never stops the caller: its lines wait for the log's
// thread to try again, and once they fill the buffer, or at the log's end,
// they are written without the lock (the turn waits for a flush that has
// it). When the old file cannot be renamed aside, the log begins anew in
// place (saying why) rather than grow without end. Writing the log never
// fails the caller: a log that cannot be written is skipped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/append_file.h"

namespace talvoc {

class LogFile {
 public:
  static constexpr std::uintmax_t kCapBytes = 1u << 20;
  // Lines held before they are handed to the file unasked.
  static constexpr size_t kBufferBytes = 64u << 10;
  // Longest a line waits before the file has it.
  static constexpr std::chrono::milliseconds kFlushDelay{500};

  explicit LogFile(std::filesystem::path file, std::uintmax_t capBytes = kCapBytes);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::filesystem::path& File() const { return file_; }
  // Adds one line stamped with now; false when the file cannot be opened.
  bool Write(std::string_view text, std::time_t now);
  // Hands the lines held to the file; false when they could not be written
  // (they are dropped), or wait for the file's lock, held by another writer
  // (the log's thread tries again).
  bool Flush();

 private:
  enum class LockState { Locked, Busy, Unopened };
  // mayWait: lines that find the lock held elsewhere are kept for a later
  // try; else they are written without it.
  bool FlushHeld(bool mayWait);
  LockState LockCurrentFile();
  void FlushWhenDue();

  std::filesystem::path file_;
  std::uintmax_t cap_;
  platform::AppendingFile out_;
  std::string held_;
  std::time_t lastTime_ = 0;
  std::mutex lock_;
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point heldSince_{};
  bool stopping_ = false;
  std::thread flusher_;
};

// The file a log is renamed to when it reaches its cap ("talvoC.old.log"
// beside "talvoC.log").
std::filesystem::path PreviousLogPath(const std::filesystem::path& file);

// The program's log file: "talvoC.log" in the per-user data folder as it is
// now (the owner of a run reads it once, at its start).
std::filesystem::path LogFilePath();

// Where a part that logs sends its lines (none: they are not logged).
using LogSink = std::function<void(std::string_view)>;

// The program's log as a run of the program owns it: made at its start with
// the run's file and handed down, as a reference or as Sink(), to what logs.
// Each owner writes to its own file; no state is shared with another.
// Writing or flushing it never fails the caller.
class ProgramLog {
 public:
  explicit ProgramLog(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& File() const { return file_.File(); }
  // Adds one line stamped with now.
  void Write(std::string_view text);
  // Hands the lines held to the file (the run's clean end, a stop).
  void Flush();
  // Write, for the parts below the owner; it must not outlive this log.
  LogSink Sink() {
    return [this](std::string_view text) { Write(text); };
  }

 private:
  LogFile file_;
};

}  // namespace talvoc
