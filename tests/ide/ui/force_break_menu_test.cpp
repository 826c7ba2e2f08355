// Force BREAK is offered in the Run menu whenever a run may need taking
// back, and only then, as a user finds it: a fresh start, the program typed
// into the listing, a command typed below it, and the menu opened (which
// sets its items' states) once the run is where it goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTimer>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ide/ui/first_use_fixture.h"

namespace talvoc::test {
namespace {

// Where the run is when the menu opens.
enum class RunReached {
  StartingUp,  // no run: the ROM's own start-up, before its editor came
  Stopped,     // back in the editor, which has the machine
  RunsOn,      // the machine runs on
  Paused,      // stopped with the program still active
};

struct MenuCase {
  const char* name;
  std::vector<std::string> program;
  const char* command;  // typed below the program; none: no run
  RunReached until;
  bool offered;
  int breakpointAt = 0;  // a line given a breakpoint (F5) before the run
};

void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

const std::vector<MenuCase>& ForceBreakCases() {
  static const std::vector<MenuCase> cases = {
      {"TheRomStartingUp", {}, nullptr, RunReached::StartingUp, false},
      {"InTheEditorAfterTheStart", {"10 PRINT 1"}, nullptr, RunReached::Stopped, false},
      {"AProgramRuns", {"10 GO TO 10"}, "RUN", RunReached::RunsOn, true},
      // The ROM reads the keys itself while the program waits in its INPUT.
      {"AProgramWaitsForItsInput", {"10 INPUT a", "20 PRINT a"}, "RUN", RunReached::RunsOn, true},
      {"AProgramPausedAtABreakpoint", {"10 LET a=1", "20 LET b=2"}, "RUN", RunReached::Paused, true, 20},
      // The report window shows "6 Number too big" and the user closes it.
      {"ARunEndedWithItsReportAnswered", {"10 LET a=1", "20 PRINT 1/0"}, "RUN", RunReached::Stopped, false},
      {"ARunEndedWithItsOK", {"10 LET a=1"}, "RUN", RunReached::Stopped, false},
      // Code in the first user-defined graphic that writes over the system
      // variables, the program and itself (LD HL,5C00h: loop: LD (HL),A:
      // INC A: INC HL: JR loop).
      {"CodeRunningAway",
       {"10 FOR i=0 TO 7: READ b: POKE USR \"a\"+i,b: NEXT i: RANDOMIZE USR USR \"a\"",
        "20 DATA 33,0,92,119,60,35,24,251"},
       "RUN", RunReached::RunsOn, true},
      // The run wrote into its own line 10 (the first byte after REM).
      {"ARunThatChangedItsLines", {"10 REM x", "20 POKE 23760,65"}, "RUN", RunReached::Stopped, true},
      // The machine started afresh by the command: the lines are gone.
      {"AResetByTheCommand", {"10 PRINT 1"}, "RANDOMIZE USR 0", RunReached::Stopped, true},
      // NEW, the question about the unsaved program answered No.
      {"NewTypedAsACommand", {"10 PRINT 1"}, "NEW", RunReached::Stopped, true},
  };
  return cases;
}

class MenuStates : public FirstUse, public ::testing::WithParamInterface<MenuCase> {
 protected:
  bool Offered() {
    Main().OnEnterMenuLoop();
    const bool enabled = Main().Item(QStringLiteral("ForceBREAK1"))->isEnabled();
    Main().OnExitMenuLoop();
    return enabled;
  }
  // A timer set now fires in its time: the event loop turns meanwhile.
  void Turn(int ms) {
    bool fired = false;
    QTimer::singleShot(ms, [&] { fired = true; });
    WaitFor([&] { return fired; }, ms + 2000);
  }
};

TEST_P(MenuStates, ForceBreakWheneverARunMayNeedEnding) {
  const MenuCase& c = GetParam();
  if (c.until == RunReached::StartingUp) {
    // The menu opened at the end of a frame of the start-up.
    std::optional<bool> offered;
    const Subscription frames = Main().Emu().FrameEnded.Subscribe([&] {
      if (!offered && M().CPU.Running && Main().EditorReturns == 0) offered = Offered();
    });
    ASSERT_TRUE(Start() && Boot());
    ASSERT_TRUE(offered.has_value()) << "no frame of the start-up was seen";
    EXPECT_EQ(*offered, c.offered);
    return;
  }
  ASSERT_TRUE(FreshStart(c.program));
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  ReportWindowCloser reports;       // the other reports show, and the user closes them
  if (c.breakpointAt) {
    Ed().GoToLine(c.breakpointAt, 1);
    QTest::keyClick(L(), Qt::Key_F5);
  }
  if (c.command) {
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);  // a new row below the program
    QTest::keyClick(L(), Qt::Key_Return);
    const int returns = Main().EditorReturns;
    EnterCommand(c.command);  // it may be back before it is seen running
    switch (c.until) {
      case RunReached::Stopped:
        ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }, 10000));
        EXPECT_FALSE(M().ProgramActive);
        break;
      case RunReached::RunsOn:
        Turn(500);
        ASSERT_TRUE(M().CPU.Running);
        EXPECT_EQ(Main().EditorReturns, returns);
        break;
      case RunReached::Paused:
        ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && M().ProgramActive; }, 10000));
        break;
      case RunReached::StartingUp:
        break;
    }
  }
  EXPECT_EQ(Offered(), c.offered);
  if (c.offered) {
    // Taken back, the run leaves nothing to take back.
    Choose("ForceBREAK1");
    ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; }, 5000));
    EXPECT_FALSE(Offered());
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, MenuStates, ::testing::ValuesIn(ForceBreakCases()),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoc::test
