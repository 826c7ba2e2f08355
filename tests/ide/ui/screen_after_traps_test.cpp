// What the statements the traps take over leave for the output after them,
// as a user meets it: each line typed in the listing from a fresh start, the
// report window showing the reports and "scroll?" answered with Y in the
// display window; held against the machine without the traps
// (core/machine_reference.h) typed the same lines at key by key.
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "core/machine_reference.h"
#include "core/system_variables.h"
#include "desktop_fixture.h"
#include "emulation/headless.h"

namespace talvoc::test {
namespace {

class ScreenAfterTraps : public Desktop {
 protected:
  TempDir ownDir, referenceDir;
  ReportWindowCloser report_;

  bool AskedToScroll() { return M().CPU.Running && ScreenRowText(M(), 23).rfind("scroll?", 0) == 0; }

  // Types the line in the listing and runs it to its report, which the
  // report window shows.
  std::string Run(const std::string& line) {
    report_.Reported.clear();
    if (!Activate() || !EnterCommand(line.c_str())) return "(did not run)";
    for (;;) {
      if (!WaitFor([&] { return !report_.Reported.empty() || AskedToScroll(); }, 20000)) return "(no report)";
      if (!report_.Reported.empty()) break;
      QWidget* display = FocusDisplay();
      if (!display) return "(no display window)";
      QTest::keyClick(display, Qt::Key_Y);
      WaitFor([&] { return !AskedToScroll(); });
    }
    WaitFor([&] { return !M().CPU.Running; });
    return report_.Reported;
  }

  // Each line on both machines: the report as on the machine, where printing
  // goes on, and the upper screen (above the lower screen as this machine
  // has it: the report window shows the report, so the ROM printed none).
  void RunLines(const std::vector<std::string>& lines) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    const bool with128k = M().Rom128Loaded != 0;
    testing_rom::MachineReference machine(with128k, referenceDir.path());
    ASSERT_TRUE(machine.Zx()) << "the ROM images";
    Main().Emu().Zx().Transfer.ProgramFolder = ownDir.path().string();
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      const std::string report = Run(line);
      ASSERT_TRUE(machine.Type(line)) << "the machine did not finish the line";
      EXPECT_EQ(report, machine.Zx()->ScreenRow(23));
      EXPECT_EQ(testing_rom::ScreenVariables(M(), false),
                testing_rom::ScreenVariables(machine.Zx()->M(), false));
      const int lower = std::max<int>(2, M().GetByte(sysvar::DF_SZ));
      for (int row = 0; row < 24 - lower; ++row)
        EXPECT_EQ(ScreenRowText(M(), row), machine.Zx()->ScreenRow(row)) << "row " << row;
    }
  }
};

TEST_F(ScreenAfterTraps, SnapshotSaveAndAGrownLowerScreenLeaveScrollingAsOnTheMachine) {
  RunLines(
      {"SAVE \"p.sna\": PRINT 2", "PRINT #1;\"a\"'\"b\"'\"c\"", "PRINT 1: FOR i=1 TO 25: PRINT i: NEXT i"});
}

TEST_F(ScreenAfterTraps, ARamDiskCatalogueThatScrolledLeavesScrollingAsOnTheMachine) {
  // The numbers as expressions: the ROM's syntax check, which puts the
  // hidden form after a number, passes the RAM-disk statements by.
  RunLines({"FOR i=1 TO 25: SAVE !(\"h\"+STR$ i) CODE VAL \"16384\",VAL \"10\": NEXT i: CLS: CAT !",
            "FOR i=1 TO 30: PRINT i: NEXT i"});
}

}  // namespace
}  // namespace talvoc::test
