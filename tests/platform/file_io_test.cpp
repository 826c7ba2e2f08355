#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "files/test_util.h"

namespace fs = std::filesystem;
using namespace talvoc::platform;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("talvoc_fileio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(FileIo, WriteThenReadBack) {
  ASSERT_TRUE(WriteFileAtomic(dir / "a.bin", std::string_view("hello")));
  auto bytes = ReadWholeFile(dir / "a.bin");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
  ASSERT_TRUE(WriteFileAtomic(dir / "a.bin", std::string_view("hi")));
  EXPECT_EQ(ReadWholeFile(dir / "a.bin")->size(), 2u);
  // No temporary files left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The failures are injected so that they happen for root too: the data
// write stops after a few bytes (the file size limit, as on a full disk), or
// the rename finds a folder in the way.
TEST_F(FileIo, FailedWriteKeepsOldFile) {
  const std::string big(100000, 'n');
  {
    SCOPED_TRACE("the write stops after 4096 bytes");
    ASSERT_TRUE(WriteFileAtomic(dir / "keep.txt", std::string_view("old")));
    std::string why;
    bool written = true;
    {
      talvoc::test::WritesStopAfter full(4096);
      ASSERT_TRUE(full.Set());
      written = WriteFileAtomic(dir / "keep.txt", std::string_view(big), &why);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(why.empty());
    auto bytes = ReadWholeFile(dir / "keep.txt");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
  }
  {
    SCOPED_TRACE("a non-empty folder stands where the file goes");
    fs::create_directories(dir / "taken");
    ASSERT_TRUE(WriteFileAtomic(dir / "taken" / "inside.txt", std::string_view("old")));
    std::string why;
    EXPECT_FALSE(WriteFileAtomic(dir / "taken", std::string_view(big), &why));
    EXPECT_FALSE(why.empty());
    auto bytes = ReadWholeFile(dir / "taken" / "inside.txt");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
  }
  // No temporary file is left behind: the old file and the folder only.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(FileIo, RefusesFoldersFifosAndOversizeFiles) {
  EXPECT_FALSE(ReadWholeFile(dir));
  EXPECT_FALSE(ReadWholeFile(dir / "missing"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(dir / "fifo"));
  std::ofstream(dir / "big") << std::string(100, 'x');
  EXPECT_FALSE(ReadWholeFile(dir / "big", 99));
  EXPECT_TRUE(ReadWholeFile(dir / "big", 100));
}

TEST_F(FileIo, WriteIntoMissingFolderFails) {
  EXPECT_FALSE(WriteFileAtomic(dir / "nope" / "x", std::string_view("x")));
}

// A failed write says why in the user's terms: a full disk is not "another
// program", and a folder that may not be written names the folder.
TEST_F(FileIo, WriteFailuresGiveTheirRealReason) {
  struct Case {
    int err;
    std::string text;
  } cases[] = {
      {ENOSPC, "There is not enough space on the disk."},
      {EDQUOT, "There is not enough space on the disk."},
      {EACCES, "There is no permission to write in the folder /p/q."},
      {EPERM, "There is no permission to write in the folder /p/q."},
      {EROFS, "The disk is read-only."},
      {ENOENT, "The folder /p/q does not exist."},
      {EIO, std::string(std::strerror(EIO)) + "."},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteErrorText(c.err, "/p/q"), c.text) << c.err;
  std::string why;
  EXPECT_FALSE(WriteFileAtomic(dir / "nope" / "x", std::string_view("x"), &why));
  EXPECT_EQ(why, "The folder " + (dir / "nope").string() + " does not exist.");
}

// Writing through a symbolic link writes the file the link leads to, in that
// file's own folder, as editors do: the link stays a link. Chains of links and
// links relative to their own folder are followed; a link to a file that does
// not exist yet makes that file; a loop of links is refused.
TEST_F(FileIo, WriteThroughSymbolicLinkKeepsTheLink) {
  const auto text = [](const fs::path& p) {
    auto bytes = ReadWholeFile(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(unreadable)");
  };
  const auto count = [](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  fs::create_directories(dir / "proj");
  fs::create_directories(dir / "elsewhere");
  ASSERT_TRUE(WriteFileAtomic(dir / "elsewhere" / "real.bas", std::string_view("old")));
  ASSERT_EQ(::chmod((dir / "elsewhere" / "real.bas").c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path link;    // in proj
    fs::path target;  // where it leads, as the link holds it
  } cases[] = {
      {"absolute", "abs.bas", dir / "elsewhere" / "real.bas"},
      {"relative", "rel.bas", fs::path("..") / "elsewhere" / "real.bas"},
      {"a chain", "chain.bas", "abs.bas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.target, dir / "proj" / c.link);
    const std::string written = std::string("through ") + c.name;
    std::string why;
    ASSERT_TRUE(WriteFileAtomic(dir / "proj" / c.link, std::string_view(written), &why)) << why;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "proj" / c.link)));
    EXPECT_EQ(fs::read_symlink(dir / "proj" / c.link), c.target);
    EXPECT_EQ(text(dir / "elsewhere" / "real.bas"), written);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "elsewhere" / "real.bas").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the target keeps its permissions";
    // No temporary file is left in either folder.
    EXPECT_EQ(count(dir / "elsewhere"), 1);
  }
  EXPECT_EQ(count(dir / "proj"), 3) << "the three links only";

  // A link to a file not there yet: the file is made where the link points.
  fs::create_symlink(dir / "elsewhere" / "new.bas", dir / "proj" / "dangling.bas");
  ASSERT_TRUE(WriteFileAtomic(dir / "proj" / "dangling.bas", std::string_view("new")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "proj" / "dangling.bas")));
  EXPECT_EQ(text(dir / "elsewhere" / "new.bas"), "new");

  // A loop of links is refused with the system's reason, and nothing is made.
  fs::create_symlink("loop2", dir / "proj" / "loop1");
  fs::create_symlink("loop1", dir / "proj" / "loop2");
  std::string why;
  EXPECT_FALSE(WriteFileAtomic(dir / "proj" / "loop1", std::string_view("x"), &why));
  EXPECT_EQ(why, std::string(std::strerror(ELOOP)) + ".");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "proj" / "loop1")));
  EXPECT_EQ(count(dir / "proj"), 6);
}

// A file without write permission is not replaced: the rename would go
// through (the folder may be written, and root may write anything), but the
// file's own protection stands. The reason is given; the file, its mode and
// the folder stay as they were. Written through a link, the target's mode
// counts.
TEST_F(FileIo, AReadOnlyFileIsRefusedWithTheReason) {
  ASSERT_TRUE(WriteFileAtomic(dir / "ro.bas", std::string_view("old")));
  ASSERT_EQ(::chmod((dir / "ro.bas").c_str(), 0444), 0);
  fs::create_symlink("ro.bas", dir / "link.bas");
  EXPECT_TRUE(IsReadOnlyFile(dir / "ro.bas"));
  EXPECT_FALSE(IsReadOnlyFile(dir / "missing.bas"));
  EXPECT_FALSE(IsReadOnlyFile(dir));
  for (const char* name : {"ro.bas", "link.bas"}) {
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_FALSE(WriteFileAtomic(dir / name, std::string_view("new"), &why));
    EXPECT_EQ(why, "The file is read-only.");
    auto bytes = ReadWholeFile(dir / "ro.bas");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "ro.bas").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  }
  // Given its write permission back, it is written as any other file.
  ASSERT_EQ(::chmod((dir / "ro.bas").c_str(), 0644), 0);
  EXPECT_TRUE(WriteFileAtomic(dir / "ro.bas", std::string_view("new")));
}

namespace {

// The hidden files of a folder.
std::vector<std::string> HiddenFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A process saving file with a write that stops at 4096 bytes, when the
// system's file size signal either ends the process (killed) or stops it
// until it is continued (a save still under way; it then fails and cleans up).
pid_t SaveInChild(const fs::path& file, bool killed) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  struct rlimit small {};
  ::getrlimit(RLIMIT_FSIZE, &small);
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const struct rlimit noCore {0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (killed)
    ::signal(SIGXFSZ, SIG_DFL);
  else
    ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGSTOP); });
  const std::string bytes(100000, 's');
  _exit(WriteFileAtomic(file, std::string_view(bytes)) ? 0 : 1);
}

}  // namespace

// A save killed half-way leaves its hidden temporary file: the next write in
// that folder removes it, but not the file of a save still under way, nor a
// hidden file of the user's.
TEST_F(FileIo, AKilledSavesTemporaryFileGoesAtTheNextWriteThere) {
  ASSERT_TRUE(WriteFileAtomic(dir / "game.sna", std::string_view("old")));
  ASSERT_TRUE(WriteFileAtomic(dir / ".notes.backup", std::string_view("mine")));
  ASSERT_TRUE(WriteFileAtomic(dir / ".x.talvoc-tmp", std::string_view("mine too")));

  const pid_t killed = SaveInChild(dir / "game.sna", true);
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  const std::vector<std::string> users = {".notes.backup", ".x.talvoc-tmp"};
  std::vector<std::string> hidden = HiddenFiles(dir);
  ASSERT_EQ(hidden.size(), 3u) << "the killed save left its temporary file";

  const pid_t saving = SaveInChild(dir / "other.bas", false);
  ASSERT_EQ(::waitpid(saving, &status, WUNTRACED), saving);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(HiddenFiles(dir).size(), 4u);
  std::vector<std::string> underWay = HiddenFiles(dir);
  for (const std::string& name : hidden) std::erase(underWay, name);
  ASSERT_EQ(underWay.size(), 1u);

  ASSERT_TRUE(WriteFileAtomic(dir / "notes.bas", std::string_view("10 REM")));
  std::vector<std::string> expected = users;
  expected.push_back(underWay.front());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(HiddenFiles(dir), expected);
  EXPECT_EQ(ReadWholeFile(dir / "game.sna"), std::vector<uint8_t>({'o', 'l', 'd'}));

  // The save under way goes on, fails at its limit and removes its own file.
  ::kill(saving, SIGCONT);
  ASSERT_EQ(::waitpid(saving, &status, 0), saving);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(HiddenFiles(dir), users);
}

// A new file gets what the user's umask leaves of 0666, as the files of any
// other program do (a umask of 002 keeps group write); a replaced file keeps
// its own mode whatever the umask.
TEST_F(FileIo, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  const auto mode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  ASSERT_TRUE(WriteFileAtomic(dir / "kept.bas", std::string_view("old")));
  ASSERT_EQ(::chmod((dir / "kept.bas").c_str(), 0640), 0);
  struct Case {
    mode_t mask, made;
  } cases[] = {{002, 0664}, {022, 0644}, {077, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const mode_t before = ::umask(c.mask);
    const fs::path file = dir / ("new" + std::to_string(c.mask) + ".bas");
    const bool made = WriteFileAtomic(file, std::string_view("new"));
    const bool replaced = WriteFileAtomic(dir / "kept.bas", std::string_view("again"));
    const mode_t after = ::umask(before);
    ASSERT_TRUE(made && replaced);
    EXPECT_EQ(after, c.mask) << "the write changed the umask";
    EXPECT_EQ(mode(file), c.made);
    EXPECT_EQ(mode(dir / "kept.bas"), 0640u);
  }
}

// Any name the file system takes can be saved: the temporary file's name
// is cut to stay within the limit (not inside a character of a UTF-8 name),
// and no temporary file stays behind. A name past the limit is refused with
// the system's reason.
TEST_F(FileIo, AnyNameTheFileSystemTakesCanBeSaved) {
  const std::string accented = "\xC3\xA9";  // two bytes
  for (const std::string& name : {std::string(241, 'a'), std::string(251, 'b') + ".bas",
                                  std::string(232, 'c') + std::string(7, 'x') + accented + accented + ".bas"}) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), 255u);
    std::string why;
    ASSERT_TRUE(WriteFileAtomic(dir / name, std::string_view("first"), &why)) << why;
    ASSERT_TRUE(WriteFileAtomic(dir / name, std::string_view("second"), &why)) << why;
    EXPECT_EQ(ReadWholeFile(dir / name), std::vector<uint8_t>({'s', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_TRUE(HiddenFiles(dir).empty());
    fs::remove(dir / name);
  }
  std::string why;
  EXPECT_FALSE(WriteFileAtomic(dir / std::string(256, 'd'), std::string_view("x"), &why));
  EXPECT_EQ(why, std::string(std::strerror(ENAMETOOLONG)) + ".");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

// The identity of a file read or written tells later whether another
// program changed it: by its size, and by its bytes once its inode or times
// moved, so that a replacement of the same size with the old time put back
// (cp -p, rsync -t, an unpacked archive) is seen, while a touch or a copy
// of the same bytes is not taken for a change. A file that is gone has not.
TEST_F(FileIo, ChangedSinceSeesAReplacementThatKeptTheOldTime) {
  const fs::path file = dir / "prog.bas";
  FileIdentity written;
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("10 PRINT 1\r\n"), nullptr, &written));
  ASSERT_TRUE(written.Known);
  FileIdentity read;
  ASSERT_TRUE(ReadWholeFile(file, 1000, &read));
  EXPECT_EQ(read, written) << "the write and a read of the file give one identity";
  EXPECT_FALSE(FileChangedSince(written, file));

  struct stat old {};
  ASSERT_EQ(::stat(file.c_str(), &old), 0);
  const auto putBackTime = [&] {
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
  };
  // Touched: the same bytes.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0);
  EXPECT_FALSE(FileChangedSince(written, file));
  // The same bytes copied over it from another file.
  ASSERT_TRUE(WriteFileAtomic(dir / "copy.bas", std::string_view("10 PRINT 1\r\n")));
  fs::rename(dir / "copy.bas", file);
  EXPECT_FALSE(FileChangedSince(written, file));
  // Written in place, as long as before, its time put back.
  std::ofstream(file, std::ios::in | std::ios::out | std::ios::binary) << "10 PRINT 2\r\n";
  ASSERT_TRUE(putBackTime());
  EXPECT_TRUE(FileChangedSince(written, file));
  // Replaced by another file of that size and time (cp -p).
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("10 PRINT 1\r\n"), nullptr, &written));
  ASSERT_EQ(::stat(file.c_str(), &old), 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "other.bas", std::string_view("10 PRINT 3\r\n")));
  fs::rename(dir / "other.bas", file);
  ASSERT_TRUE(putBackTime());
  EXPECT_TRUE(FileChangedSince(written, file));
  // Longer.
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("10 PRINT 1\r\n20 STOP\r\n")));
  EXPECT_TRUE(FileChangedSince(written, file));
  fs::remove(file);
  EXPECT_FALSE(FileChangedSince(written, file));
  EXPECT_FALSE(FileChangedSince(FileIdentity{}, dir / "copy.bas"));
}
