// Force BREAK from the Run menu, after runs that stop where the ROM's editor
// cannot simply take the machine back: the next command typed in the listing
// and the next F9 work at once, and nothing the run asked for is left waiting.
#include <ostream>
#include <string>

#include "basic/program_area.h"
#include "platform/file_io.h"
#include "tape_desktop.h"

namespace talvoc::test {
namespace {

class ForceBreak : public TapeDesktop {
 public:
  // The runs Force BREAK ends.
  // MERGE "" of a .bas file: the run is taken back to where the tape trap
  // took its state, inside the ROM's LOAD.
  void MergeLines() {
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "more.bas", std::string("100 PRINT 1\r\n110 PRINT 2\r\n")));
    fileUi.dialogAnswer = {true, {(dir / "more.bas").string()}, 0};
    ASSERT_TRUE(Command("MERGE \"\""));
    EXPECT_EQ(NextReport(), "0 OK, 0:1");
    ASSERT_GE(basic::FindLineAddress(M(), 110), 0);
  }
  // Single Step (F7) as the first run since the start: it stops before the
  // program's first statement.
  void FirstRunStepped() {
    ASSERT_TRUE(Activate());
    QTest::keyClick(L(), Qt::Key_F7);
    ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && !M().CPU.Running; }));
  }
  // A machine-code loop never looks at BREAK: the Escape pressed at it is
  // not left for the next command.
  void EscapeAtALoop() {
    ASSERT_TRUE(Command("CLEAR 39999: POKE 40000,24: POKE 40001,254: RANDOMIZE USR 40000"));
    ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && RunsIn(M(), 40000, 40001); }, 30000));
    QTest::keyClick(L(), Qt::Key_Escape);
    // Nothing to wait for: the loop still runs a while later.
    QTest::qWait(200);
    ASSERT_TRUE(M().CPU.Running && M().ProgramActive) << "the loop stopped";
  }

 protected:
  QWidget* L() { return Main().Listing(); }
  // A direct command typed on a new row below the program and entered.
  bool Command(const char* text) {
    if (!Activate()) return false;
    QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(L(), Qt::Key_Return);
    report_.Reported.clear();
    return EnterCommand(text);
  }
  // The next report the program shows (closed as the user closes it).
  std::string NextReport() {
    WaitFor([&] { return !report_.Reported.empty() && !M().CPU.Running; });
    return report_.Reported;
  }
  ReportWindowCloser report_;
};

struct Run {
  const char* name;
  void (ForceBreak::*leave)();  // leaves the run Force BREAK ends
};

void PrintTo(const Run& r, std::ostream* out) { *out << r.name; }

class RunsForceBreakEnds : public ForceBreak, public ::testing::WithParamInterface<Run> {};

TEST_P(RunsForceBreakEnds, TheNextCommandAndRunWork) {
  ASSERT_TRUE(Start() && Boot() && Activate());
  settings.Opt_Predictive = false;
  QTest::keyClicks(L(), "10 PRINT \"ok\"");
  QTest::keyClick(L(), Qt::Key_Return);
  const std::vector<uint8_t> program = ProgramImage();
  ASSERT_EQ(program.size(), 10u);
  (this->*GetParam().leave)();
  if (HasFatalFailure()) return;

  Desktop::Choose("ForceBREAK1");
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; }));
  EXPECT_EQ(ProgramImage(), program);
  ASSERT_TRUE(Command("CLS: PRINT \"alive\""));
  EXPECT_EQ(NextReport(), "0 OK, 0:2");
  EXPECT_TRUE(CellShows(M(), 0, 0, 'a') && CellShows(M(), 0, 4, 'e'));
  ASSERT_TRUE(Activate());
  report_.Reported.clear();
  QTest::keyClick(L(), Qt::Key_F9);
  EXPECT_EQ(NextReport(), "0 OK, 10:1");
  EXPECT_TRUE(CellShows(M(), 0, 0, 'o') && CellShows(M(), 0, 1, 'k'));
}

INSTANTIATE_TEST_SUITE_P(ForceBreak, RunsForceBreakEnds,
                         ::testing::Values(Run{"MergedLines", &ForceBreak::MergeLines},
                                           Run{"FirstRunStepped", &ForceBreak::FirstRunStepped},
                                           Run{"EscapeAtALoop", &ForceBreak::EscapeAtALoop}),
                         [](const ::testing::TestParamInfo<Run>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoc::test
