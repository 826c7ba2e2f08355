#include <gtest/gtest.h>

#include <unistd.h>

#include "file_test_host.h"
#include "files/log.h"
#include "files/tape_edit.h"
#include "files/transfer.h"
#include "platform/file_io.h"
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
  ASSERT_TRUE(WriteLogTo(dir / "talvoC.log", "Init Emulation", t));
  ASSERT_TRUE(WriteLogTo(dir / "talvoC.log", "Close Emulation", t + 1));
  std::string log = ReadText(dir / "talvoC.log");
  EXPECT_EQ(log.rfind("TalvoC started at ", 0), 0u);
  EXPECT_NE(log.find(" Init Emulation\r\n"), std::string::npos);
  EXPECT_LT(log.find("Init Emulation"), log.find("Close Emulation"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST(Log, AnUnwritableLogIsSkipped) {
  TempDir dir;
  EXPECT_FALSE(WriteLogTo(dir / "no" / "such" / "talvoC.log", "Init Emulation", 0));
  EXPECT_NO_THROW(WriteLog("Modify ROMs"));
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
