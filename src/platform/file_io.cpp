#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace talvoc::platform {
namespace fs = std::filesystem;

namespace {

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The identity of an open file as fstat gave it, with the checksum of bytes.
FileIdentity IdentityOf(const struct stat& st, std::span<const uint8_t> bytes) {
  FileIdentity id;
  id.Known = true;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  id.Size = static_cast<std::uintmax_t>(st.st_size);
  id.ModifiedNs = Nanoseconds(st.st_mtim);
  id.ChangedNs = Nanoseconds(st.st_ctim);
  id.Checksum = BytesChecksum(bytes);
  return id;
}

}  // namespace

uint64_t BytesChecksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& file, std::uintmax_t maxBytes,
                                                  FileIdentity* identity) {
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
  if (identity) *identity = IdentityOf(st, bytes);
  return bytes;
}

FileIdentity IdentifyFile(const fs::path& file) {
  FileIdentity identity;
  ReadWholeFile(file, UINTMAX_MAX, &identity);
  return identity;
}

bool FileChangedSince(const FileIdentity& identity, const fs::path& file) {
  if (!identity.Known) return false;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  const FileIdentity now = IdentityOf(st, {});
  if (now.Size != identity.Size) return true;
  if (now.Device == identity.Device && now.Inode == identity.Inode && now.ModifiedNs == identity.ModifiedNs &&
      now.ChangedNs == identity.ChangedNs)
    return false;
  // Written to or replaced since: the bytes tell whether anything would be lost.
  const FileIdentity read = IdentifyFile(file);
  return !read.Known || read.Size != identity.Size || read.Checksum != identity.Checksum;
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

// The temporary name's six letters and digits.
std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  std::string letters(6, ' ');
  for (char& c : letters) c = kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

// The part of the file's name the temporary name repeats: cut, at the start
// of a character, so that the whole temporary name stays within NAME_MAX.
std::string TemporaryStem(const std::string& name) {
  const size_t room = NAME_MAX - 1 - kTemporaryMark.size() - 6;
  if (name.size() <= room) return name;
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// Makes and locks the temporary file for file in folder; -1 (errno set) when
// it cannot be made. It is made as any new file is (0666, less the umask).
// One removed as a leftover between its making and its locking is made again.
int MakeTemporary(const fs::path& folder, const fs::path& file, std::string& name) {
  const std::string stem = "." + TemporaryStem(file.filename().string()) + std::string(kTemporaryMark);
  for (int tries = 0; tries < 64; ++tries) {
    name = (folder / (stem + RandomLetters())).string();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat st {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool IsReadOnlyFile(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::geteuid() != 0 && ::access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error,
                     FileIdentity* written) {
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
  // A replaced file keeps its permission bits; a new one has those it was
  // made with.
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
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
  // Taken after the rename, which moves the change time.
  struct stat st {};
  if (written) *written = ::fstat(fd, &st) == 0 ? IdentityOf(st, bytes) : FileIdentity{};
  ::close(fd);
  RemoveLeftovers(folder);
  return true;
}

bool WriteFileAtomic(const fs::path& file, std::string_view text, std::string* error, FileIdentity* written) {
  return WriteFileAtomic(
      file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      error, written);
}

}  // namespace talvoc::platform
