// The program's log, "talvoC.log" in the per-user data folder: a new file
// starts with "TalvoC started at " and the date and time; each further line
// is the time of day, a blank and the text. Only the emulation's start and
// stop steps are logged. Writing the log never fails the caller: a log that
// cannot be written is skipped.
#pragma once

#include <ctime>
#include <filesystem>
#include <string_view>

namespace talvoc {

std::filesystem::path LogFilePath();

// Appends one line to the log.
void WriteLog(std::string_view text);
// The same for a given file and time (tests, tools). Returns false when the
// line could not be written.
bool WriteLogTo(const std::filesystem::path& file, std::string_view text, std::time_t now);

}  // namespace talvoc
