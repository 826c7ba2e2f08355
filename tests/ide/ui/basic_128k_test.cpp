// 128K BASIC typed into the listing from a fresh start: PLAY typed as a
// command, programs that page RAM banks themselves while 48K BASIC (ROM 1)
// keeps running their commands, reports and BREAK, and machine code that
// pages ROM 0 in with its interrupts on: what it leaves in the printer
// buffer and in the keyboard.
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "core/paging_programs.h"
#include "emulation/headless.h"
#include "files/test_util.h"
#include "ide/ui/first_use_fixture.h"

namespace talvoc::test {
namespace {

class Typed128k : public FirstUse {
 protected:
  // A fresh start whose reports are printed by the ROM, with the 128K pair.
  bool Fresh() {
    settings.ErrorNotify.fill(false);
    return Start() && Boot() && Activate() && M().Rom128Loaded;
  }
  std::string Row(int row) { return ScreenRowText(M(), row); }
  // Code assembled into memory (a CLEAR typed before keeps it).
  bool Put(const std::string& source) {
    const std::vector<uint8_t> code = PasmoBinary(source);
    EXPECT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    if (code.empty()) return false;
    const uint16_t org = static_cast<uint16_t>(std::stoi(source.substr(source.find("ORG ") + 4)));
    std::copy(code.begin(), code.end(), M().Memory.begin() + org);
    return true;
  }
};

// What PLAY does in a program line it does typed as a command: a string
// made by CHR$, sliced from a literal or from a variable.
TEST_F(Typed128k, PlayTypedAsACommandRunsAsInAProgram) {
  ASSERT_TRUE(Fresh());
  struct Case {
    const char* command;
    const char* report;
  };
  for (Case c : {Case{"PLAY CHR$ 99", "0 OK, 0:1"}, {"PLAY \"ceg\"(2 TO 3)", "0 OK, 0:1"},
                 {"LET a$=\"ceg\": PLAY a$(2 TO )", "0 OK, 0:2"}}) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(Command(c.command));
    EXPECT_EQ(Row(23), c.report);
  }
}

// OUT 32765 with bit 4 set keeps 48K BASIC's ROM in while the bank at
// C000h changes: typed commands run, and Escape in the display window
// BREAKs a program that pages banks as it runs.
TEST_F(Typed128k, ProgramsThatSelectRom1KeepBasicRunning) {
  ASSERT_TRUE(Fresh());
  ASSERT_TRUE(Command("CLEAR 49151: OUT 32765,17")) << "the command ends";
  EXPECT_EQ(Row(23), "0 OK, 0:2");
  ASSERT_TRUE(Command("CLS: POKE 49152,42: OUT 32765,16: PRINT PEEK 49152: OUT 32765,17: PRINT PEEK 49152"));
  EXPECT_EQ(Row(0), "0");
  EXPECT_EQ(Row(1), "42");
  EXPECT_EQ(Row(23), "0 OK, 0:6");

  QTest::keyClicks(L(), "10 OUT 32765,19: OUT 32765,17: GO TO 10");
  QTest::keyClick(L(), Qt::Key_Return);
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; }));
  ASSERT_TRUE(WaitFor([&] { return M().Last7FFD == 19; }, 30000)) << "the program never paged bank 3 in";
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyClick(display, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }));
  EXPECT_EQ(Row(23).substr(0, 22), "L BREAK into program, ");
  ASSERT_TRUE(Activate());
  ASSERT_TRUE(Command("CLS: OUT 32765,17: PRINT PEEK 49152"));
  EXPECT_EQ(Row(0), "42");
}

// Machine code that pages ROM 0 in with its interrupts on, typed in as a
// DATA line and POKEd to 40000 by a typed command that runs it: it comes
// back with the frames counted, and the next typed command runs.
TEST_F(Typed128k, MachineCodeThatPagesRom0InComesBack) {
  ASSERT_TRUE(Fresh());
  const std::vector<uint8_t> code = PasmoBinary(testing_rom::kRom0WithInterrupts);
  ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
  std::string data = "10 DATA ";
  for (size_t i = 0; i < code.size(); ++i) data += (i ? "," : "") + std::to_string(code[i]);
  QTest::keyClicks(L(), QString::fromStdString(data));
  QTest::keyClick(L(), Qt::Key_Return);
  const std::string run = "CLS: FOR i=0 TO " + std::to_string(code.size() - 1) +
                          ": READ b: POKE 40000+i,b: NEXT i: PRINT USR 40000";
  ASSERT_TRUE(Command(run.c_str())) << "the machine code came back";
  EXPECT_EQ(Row(0), "2");
  EXPECT_EQ(Row(23), "0 OK, 0:6");
  ASSERT_TRUE(Command("CLS: PRINT 3*4"));
  EXPECT_EQ(Row(0), "12");
  EXPECT_EQ(Row(23), "0 OK, 0:2");
}

// LPRINT after a spell of machine code in ROM 0, in the same command or
// the next, ROM 1 selected again by the code's own OUT or through SWAP:
// the ZX Printer's paper has the text and nothing else but the code's own
// byte, the printer buffer at 23296 being as the code left it.
TEST_F(Typed128k, LprintAfterASpellInRom0PrintsOnlyItsText) {
  ASSERT_TRUE(Fresh());
  Choose("ZXPrinterOutput1");
  ZXPrinter& printer = Main().Emu().Zx().Devices->Printer;
  ASSERT_TRUE(printer.Attached);
  ASSERT_TRUE(Activate());
  ASSERT_TRUE(Command("CLEAR 39999"));
  // "hello" as the ROM prints it: its characters' pixel rows over the
  // buffer's, dot by dot.
  std::vector<uint8_t> hello;
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 256; ++x) {
      const int c = x / 8;
      const uint8_t bits = c < 5 ? M().Memory[0x3D00 + ("hello"[c] - 32) * 8 + row] : 0;
      hello.push_back((bits >> (7 - x % 8)) & 1);
    }
  // And the code's own byte in the buffer: BANKM at 23388, 10h as it left it.
  constexpr int kBankM = 0x5C;
  hello[kBankM / 32 * 256 + kBankM % 32 * 8 + 3] = 1;
  struct Rom1Way {
    const char* name;
    const char* source;
  };
  struct Run {
    const char* command;
    const char* report;
    bool lprintNext;  // else in the command
  };
  for (const Rom1Way& rom1 : {Rom1Way{"its own OUT", testing_rom::kRom1ByOwnOut},
                              Rom1Way{"SWAP", testing_rom::kRom1BySwap}})
    for (const Run& run : {Run{"RANDOMIZE USR 40000: LPRINT \"hello\"", "0 OK, 0:2", false},
                           Run{"RANDOMIZE USR 40000", "0 OK, 0:1", true}}) {
      SCOPED_TRACE(std::string(rom1.name) + ": " + run.command);
      ASSERT_TRUE(Put(testing_rom::Rom0Spell(rom1.source)));
      printer.ResetPaper(false);
      ASSERT_TRUE(Command(run.command));
      EXPECT_EQ(Row(23), run.report);
      if (run.lprintNext) {
        ASSERT_TRUE(Command("LPRINT \"hello\""));
      }
      const auto& paper = printer.Paper;
      ASSERT_GE(paper.size(), hello.size());
      EXPECT_TRUE(std::equal(hello.begin(), hello.end(), paper.begin())) << "hello and a band of dots";
      EXPECT_EQ(std::count(paper.begin(), paper.end(), 1), std::count(hello.begin(), hello.end(), 1));
    }
}

// Escape in the display window while machine code is in its spell in
// ROM 0: the run ends "L BREAK into program" once the code is back in ROM
// 1, and the next program's BREAK-KEY, polled with no key down, sees no
// BREAK.
TEST_F(Typed128k, EscapeInASpellInRom0LeavesNoBreakForTheNextProgram) {
  ASSERT_TRUE(Fresh());
  ASSERT_TRUE(Command("CLEAR 39999"));
  ASSERT_TRUE(Put(testing_rom::Rom0Spell(testing_rom::kRom1ByOwnOut, true)));
  ASSERT_TRUE(Put(testing_rom::BreakPolls(testing_rom::kBreakKeyCall)));
  M().Memory[50100] = 0;
  M().Memory[50300] = 0;
  ASSERT_TRUE(EnterCommand("RANDOMIZE USR 40000"));
  // In the spell the code keeps the page, SWAP's PUSH AF first.
  ASSERT_TRUE(WaitFor([&] { return M().Memory[50100] == 0xF5; })) << "the code is in its spell";
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyClick(display, Qt::Key_Escape);
  M().Memory[50300] = 1;  // the spell ends
  ASSERT_TRUE(WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }));
  EXPECT_EQ(Row(23).substr(0, 22), "L BREAK into program, ");
  ASSERT_TRUE(Activate());
  ASSERT_TRUE(Command("CLS: PRINT USR 42000"));
  EXPECT_EQ(Row(0), "0") << "polls that saw BREAK";
}

// Undo and Redo bring back every RAM bank with the paging of their moment:
// a bank other than the one paged in keeps its own bytes.
TEST_F(Typed128k, UndoAndRedoKeepEachBanksOwnBytes) {
  ASSERT_TRUE(Fresh());
  settings.Opt_Predictive = false;
  const auto undo = [&] { QTest::keyClick(L(), Qt::Key_Z, Qt::ControlModifier); };
  const auto redo = [&] { QTest::keyClick(L(), Qt::Key_Y, Qt::ControlModifier); };
  ASSERT_TRUE(Command("CLEAR 49151: OUT 32765,17: POKE 49152,77: OUT 32765,16: POKE 49152,22"));
  ASSERT_TRUE(Command("OUT 32765,17"));
  ASSERT_EQ(M().Last7FFD, 17);

  undo();
  EXPECT_EQ(M().Last7FFD, 16);
  redo();
  EXPECT_EQ(M().Last7FFD, 17);
  ASSERT_TRUE(Command("CLS: PRINT PEEK 49152: OUT 32765,16: PRINT PEEK 49152"));
  EXPECT_EQ(Row(0), "77");
  EXPECT_EQ(Row(1), "22");

  undo();  // the PRINTs
  undo();  // OUT 32765,17
  EXPECT_EQ(M().Last7FFD, 16);
  ASSERT_TRUE(Command("CLS: PRINT PEEK 49152: OUT 32765,17: PRINT PEEK 49152"));
  EXPECT_EQ(Row(0), "22");
  EXPECT_EQ(Row(1), "77") << "bank 1 took the paged bank's bytes";
}

}  // namespace
}  // namespace talvoc::test
