// A file that cannot be opened gets one message that names it and says why,
// however it came: File > Open, or a second start of the program handing it
// over. A TZX image whose every block is known opens without a warning.
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basic/program_area.h"
#include "desktop_fixture.h"
#include "files/snapshot.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "ide/single_instance.h"
#include "platform/file_io.h"
#include "basic/program_fixture.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// The broken files are derived from images the program's own writers make, so each differs from a
// good file in one known way. A table then pairs a way of opening with the exact text expected,
// and one loop runs every case against the same running machine.
TEST_F(Desktop, EveryFileThatCannotBeOpenedGetsOneMessageNamingItAndTheReason) {
  ReportWindowCloser report;  // of the program that does load
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // The files, made from the machine as it is.
  const std::vector<uint8_t> z80 = BuildZ80(M(), Z80Version::V35, false);
  std::vector<uint8_t> past = z80;
  // The block follows the 30-byte base header, a 2-byte length and 54 bytes of further header, so
  // its own length word is at 86. Claiming the size of the whole file there must overrun, as 86
  // bytes are already used.
  PutWord(&past[32 + 54], static_cast<uint16_t>(past.size()));  // the first block's length
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "past.z80", past));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "cut.z80",
                                        std::vector<uint8_t>(z80.begin(), z80.begin() + static_cast<long>(z80.size() / 2))));
  // A version 1 file packs the 48K in one stream: cut short, it lacks the top of memory.
  const std::vector<uint8_t> v1 = BuildZ80(M(), Z80Version::V145, false);
  // Bit 5 of header byte 12 marks a packed version 1 image. Without it the cut below would
  // exercise the unpacked reader instead.
  ASSERT_TRUE(v1[12] & 0x20) << "not packed";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "v1cut.z80",
                                        std::vector<uint8_t>(v1.begin(), v1.begin() + static_cast<long>(v1.size() * 2 / 3))));
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "big.sna", std::string_view("")));
  // Growing an empty file gives the size without writing the content: 16 << 20 is 16777216, and
  // one more byte is the smallest size over the limit.
  fs::resize_file(dir / "big.sna", (16u << 20) + 1);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "damaged.tvs", std::string(5000, 'd')));
  const std::string line = talvoc::testing::TypedLine(10, "REM from a 1.20 tape");
  // A start line of 32768 means no autostart, and a program length equal to the data size means
  // that no variables follow the program.
  std::vector<uint8_t> tzx = BuildTzxImage(std::vector<TTapeEntry>{*MakeProgramTapeEntry(
      "tape", 32768, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
      static_cast<uint16_t>(line.size()))});
  // Byte 9 is the minor version, after the seven-letter signature, the 0x1A marker and the major
  // version.
  tzx[9] = 20;  // version 1.20
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "new.tzx", tzx));

  SingleInstance first(dir.path());
  // The role must be taken before any case forks, or the child would become the first instance
  // itself.
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  Main().SetInstance(&first);
  const std::string folder = dir.path().string();
  const auto openThroughTheMenu = [&](const char* name) {
    // The name is copied because this inner function runs from the table, long after the outer
    // call has returned.
    return [&, name] {
      fileUi.dialogAnswer = {true, {(dir / name).string()}};
      Main().UpdateMenu();
      Main().Item("Load1")->trigger();
    };
  };
  const auto handOver = [&](const std::string& path) {
    return [&, path] {
      const pid_t pid = fork();
      if (pid == 0) {
        // The child leaves through _exit, so it never runs the test's destructors or the exit
        // handlers inherited from the parent.
        SingleInstance second(folder);
        if (second.Acquire() != SingleInstance::Role::Second) _exit(2);
        _exit(second.SendHandOff(path) ? 0 : 3);
      }
      int status = -1;
      // waitpid with WNOHANG gives 0 while the child runs. Polling keeps this process, which is
      // also the receiver, free to take the hand-over; a blocking wait would hold it up.
      EXPECT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    };
  };
  const std::string tooLarge = "File too large: 16777217 bytes; the limit is 16777216 bytes (16 MiB).";
  struct Case {
    const char* what;
    std::function<void()> open;
    std::string message;  // "" for none: the file opens
  };
  const Case cases[] = {
      {"a snapshot over the size limit", openThroughTheMenu("big.sna"),
       "Could not open the file:\rbig.sna\r" + tooLarge},
      {"a .z80 block running past the end of the file", openThroughTheMenu("past.z80"),
       std::string("Could not open the file:\rpast.z80\r") + kZ80CutShortError},
      {"a .z80 file cut short", openThroughTheMenu("cut.z80"),
       std::string("Could not open the file:\rcut.z80\r") + kZ80CutShortError},
      {"a packed version 1 .z80 file cut short", openThroughTheMenu("v1cut.z80"),
       std::string("Could not open the file:\rv1cut.z80\r") + kZ80CutShortError},
      {"a damaged session file", openThroughTheMenu("damaged.tvs"),
       "Could not open the file:\rdamaged.tvs\rThe file is not a session file, or it is damaged."},
      {"a TZX image of version 1.20", openThroughTheMenu("new.tzx"), ""},
      {"a missing file handed over by a second start", handOver((dir / "no" / "such.bas").string()),
       "Could not open the file:\rsuch.bas\rFile not found"},
      {"a folder handed over by a second start", handOver(folder), "Could not open the file:\r" +
                                                                        fs::path(folder).filename().string() +
                                                                        "\rNot a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages left from the previous case would otherwise end the wait below at once and spoil
    // the comparison.
    fileUi.messages.clear();
    c.open();
    if (c.message.empty()) {
      EXPECT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 10) >= 0; })) << "the program was not loaded";
    } else {
      EXPECT_TRUE(WaitFor([&] { return !fileUi.messages.empty(); }));
    }
    QTest::qWait(200);  // a second box would have come by now
    std::vector<std::string> shown;
    for (const auto& m : fileUi.messages) shown.push_back(m.caption + ": " + m.text);
    // Comparing the whole list checks the count, caption and text together: a repeated box gives
    // two entries and fails, as does any warning for the TZX image.
    EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{"File Error: " + c.message});
    // A LOAD may still be running; the next case starts once the machine has stopped or the wait
    // has run out.
    WaitFor([&] { return !M().CPU.Running; });
  }
  // The window was given the address of a local object, so it is detached before that object is
  // destroyed.
  Main().SetInstance(nullptr);
}

}  // namespace
}  // namespace talvoc::test
