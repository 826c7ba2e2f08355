// One running copy per user: the first copy holds a lock file and listens on
// a local socket, both in the user's private runtime folder; a second copy
// sends it the file named on its command line and ends.
//
// The lock and the socket carry the user id in their names and are reachable
// by the user alone (the folder is 0700, the files 0600); each side checks
// the other's user id on the connection. The message is the path's length
// (4 bytes, little-endian, at most kMaxHandOffBytes) then the path; the
// receiver acknowledges it with one byte.
#pragma once

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace talvoc {

inline constexpr size_t kMaxHandOffBytes = 4096;

// The message for a path; empty when the path is longer than the cap or
// holds a NUL character.
std::vector<uint8_t> EncodeHandOff(std::string_view path);

enum class HandOffStatus { Complete, Incomplete, Invalid };
// Reads a message from the bytes received so far.
HandOffStatus DecodeHandOff(std::span<const uint8_t> data, std::string& path);

using platform::AbsoluteHandOffPath;

// What the receiver opens: an absolute path of an existing regular file.
bool AcceptableHandOffPath(const std::string& path);

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is a folder of
// this user with mode 0700, else a folder of that kind made in the system's
// temporary folder. nullopt (with the reason) when neither can be had.
std::optional<std::filesystem::path> InstanceRuntimeFolder(std::string* why = nullptr);

// The marker file "allowinstance.opt" in the settings folder: while it is
// there, every start runs a copy of its own instead of handing over. The
// Options dialog's "Allow Multiple Instances" writes and removes it, and
// shows whether it is there.
std::filesystem::path AllowInstanceMarker();
bool MultipleInstancesAllowed();

class SingleInstance {
 public:
  enum class Role {
    First,   // this copy holds the lock and listens
    Second,  // another copy holds it: hand over and end
    Alone,   // no lock could be set up: run without the hand-off
  };

  // folder: where the lock and the socket live (normally InstanceRuntimeFolder).
  explicit SingleInstance(std::filesystem::path folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role Acquire(std::string* why = nullptr);

  std::filesystem::path LockPath() const;
  std::filesystem::path SocketPath() const;

  // First copy: the listening socket (non-blocking), to watch for readability.
  int ListenFd() const { return listenFd_; }

  // First copy: takes one waiting connection. nullopt when there was none or
  // it was refused (another user, a bad or late message); otherwise the path
  // named, or "" when only the window is to come to the front (no file
  // named, or a name that is not absolute). The caller opens the path when
  // it is acceptable (AcceptableHandOffPath) and says why not otherwise.
  std::optional<std::string> AcceptHandOff(int timeoutMs = 1000);

  // First copy, without ever waiting (for the window thread): takes the
  // waiting connections and reads what has arrived on each into its own
  // buffer. Returns the messages completed, as AcceptHandOff gives them. A
  // connection still incomplete timeoutMs (of this call) after it was taken
  // is dropped.
  std::vector<std::string> PollHandOffs(int timeoutMs = 1000);
  // Connections taken whose messages are not complete yet: poll again soon.
  bool HasPendingHandOffs() const { return !pending_.empty(); }

  // Second copy: sends path (absolute, or "" for none) and waits for the
  // first copy's acknowledgement. False when nobody answered.
  bool SendHandOff(std::string_view path, int timeoutMs = 5000, std::string* why = nullptr);

 private:
  std::filesystem::path folder_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  struct Pending {
    int fd;
    std::vector<uint8_t> buffer;
    std::chrono::steady_clock::time_point taken;
  };
  std::vector<Pending> pending_;
};

}  // namespace talvoc
