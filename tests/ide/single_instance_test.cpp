// One copy per user: the message framing, the paths the receiver accepts,
// and a real hand-off between two processes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "files/test_util.h"
#include "ide/single_instance.h"
#include "platform/file_io.h"
#include "scoped_env.h"

using namespace talvoc;

TEST(HandOffMessage, LengthPrefixedAndCapped) {
  const auto msg = EncodeHandOff("/home/u/game.bas");
  ASSERT_EQ(msg.size(), 4u + 16u);
  EXPECT_EQ(msg[0], 16);
  EXPECT_EQ(msg[1], 0);
  std::string path;
  EXPECT_EQ(DecodeHandOff(msg, path), HandOffStatus::Complete);
  EXPECT_EQ(path, "/home/u/game.bas");
  for (size_t cut = 0; cut < msg.size(); ++cut)
    EXPECT_EQ(DecodeHandOff(std::span(msg).first(cut), path), HandOffStatus::Incomplete) << cut;
  auto longer = msg;
  longer.push_back('x');
  EXPECT_EQ(DecodeHandOff(longer, path), HandOffStatus::Invalid);

  EXPECT_TRUE(EncodeHandOff(std::string(kMaxHandOffBytes + 1, 'a')).empty());
  EXPECT_TRUE(EncodeHandOff(std::string("a\0b", 3)).empty());
  EXPECT_EQ(EncodeHandOff("").size(), 4u);
  // A length above the cap is refused before any data is waited for.
  const std::vector<uint8_t> huge = {0x01, 0x10, 0x00, 0x00};
  EXPECT_EQ(DecodeHandOff(huge, path), HandOffStatus::Invalid);
  const std::vector<uint8_t> withNul = {3, 0, 0, 0, 'a', 0, 'b'};
  EXPECT_EQ(DecodeHandOff(withNul, path), HandOffStatus::Invalid);
}

TEST(HandOffMessage, TheSenderMakesThePathAbsolute) {
  EXPECT_EQ(AbsoluteHandOffPath("game.bas", "/home/u"), "/home/u/game.bas");
  EXPECT_EQ(AbsoluteHandOffPath("../x/./game.bas", "/home/u/progs"), "/home/u/x/game.bas");
  EXPECT_EQ(AbsoluteHandOffPath("/abs/game.bas", "/home/u"), "/abs/game.bas");
  EXPECT_EQ(AbsoluteHandOffPath("", "/home/u"), "");
}

TEST(HandOffMessage, TheReceiverOpensOnlyExistingRegularFiles) {
  test::TempDir dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "game.bas", std::string("10 REM")));
  EXPECT_TRUE(AcceptableHandOffPath((dir / "game.bas").string()));
  EXPECT_FALSE(AcceptableHandOffPath("game.bas"));  // relative
  EXPECT_FALSE(AcceptableHandOffPath((dir / "missing.bas").string()));
  EXPECT_FALSE(AcceptableHandOffPath(dir.path().string()));  // a folder
  EXPECT_FALSE(AcceptableHandOffPath("/dev/null"));
  EXPECT_FALSE(AcceptableHandOffPath(""));
}


TEST(SingleInstance, TheRuntimeFolderIsPrivate) {
  test::ScopedEnv keepRuntime("XDG_RUNTIME_DIR"), keepTmp("TMPDIR");
  test::TempDir dir;
  const auto open = dir / "open";
  std::filesystem::create_directories(open);
  chmod(open.c_str(), 0755);
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::string why;
  auto folder = InstanceRuntimeFolder(&why);
  ASSERT_TRUE(folder);  // falls back to a private folder of its own
  EXPECT_EQ(folder->parent_path(), dir.path());
  struct stat st {};
  ASSERT_EQ(stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod(open.c_str(), 0700);
  folder = InstanceRuntimeFolder(&why);
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, open);

  // A planted folder of the fallback name that others may enter is refused.
  setenv("XDG_RUNTIME_DIR", "", 1);
  const auto planted = dir / ("talvoc-" + std::to_string(getuid()));
  chmod(planted.c_str(), 0777);
  EXPECT_FALSE(InstanceRuntimeFolder(&why));
}

namespace {

// Runs fn in a child process and returns its exit code.
template <typename Fn>
int InChild(Fn fn) {
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SingleInstance, ASecondProcessHandsItsFileToTheFirst) {
  test::TempDir dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "game.bas", std::string("10 REM")));
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  struct stat st {};
  ASSERT_EQ(stat(first.SocketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(first.SocketPath().filename().string().find(std::to_string(getuid())), std::string::npos);

  // The second copy runs in another process: it finds the lock held, hands
  // the file over and ends once the first has taken it.
  std::thread serve([&] {
    for (int i = 0; i < 3000; ++i) {  // thirty seconds at most
      if (auto path = first.AcceptHandOff()) {
        EXPECT_EQ(*path, (dir / "game.bas").string());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "nothing was handed over";
  });
  const int code = InChild([&] {
    SingleInstance second(dir.path());
    if (second.Acquire() != SingleInstance::Role::Second) return 2;
    return second.SendHandOff(AbsoluteHandOffPath("game.bas", dir.path())) ? 0 : 3;
  });
  serve.join();
  EXPECT_EQ(code, 0);

  // No file named: the first only comes to the front.
  std::thread serveEmpty([&] {
    for (int i = 0; i < 3000; ++i) {  // thirty seconds at most
      if (auto path = first.AcceptHandOff()) {
        EXPECT_EQ(*path, "");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE();
  });
  EXPECT_EQ(InChild([&] {
              SingleInstance second(dir.path());
              second.Acquire();
              return second.SendHandOff("") ? 0 : 3;
            }),
            0);
  serveEmpty.join();
}

TEST(SingleInstance, BadMessagesAndMissingFilesOpenNothing) {
  test::TempDir dir;
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  const auto connectAndSend = [&](const std::vector<uint8_t>& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, first.SocketPath().c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (!bytes.empty()) {
      EXPECT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    return fd;
  };
  // A path that is no regular file comes as it is named, for the window to
  // say why it cannot be opened; a relative one names nothing.
  int fd = connectAndSend(EncodeHandOff("/no/such/file.bas"));
  auto got = first.AcceptHandOff(500);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "/no/such/file.bas");
  EXPECT_FALSE(AcceptableHandOffPath(*got));
  close(fd);
  fd = connectAndSend(EncodeHandOff("file.bas"));
  got = first.AcceptHandOff(500);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "");
  close(fd);
  // A length above the cap: refused at once.
  fd = connectAndSend({0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_FALSE(first.AcceptHandOff(500));
  close(fd);
  // A sender that stalls mid-message is given up on.
  fd = connectAndSend({10, 0, 0, 0, '/', 'x'});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(first.AcceptHandOff(100));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  close(fd);
  // Nothing waiting: nothing happens.
  EXPECT_FALSE(first.AcceptHandOff(100));
}

TEST(SingleInstance, AnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::TempDir dir;
  chmod(dir.path().c_str(), 0777);  // let the other user reach the socket at all
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  chmod(first.SocketPath().c_str(), 0666);
  std::thread serve([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(first.AcceptHandOff(500));
  });
  const std::string socketPath = first.SocketPath().string();  // named with root's id
  const int code = InChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 9;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socketPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
    const auto msg = EncodeHandOff("/etc/passwd");
    send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
    uint8_t ack = 0;
    return recv(fd, &ack, 1, 0) == 1 ? 4 : 0;  // no acknowledgement for a stranger
  });
  serve.join();
  EXPECT_EQ(code, 0);
}

TEST(SingleInstance, TheLockDiesWithItsHolder) {
  test::TempDir dir;
  {
    SingleInstance first(dir.path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
    SingleInstance other(dir.path());
    EXPECT_EQ(other.Acquire(), SingleInstance::Role::Second);
  }
  // The next copy takes the lock over (and replaces any socket file left).
  SingleInstance again(dir.path());
  EXPECT_EQ(again.Acquire(), SingleInstance::Role::First);
  // Another process meets the lock held.
  const int code = InChild([&] {
    SingleInstance dying(dir.path());
    return dying.Acquire() == SingleInstance::Role::Second ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// Idle connections never hold up the window thread: each poll reads what
// has arrived and returns; every connection keeps its own partial message
// until its deadline; a real hand-off gets through while they wait.
TEST(SingleInstance, IdleConnectionsDoNotBlockPolling) {
  test::TempDir dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "game.bas", std::string_view("10 REM\r\n")));
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  const auto connectTo = [&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, first.SocketPath().c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  std::vector<int> idle;
  for (int i = 0; i < 5; ++i) idle.push_back(connectTo());
  // With an hour's deadline, a poll that waited would never return.
  constexpr int kHour = 3600 * 1000;
  EXPECT_TRUE(first.PollHandOffs(kHour).empty());
  EXPECT_TRUE(first.HasPendingHandOffs());

  // A message sent in two parts, each poll taking what has come.
  const std::string path = (dir / "game.bas").string();
  const std::vector<uint8_t> message = EncodeHandOff(path);
  const int real = connectTo();
  ASSERT_EQ(send(real, message.data(), 3, 0), 3);
  EXPECT_TRUE(first.PollHandOffs(kHour).empty());
  ASSERT_EQ(send(real, message.data() + 3, message.size() - 3, 0), static_cast<ssize_t>(message.size() - 3));
  std::vector<std::string> got;
  for (int i = 0; i < 6000 && got.empty(); ++i) {  // thirty seconds at most
    got = first.PollHandOffs(kHour);
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(got, std::vector<std::string>{path});
  uint8_t ack = 0;
  EXPECT_EQ(recv(real, &ack, 1, 0), 1);
  EXPECT_EQ(ack, 1);
  close(real);

  // Past their deadline the idle ones are dropped.
  EXPECT_TRUE(first.HasPendingHandOffs());
  EXPECT_TRUE(first.PollHandOffs(0).empty());
  EXPECT_FALSE(first.HasPendingHandOffs());
  for (int fd : idle) close(fd);
}
