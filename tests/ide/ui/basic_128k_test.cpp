// 128K BASIC typed into the listing from a fresh start: PLAY typed as a
// command, programs that page RAM banks themselves while 48K BASIC (ROM 1)
// keeps running their commands, reports and BREAK, and machine code that
// pages ROM 0 in with its interrupts on.
#include <QTest>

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

}  // namespace
}  // namespace talvoc::test
