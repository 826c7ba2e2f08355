/*
 * Wraps a single descriptor, fd_, whose value -1 means nothing is open; the other calls then
 * return false or 0, or do nothing. Open comes first and drops whatever was held before. Append
 * takes no lock itself, so a caller brackets work that must not mix with another writer's between
 * TryLock and Unlock.
 */
#include "platform/append_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvoc::platform {

bool AppendingFile::Open(const std::filesystem::path& file) {
  Close();
  // O_NONBLOCK keeps a FIFO from blocking the open; it is then refused below.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::uintmax_t AppendingFile::Size() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

bool AppendingFile::Append(std::string_view bytes) {
  if (fd_ < 0) return false;
  // A write may take only part of the bytes, so the rest goes round again; after false, some may
  // already be in the file.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool AppendingFile::Truncate() { return fd_ >= 0 && ::ftruncate(fd_, 0) == 0; }

bool AppendingFile::TryLock() {
  if (fd_ < 0) return false;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return true;
}

void AppendingFile::Unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool AppendingFile::IsNamedBy(const std::filesystem::path& file) const {
  struct stat held {}, named {};
  // Inode numbers are unique only within one device, so both must match.
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void AppendingFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace talvoc::platform
