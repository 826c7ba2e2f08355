/*
 * Keeps one running copy per user with a lock on a file, and passes a path from a later copy to
 * the first over a Unix stream socket. Acquire has to run first: it settles the role and, for the
 * first copy, opens the listening socket that AcceptHandOff and PollHandOffs take connections
 * from. SendHandOff is the other end of the exchange. Both ends share the length-prefixed
 * encoding, the user check on the peer and the one-byte acknowledgement. Time limits run on the
 * steady clock, so setting the system time does not stretch or cut them.
 */
#include "ide/single_instance.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace talvoc {

namespace {

// Has to be called before another library call can overwrite errno, which is why Acquire builds
// its text before closing the failed socket.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A folder that only this user can enter: a real folder (not a link), owned
// by the user, with no access for group or others.
bool PrivateFolder(const std::string& path, std::string* why) {
  struct stat st {};
  // lstat describes a link itself rather than its target, so a link fails the S_ISDIR test below.
  if (lstat(path.c_str(), &st) != 0) {
    if (why) *why = Errno(path.c_str());
    return false;
  }
  // The mask 077 covers the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
  // refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    if (why) *why = path + " is not a private folder of this user";
    return false;
  }
  return true;
}

// The kernel supplies these credentials, so the check does not depend on anything the peer sends.
// A failed query counts as a stranger.
bool PeerIsUs(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

bool FillAddress(const std::filesystem::path& socketPath, sockaddr_un& addr) {
  const std::string s = socketPath.string();
  // The terminating NUL needs a place too, hence >=: with the 108 bytes of Linux, 107 characters
  // is the longest path that fits.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

using Clock = std::chrono::steady_clock;

// Waits for fd to become readable (or writable) until the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out afresh on each pass, so a wait broken by a signal resumes with the time left
    // instead of the full span. The cast drops fractions, so less than a millisecond counts as
    // expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    // Also reached on an error or hang-up event; the caller's next send or recv then reports it.
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

bool SendAll(int fd, const uint8_t* data, size_t n, Clock::time_point deadline) {
  while (n > 0) {
    // Sends before it waits, so a deadline already past still allows one attempt. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the process.
    const ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// An empty path still gives four zero bytes, so an empty vector stands for refusal alone.
std::vector<uint8_t> EncodeHandOff(std::string_view path) {
  if (path.size() > kMaxHandOffBytes || path.find('\0') != std::string_view::npos) return {};
  std::vector<uint8_t> out(4 + path.size());
  const uint32_t n = static_cast<uint32_t>(path.size());
  // Low byte first: a length of 300 is stored as 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
  std::memcpy(out.data() + 4, path.data(), path.size());
  return out;
}

HandOffStatus DecodeHandOff(std::span<const uint8_t> data, std::string& path) {
  if (data.size() < 4) return HandOffStatus::Incomplete;
  const uint32_t n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
  // Tested before the body has arrived, so an oversized length is refused from its first four
  // bytes and the receiver does not go on collecting.
  if (n > kMaxHandOffBytes) return HandOffStatus::Invalid;
  if (data.size() < 4 + static_cast<size_t>(n)) return HandOffStatus::Incomplete;
  // A connection carries a single message, so bytes beyond the stated length make it invalid.
  if (data.size() > 4 + static_cast<size_t>(n)) return HandOffStatus::Invalid;
  // path is already overwritten when the NUL test below fails; use it only on Complete.
  path.assign(reinterpret_cast<const char*>(data.data() + 4), n);
  if (path.find('\0') != std::string::npos) return HandOffStatus::Invalid;
  return HandOffStatus::Complete;
}

namespace {
// A path handed over that names a file (absolute, as the sender makes it);
// "" for none.
std::string NamedHandOffPath(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos ? path : std::string();
}
}  // namespace

bool AcceptableHandOffPath(const std::string& path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return false;
  std::error_code ec;
  // Links are followed, and the error_code overload makes a missing or unreadable path false
  // instead of an exception.
  return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

std::filesystem::path AllowInstanceMarker() { return platform::ConfigFolder() / "allowinstance.opt"; }

bool MultipleInstancesAllowed() {
  std::error_code ec;
  return std::filesystem::exists(AllowInstanceMarker(), ec);
}

std::optional<std::filesystem::path> InstanceRuntimeFolder(std::string* why) {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
    std::string reason;
    // A refusal here is not final: the temporary folder is tried next. why may therefore hold a
    // reason although a folder is returned, so test the result and not the text.
    if (PrivateFolder(xdg, &reason)) return std::filesystem::path(xdg);
    if (why) *why = reason;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  const std::string folder = base + "/talvoc-" + std::to_string(getuid());
  // An existing folder is accepted from an earlier run, but in a shared temporary folder another
  // user could have made that name, so PrivateFolder checks it either way.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (why) *why = Errno(folder.c_str());
    return std::nullopt;
  }
  if (!PrivateFolder(folder, why)) return std::nullopt;
  return std::filesystem::path(folder);
}

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  for (const Pending& p : pending_) close(p.fd);
  // The socket file goes while the lock is still held. Released first, the lock could pass to a
  // new copy whose fresh socket would then be removed here. A second copy has no listenFd_ and so
  // leaves the first one's file alone.
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(SocketPath().c_str());
  }
  if (lockFd_ >= 0) close(lockFd_);
}

std::filesystem::path SingleInstance::LockPath() const {
  return folder_ / ("talvoc-" + std::to_string(getuid()) + ".lock");
}

std::filesystem::path SingleInstance::SocketPath() const {
  return folder_ / ("talvoc-" + std::to_string(getuid()) + ".sock");
}

SingleInstance::Role SingleInstance::Acquire(std::string* why) {
  // The lock belongs to the open file, so without O_CLOEXEC a program started from here could
  // inherit it and keep it after this copy ends.
  lockFd_ = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    if (why) *why = Errno(LockPath().c_str());
    return Role::Alone;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, the one result that means another
  // copy is running.
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Role::Second;
    if (why) *why = Errno("lock");
    return Role::Alone;
  }
  sockaddr_un addr{};
  if (!FillAddress(SocketPath(), addr)) {
    if (why) *why = "the socket path is too long";
    return Role::Alone;
  }
  // Holding the lock, any socket file left is a dead copy's.
  unlink(addr.sun_path);
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // bind needs the name to be free, hence the unlink before it. chmod comes before listen, so the
  // file already has its narrow mode when connections become possible.
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(addr.sun_path, 0600) != 0 || listen(listenFd_, 8) != 0) {
    if (why) *why = Errno("socket");
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    return Role::Alone;
  }
  return Role::First;
}

// Blocks for up to timeoutMs; the one deadline covers reading the message and sending the
// acknowledgement.
std::optional<std::string> SingleInstance::AcceptHandOff(int timeoutMs) {
  if (listenFd_ < 0) return std::nullopt;
  // On Linux an accepted socket does not inherit the listener's non-blocking flag. Without it
  // here, recv could wait past the deadline.
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  if (PeerIsUs(fd)) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> buffer;
    std::string path;
    HandOffStatus status = HandOffStatus::Incomplete;
    uint8_t chunk[512];
    while (status == HandOffStatus::Incomplete) {
      const ssize_t r = recv(fd, chunk, sizeof chunk, 0);
      if (r > 0) {
        buffer.insert(buffer.end(), chunk, chunk + r);
        // Decodes the whole buffer again, since a stream may split the message anywhere, even
        // inside the length.
        status = DecodeHandOff(buffer, path);
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (!WaitFor(fd, POLLIN, deadline)) break;
      } else {
        break;  // closed early or failed
      }
    }
    if (status == HandOffStatus::Complete) {
      const uint8_t ack = 1;
      // The result is ignored: the path has arrived and is returned even if the sender has gone.
      SendAll(fd, &ack, 1, deadline);
      result = NamedHandOffPath(path);
    }
  }
  close(fd);
  return result;
}

// Works in two stages: accept what is waiting, then read from every pending connection. Partial
// messages stay in pending_ for the next call.
std::vector<std::string> SingleInstance::PollHandOffs(int timeoutMs) {
  // More idle connections than this are refused at once.
  constexpr size_t kMaxPending = 16;
  std::vector<std::string> done;
  if (listenFd_ < 0) return done;
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    if (!PeerIsUs(fd) || pending_.size() >= kMaxPending) {
      close(fd);
      continue;
    }
    pending_.push_back({fd, {}, Clock::now()});
  }
  // Read after the accept loop, so no connection has a taken time later than now.
  const auto now = Clock::now();
  for (auto it = pending_.begin(); it != pending_.end();) {
    std::string path;
    HandOffStatus status = HandOffStatus::Incomplete;
    uint8_t chunk[512];
    while (status == HandOffStatus::Incomplete) {
      const ssize_t r = recv(it->fd, chunk, sizeof chunk, 0);
      if (r > 0) {
        it->buffer.insert(it->buffer.end(), chunk, chunk + r);
        status = DecodeHandOff(it->buffer, path);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Where AcceptHandOff would wait, this keeps the buffer and moves on to the next
        // connection.
        break;  // nothing more yet
      } else {
        status = HandOffStatus::Invalid;  // closed early or failed
      }
    }
    if (status == HandOffStatus::Complete) {
      const uint8_t ack = 1;
      // With now as the deadline SendAll tries once and WaitFor gives up at once, so the calling
      // thread is not held.
      SendAll(it->fd, &ack, 1, now);
      done.push_back(NamedHandOffPath(path));
    }
    // Finished, failed and expired connections leave here alike. erase returns the next element,
    // so the iterator advances only in the other branch.
    if (status != HandOffStatus::Incomplete || now >= it->taken + std::chrono::milliseconds(timeoutMs)) {
      close(it->fd);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  return done;
}

bool SingleInstance::SendHandOff(std::string_view path, int timeoutMs, std::string* why) {
  const std::vector<uint8_t> message = EncodeHandOff(path);
  if (message.empty()) {
    if (why) *why = "the file name is too long";
    return false;
  }
  sockaddr_un addr{};
  if (!FillAddress(SocketPath(), addr)) {
    if (why) *why = "the socket path is too long";
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why) *why = Errno("socket");
    return false;
  }
  bool ok = false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (why) *why = Errno("connect");
  } else if (!PeerIsUs(fd)) {
    // Tested before sending, so the path is not given to another user's process.
    if (why) *why = "the listening copy belongs to another user";
  } else if (!SendAll(fd, message.data(), message.size(), deadline)) {
    if (why) *why = "the first copy did not take the message";
  } else {
    uint8_t ack = 0;
    while (!ok) {
      if (!WaitFor(fd, POLLIN, deadline)) break;
      const ssize_t r = recv(fd, &ack, 1, 0);
      // An end of stream without the byte means the first copy closed the connection
      // unacknowledged, so there is no point in waiting out the deadline.
      if (r == 1) ok = ack == 1;
      else if (r == 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    if (!ok && why) *why = "no answer from the first copy";
  }
  close(fd);
  return ok;
}

}  // namespace talvoc
