#include "platform/file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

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
