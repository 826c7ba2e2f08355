// The three-minute backup of the program: its .bas text written in turn to
// autoback0.bas ... autoback9.bas in the "autoback" folder. A backup never
// changes the program's saved state, the recent files, the project's name or
// memory; a failure goes to the log only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/log.h"
#include "ide/window_helpers.h"

namespace talvoc {

class Machine;

class AutoBackup {
 public:
  // log: where a failed backup is said (the program's log).
  explicit AutoBackup(LogSink log) : log_(std::move(log)) {}

  // A backup is due when the option is on, the machine is stopped and the
  // program has a name that is not itself a backup's.
  static bool Due(bool optAutoBackup, bool running, const TProject& project);

  // Writes folder/autoback<Index>.bas (creating the folder) and moves Index
  // on. False when the file could not be written (logged).
  bool Write(const Machine& m, const std::filesystem::path& folder, const std::vector<std::string>& notes = {});

  int Index = 0;  // 0-9, the digit of the next backup

 private:
  void Log(const std::string& text) const {
    if (log_) log_(text);
  }
  LogSink log_;
};

}  // namespace talvoc
