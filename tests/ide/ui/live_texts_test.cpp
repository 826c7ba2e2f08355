// The main window's texts follow the state they describe at the moment it
// changes: the memory figures in the status bar and the syntax helper's two
// lines, through the keys, menu items and files a user works with.
#include <QFile>
#include <QPushButton>

#include "desktop_fixture.h"
#include "basic/program_area.h"
#include "files/tape.h"
#include "files/tape_image.h"
#include "ide/status_bar.h"
#include "ide/ui/renumber_form.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

class LiveTexts : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  void TypeLine(const char* text) {
    TypeKeys(L(), text);
    QTest::keyClick(L(), Qt::Key_Return);
  }
  // Well inside the once-a-second refresh: a text shown now was set by the
  // change itself.
  static void Settle() { QTest::qWait(150); }
  // Started and booted, the keyboard in the listing, the helper on.
  bool StartEditing() {
    if (!Start() || !Boot() || !Activate()) return false;
    settings.Opt_Predictive = false;
    settings.Opt_ShowingSyntax = true;
    return true;
  }
  std::string Figures() { return Main().StatusText(1).toStdString(); }
  std::string Syntax() { return Main().Editor().SyntaxText; }
  std::string Error() { return Main().Editor().ErrorText; }
  // The helper's lines as the editor works them out for the cursor now.
  std::pair<std::string, std::string> FreshHelper() {
    const std::pair<std::string, std::string> shown{Syntax(), Error()};
    Main().Editor().UpdateParseText();
    std::pair<std::string, std::string> fresh{Syntax(), Error()};
    Main().Editor().SyntaxText = shown.first;
    Main().Editor().ErrorText = shown.second;
    return fresh;
  }
};

// Each way of taking a line away changes the program in memory; the status
// bar's figures say so at once, without waiting for the window's refresh.
TEST_F(LiveTexts, TheMemoryFiguresFollowTheProgramAsLinesGo) {
  ASSERT_TRUE(StartEditing());
  TypeLine("10 REM one");
  TypeLine("20 REM two");
  Settle();
  ASSERT_EQ(Figures(), MemoryFiguresText(M()));
  struct Step {
    const char* name;
    std::function<void()> keys;
  };
  const Step steps[] = {
      // A line typed but not entered is taken back and line 20's number
      // typed alone deletes it.
      {"a line number entered alone", [&] {
         QTest::keyClick(L(), Qt::Key_End, Qt::ControlModifier);
         TypeLine("20");
       }},
      // Line 10 edited (not entered) down to its number and the cursor moved away.
      {"a line emptied and left", [&] {
         QTest::keyClick(L(), Qt::Key_Home, Qt::ControlModifier);
         QTest::keyClick(L(), Qt::Key_End);
         for (int i = 0; i < 7; ++i) QTest::keyClick(L(), Qt::Key_Backspace);
         QTest::keyClick(L(), Qt::Key_Down);
       }},
  };
  for (const Step& step : steps) {
    const std::string before = MemoryFiguresText(M());
    step.keys();
    Settle();
    EXPECT_NE(MemoryFiguresText(M()), before) << step.name << ": the program did not change";
    EXPECT_EQ(Figures(), MemoryFiguresText(M())) << step.name;
  }
}

// Undo and Renumber put a valid program back in the listing: the helper
// describes the statement under the cursor, not the empty line before.
TEST_F(LiveTexts, TheHelperFollowsUndoAndRenumber) {
  ASSERT_TRUE(StartEditing());
  TypeLine("10 PRINT 1");
  TypeLine("20 PRINT 2");
  Settle();
  QTest::keyClick(L(), Qt::Key_Z, Qt::ControlModifier);
  Settle();
  ASSERT_NE(Main().Editor().EditText.find("10 PRINT 1"), std::string::npos);
  ASSERT_EQ(Main().Editor().EditText.find("20 PRINT 2"), std::string::npos);
  EXPECT_EQ(Error().find("Expecting"), std::string::npos) << Error();
  EXPECT_EQ(std::make_pair(Syntax(), Error()), FreshHelper()) << "after Undo";

  // Tools > Renumber, Okay: the program and the listing renumbered.
  auto* renumber = ui::TApplication::Instance().FindAs<ui::TRenumberForm>(QStringLiteral("RenumberForm"));
  ASSERT_TRUE(renumber);
  const bool seen = CheckWhenShown(
      renumber, [&] { Main().Item("Renumber1")->trigger(); },
      [&] {
        for (QPushButton* b : renumber->findChildren<QPushButton*>())
          if (b->text() == QStringLiteral("Okay")) QTest::mouseClick(b, Qt::LeftButton);
      });
  ASSERT_TRUE(seen);
  Settle();
  ASSERT_GE(basic::FindLineAddress(M(), 10), 0);
  ASSERT_LT(basic::FindLineAddress(M(), 30), 0);
  EXPECT_EQ(Error().find("Expecting"), std::string::npos) << Error();
  EXPECT_EQ(std::make_pair(Syntax(), Error()), FreshHelper()) << "after Renumber";
}

// A program stopped by Single Step is paused, not running: the helper says
// so after each step, as the Run menu (Resume, F9) and the help do; once it
// runs again it says running.
TEST_F(LiveTexts, TheHelperTellsAPausedProgramFromARunningOne) {
  ASSERT_TRUE(StartEditing());
  TypeLine("10 PRINT 1: PRINT 2");
  TypeLine("20 GO TO 10");
  Settle();
  const std::string paused = std::string("Program Paused - ") + "\x10\x04" + "F9" + "\x10" + '\0' + " to Resume";
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    QTest::keyClick(L(), Qt::Key_F7);
    ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && !M().CPU.Running; }));
    Settle();
    EXPECT_EQ(Syntax(), paused);
    EXPECT_EQ(Main().Item("Run2")->text(), "Resume");
    EXPECT_EQ(Main().Item("Run2")->shortcut(), QKeySequence(Qt::Key_F9));
  }
  QTest::keyClick(L(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running != 0; }));
  Settle();
  EXPECT_EQ(Syntax().rfind("Program Running - ", 0), 0u) << Syntax();
  EXPECT_EQ(Main().Item("Run2")->text(), "Pause");
  EXPECT_EQ(Main().Item("Continue1")->text(), "System BREAK");
  // The help's words for the same commands and keys.
  QFile page(QStringLiteral(":/help/index.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const std::string help = page.readAll().toStdString();
  for (const char* words : {"<b>Resume</b> (F9)", "<b>Pause</b>", "<b>Continue</b> (Ctrl+F9)", "<b>System BREAK</b>",
                            "Program Paused"})
    EXPECT_NE(help.find(words), std::string::npos) << words;
}

// A program loaded from a tape image runs at once (its auto-start line):
// while it runs the status bar gives the figures of the program in memory.
TEST_F(LiveTexts, TheMemoryFiguresFollowAProgramLoadedFromATape) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // 10 GO TO 10
  const std::vector<uint8_t> program = {0x00, 0x0A, 0x0A, 0x00, 0xEC, '1', '0', 0x0E, 0, 0, 10, 0, 0, 0x0D};
  const std::vector<TTapeEntry> entries = {
      *MakeProgramTapeEntry("loop", 10, program, static_cast<uint16_t>(program.size()))};
  const auto tap = dir / "loop.tap";
  const std::vector<uint8_t> image = BuildTapImage(entries);
  ASSERT_TRUE(platform::WriteFileAtomic(tap, std::string(image.begin(), image.end())));
  fileUi.dialogAnswer = {true, {tap.string()}, 0};
  Main().Item("Load1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 10) >= 0 && M().ProgramActive && M().CPU.Running; },
                      10000));
  QTest::qWait(300);
  const std::string fresh = MemoryFiguresText(M());
  EXPECT_NE(fresh.find(" (14 Total Bytes Used, "), std::string::npos) << fresh;
  EXPECT_EQ(Figures(), fresh);
}

}  // namespace
}  // namespace talvoc::test
