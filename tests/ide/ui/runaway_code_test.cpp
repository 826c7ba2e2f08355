// Machine code that runs away, met as users meet it: a program opened from
// its tape, and a direct command typed in the listing that calls code which
// crashes the machine. Whatever the code does, the windows stay responsive
// (a timer fires while it runs), and Force BREAK brings back the machine as
// it was before the command, with the program's lines, and it works again.
#include <QTimer>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "basic/program_area.h"
#include "tape_desktop.h"

namespace talvoc::test {
namespace {

using namespace std::string_literals;  // the bytes hold zeros

// Where line 10's REM text starts once the program is loaded: code kept
// there is called with RANDOMIZE USR 23760.
constexpr uint16_t kCodeAt = 0x5CCB + 5;

std::string Word(uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

// count bytes from a generator of a fixed seed (its sequence is the same on
// every standard library).
std::string RandomBytes(uint32_t seed, size_t count) {
  std::mt19937 bytes(seed);
  std::string s;
  for (size_t i = 0; i < count; ++i) s.push_back(static_cast<char>(bytes() & 0xFF));
  return s;
}

class RunawayCode : public TapeDesktop {
 protected:
  void SetUp() override {
    TapeDesktop::SetUp();
    // A runaway that would hang the test fails it within this time.
    limit_.emplace(15000);
    reports_.emplace();
  }
  void TearDown() override {
    reports_.reset();
    limit_.reset();
    TapeDesktop::TearDown();
  }

  // Opens the tape of this program, as File > Open does.
  void OpenProgram(const char* name, const std::string& image, size_t programLength) {
    image_.assign(image.begin(), image.end());
    WriteProgramTape(dir / (name + ".tap"s), image_, programLength);
    Open(dir / (name + ".tap"s));
    ASSERT_TRUE(WaitFor([&] { return ProgramImage() == image_ && !M().CPU.Running; }, 10000));
  }

  // Types a direct command on a line of its own below the program, as the
  // user does, and enters it.
  void EnterBelowTheProgram(const char* command) {
    ASSERT_TRUE(Activate());
    QTest::keyClick(Main().Listing(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Main().Listing(), Qt::Key_Return);
    returns_ = Main().EditorReturns;
    EnterCommand(command);  // it may be back before it is seen running
  }

  // A timer set now fires in its time: the event loop turns.
  bool TimerFires(int ms) {
    bool fired = false;
    QTimer::singleShot(ms, [&] { fired = true; });
    return WaitFor([&] { return fired; }, ms + 30000);
  }

  // The machine works: a command's result is on the screen.
  void ComputesAgain() {
    settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
    EnterBelowTheProgram("CLS: PRINT 6*7");
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns_ && !M().CPU.Running; }, 5000));
    EXPECT_TRUE(CellShows(M(), 0, 0, '4') && CellShows(M(), 0, 1, '2'));
    EXPECT_EQ(ProgramImage(), image_);
  }

  std::optional<WatchdogLimit> limit_;
  // The report window is closed as soon as it shows, as the user closes it.
  std::optional<ReportWindowCloser> reports_;
  std::vector<uint8_t> image_;
  int returns_ = 0;
};

// A loader whose variables came in the wrong order: the code it calls at
// VARS+6 starts with a POP BC (the array's name byte), so its RET goes back
// into the calculator with nothing stacked. The command ends at once with
// report C. The report window waits for the user while the event loop turns
// (timers fire); Escape closes it, and the program is as it was.
TEST_F(RunawayCode, ALoadersCodeInTheWrongPlaceEndsWithAReportAndKeepsTheProgram) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  reports_.reset();                 // this report window is the user's to close
  // n = 1, then a$(4) holding LD BC,42: RET after its header.
  const std::string loader = basic::LineRecordBytes(10, "\xEA loader\r");
  OpenProgram("loader", loader + "n\0\0\x01\0\0" "\xC1\x07\0\x01\x04\0\x01\x2A\0\xC9"s, loader.size());
  std::string title;
  int ticksWhileShown = 0;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    ui::TForm* report = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
    if (!report || !report->isVisible() || ++ticksWhileShown < 5) return;
    title = report->windowTitle().toStdString();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : report, Qt::Key_Escape);
  });
  user.start();
  EnterBelowTheProgram("CLS: PRINT USR (PEEK 23627+256*PEEK 23628+6)");
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns_ && !M().CPU.Running; }, 5000));
  EXPECT_EQ(title, "C Nonsense in BASIC, 0:2");
  EXPECT_FALSE(M().ProgramActive);
  EXPECT_EQ(ProgramImage(), image_);
  EXPECT_NE(Main().Editor().EditText.find("10 REM  loader"), std::string::npos) << Main().Editor().EditText;
  // The run is over and left the program as it was: there is nothing for
  // Force BREAK to take back.
  Main().OnEnterMenuLoop();
  EXPECT_FALSE(Main().Item("ForceBREAK1")->isEnabled());
  Main().OnExitMenuLoop();
  ComputesAgain();
}

// Where a runaway leaves the machine: half a second on, or where it stops.
enum class Left {
  Running,       // it runs on
  AtTheMonitor,  // stopped for the CPU monitor (a HALT with interrupts off)
  Waiting,       // stopped in the ROM's key wait with its command still active
  Ended,         // its command ended (a report, or the start-up it ran into), the program's lines changed
};

struct Runaway {
  const char* name;
  std::string code;     // line 10's REM text, at kCodeAt
  const char* command;  // the direct command that runs it
  Left left;
};

void PrintTo(const Runaway& r, std::ostream* out) { *out << r.name; }

const std::vector<Runaway>& Runaways() {
  static const std::vector<Runaway> cases = {
      // The code was never loaded: NOPs up to the stack and the UDGs.
      {"IntoZeroedMemory", "", "RANDOMIZE USR 60000", Left::AtTheMonitor},
      // The middle of an instruction of the ROM's editor.
      {"IntoTheRomsMiddle", "", "RANDOMIZE USR 5000", Left::Waiting},
      {"IntoRandomBytes", RandomBytes(3, 200), "RANDOMIZE USR 23760", Left::Running},
      {"DiHalt", "\xF3\x76", "RANDOMIZE USR 23760", Left::AtTheMonitor},
      // DI: RET, and DI: RST 8 (report R); the command's report waits at
      // the ROM's HALT in MAIN-4 with the interrupts off.
      {"BackToBasicWithInterruptsOff", "\xF3\xC9", "RANDOMIZE USR 23760", Left::AtTheMonitor},
      {"AReportWithInterruptsOff", "\xF3\xCF\x1A", "RANDOMIZE USR 23760", Left::AtTheMonitor},
      {"JumpToItself", "\xC3"s + Word(kCodeAt), "RANDOMIZE USR 23760", Left::Running},
      // LD HL,0: LD DE,5C00h: LD BC,B6h: LDIR: RET; the system variables
      // become the ROM's first bytes.
      {"GarbageOverTheSystemVariables", "\x21\0\0\x11\0\x5C\x01\xB6\0\xED\xB0\xC9"s, "RANDOMIZE USR 23760",
       Left::Running},
      // LD HL,(VARS): LD (PROG),HL: JP 5000; the listing is empty.
      {"EmptiedProgramAreaThenIntoTheRom", "\x2A\x4B\x5C\x22\x53\x5C\xC3\x88\x13"s, "RANDOMIZE USR 23760",
       Left::Waiting},
      // LD HL,0: ADD HL,SP: EX DE,HL: LD HL,data: LD BC,64: LDIR: RET; the
      // stack becomes random bytes, and the ROM overwrites the program
      // before it reports "4 Out of memory".
      {"RandomBytesOverTheStack",
       "\x21\0\0\x39\xEB\x21"s + Word(kCodeAt + 14) + "\x01\x40\0\xED\xB0\xC9" + RandomBytes(28, 64),
       "RANDOMIZE USR 23760", Left::Ended},
      // DI: JP 0; the machine starts up afresh, its program gone.
      {"IntoTheStartUpWithInterruptsOff", "\xF3\xC3\0\0"s, "RANDOMIZE USR 23760", Left::Ended},
      // LD HL,5C00h: loop: LD (HL),A: INC A: INC HL: JR loop; it writes over
      // the system variables, the program and itself.
      {"LoopWritingOverTheSystemVariables", "\x21\0\x5C\x77\x3C\x23\x18\xFB"s, "RANDOMIZE USR 23760",
       Left::Running},
      // LD HL,4000h: LD DE,4001h: LD BC,BFFFh: LD (HL),FFh: LDIR, which
      // overwrites itself.
      {"LdirOverAllTheRam", "\x21\0\x40\x11\x01\x40\x01\xFF\xBF\x36\xFF\xED\xB0"s, "RANDOMIZE USR 23760",
       Left::Running},
  };
  return cases;
}

class RunawayKinds : public RunawayCode, public ::testing::WithParamInterface<Runaway> {
 protected:
  ui::TForm* CpuWindow() { return ui::TApplication::Instance().Made(QStringLiteral("CPUWindow")); }
  Left WhereLeft() {
    if (M().CPU.Running) return Left::Running;
    if (CpuWindow() && CpuWindow()->isVisible()) return Left::AtTheMonitor;
    return M().ProgramActive ? Left::Waiting : Left::Ended;
  }
};

TEST_P(RunawayKinds, ForceBreakBringsTheMachineAndTheProgramBack) {
  const Runaway& c = GetParam();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  const std::string program =
      basic::LineRecordBytes(10, "\xEA"s + c.code + "\r") + basic::LineRecordBytes(20, "\xF5\"kept\"\r");
  OpenProgram(c.name, program, program.size());
  EnterBelowTheProgram(c.command);
  // It runs away for a while: the windows answer all along. One that stops
  // somewhere gets there however long a busy host takes to run it there.
  EXPECT_TRUE(TimerFires(500));
  if (c.left != Left::Running) WaitFor([&] { return WhereLeft() == c.left; }, 30000);
  EXPECT_EQ(WhereLeft(), c.left);
  if (c.left == Left::Ended) {
    EXPECT_NE(ProgramImage(), image_);
  }

  Desktop::Choose("ForceBREAK1");
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 5000));
  EXPECT_FALSE(M().ProgramActive);
  EXPECT_EQ(ProgramImage(), image_);
  // The CPU monitor that came up for a stop is closed by the user.
  if (CpuWindow() && CpuWindow()->isVisible()) {
    CpuWindow()->close();
    ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 5000));
  }
  EXPECT_TRUE(WaitFor([&] { return Main().Editor().EditText.find("20 PRINT \"kept\"") != std::string::npos; }))
      << Main().Editor().EditText;
  ComputesAgain();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunawayKinds, ::testing::ValuesIn(Runaways()),
                         [](const ::testing::TestParamInfo<Runaway>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoc::test
