#include "files/log.h"

#include <cstdlib>
#include <memory>
#include <mutex>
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

bool LogFile::OpenFile(std::time_t now) {
  if (out_.IsOpen()) return true;
  if (!out_.Open(file_)) return false;
  if (out_.Size() == 0) held_.insert(0, "TalvoC started at " + Format(now, "%Y-%m-%d %H:%M:%S") + "\r\n");
  return true;
}

// The full file goes aside, whole, and a new one begins.
void LogFile::StartAnew(std::time_t now) {
  Flush();
  out_.Close();
  std::error_code ec;
  std::filesystem::rename(file_, PreviousLogPath(file_), ec);
  OpenFile(now);
}

bool LogFile::Write(std::string_view text, std::time_t now) {
  if (!OpenFile(now)) return false;
  std::string line = Format(now, "%H:%M:%S");
  line += ' ';
  line += text;
  line += "\r\n";
  if (out_.Size() + held_.size() + line.size() > cap_ && out_.Size() + held_.size() > 0) {
    StartAnew(now);
    if (!out_.IsOpen()) return false;
  }
  held_ += line;
  if (held_.size() >= kBufferBytes) Flush();
  return true;
}

bool LogFile::Flush() {
  if (held_.empty()) return true;
  const bool written = out_.Append(held_);
  held_.clear();
  return written;
}

std::filesystem::path LogFilePath() { return platform::DataFolder() / "talvoC.log"; }

namespace {

// The program's log, made at its first line. The data folder is looked up
// again only when the variables that place it change (tests move it).
struct ProgramLog {
  std::mutex lock;
  std::string placedBy;
  std::unique_ptr<LogFile> file;

  LogFile* Current() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string key = std::string(data ? data : "") + '\n' + (home ? home : "");
    if (!file || key != placedBy) {
      if (file) file->Flush();
      file = std::make_unique<LogFile>(LogFilePath());
      placedBy = std::move(key);
    }
    return file.get();
  }
};

ProgramLog& TheLog() {
  // Never destroyed, so that a line logged late in the exit still has a
  // log; what it holds is handed to the file at exit.
  static ProgramLog* log = [] {
    auto* made = new ProgramLog;
    std::atexit(FlushLog);
    return made;
  }();
  return *log;
}

}  // namespace

void WriteLog(std::string_view text) {
  try {
    ProgramLog& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    log.Current()->Write(text, std::time(nullptr));
  } catch (...) {
    // the log is never worth stopping the program for
  }
}

void FlushLog() {
  try {
    ProgramLog& log = TheLog();
    std::lock_guard<std::mutex> hold(log.lock);
    if (log.file) log.file->Flush();
  } catch (...) {
  }
}

}  // namespace talvoc
