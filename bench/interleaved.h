// What the benches that time the program against a peer share: a whole
// process timed (the median of interleaved runs: Median, table.h), and a
// main that prints the summary and fails on a wrong result.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "table.h"

extern char** environ;

namespace talvoc::bench {

// Runs a program to its end: its wall time in seconds; *ok when it exited 0.
inline double RunProcess(std::vector<std::string> args, bool* ok) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  *ok = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The main of a bench with a summary: the benchmarks, then the summary
// (read once they ran) with its rows, and a NOT RUN row for each measure of
// ownRows that has none; exit 1 when failed was set (a result was wrong).
inline int RunWithSummary(int argc, char** argv, const std::string& summary, const bool& failed,
                          const std::vector<std::string>& ownRows) {
  return RunWithGoals(argc, argv, {}, &summary, &failed, ownRows);
}

}  // namespace talvoc::bench
