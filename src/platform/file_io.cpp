#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace talvoc::platform {
namespace fs = std::filesystem;

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file, std::uintmax_t maxBytes) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is then refused below.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::string WriteErrorText(int err, const fs::path& folder) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "There is not enough space on the disk.";
    case EACCES:
    case EPERM: return "There is no permission to write in the folder " + folder.string() + ".";
    case EROFS: return "The disk is read-only.";
    case ENOENT:
    case ENOTDIR: return "The folder " + folder.string() + " does not exist.";
    case EISDIR: return "A folder of that name is in the way.";
    default: return std::string(std::strerror(err)) + ".";
  }
}

namespace {

// The file a write through path reaches: path itself, or, when it is a
// symbolic link, the file its chain of links leads to (which need not exist
// yet). Nullopt with err set for a chain that loops or cannot be read.
std::optional<fs::path> LinkTarget(const fs::path& path, int& err) {
  fs::path target = path;
  // As the system itself gives up on a longer chain (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    fs::path next = fs::read_symlink(target, ec);
    if (ec) {
      err = ec.value();
      return std::nullopt;
    }
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  err = ELOOP;
  return std::nullopt;
}

// A temporary file is named "." + the file's name + kTemporaryMark + six
// letters and digits, and is locked (flock) by its writer from its making
// until it is renamed or removed.
constexpr std::string_view kTemporaryMark = ".talvoc-";

bool IsTemporaryName(std::string_view name) {
  constexpr size_t kRandom = 6;
  if (name.size() < 2 + kTemporaryMark.size() + kRandom || name.front() != '.') return false;
  const size_t mark = name.size() - kRandom - kTemporaryMark.size();
  return name.substr(mark, kTemporaryMark.size()) == kTemporaryMark &&
         std::all_of(name.end() - kRandom, name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

// Removes the temporary files of writes that never finished (the program was
// killed while saving) from folder: ours by their name and owner, and no
// longer locked, so that no write still under way loses its file.
void RemoveLeftovers(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    if (!IsTemporaryName(file.filename().string())) continue;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_uid == ::geteuid() && ::lstat(file.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev)
      ::unlink(file.c_str());
    ::close(fd);
  }
}

// Makes and locks the temporary file for file in folder; -1 (errno set) when
// it cannot be made. One removed as a leftover between its making and its
// locking is made again.
int MakeTemporary(const fs::path& folder, const fs::path& file, std::string& name) {
  for (int tries = 0; tries < 8; ++tries) {
    name = (folder / ("." + file.filename().string() + std::string(kTemporaryMark) + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

bool IsReadOnlyFile(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::geteuid() != 0 && ::access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
  // Through a symbolic link the link's target is written (in its own folder),
  // and the link stays.
  int linkError = 0;
  const std::optional<fs::path> target = LinkTarget(path, linkError);
  fs::path folder = (target ? *target : path).parent_path();
  if (folder.empty()) folder = ".";
  auto fail = [&](int err) {
    if (error) *error = WriteErrorText(err, folder);
    return false;
  };
  if (!target) return fail(linkError);
  const fs::path& file = *target;
  if (IsReadOnlyFile(file)) {
    if (error) *error = kReadOnlyFileText;
    return false;
  }
  std::string pattern;
  const int fd = MakeTemporary(folder, file, pattern);
  if (fd < 0) return fail(errno);
  // Keep the old file's permission bits; a new file gets the usual 0644 (less umask).
  struct stat old {};
  mode_t mode = 0644;
  if (::stat(file.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = errno ? errno : EIO;
      ::close(fd);
      ::unlink(pattern.c_str());
      return fail(why);
    }
    done += static_cast<size_t>(n);
  }
  // The lock is held until the file has its name: a leftover is what no
  // writer holds.
  if (::fsync(fd) != 0 || ::rename(pattern.c_str(), file.c_str()) != 0) {
    const int why = errno;
    ::unlink(pattern.c_str());
    ::close(fd);
    return fail(why);
  }
  ::close(fd);
  RemoveLeftovers(folder);
  return true;
}

bool WriteFileAtomic(const fs::path& file, std::string_view text, std::string* error) {
  return WriteFileAtomic(
      file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      error);
}

}  // namespace talvoc::platform
