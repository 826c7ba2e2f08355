// What the statements the traps take over leave for the output after them:
// each direct command entered as the IDE enters it, held against the machine
// without the traps (core/machine_reference.h) typed the same lines at key
// by key. With the reports printed by the ROM everything must match: the
// screen system variables, the whole screen and the report. With the report
// window showing the reports the ROM prints none, so the lower screen is left
// out, but the upper screen and where printing goes on must still match.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/booted_spectrum.h"
#include "core/machine_reference.h"
#include "core/system_variables.h"
#include "files/test_util.h"

namespace talvoc {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> steps;
};

constexpr const char* kFull = "CLS: FOR i=1 TO 22: PRINT i: NEXT i";
constexpr const char* kAlmostFull = "CLS: FOR i=1 TO 21: PRINT i: NEXT i";
constexpr const char* kScrolling = ": FOR i=1 TO 25: PRINT i: NEXT i";
const std::string kRem(": REM " + std::string(40, 'x'));  // the typed line takes three rows

const std::vector<Case> kTapeCases = {
    {"a snapshot saved at a fresh start", {{"SAVE \"p.sna\": PRINT 2"}, {"PRINT 3"}}},
    {"SAVE on a full screen", {{kFull}, {std::string("SAVE \"x\" CODE 16384,10") + kScrolling}, {"PRINT 3"}}},
    {"LOAD on a full screen", {{kFull}, {std::string("LOAD \"x\" CODE") + kScrolling}, {"PRINT 3"}}},
    {"VERIFY on a full screen", {{kFull}, {std::string("VERIFY \"x\" CODE") + kScrolling}, {"PRINT 3"}}},
    {"a program SAVEd and MERGEd", {{"CLS"}, {"SAVE \"p\": MERGE \"p\": PRINT 2"}, {"PRINT 3"}}},
    {"a snapshot LOADed on a full screen",
     {{kFull}, {std::string("LOAD \"p.sna\"") + kScrolling}, {"PRINT 3"}}},
    {"a SAVE typed on three rows",
     {{kAlmostFull}, {"SAVE \"x\" CODE 16384,10: PRINT 2" + kRem}, {"PRINT 3"}}},
    {"the lower screen grown by the program",
     {{"CLS"}, {"PRINT #1;\"a\"'\"b\"'\"c\""}, {std::string("PRINT 1") + kScrolling}}},
};

// The numbers of the RAM-disk statements as expressions: the ROM's syntax
// check, which puts the hidden form after a number, passes them by.
const std::vector<Case> kRamDiskCases = {
    {"a catalogue that scrolled",
     {"FOR i=1 TO 25: SAVE !(\"h\"+STR$ i) CODE VAL \"16384\",VAL \"10\": NEXT i: CLS: CAT !",
      "FOR i=1 TO 30: PRINT i: NEXT i"}},
    {"SAVE ! on a full screen",
     {kFull, std::string("SAVE !\"r\" CODE VAL \"16384\",VAL \"10\"") + kScrolling, "PRINT 3"}},
    {"LOAD ! on a full screen", {kFull, std::string("LOAD !\"r\" CODE") + kScrolling, "PRINT 3"}},
    {"ERASE ! on a full screen", {kFull, std::string("ERASE !\"r\"") + kScrolling, "PRINT 3"}},
};

// Runs a direct command on our machine as the IDE enters it, answering
// "scroll?" with y; true when it reached its report.
bool RunStep(HeadlessSpectrum& zx, const std::string& line) {
  Machine& m = zx.M();
  const int before = zx.EditorReturns;
  zx.RunDirectCommand(line, 50);
  for (int frame = 0; frame < 3000 && zx.EditorReturns == before && m.CPU.Running; ++frame) {
    if (m.TypedChars.empty() && zx.ScreenRow(23).rfind("scroll?", 0) == 0) {
      if (m.Rom128Paged) {
        // ROM 0 reads the keyboard itself: Y held for a few frames.
        zx.Zx().Keys.MapPCKey('Y', 0);
        for (int i = 0; i < 3; ++i) zx.Frame();
        zx.Zx().Keys.MapPCKey('Y', 1);
      } else {
        zx.Zx().Keys.AddTypedChar('y');
      }
    }
    zx.Frame();
  }
  return zx.EditorReturns != before;
}

void RunCases(bool with128k, bool notify, const std::vector<Case>& cases) {
  test::TempDir ours, theirs;
  test::RecordingUi ui;  // answers No to any question
  auto zx = testing_rom::Boot(with128k, notify);
  REQUIRE_BOOTED(zx);
  zx->Zx().Transfer.ProgramFolder = ours.path().string();
  zx->Zx().SetFileUi(&ui);
  testing_rom::MachineReference machine(with128k, theirs.path());
  ASSERT_TRUE(machine.Zx());
  for (const Case& c : cases) {
    for (const std::string& line : c.steps) {
      SCOPED_TRACE(std::string(c.what) + ": " + line);
      ASSERT_TRUE(RunStep(*zx, line)) << "our machine did not finish the line";
      ASSERT_TRUE(machine.Type(line)) << "the machine did not finish the line";
      const Machine& m = zx->M();
      const Machine& r = machine.Zx()->M();
      EXPECT_EQ(testing_rom::ScreenVariables(m, !notify), testing_rom::ScreenVariables(r, !notify));
      const int rows = notify ? 24 - std::max<int>(2, m.Memory[sysvar::DF_SZ]) : 24;
      for (int row = 0; row < rows; ++row)
        EXPECT_EQ(zx->ScreenRow(row), machine.Zx()->ScreenRow(row)) << "row " << row;
    }
  }
}

// The statements on the 48K machine (tape) and the 128K one (RAM disk),
// each with the reports printed by the ROM and with the report window.
struct Statements {
  const char* name;
  bool with128k, notify;
  const std::vector<Case>* cases;
};

void PrintTo(const Statements& s, std::ostream* out) { *out << s.name; }

class ScreenAfterTraps : public ::testing::TestWithParam<Statements> {};

TEST_P(ScreenAfterTraps, LeaveTheScreenAsTheMachineDoes) {
  RunCases(GetParam().with128k, GetParam().notify, *GetParam().cases);
}

INSTANTIATE_TEST_SUITE_P(Statements, ScreenAfterTraps,
                         ::testing::Values(Statements{"TapeWithReportsPrinted", false, false, &kTapeCases},
                                           Statements{"TapeWithTheReportWindow", false, true, &kTapeCases},
                                           Statements{"RamDiskWithReportsPrinted", true, false, &kRamDiskCases},
                                           Statements{"RamDiskWithTheReportWindow", true, true, &kRamDiskCases}),
                         [](const ::testing::TestParamInfo<Statements>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoc
