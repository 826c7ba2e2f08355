#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "file_test_host.h"
#include "files/log.h"
#include "files/tape_edit.h"
#include "files/transfer.h"
#include "lock_holder.h"
#include "platform/file_io.h"
#include "scoped_env.h"
#include "test_util.h"

using namespace talvoc;
using talvoc::test::RecordingUi;
using talvoc::test::TempDir;

namespace {
std::string ReadText(const std::filesystem::path& p) {
  auto bytes = platform::ReadWholeFile(p);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}
}  // namespace

TEST(Log, NewFileStartsWithTheStartLineAndLinesAreAppended) {
  TempDir dir;
  std::time_t t = 1700000000;
  {
    LogFile file(dir / "talvoC.log");
    ASSERT_TRUE(file.Write("Init Emulation", t));
    ASSERT_TRUE(file.Write("Close Emulation", t + 1));
  }
  std::string log = ReadText(dir / "talvoC.log");
  EXPECT_EQ(log.rfind("TalvoC started at ", 0), 0u);
  EXPECT_NE(log.find(" Init Emulation\r\n"), std::string::npos);
  EXPECT_LT(log.find("Init Emulation"), log.find("Close Emulation"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

// A log that cannot be written says so and holds nothing back: once its
// folder is there, the next line starts the file; and the program's log,
// with its folder where no folder can be made, loses its lines and writes
// over nothing.
TEST(Log, AnUnwritableLogIsSkipped) {
  TempDir dir;
  LogFile file(dir / "no" / "such" / "talvoC.log");
  EXPECT_FALSE(file.Write("Init Emulation", 0));
  std::filesystem::create_directories(dir / "no" / "such");
  EXPECT_TRUE(file.Write("Close Emulation", 0));
  ASSERT_TRUE(file.Flush());
  const std::string first = ReadText(dir / "no" / "such" / "talvoC.log");
  EXPECT_EQ(first.rfind("TalvoC started at ", 0), 0u) << first;
  EXPECT_EQ(first.find("Init Emulation"), std::string::npos) << first;
  EXPECT_NE(first.find(" Close Emulation\r\n"), std::string::npos) << first;

  // The program's log where a file stands in the folder's place: its lines
  // are lost and the file is left as it was; another run's log is written.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "blocker", std::string("x")));
  {
    ProgramLog blocked(dir / "blocker" / "talvoC.log");
    blocked.Write("Lost line");
    blocked.Flush();
  }
  EXPECT_EQ(ReadText(dir / "blocker"), "x");
  ProgramLog log(dir / "data" / "talvoC.log");
  std::filesystem::create_directories(dir / "data");
  log.Write("Modify ROMs");
  log.Flush();
  const std::string text = ReadText(dir / "data" / "talvoC.log");
  EXPECT_NE(text.find(" Modify ROMs\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Lost line"), std::string::npos) << text;
}

// Two runs of the program in one process (tests make several) keep a log
// each: the lines of one go to the file its start gave it, whatever data
// folder the variables name when they are written, and the end of one
// flushes its own lines and leaves the other's log as it was.
TEST(Log, TwoOwnersInOneProcessEachWriteTheirOwnFile) {
  TempDir dir;
  test::ScopedEnv firstData("XDG_DATA_HOME", (dir / "first").string());
  auto first = std::make_unique<ProgramLog>(LogFilePath());
  test::ScopedEnv secondData("XDG_DATA_HOME", (dir / "second").string());
  ProgramLog second(LogFilePath());
  first->Write("Init Emulation");
  second.Write("Modify ROMs");
  first->Write("Close Emulation");
  first.reset();  // the first run ends
  second.Write("Set up Emulation Graphics");
  second.Flush();

  const std::string one = ReadText(dir / "first" / "talvoc" / "talvoC.log");
  const std::string two = ReadText(dir / "second" / "talvoc" / "talvoC.log");
  const auto texts = [](const std::string& log) {
    std::vector<std::string> lines;
    for (size_t p = log.find("\r\n"); p != std::string::npos && p + 2 < log.size();) {
      const size_t e = log.find("\r\n", p + 2);
      lines.push_back(log.substr(p + 2 + 9, e - p - 2 - 9));  // after the time and its blank
      p = e;
    }
    return lines;
  };
  EXPECT_EQ(one.rfind("TalvoC started at ", 0), 0u) << one;
  EXPECT_EQ(two.rfind("TalvoC started at ", 0), 0u) << two;
  EXPECT_EQ(texts(one), (std::vector<std::string>{"Init Emulation", "Close Emulation"})) << one;
  EXPECT_EQ(texts(two), (std::vector<std::string>{"Modify ROMs", "Set up Emulation Graphics"})) << two;
}

namespace {

// A count of this process's input and output so far (/proc/self/io).
std::map<std::string, uint64_t> ProcessIo() {
  std::map<std::string, uint64_t> io;
  std::ifstream in("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value) io[key.substr(0, key.size() - 1)] = value;
  return io;
}

// A log of about size bytes of earlier lines, as an earlier run left it.
std::string EarlierLog(size_t size) {
  std::string text = "TalvoC started at 2023-11-14 22:13:20\r\n";
  for (int i = 0; text.size() < size; ++i) text += "22:13:20 earlier line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace

// A line is added at the end of what is there: the file is neither read
// back nor written anew, however long it has grown.
TEST(Log, ALineIsAppendedWithoutReadingTheFileBack) {
  TempDir dir;
  const std::string earlier = EarlierLog(600 * 1024);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "talvoC.log", earlier));
  const auto before = ProcessIo();
  ASSERT_TRUE(before.count("rchar") && before.count("wchar")) << "no /proc/self/io to count with";
  {
    LogFile file(dir / "talvoC.log");
    ASSERT_TRUE(file.Write("Close Emulation", 1700000000));
    ASSERT_TRUE(file.Flush());
  }
  const auto after = ProcessIo();
  EXPECT_LT(after.at("rchar") - before.at("rchar"), 64u * 1024) << "the log was read back";
  EXPECT_LT(after.at("wchar") - before.at("wchar"), 64u * 1024) << "the log was written anew";
  const std::string log = ReadText(dir / "talvoC.log");
  ASSERT_TRUE(log.starts_with(earlier)) << "the earlier lines are gone";
  EXPECT_TRUE(log.substr(earlier.size()).ends_with(" Close Emulation\r\n")) << log.substr(earlier.size());
}

// Many lines logged at once (a compile, a long .bas) reach the file in a
// few writes, not one or more each.
TEST(Log, ManyLinesTakeAFewWritesNotOneEach) {
  TempDir dir;
  const auto before = ProcessIo();
  ASSERT_TRUE(before.count("syscw")) << "no /proc/self/io to count with";
  {
    LogFile file(dir / "talvoC.log");
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(file.Write("Not compiled: " + std::to_string(i) + ":1 PRINT", 1700000000));
    ASSERT_TRUE(file.Flush());
  }
  const auto after = ProcessIo();
  EXPECT_LE(after.at("syscw") - before.at("syscw"), 4u) << "writes for 2,000 lines";
  const std::string log = ReadText(dir / "talvoC.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2001);
  EXPECT_TRUE(log.ends_with(" Not compiled: 1999:1 PRINT\r\n"));
}

// A log that reaches its cap goes aside whole and a new file begins: no
// line of the earlier history is lost.
TEST(Log, PastItsCapTheLogKeepsThePreviousFile) {
  TempDir dir;
  const std::string earlier = EarlierLog(LogFile::kCapBytes - 200);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "talvoC.log", earlier));
  {
    LogFile file(dir / "talvoC.log");
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(file.Write("line " + std::to_string(i), 1700000000));
  }
  const std::string previous = ReadText(dir / "talvoC.old.log");
  const std::string current = ReadText(dir / "talvoC.log");
  ASSERT_TRUE(previous.starts_with(earlier)) << "the earlier lines are gone";
  EXPECT_LE(previous.size(), LogFile::kCapBytes);
  EXPECT_EQ(current.rfind("TalvoC started at ", 0), 0u);
  // Every new line is in one of the two, once, in order.
  const std::string both = previous.substr(earlier.size()) + current.substr(current.find("\r\n") + 2);
  std::vector<std::string> texts;
  for (size_t p = 0; p < both.size();) {
    const size_t e = both.find("\r\n", p);
    ASSERT_NE(e, std::string::npos);
    texts.push_back(both.substr(p + 9, e - p - 9));  // after the time and its blank
    p = e + 2;
  }
  ASSERT_EQ(texts.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(texts[static_cast<size_t>(i)], "line " + std::to_string(i));

  // The next time, the full file replaces the one kept before.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "talvoC.log", EarlierLog(LogFile::kCapBytes)));
  {
    LogFile file(dir / "talvoC.log");
    ASSERT_TRUE(file.Write("after", 1700000000));
  }
  EXPECT_TRUE(ReadText(dir / "talvoC.old.log") == EarlierLog(LogFile::kCapBytes)) << "the full log was not kept";
}

// A line reaches the file within a second of being logged, though the
// program then does nothing more: it is there after a crash or a kill.
TEST(Log, ALineIsInTheFileWithinASecondThoughTheProgramIsKilled) {
  TempDir dir;
  const std::filesystem::path file = dir / "talvoC.log";
  const pid_t child = ::fork();
  if (child == 0) {
    LogFile log(file);
    log.Write("Auto-backup failed: the disk is full", 1700000000);
    for (;;) ::pause();
  }
  ASSERT_GT(child, 0);
  bool seen = false;
  for (int waited = 0; waited < 30000 && !seen; waited += 20) {
    ::usleep(20000);
    seen = ReadText(file).find(" Auto-backup failed: the disk is full\r\n") != std::string::npos;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(seen) << "the line was not in the file: " << ReadText(file);
}

// Two copies of the program writing one log lose no line when it turns to
// a new file: each counts the file's own length, the turn is made under the
// file's lock, and the one whose file went aside opens the new one.
TEST(Log, TwoWritersTurningTheLogAsideLoseNoLine) {
  TempDir dir;
  constexpr std::uintmax_t kCap = 32u << 10;
  const std::string earlier = EarlierLog(kCap * 9 / 10);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "talvoC.log", earlier));
  {
    LogFile a(dir / "talvoC.log", kCap), b(dir / "talvoC.log", kCap);
    for (int i = 0; i < 500; ++i) {
      ASSERT_TRUE(a.Write("first writer " + std::to_string(i), 1700000000));
      ASSERT_TRUE(a.Flush());
      ASSERT_TRUE(b.Write("second writer " + std::to_string(i), 1700000000));
      ASSERT_TRUE(b.Flush());
    }
  }
  const std::string previous = ReadText(dir / "talvoC.old.log");
  const std::string current = ReadText(dir / "talvoC.log");
  ASSERT_TRUE(previous.starts_with(earlier)) << "the earlier lines are gone";
  EXPECT_LE(previous.size(), kCap);
  EXPECT_LE(current.size(), kCap);
  const std::string both = previous + current;
  for (const char* writer : {"first writer ", "second writer "}) {
    size_t at = 0;
    for (int i = 0; i < 500; ++i) {
      const std::string line = " " + std::string(writer) + std::to_string(i) + "\r\n";
      const size_t found = both.find(line, at);
      ASSERT_NE(found, std::string::npos) << writer << i << " is missing or out of order";
      EXPECT_EQ(both.find(line, found + 1), std::string::npos) << writer << i << " twice";
      at = found;
    }
  }
}

// Another program holding the log's lock (flock(1), a backup tool) is never
// waited for: a flush keeps the lines for the log's own thread, which writes
// them once the lock is let go, and a log that ends while the lock is still
// held writes its lines without it.
TEST(Log, ALockHeldByAnotherProgramIsNeverWaitedFor) {
  TempDir dir;
  const std::filesystem::path file = dir / "talvoC.log";
  {
    test::LockHolder holder(file);
    ASSERT_TRUE(holder.Locked());
    LogFile log(file);
    ASSERT_TRUE(log.Write("Init Emulation", 1700000000));
    EXPECT_FALSE(log.Flush()) << "the flush waited for the lock";
    EXPECT_TRUE(holder.Holding());
    holder.LetGo();
    bool seen = false;
    for (int waited = 0; waited < 30000 && !seen; waited += 20) {
      ::usleep(20000);
      seen = ReadText(file).find(" Init Emulation\r\n") != std::string::npos;
    }
    EXPECT_TRUE(seen) << "the log's thread did not write the lines kept: " << ReadText(file);
  }
  test::LockHolder holder(file);
  ASSERT_TRUE(holder.Locked());
  {
    LogFile log(file);
    ASSERT_TRUE(log.Write("Close Emulation", 1700000000));
  }
  EXPECT_TRUE(holder.Holding()) << "the log's end waited for the lock";
  const std::string log = ReadText(file);
  EXPECT_NE(log.find(" Close Emulation\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.rfind("TalvoC started at ", 0), 0u) << log;
}

// A log that cannot be renamed aside (a folder stands in the way) begins
// anew in place, saying why, instead of growing without end.
TEST(Log, ALogThatCannotGoAsideBeginsAnewInPlace) {
  TempDir dir;
  constexpr std::uintmax_t kCap = 16u << 10;
  std::filesystem::create_directories(dir / "talvoC.old.log" / "inside");
  {
    LogFile file(dir / "talvoC.log", kCap);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_TRUE(file.Write("line " + std::to_string(i), 1700000000));
      if (i % 10 == 0) {
        ASSERT_TRUE(file.Flush());
      }
    }
  }
  const std::string log = ReadText(dir / "talvoC.log");
  EXPECT_LE(log.size(), kCap);
  EXPECT_EQ(log.rfind("TalvoC started at ", 0), 0u);
  EXPECT_NE(log.find(" The log could not be kept as talvoC.old.log ("), std::string::npos) << log.substr(0, 300);
  EXPECT_TRUE(log.ends_with(" line 1999\r\n"));
}

TEST(TransferFile, ReadTriesTheDefaultExtensionAndRaisesFileNotFound) {
  TempDir dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "prog.bas", std::string_view("10 REM")));
  TransferState t;
  std::vector<std::string> reports;
  auto raise = [&](std::string_view text) { reports.emplace_back(text); };
  t.TransferFileName = (dir / "prog").string();
  EXPECT_EQ(ReadTransferFile(t, ".bas", raise), "Ok");
  EXPECT_EQ(t.TransferFileName, (dir / "prog.bas").string());
  EXPECT_EQ(t.FileBuffer.size(), 6u);
  t.TransferFileName = (dir / "other").string();
  EXPECT_EQ(ReadTransferFile(t, ".bas", raise), "File not found");
  EXPECT_EQ(t.TransferFileName, (dir / "other.bas").string());
  EXPECT_EQ(reports, std::vector<std::string>{"File not found"});
}

TEST(TransferFile, WriteRefusesControlCharactersAndReportsSaveFailed) {
  TempDir dir;
  RecordingUi ui;
  std::vector<std::string> reports;
  auto raise = [&](std::string_view text) { reports.emplace_back(text); };
  TransferState t;
  t.TransferData = {1, 2, 3};
  t.TransferFileName = (dir / "a\tb.tvc").string();
  EXPECT_FALSE(WriteTransferFile(t, ui, raise));
  EXPECT_FALSE(std::filesystem::exists(dir / "a\tb.tvc"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Invalid Filename:\ra\tb.tvc");
  EXPECT_EQ(ui.messages[0].caption, "File Error");
  t.TransferFileName = (dir / "missing" / "x.tvc").string();
  EXPECT_FALSE(WriteTransferFile(t, ui, raise));
  EXPECT_EQ(ui.messages[1].text,
            "Could not write the file:\rx.tvc\rThe folder " + (dir / "missing").string() + " does not exist.");
  EXPECT_EQ(reports, (std::vector<std::string>{"Save Failed", "Save Failed"}));
  t.TransferFileName = (dir / "x.tvc").string();
  EXPECT_TRUE(WriteTransferFile(t, ui, raise));
  EXPECT_EQ(ReadText(dir / "x.tvc"), std::string("\1\2\3"));
}

TEST(TransferFile, CheckedReadNamesAMissingFile) {
  RecordingUi ui;
  EXPECT_FALSE(ReadFileChecked(ui, "/nonexistent/q.tap"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Could not open the file:\rq.tap\rThe file does not exist.");
  EXPECT_EQ(LowerExtension("/a.b/C.TZX"), ".tzx");
  EXPECT_EQ(LowerExtension("/a.b/noext"), "");
}

// A file over the 16 MiB the readers take whole is refused with its size
// and the limit, here and through the tape window's Add > From File...; one
// of exactly 16 MiB is read.
TEST(TransferFile, AFileOverTheLimitIsRefusedWithItsSizeAndTheLimit) {
  TempDir dir;
  const std::string big = (dir / "big.bin").string();
  ASSERT_TRUE(platform::WriteFileAtomic(big, std::string_view("")));
  ASSERT_EQ(::truncate(big.c_str(), kMaxTransferFileBytes), 0);
  RecordingUi ui;
  EXPECT_TRUE(ReadFileChecked(ui, big));
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(::truncate(big.c_str(), kMaxTransferFileBytes + 1), 0);
  const std::string why = "Could not open the file:\rbig.bin\rFile too large: 16777217 bytes; the limit is 16777216 bytes (16 MiB).";
  EXPECT_FALSE(ReadFileChecked(ui, big));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, why);
  EXPECT_EQ(ui.messages[0].caption, "File Error");
  EXPECT_EQ(FileTooLargeText(70000, 65535), "File too large: 70000 bytes; the limit is 65535 bytes.");

  test::BackEndBench b;
  FileContext c = b.Context("");
  EXPECT_FALSE(ImportFileToTape(c, big, false));
  ASSERT_EQ(b.ui.messages.size(), 1u);
  EXPECT_EQ(b.ui.messages[0].text, why);
  EXPECT_TRUE(b.tape.TapeEntries.empty());
}
