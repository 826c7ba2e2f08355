// The program itself, started by a test as a child process in the test's
// folders: its settings as given, no session or log left from before, a
// runtime folder of its own (its single-instance lock), a file to open.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/log.h"
#include "files/settings.h"
#include "ide/ui/main_commands.h"
#include "platform/file_io.h"

namespace talvoc::test {

inline std::string WholeText(const std::filesystem::path& file) {
  const auto bytes = platform::ReadWholeFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Waits (without an event loop) until pred holds, at most ms milliseconds.
template <typename Pred>
bool Poll(Pred pred, int ms) {
  for (int waited = 0; !pred(); waited += 20) {
    if (waited > ms) return false;
    ::usleep(20000);
  }
  return true;
}

// The program built beside the ROM folder the tests use.
inline std::filesystem::path ProgramExecutable() {
  const char* romDir = std::getenv("TALVOC_ROM_DIR");
  return std::filesystem::path(romDir && *romDir ? romDir : TALVOC_ROM_DIR).parent_path() / "talvoc";
}

// Starts the program on file, with the settings given, its runtime folder
// in dir; platform: its Qt platform (null: this process's). Its process id
// (-1 when it could not be started).
inline pid_t StartProgram(const std::filesystem::path& dir, const Settings& settings,
                          const std::filesystem::path& file, const char* platform) {
  namespace fs = std::filesystem;
  if (!platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(settings, {}))) return -1;
  fs::remove(ui::TMainCommands::SessionFile());
  fs::remove(LogFilePath());
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  const std::string program = ProgramExecutable().string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    if (platform) ::setenv("QT_QPA_PLATFORM", platform, 1);
    ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

// Waits up to ms milliseconds for the child to end by itself (its status in
// *status); one that has not is killed.
inline bool EndsBy(pid_t child, int ms, int* status) {
  if (Poll([&] { return ::waitpid(child, status, WNOHANG) == child; }, ms)) return true;
  ::kill(child, SIGKILL);
  ::waitpid(child, status, 0);
  return false;
}

}  // namespace talvoc::test
