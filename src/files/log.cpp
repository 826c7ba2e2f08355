#include "files/log.h"

#include <system_error>

#include "platform/paths.h"

namespace talvoc {
namespace {

std::string Format(std::time_t now, const char* format) {
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

}  // namespace

std::filesystem::path PreviousLogPath(const std::filesystem::path& file) {
  std::filesystem::path previous = file;
  previous.replace_filename(file.stem().string() + ".old" + file.extension().string());
  return previous;
}

LogFile::LogFile(std::filesystem::path file, std::uintmax_t capBytes) : file_(std::move(file)), cap_(capBytes) {}

LogFile::~LogFile() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (flusher_.joinable()) flusher_.join();
  std::lock_guard<std::mutex> hold(lock_);
  FlushHeld(false);
}

bool LogFile::Write(std::string_view text, std::time_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!out_.IsOpen() && !out_.Open(file_)) return false;
  lastTime_ = now;
  const bool first = held_.empty();
  held_ += Format(now, "%H:%M:%S");
  held_ += ' ';
  held_ += text;
  held_ += "\r\n";
  if (held_.size() >= kBufferBytes) {
    FlushHeld(false);
    return true;
  }
  if (first) {
    heldSince_ = std::chrono::steady_clock::now();
    if (!flusher_.joinable()) flusher_ = std::thread([this] { FlushWhenDue(); });
    wake_.notify_all();
  }
  return true;
}

bool LogFile::Flush() {
  std::lock_guard<std::mutex> hold(lock_);
  return FlushHeld(true);
}

// The log's thread: lines held are handed over kFlushDelay after the first
// of them came, whatever the program does meanwhile.
void LogFile::FlushWhenDue() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_) {
    if (held_.empty()) {
      wake_.wait(hold);
      continue;
    }
    const auto due = heldSince_ + kFlushDelay;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(hold, due);
    } else if (!FlushHeld(true) && !held_.empty()) {
      heldSince_ = std::chrono::steady_clock::now();  // the lock was held elsewhere: tried again later
    }
  }
}

// Holds the lock of the file the name leads to now, if no other writer
// holds it (Busy when one does): one another writer turned aside is let go
// and the new one opened.
LogFile::LockState LogFile::LockCurrentFile() {
  for (int tries = 0; tries < 8; ++tries) {
    if (!out_.IsOpen() && !out_.Open(file_)) return LockState::Unopened;
    const bool locked = out_.TryLock();
    if (out_.IsNamedBy(file_)) return locked ? LockState::Locked : LockState::Busy;
    out_.Close();
  }
  return LockState::Unopened;
}

bool LogFile::FlushHeld(bool mayWait) {
  if (held_.empty()) return true;
  std::string text = std::move(held_);
  held_.clear();
  const LockState lock = LockCurrentFile();
  if (lock == LockState::Unopened) return false;
  if (lock == LockState::Busy && mayWait) {
    held_ = std::move(text);
    return false;
  }
  std::uintmax_t size = out_.Size();
  std::string note;
  if (lock == LockState::Locked && size > 0 && size + text.size() > cap_) {
    // The full file goes aside, whole, and a new one begins.
    const std::filesystem::path previous = PreviousLogPath(file_);
    std::error_code ec;
    std::filesystem::rename(file_, previous, ec);
    if (!ec) {
      out_.Close();  // lets go of the file gone aside
      if (LockCurrentFile() == LockState::Unopened) return false;
      size = out_.Size();  // another writer may have begun it already
    } else if (out_.Truncate()) {
      note = Format(lastTime_, "%H:%M:%S") + " The log could not be kept as " + previous.filename().string() +
             " (" + ec.message() + "): its earlier lines are gone.\r\n";
      size = 0;
    }
  }
  if (size == 0) text.insert(0, "TalvoC started at " + Format(lastTime_, "%Y-%m-%d %H:%M:%S") + "\r\n" + note);
  const bool written = out_.Append(text);
  out_.Unlock();
  return written;
}

std::filesystem::path LogFilePath() { return platform::DataFolder() / "talvoC.log"; }

void ProgramLog::Write(std::string_view text) {
  try {
    file_.Write(text, std::time(nullptr));
  } catch (...) {
    // the log is never worth stopping the program for
  }
}

void ProgramLog::Flush() {
  try {
    file_.Flush();
  } catch (...) {
  }
}

}  // namespace talvoc
