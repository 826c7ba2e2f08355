/*
 * Checks three services on a bare machine: replacing a ROM error message with custom text, opening
 * a program file by way of a stored snapshot, and continuing or breaking a program. The report
 * tests need a real 48K ROM, because they read the message table in memory and compare it with a
 * clean image afterwards. The others use only the laid-out BASIC areas and a recording host, which
 * supplies the snapshot and counts the calls that come back, so no ROM code has to run.
 */
#include "emulation/program_control.h"

#include <gtest/gtest.h>

#include "basic/edit_line.h"
#include "core/reports.h"
#include "files/snapshot.h"
#include "files/transfer.h"
#include "program_fixture.h"
#include "spectrum48.h"
#include "core/testdata.h"

namespace talvoc::basic {
namespace {

using testing::BasicAreas;


// The ROM's message at address as text (bit 7 of the last character cleared).
std::string MessageAt(const Machine& m, uint16_t address) {
  std::string s;
  // The bound at 4000h, the end of the ROM, stops the walk when no byte with bit 7 set follows.
  for (uint16_t a = address; a < 0x4000; ++a) {
    s.push_back(static_cast<char>(m.Memory[a] & 0x7F));
    if (m.Memory[a] & 0x80) break;
  }
  return s;
}

// The ROM goes both into the reference image and into live memory, so the two start equal and a
// single byte left over after a restore shows up as a difference.
class CustomReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rom = testing::LoadRom48();
    if (!rom) MISSING_TEST_INPUT() << "no 48K ROM image (48.rom)";
    std::copy(rom->begin(), rom->end(), b.m.Rom48Image.begin());
    std::copy(rom->begin(), rom->end(), b.m.Memory.begin());
  }
  bool RomIntact() const {
    return std::equal(b.m.Rom48Image.begin(), b.m.Rom48Image.end(), b.m.Memory.begin());
  }
  BasicAreas b;
};

TEST_F(CustomReportTest, LongTextKeepsTheReportLineWhole) {
  RaiseCustomReport(b.m, kReportR, "BAS: Invalid Video Mode");
  EXPECT_EQ(b.m.CPU.PC, 0x0806);
  EXPECT_EQ(b.m.Memory[0x0807], 0x1A);
  EXPECT_EQ(MessageAt(b.m, 0x1525), "BAS: Invalid Video Mode");
  // The ROM prints ", " from the first message end at or after 1536h.
  uint16_t a = 0x1536;
  while (!(b.m.Memory[a] & 0x80)) ++a;
  EXPECT_EQ(MessageAt(b.m, a + 1), ", ");
  EXPECT_EQ(MessageAt(b.m, 0x1516), "Parameter error");  // the report before is untouched

  RestoreReportTexts(b.m);
  EXPECT_TRUE(RomIntact());
}

// The second report is raised without a restore between, so one restore must still undo both. The
// 200 characters must be cut short: everything from 1555h on has to keep its ROM bytes.
TEST_F(CustomReportTest, TwoReportsInARowAndOverlongText) {
  RaiseCustomReport(b.m, kReportR, std::string(200, 'x'));
  for (uint16_t a = 0x1555; a < 0x1600; ++a) ASSERT_EQ(b.m.Memory[a], b.m.Rom48Image[a]) << a;
  RaiseCustomReport(b.m, kReportR, "File not found");
  EXPECT_EQ(MessageAt(b.m, 0x1525), "File not found");
  RestoreReportTexts(b.m);
  EXPECT_TRUE(RomIntact());

  // A short text leaves the ", " where it was.
  RaiseCustomReport(b.m, kReportR, "Save Failed");
  EXPECT_EQ(MessageAt(b.m, 0x1537), ", ");
  RestoreReportTexts(b.m);
  EXPECT_TRUE(RomIntact());
}

// The cases fix the rule: the directory is ignored, the name must begin with lower-case
// "autoback", and the extension matches in either case.
TEST(ProgramControlTest, AutoBackupNames) {
  struct Case { const char* name; bool warn; };
  for (Case c : {Case{"autoback3.bas", true}, Case{"/home/u/autoback.BAS", true},
                 Case{"Autoback.bas", false}, Case{"autoback3.tap", false}, Case{"autobac.bas", false},
                 Case{"myautoback.bas", false}})
    EXPECT_EQ(IsAutoBackupFile(c.name), c.warn) << c.name;
}

// One object plays both host roles, so calls made through the machine and through the argument
// land in the same counters.
class RecordingHost : public MachineHost, public ProgramRunHost {
 public:
  void PostMainMessage(MainMessage msg, uintptr_t, intptr_t) override { posted.push_back(msg); }
  void SetRunning(Machine& m, bool running) override {
    m.CPU.Running = running;
    ++runCalls;
  }
  std::vector<uint8_t> LoadSnapshot() override { return sna; }
  void WarnAutoBackup() override { ++warnings; }
  void RequestBreak() override { ++breaks; }
  void EditorEnter() override { ++enters; }
  std::vector<MainMessage> posted;
  std::vector<uint8_t> sna;
  int runCalls = 0, warnings = 0, breaks = 0, enters = 0;
};

TEST(ProgramControlTest, OpenStartsTheStoredLoad) {
  BasicAreas stored;
  stored.m.CPU.PC = 0x0557;  // a trap address + 1
  stored.m.CPU.SP = 0xFF00;
  RecordingHost host;
  host.sna = BuildSna48(stored.m);

  BasicAreas b;
  b.Layout(testing::TypedLine(10, "PRINT 1"), "", "");
  b.m.SetHost(&host);
  const auto before = b.m.Memory;
  TransferState transfer;
  ASSERT_TRUE(OpenProgramFile(b.m, transfer, "dir/autoback1.bas", host));
  EXPECT_EQ(transfer.TransferFileName, "dir/autoback1.bas");
  EXPECT_EQ(host.warnings, 1);
  EXPECT_EQ(b.m.LoadState.Mem, before);
  // The snapshot was taken at 0557h; opening steps back one byte so that execution meets the trap
  // address itself.
  EXPECT_EQ(b.m.CPU.PC, 0x0556);
  EXPECT_EQ(b.m.OpenFilePending, 1);
  EXPECT_EQ(b.m.ProgramActive, 1);
  EXPECT_EQ(b.m.Memory[0], before[0]);  // no marker in the ROM
  EXPECT_EQ(host.runCalls, 1);
  EXPECT_EQ(host.posted, (std::vector<MainMessage>{MainMessage::UpdateRunButtons,
                                                   MainMessage::VariablesChanged, MainMessage::StatusBar}));
  b.m.SetHost(nullptr);
}

// The host's snapshot is left empty here, which must make the open fail before memory or the run
// state is touched.
TEST(ProgramControlTest, OpenWithoutStoredMachineChangesNothing) {
  BasicAreas b;
  RecordingHost host;
  b.m.SetHost(&host);
  const auto before = b.m.Memory;
  TransferState transfer;
  EXPECT_FALSE(OpenProgramFile(b.m, transfer, "x.tap", host));
  EXPECT_EQ(b.m.Memory, before);
  EXPECT_EQ(b.m.OpenFilePending, 0);
  EXPECT_EQ(host.runCalls, 0);
  // The host is declared after the machine and so is destroyed first; detaching it leaves no
  // dangling pointer.
  b.m.SetHost(nullptr);
}

TEST(ProgramControlTest, ContinueTypesContinueOrBreaks) {
  BasicAreas b;
  RecordingHost host;
  b.m.SetHost(&host);
  b.m.CPU.SP = 0xFF00;
  b.m.PushWord(0x0F3B);  // the key wait's return address
  ContinueProgram(b.m, host);
  EXPECT_EQ(GetEditLineText(b.m), "\xE8");
  // ED-COPY shows the line, then ED-LOOP's POP AF takes the ENTER key.
  EXPECT_EQ(b.m.CPU.PC, 0x111D);
  EXPECT_EQ(b.m.GetWord(b.m.CPU.SP), 0x0F47);
  // AF is stacked with A in the high byte, so the shift yields the key code 13.
  EXPECT_EQ(b.m.GetWord(static_cast<uint16_t>(b.m.CPU.SP + 2)) >> 8, 13);
  EXPECT_EQ(host.runCalls, 1);

  // With a program active, the same call must ask the host for a break. The counters are not
  // reset, so they cover both calls.
  b.m.ProgramActive = 1;
  ContinueProgram(b.m, host);
  EXPECT_EQ(host.breaks, 1);
  EXPECT_EQ(host.enters, 1);
  b.m.SetHost(nullptr);
}

}  // namespace
}  // namespace talvoc::basic
