#include "files/log.h"

#include <string>

#include "platform/file_io.h"
#include "platform/paths.h"

namespace talvoc {
namespace {

// A log that has grown past this is started afresh rather than copied on
// every line.
constexpr std::uintmax_t kMaxLogBytes = 1u << 20;

std::string Format(std::time_t now, const char* format) {
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64];
  size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

}  // namespace

std::filesystem::path LogFilePath() { return platform::DataFolder() / "talvoC.log"; }

bool WriteLogTo(const std::filesystem::path& file, std::string_view text, std::time_t now) {
  try {
    std::string log;
    if (auto old = platform::ReadWholeFile(file, kMaxLogBytes)) log.assign(old->begin(), old->end());
    if (log.empty()) log = "TalvoC started at " + Format(now, "%Y-%m-%d %H:%M:%S") + "\r\n";
    log += Format(now, "%H:%M:%S");
    log += ' ';
    log += text;
    log += "\r\n";
    return platform::WriteFileAtomic(file, log);
  } catch (...) {
    return false;  // the log is never worth stopping the program for
  }
}

void WriteLog(std::string_view text) {
  try {
    WriteLogTo(LogFilePath(), text, std::time(nullptr));
  } catch (...) {
  }
}

}  // namespace talvoc
