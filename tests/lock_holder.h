// A process of its own that holds the lock (flock) of a file, as another
// program or flock(1) does, until it is let go or for 20 seconds at most.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace talvoc::test {

class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& file) : file_(file) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(ready[1], "1", 1);
      pollfd wait{release[0], POLLIN, 0};
      ::poll(&wait, 1, 20000);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    locked_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { LetGo(); }

  bool Locked() const { return locked_; }
  // The lock is held still: it cannot be had here.
  bool Holding() const {
    const int fd = ::open(file_.c_str(), O_WRONLY);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
    return held;
  }
  void LetGo() {
    if (release_ < 0) return;
    ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

 private:
  std::filesystem::path file_;
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

}  // namespace talvoc::test
