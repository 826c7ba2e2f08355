// The memory a piece of work takes at its peak, measured in a child process
// so that nothing the test program did before counts: the child's resident
// set's high-water mark over what it held when the work began. The work
// must not touch Qt or other threads (only the forking thread goes on in
// the child).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace talvoc::test {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
inline int64_t ProcStatusBytes(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int64_t kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      long long v = 0;
      if (std::sscanf(line + n + 1, "%lld", &v) == 1) kb = v;
      break;
    }
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

// The peak growth of the resident set while work runs, in bytes; -1 when the
// child could not run or did not finish.
inline int64_t PeakMemoryGrowth(const std::function<void()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(fds[0]);
    // The high-water mark starts again from the present resident set.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    const int64_t before = ProcStatusBytes("VmRSS");
    work();
    const int64_t peak = ProcStatusBytes("VmHWM");
    const int64_t growth = before < 0 || peak < 0 ? -1 : peak - before;
    const bool sent = ::write(fds[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  int64_t growth = -1;
  const bool got = ::read(fds[0], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

inline constexpr int64_t kMiB = int64_t{1} << 20;

}  // namespace talvoc::test
