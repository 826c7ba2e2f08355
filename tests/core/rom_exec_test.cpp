// Program execution through the ROM's traps: statements in order,
// breakpoints, reports and the notify path, REM commands, GO SUB, POKE,
// INKEY$, BREAK, NEW and reset.
#include <gtest/gtest.h>

#include "booted_spectrum.h"
#include "basic/edit_clipboard.h"
#include "basic/variables_area.h"
#include "emulation/keyboard.h"
#include "emulation/program_control.h"

namespace talvoc {
namespace {

using testing_rom::Boot;
using testing_rom::PutProgram;

// Records every statement the trap sees and offers one breakpoint.
struct Debugging : HeadlessSpectrum {
  std::vector<std::pair<uint16_t, uint8_t>> statements;
  std::vector<uint16_t> breakpointLines;
  std::pair<uint16_t, uint8_t> breakAt{0, 0};
  std::vector<std::string> logged;
  int errorWindows = 0;
  uint8_t BreakpointAt(uint16_t line, uint8_t statement) override {
    breakpointLines.push_back(line);
    return std::pair{line, statement} == breakAt ? 1 : 0;
  }
  bool UpdateWatches(Machine& m) override {
    const auto& t = Zx().Traps;
    if (t.TrapLine != 0xFFFE && m.CPU.PC == 0x1B35) statements.emplace_back(t.TrapLine, t.TrapStatement);
    return false;
  }
  void LogExpression(Machine&, uint16_t line, uint8_t st, std::string_view text) override {
    logged.push_back(std::to_string(line) + ":" + std::to_string(st) + " " + std::string(text));
  }
};

TEST(ExecTraps, StatementsInOrderBreakpointAndReport) {
  auto zx = Boot<Debugging>();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 LET a=1: LET b=2", "20 PRINT a;b: PRINT x", "30 PRINT 3"});
  zx->breakAt = {20, 1};
  ASSERT_FALSE(zx->RunDirectCommand("RUN")) << "the breakpoint stops the machine first";
  EXPECT_FALSE(m.CPU.Running);
  EXPECT_EQ(m.GetWord(sysvar::PPC), 20);
  EXPECT_EQ(m.Memory[sysvar::SUBPPC], 1);
  EXPECT_EQ(zx->ScreenRow(0), "") << "stopped before the statement ran";
  EXPECT_TRUE(std::count(zx->Posted.begin(), zx->Posted.end(), MainMessage::GoToLine));
  zx->Continue();
  ASSERT_TRUE(zx->RunUntilStopped());
  EXPECT_EQ(zx->ScreenRow(0), "12");
  EXPECT_EQ(zx->statements, (std::vector<std::pair<uint16_t, uint8_t>>{{10, 1}, {10, 2}, {20, 1}, {20, 2}}));
  const RomTraps& t = zx->Zx().Traps;
  EXPECT_EQ(t.LastReportCode, 2);
  EXPECT_EQ(t.LastReportLine, 20);
  EXPECT_EQ(t.LastReportStatement, 2);
  EXPECT_EQ(zx->ScreenRow(23), "2 Variable not found, 20:2");
  EXPECT_EQ(m.ProgramActive, 0);
  EXPECT_EQ(m.EmuState, esReport);
}

TEST(ExecTraps, NotifiedReportGoesToTheErrorWindow) {
  auto zx = Boot<Debugging>(false, true);
  REQUIRE_BOOTED(zx);
  PutProgram(zx->M(), {"10 PRINT x"});
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ErrorWindows, 1);
  EXPECT_EQ(zx->Zx().Traps.LastReportCode, 2);
  EXPECT_EQ(zx->Zx().Traps.LastReportLine, 10);
  EXPECT_EQ(zx->ScreenRow(23), "") << "the ROM printed nothing";
  // The ROM's CONTINUE bookkeeping went on as after a printed report.
  EXPECT_EQ(zx->M().GetWord(sysvar::OLDPPC), 10);
}

TEST(ExecTraps, BreakpointMapIsNeverAskedAboutLinesPast9999) {
  auto zx = Boot<Debugging>();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 PRINT 1", "20 PRINT 2"});
  // A line number POKEd to 12000 still runs.
  const uint16_t line20 = static_cast<uint16_t>(basic::FindLineAddress(m, 20));
  m.Memory[line20] = 12000 >> 8;
  m.Memory[line20 + 1] = 12000 & 0xFF;
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->ScreenRow(1), "2");
  EXPECT_EQ(zx->breakpointLines, std::vector<uint16_t>{10});
  // A direct command never asks.
  zx->breakpointLines.clear();
  ASSERT_TRUE(zx->RunDirectCommand("PRINT 5"));
  EXPECT_TRUE(zx->breakpointLines.empty());
}

TEST(ExecTraps, RemCommands) {
  auto zx = Boot<Debugging>();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 REM fast", "20 STOP", "30 REM log f+1", "40 REM speed 2", "50 REM slow", "60 STOP",
                 "70 REM fast x", "80 REM speed", "90 STOP"});
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(m.FastMode, 1);
  ASSERT_TRUE(zx->RunDirectCommand("CONTINUE"));
  EXPECT_EQ(zx->logged, std::vector<std::string>{"30:1  f+1"});
  EXPECT_EQ(m.FrameTStates, 2u * 200025u);
  EXPECT_EQ(m.FastMode, 0);
  // "fast" must end the line; "speed" without a number does nothing.
  ASSERT_TRUE(zx->RunDirectCommand("CONTINUE"));
  EXPECT_EQ(zx->ScreenRow(23), "9 STOP statement, 90:1");
  EXPECT_EQ(m.FastMode, 0);
  EXPECT_EQ(m.FrameTStates, 2u * 200025u);
}

TEST(ExecTraps, GoSubStackFollowsGoSubAndReturn) {
  struct Gosubs : HeadlessSpectrum {
    std::vector<std::string> events;
    void GosubPush(uint16_t line, uint8_t st) override {
      events.push_back("push " + std::to_string(line) + ":" + std::to_string(st));
    }
    void GosubPop() override { events.push_back("pop"); }
    void GosubClear() override { events.push_back("clear"); }
  };
  auto zx = Boot<Gosubs>();
  REQUIRE_BOOTED(zx);
  PutProgram(zx->M(), {"10 GO SUB 100: GO SUB 100", "20 STOP", "100 RETURN"});
  zx->events.clear();
  ASSERT_TRUE(zx->RunDirectCommand("RUN"));
  EXPECT_EQ(zx->events, (std::vector<std::string>{"clear", "push 10:1", "pop", "push 10:2", "pop"}));
  EXPECT_EQ(zx->Zx().Traps.GosubDepth, 0);
  EXPECT_EQ(zx->ScreenRow(23), "9 STOP statement, 20:1");
}

// POKE 23658 turns the PC's Caps Lock on or off as its bit 3 is, and the
// Spectrum's CAPS LOCK follows the PC's lock, however that changed.
TEST(ExecTraps, PokeLeavesTheRomAndSetsThePcsCapsLock) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  Keyboard& keys = zx->Zx().Keys;
  const uint8_t rom5 = m.Memory[5];
  ASSERT_TRUE(zx->RunDirectCommand("POKE 5,0: POKE 23658,8"));
  EXPECT_EQ(m.Memory[5], rom5);
  EXPECT_TRUE(keys.Host().PcCapsLock());
  keys.SyncCapsLock();
  EXPECT_EQ(m.Memory[sysvar::FLAGS2] & 8, 8);
  ASSERT_TRUE(zx->RunDirectCommand("POKE 23658,0"));
  EXPECT_FALSE(keys.Host().PcCapsLock());
  keys.PcCapsLockIs(true);  // the Caps Lock key, in any program
  keys.SyncCapsLock();
  EXPECT_EQ(m.Memory[sysvar::FLAGS2] & 8, 8);
}

TEST(ExecTraps, InkeyReturnsTheTypedKey) {
  struct Shifted : HeadlessSpectrum {};
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Keyboard& keys = zx->Zx().Keys;
  keys.PressKey(1, 'Q', false, true);
  ASSERT_TRUE(zx->RunDirectCommand("PRINT INKEY$;\"!\""));
  EXPECT_EQ(zx->ScreenRow(0), "q!");
  keys.ReleaseKey(1);
  ASSERT_TRUE(zx->RunDirectCommand("PRINT INKEY$;\"!\""));
  EXPECT_EQ(zx->ScreenRow(1), "!");
  keys.PressKey(1, 'Q', false, true);
  zx->M().Memory[sysvar::FLAGS2] |= 8;  // CAPS LOCK
  ASSERT_TRUE(zx->RunDirectCommand("PRINT INKEY$"));
  EXPECT_EQ(zx->ScreenRow(2), "Q");
}

TEST(ExecTraps, BreakRequestStopsAProgram) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  PutProgram(zx->M(), {"10 GO TO 10"});
  ASSERT_FALSE(zx->RunDirectCommand("RUN", 5)) << "the program runs on";
  zx->Zx().Traps.Run.BreakRequested = true;
  ASSERT_TRUE(zx->RunUntilStopped());
  EXPECT_EQ(zx->ScreenRow(23), "L BREAK into program, 10:1");
}

// Answers the save-changes question of NEW with Cancel, or with Yes once
// keep is cleared.
struct Cautious : HeadlessSpectrum {
  bool keep = true;
  int asked = 0;
  bool AskSaveChanges() override {
    ++asked;
    return !keep;
  }
};

// The program area's bytes.
std::vector<uint8_t> ProgramBytes(const Machine& m) {
  return {m.Memory.begin() + m.GetWord(sysvar::PROG), m.Memory.begin() + m.GetWord(sysvar::VARS)};
}

// The machine waits for a key in the ROM's editor, the run over.
void ExpectWaitingInTheEditor(Machine& m) {
  EXPECT_FALSE(m.CPU.Running);
  EXPECT_TRUE(basic::WaitsInEditor(m)) << std::hex << m.CPU.PC;
  EXPECT_EQ(m.ProgramActive, 0);
  EXPECT_EQ(m.CPU.IFF, 1) << "the interrupts are on";
}

// NEW run by a program and answered Cancel stops the run there as STOP
// does: report 9 at the NEW, CONTINUE going on after it; the program (the
// lines entered since the last command too), its variables and the screen
// stay, and RUN runs it again. The run is started as the listing's Run
// does, taking no state for the last typed command; with and without a
// command before the lines.
TEST(ExecTraps, NewRunByAProgramAndCancelledStopsThere) {
  for (const bool commandFirst : {false, true}) {
    SCOPED_TRACE(commandFirst ? "a command typed first" : "no command typed");
    auto zx = Boot<Cautious>();
    REQUIRE_BOOTED(zx);
    Machine& m = zx->M();
    if (commandFirst) {
      ASSERT_TRUE(zx->RunDirectCommand("PRINT 5"));
    }
    PutProgram(m, {"10 LET a=7: PRINT a", "20 NEW", "30 LET b=a*6"});
    const std::vector<uint8_t> program = ProgramBytes(m);
    for (int run = 1; run <= 2; ++run) {
      m.SaveMachineState(m.PreRunState);
      basic::SetEditLineText(m, "RUN");
      basic::EnterEditLine(m);
      const int returns = zx->EditorReturns;
      zx->Continue();
      ASSERT_TRUE(zx->RunUntilStopped());
      EXPECT_EQ(zx->asked, run);
      EXPECT_GT(zx->EditorReturns, returns);
      ExpectWaitingInTheEditor(m);
      const RomTraps& t = zx->Zx().Traps;
      EXPECT_EQ(t.LastReportCode, 9);
      EXPECT_EQ(t.LastReportLine, 20);
      EXPECT_EQ(t.LastReportStatement, 1);
      EXPECT_TRUE(t.Run.ContinueResumes);
      EXPECT_EQ(zx->ScreenRow(0), "7");
      EXPECT_EQ(zx->ScreenRow(23), "9 STOP statement, 20:1");
      EXPECT_EQ(ProgramBytes(m), program);
      EXPECT_EQ(basic::GetVariableValueText(m, "a"), "7");
    }
    ASSERT_TRUE(zx->RunDirectCommand("CONTINUE"));
    EXPECT_EQ(basic::GetVariableValueText(m, "b"), "42");
    EXPECT_EQ(zx->ScreenRow(23), "0 OK, 30:1");
    EXPECT_EQ(ProgramBytes(m), program);
  }
}

// NEW typed as a command and answered Cancel ends the command there with no
// report: the program, the lines entered since the last command (pasted
// into the ROM's editor, no typed Enter among them) and the variables stay,
// and the editor has the machine. Answered Yes, NEW clears the program.
TEST(ExecTraps, NewTypedAndCancelledKeepsTheProgram) {
  auto zx = Boot<Cautious>();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 PRINT 1"});
  ASSERT_TRUE(zx->RunDirectCommand("LET v=3"));
  basic::PasteIntoEditLine(m, "20 PRINT 2\n30 PRINT 3\nLET w=4: NEW: LET w=5");
  const int returns = zx->EditorReturns;
  zx->Continue();
  for (int i = 0; i < 3000 && zx->EditorReturns == returns; ++i) zx->Frame();
  EXPECT_EQ(zx->asked, 1);
  ExpectWaitingInTheEditor(m);
  EXPECT_EQ(basic::CountProgramLines(m), 3);
  EXPECT_EQ(basic::GetVariableValueText(m, "v"), "3");
  EXPECT_EQ(basic::GetVariableValueText(m, "w"), "4");
  EXPECT_EQ(zx->ScreenRow(23), "") << "no report";
  EXPECT_TRUE(zx->Zx().Traps.Run.PendingEnter) << "the Enter finishes the listing's line";
  ASSERT_TRUE(zx->RunDirectCommand("PRINT v+w"));
  EXPECT_EQ(zx->ScreenRow(0), "7");
  // Accepted, NEW clears the program and the machine comes back to the editor.
  zx->keep = false;
  ASSERT_TRUE(zx->RunDirectCommand("NEW"));
  EXPECT_EQ(basic::CountProgramLines(m), 0);
  EXPECT_EQ(zx->ScreenRow(23), "\x7F 1982 Sinclair Research Ltd");
}

TEST(ExecTraps, ModalWindowInATrapCannotRunFrames) {
  // The save-changes question runs a nested event loop, whose idle time
  // asks for frames: none runs while the trap is being served.
  struct Nested : HeadlessSpectrum {
    uint16_t pcBefore = 0, pcAfter = 0;
    bool AskSaveChanges() override {
      pcBefore = M().CPU.PC;
      M().RunFrame();
      M().RunFast();
      pcAfter = M().CPU.PC;
      return true;
    }
  };
  auto zx = Boot<Nested>();
  REQUIRE_BOOTED(zx);
  ASSERT_TRUE(zx->RunDirectCommand("NEW"));
  EXPECT_EQ(zx->pcBefore, 0x11B9);
  EXPECT_EQ(zx->pcAfter, 0x11B9);
}

TEST(ExecTraps, QueuedKeyEventsPlayOutFrameByFrame) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  Keyboard& keys = zx->Zx().Keys;
  keys.QueueKeyEvents({0, 'A', 1, 'A', 0, 'B'});
  zx->Continue();
  std::vector<uint8_t> rowA;
  for (int i = 0; i < 8; ++i) {
    m.PortIn(0xFDFE);  // a program reading the keyboard
    rowA.push_back(m.ReadKeyboard(0xFDFE) & 1);
    zx->Frame();  // the frame's end lowers the delay
  }
  EXPECT_EQ(rowA, (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_FALSE(keys.HasKeyEvents());
}

TEST(ExecTraps, UsrZeroResetsThroughTheRom) {
  auto zx = Boot();
  REQUIRE_BOOTED(zx);
  Machine& m = zx->M();
  PutProgram(m, {"10 PRINT 1"});
  ASSERT_TRUE(zx->RunDirectCommand("RANDOMIZE USR 0"));
  EXPECT_EQ(basic::CountProgramLines(m), 0);
  EXPECT_EQ(zx->ScreenRow(23), "\x7F 1982 Sinclair Research Ltd");
  EXPECT_EQ(m.Memory[0], 0xF3);
}

}  // namespace
}  // namespace talvoc
