// The keys a programmer presses at a running program, from a fresh start:
// Escape BREAKs it from the display window and from the other windows of the
// program, also at INPUT; a Spectrum key let go where the display cannot see
// it is let go all the same; and the Run menu's keys work from the windows
// that show the program's state.
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "basic/variables_area.h"
#include "desktop_fixture.h"
#include "ide/ui/main_commands.h"

namespace talvoc::test {
namespace {

class ProgramKeys : public Desktop {
 protected:
  // Types the lines into the listing and runs them with the Run menu's key.
  bool RunProgram(const std::vector<const char*>& lines) {
    settings.Opt_Predictive = false;
    if (!Activate()) return false;
    for (const char* line : lines) {
      QTest::keyClicks(Main().Listing(), line);
      QTest::keyClick(Main().Listing(), Qt::Key_Return);
    }
    report_.Reported.clear();
    QTest::keyClick(Main().Listing(), Qt::Key_F9);
    return WaitFor([&] { return M().CPU.Running && M().ProgramActive; });
  }

  // Gives a window the keyboard, as a click on it does; its focus widget.
  static QWidget* Focus(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
  }

  bool AtInput() {
    return WaitFor([&] { return (M().GetByte(23665) & 0x20) != 0 && M().CPU.Running; }, 5000);  // FLAGX
  }

  // The report the program stopped with, without its line ("" while it has
  // not stopped).
  std::string Report() {
    WaitFor([&] { return !report_.Reported.empty(); });
    return report_.Reported.substr(0, report_.Reported.find(", "));
  }

  std::string Variable(const char* name) { return basic::GetVariableValueText(M(), name); }

  ui::TForm* Window(const char* name) { return ui::TApplication::Instance().Made(QString::fromLatin1(name)); }

  // No report box on show (the closer closes it as it comes).
  bool ReportClosed() {
    ui::TForm* report = Window("ErrorForm");
    return !report || !report->isVisible();
  }

  ReportWindowCloser report_;
};

// Escape BREAKs a running program from the display window (where its output
// is watched) and, held, from any window of the program; at INPUT it stops
// the INPUT whatever its kind, as do Escape in the listing and System BREAK.
TEST_F(ProgramKeys, EscapeBreaksTheRunningProgramFromEveryWindowAndAtInput) {
  const char* kLoop[] = {"10 PRINT \"hello\"", "20 GO TO 20"};
  const char* kInput[] = {"10 INPUT a$: PRINT a$: GO TO 10"};
  const char* kInputLine[] = {"10 INPUT LINE a$: PRINT a$: GO TO 10"};
  const char* kNumber[] = {"10 INPUT \"Number? \";n: PRINT n: GO TO 10"};
  struct Case {
    const char* what;
    std::vector<const char*> program;
    bool input;                                 // wait for the INPUT first
    std::function<QWidget*()> window;  // the window in front
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool held;  // the key stays down until the program stopped
    const char* report;
  };
  const auto display = [this]() -> QWidget* { return &Display(); };
  const auto main = [this]() -> QWidget* { return &Main(); };
  const auto tape = [this]() -> QWidget* {
    Main().Item("TapeCreator1")->trigger();
    return Window("TapeWindow");
  };
  const Case cases[] = {
      {"Escape held in the display window", {std::begin(kLoop), std::end(kLoop)}, false, display, Qt::Key_Escape,
       Qt::NoModifier, true, "L BREAK into program"},
      {"Escape held with the Tape Creator in front", {std::begin(kLoop), std::end(kLoop)}, false, tape,
       Qt::Key_Escape, Qt::NoModifier, true, "L BREAK into program"},
      // Let go before the program's next test for BREAK: its press counts.
      {"Escape tapped with the Tape Creator in front", {std::begin(kLoop), std::end(kLoop)}, false, tape,
       Qt::Key_Escape, Qt::NoModifier, false, "L BREAK into program"},
      {"Escape in the display window at INPUT a$", {std::begin(kInput), std::end(kInput)}, true, display,
       Qt::Key_Escape, Qt::NoModifier, false, "H STOP in INPUT"},
      {"Escape in the display window at INPUT LINE", {std::begin(kInputLine), std::end(kInputLine)}, true, display,
       Qt::Key_Escape, Qt::NoModifier, false, "H STOP in INPUT"},
      {"Escape in the display window at a numeric INPUT", {std::begin(kNumber), std::end(kNumber)}, true, display,
       Qt::Key_Escape, Qt::NoModifier, false, "H STOP in INPUT"},
      {"Escape in the listing at INPUT", {std::begin(kInput), std::end(kInput)}, true, main, Qt::Key_Escape,
       Qt::NoModifier, false, "H STOP in INPUT"},
      {"System BREAK (Ctrl+F9) at INPUT", {std::begin(kInput), std::end(kInput)}, true, main, Qt::Key_F9,
       Qt::ControlModifier, false, "H STOP in INPUT"},
  };
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int returns = Main().EditorReturns;
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns; }, 10000));
    ASSERT_TRUE(RunProgram(c.program));
    if (c.input) {
      ASSERT_TRUE(AtInput());
    }
    // Nothing to wait for: the program still runs a while later.
    QTest::qWait(100);
    ASSERT_TRUE(M().CPU.Running && M().ProgramActive) << "the program runs on by itself";
    QWidget* window = c.window();
    QWidget* focus = Focus(window);
    ASSERT_TRUE(focus);
    // Some text is typed first: the INPUT is stopped with it.
    if (c.input && window == &Display()) QTest::keyClicks(focus, "12");
    if (c.held) {
      QTest::keyPress(focus, c.key, c.mods);
      EXPECT_EQ(Report(), c.report);
      QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : focus, c.key, c.mods);
    } else {
      QTest::keyClick(focus, c.key, c.mods);
      EXPECT_EQ(Report(), c.report);
    }
    EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive; }));
    ASSERT_TRUE(WaitFor([&] { return ReportClosed(); }, 30000));
  }
}

// Cursor down (the Down key in the display window) while INPUT waits does
// what CAPS SHIFT + 6 does on the machine: INPUT LINE stops with report H,
// any other INPUT is edited again and takes its text at Enter.
TEST_F(ProgramKeys, CursorDownAtInputIsTheMachinesStop) {
  struct Case {
    const char* program;
    const char* typed;
    const char* report;  // "" when the INPUT waits on
    const char* value;   // of a$ after Enter
  } cases[] = {
      {"10 INPUT LINE a$: PRINT a$", "ab", "H STOP in INPUT", ""},
      {"10 INPUT a$: PRINT a$", "ab", "", "\"ab\""},
  };
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const int returns = Main().EditorReturns;
    Main().Item("New1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns; }, 10000));
    ASSERT_TRUE(RunProgram({c.program}));
    ASSERT_TRUE(AtInput());
    QWidget* display = Focus(&Display());
    ASSERT_TRUE(display);
    // Typed as a user types, each key taken before the next.
    for (const char* k = c.typed; *k; ++k) {
      QTest::keyClick(display, *k);
      ASSERT_TRUE(WaitFor([&] { return KeyTaken(); }, 30000));
    }
    QTest::keyClick(display, Qt::Key_Down);
    if (*c.report) {
      EXPECT_EQ(Report(), c.report);
      EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive; }));
    } else {
      // Nothing to wait for: the INPUT still waits a while later.
      QTest::qWait(200);
      EXPECT_TRUE(AtInput() && M().ProgramActive) << "the INPUT waits on";
      EXPECT_EQ(report_.Reported, "");
      QTest::keyClick(display, Qt::Key_Return);
      EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive; }));
      EXPECT_EQ(Variable("a$"), c.value);
    }
    ASSERT_TRUE(WaitFor([&] { return ReportClosed(); }, 30000));
  }
}

// A Spectrum key held in the display window and let go after the display
// lost the keyboard (to the listing, to its menu bar or to an open menu)
// reads as released by the running program, as IN 32766 sees it.
TEST_F(ProgramKeys, AKeyLetGoAfterTheDisplayLostTheKeyboardIsReleased) {
  struct Case {
    const char* what;
    std::function<QWidget*()> takeKeyboard;  // the focus widget afterwards
  };
  const Case cases[] = {
      {"a click on the listing",
       [this]() -> QWidget* {
         QTest::mouseClick(Main().Listing()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
         return Activate() ? QApplication::focusWidget() : nullptr;
       }},
      {"a menu of the display window opened with a click",
       [this]() -> QWidget* {
         QMenu* menu = Display().Menu(QStringLiteral("Edit1"));
         QMenuBar* bar = Display().menuBar();
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
         return WaitFor([&] { return menu->isVisible(); }) ? QApplication::activePopupWidget() : nullptr;
       }},
      {"the menu bar taken with Alt",
       [this]() -> QWidget* {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
         QWidget* bar = QApplication::focusWidget();
         return bar == Display().menuBar() ? bar : nullptr;
       }},
  };
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram({"10 LET j=IN 32766: PRINT AT 0,0;j;\"   \": GO TO 10"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget* display = Focus(&Display());
    ASSERT_TRUE(display);
    ASSERT_TRUE(WaitFor([&] { return Variable("j") == "191"; }));
    QTest::keyPress(display, Qt::Key_N, Qt::NoModifier);
    ASSERT_TRUE(WaitFor([&] { return Variable("j") == "183"; })) << "N held";
    QWidget* other = c.takeKeyboard();
    ASSERT_TRUE(other);
    QTest::keyRelease(other, Qt::Key_N, Qt::NoModifier);
    EXPECT_TRUE(WaitFor([&] { return Variable("j") == "191"; }, 2000)) << "N still reads as held: " << Variable("j");
    if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();
  }
}

// Paused at a breakpoint, F7 (Single Step Statement) and F9 (Resume) pressed
// in a window that shows the program's state step and run the program, as
// they do in the main window.
TEST_F(ProgramKeys, RunKeysWorkFromTheWindowsThatShowTheProgram) {
  struct Case {
    const char* window;
    const char* menuItem;  // the main window's item that opens it ("" shown at start)
  };
  const Case cases[] = {
      {"VariablesWindow", "Variables1"},   {"BreakpointsWindow", "Breakpoints1"}, {"WatchWindow", "Watches1"},
      {"SysVarsWindow", "SystemVariables1"}, {"CPUWindow", "CPUWindow1"},       {"HexWindow", "MemoryViewer1"},
      {"DisplayWindow", ""},
  };
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  ASSERT_TRUE(Activate());
  for (const char* line : {"10 LET a=1", "20 LET a=2", "30 LET a=3", "40 GO TO 10"}) {
    QTest::keyClicks(Main().Listing(), line);
    QTest::keyClick(Main().Listing(), Qt::Key_Return);
  }
  Main().Commands->ToggleBreakpoint(20, 1);
  ASSERT_EQ(Main().Debugger().Breakpoints.State(20, 1), 1);
  QTest::keyClick(Main().Listing(), Qt::Key_F9);
  const auto pausedAt = [&](int line) {
    return WaitFor([&] { return !M().CPU.Running && M().ProgramActive && M().GetWord(23621) == line; }, 5000);
  };
  ASSERT_TRUE(pausedAt(20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    if (*c.menuItem) Main().Item(QString::fromLatin1(c.menuItem))->trigger();
    QWidget* window = Window(c.window);
    ASSERT_TRUE(window);
    QWidget* focus = Focus(window);
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_F7);
    EXPECT_TRUE(pausedAt(30)) << "F7 stepped the LET of line 20";
    EXPECT_EQ(Variable("a"), "2");
    focus = Focus(window);
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_F9);
    EXPECT_TRUE(pausedAt(20)) << "F9 ran the program round to the breakpoint";
    EXPECT_EQ(Variable("a"), "1");
    window->close();
  }
}

}  // namespace
}  // namespace talvoc::test
