// Keys typed while the machine runs, on a real X server from a fresh start,
// under an EWMH window manager (openbox), one that answers no EWMH request
// (twm) and none at all: the running program has the keys typed in the main
// window as well as in the display window, whether or not the window
// manager moved the keyboard, and the listing has none of them; the
// keyboard is where it belongs at the start and after a report box; a
// command that reads no key leaves the keys typed while it runs to the
// listing, in order; Escape that cancels a dialog BREAKs nothing.
#include <QFileDialog>
#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

#include "core/system_variables.h"
#include "files/test_util.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

// Turns the interrupts off and reads the keyboard with IN until Q is down,
// then goes back to BASIC. At 40000.
const char* const kWaitsForQ = R"(
        ORG 40000
        DI
WAIT:   LD BC,0FBFEH
        IN A,(C)
        RRA
        JR C,WAIT
        EI
        RET
)";

class KeysOfTheRun : public XDesktop {
 protected:
  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settings.ErrorNotify.fill(false);
    settings.Opt_Predictive = false;
  }

  // A window manager runs (none: the X server alone).
  static bool Managed() {
    const char* manager = std::getenv("TALVOC_TEST_WINDOW_MANAGER");
    return manager && *manager;
  }

  // Types each line into the listing and enters it, from where the keyboard
  // is: the listing must have it.
  bool EnterLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const uint16_t vars = M().GetWord(sysvar::VARS);
      x.Type(line);
      x.Tap(XK_Return);
      if (!WaitFor([&] { return M().GetWord(sysvar::VARS) > vars && !M().CPU.Running; })) {
        ADD_FAILURE() << "the line was not entered: the listing has \"" << EditLine()
                      << "\"; the X server's focus is on " << XFocusName();
        return false;
      }
    }
    return true;
  }

  // The keyboard moved to a window while the program runs: by a click on
  // the control, or, with no window manager to move it, set by a program
  // of the user's.
  bool KeyboardTo(QWidget* control) {
    QWidget* window = control->window();
    if (Managed())
      ClickAt(control, control->rect().center());
    else
      x.FocusOn(window->winId());
    return WaitFor([&] { return x.HasFocus(window->winId()) && window->isActiveWindow(); });
  }

  bool Ended() { return WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }); }

  // The pointer rests on the desktop, away from the program's windows: a
  // window manager whose focus follows the pointer gives none of them the
  // keyboard of its own accord.
  void PointerAway() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    x.MoveTo(screen.right() - 1, screen.bottom() - 1);
  }

  // INKEY$ and INPUT answered by keys typed in the main window after the
  // keyboard went back there during the run, INKEY$ by a key typed in the
  // tape window (a window of the program's state, a list), and machine code
  // started by a typed command, interrupts off, that reads the keyboard with
  // IN; the listing is as it was.
  void TheRunHasTheKeysOfItsWindows() {
    const std::vector<uint8_t> code = PasmoBinary(kWaitsForQ);
    ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    ui::TForm* tape = ui::TApplication::Instance().Find(QStringLiteral("TapeWindow"));
    ASSERT_TRUE(tape);
    QWidget* listing = Main().Listing();
    struct Case {
      const char* reads;
      std::vector<std::string> lines;
      bool input;  // the answer typed and entered (else the q key held until the program has it)
      QWidget* typedIn;
      const char* shows;
      const char* command = nullptr;  // typed and entered to start it (else the lines are run with F9)
    };
    const Case cases[] = {
        {"INKEY$ in the main window", {"10 IF INKEY$=\"\" THEN GO TO 10", "20 PRINT \"got\""}, false, listing, "got"},
        {"INPUT in the main window", {"10 INPUT a$", "20 PRINT a$"}, true, listing, "21"},
        {"INKEY$ in the tape window", {"10 IF INKEY$=\"\" THEN GO TO 10", "20 PRINT \"got\""}, false, tape, "got"},
        {"IN from machine code in the main window", {}, false, listing, "0 OK", "RANDOMIZE USR 40000"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.reads);
      ASSERT_TRUE(Activate()) << "the main window never had the keyboard: it is on " << XFocusName();
      const int returns = Main().EditorReturns;
      x.Type("NEW");
      x.Tap(XK_Return);
      ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running && EditLine().empty(); }))
          << "NEW did not clear the program: the listing has \"" << EditLine() << "\"";
      ASSERT_TRUE(EnterLines(c.lines));
      const std::string listing = Main().Editor().EditText;
      if (c.command) {
        std::copy(code.begin(), code.end(), M().Memory.begin() + 40000);
        x.Type(c.command);
        x.Tap(XK_Return);
        const auto inCode = [&] { return M().CPU.PC >= 40000 && M().CPU.PC - 40000u < code.size(); };
        ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && inCode(); }))
            << "the command did not start the machine code; the X server's focus is on " << XFocusName();
      } else {
        x.Tap(XK_F9);
        ASSERT_TRUE(Runs()) << "F9 did not run the program; the X server's focus is on " << XFocusName();
      }
      if (c.typedIn == tape) {
        // Opened now, as its menu item opens it: it comes up over the others.
        ui::ShowForm(tape, false);
        ASSERT_TRUE(WaitFor([&] { return x.OnScreen(tape->winId()); }));
        ASSERT_TRUE(WindowManagerCaughtUp());
      }
      ASSERT_TRUE(KeyboardTo(c.typedIn)) << "the window never had the keyboard: it is on " << XFocusName();
      if (c.input) {
        x.Type("21");
        x.Tap(XK_Return);
      } else {
        x.KeyDown(XK_q);
      }
      EXPECT_TRUE(Ended()) << "the program never had the keys: it waits at line " << M().GetWord(sysvar::PPC)
                           << "; the X server's focus is on " << XFocusName();
      if (!c.input) x.KeyUp(XK_q);
      EXPECT_TRUE(ScreenShows(c.shows)) << ScreenRowText(M(), 0);
      EXPECT_EQ(Main().Editor().EditText, listing) << "keys of the run reached the listing";
      if (!M().ProgramActive) continue;
      x.Tap(XK_Escape);
      ASSERT_TRUE(Ended());
    }
  }

  // The keyboard is in the listing from the start, wherever the pointer
  // is: lines typed as the main window shows it has the keyboard are
  // entered, and F9 runs them.
  void F9RightAfterTheStartRunsTheProgram() {
    PointerAway();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(WaitForXFocus(&Main())) << "the main window never had the keyboard: it is on " << XFocusName();
    ASSERT_TRUE(EnterLines({"10 PRINT 7*6"}));
    x.Tap(XK_F9);
    EXPECT_TRUE(WaitFor([&] { return ScreenShows("42") && !M().CPU.Running; }))
        << "F9 did not run the program: the X server's focus is on " << XFocusName();
  }

  // A report box closed with Return, the pointer away from the program's
  // windows: the main window has the keyboard back, and F9 runs the
  // program again, with no click first.
  void F9AfterAReportBoxRunsTheProgramAgain() {
    settings.ErrorNotify.fill(true);
    AnswerReports();
    AnswerNext([&](ui::TErrorForm&) {
      PointerAway();
      x.Tap(XK_Return);
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(EnterLines({"10 PRINT 7*6"}));
    x.Tap(XK_F9);
    ASSERT_TRUE(WaitFor([&] { return Reports.size() == 1 && NoReportBox() && !M().CPU.Running; }))
        << "the first run's report was not closed: the X server's focus is on " << XFocusName();
    ASSERT_TRUE(WaitForXFocus(&Main())) << "the main window never had the keyboard back: it is on " << XFocusName();
    x.Tap(XK_F9);
    EXPECT_TRUE(WaitFor([&] { return Reports.size() == 2 && NoReportBox(); }))
        << "F9 after the report box did not run the program: the X server's focus is on " << XFocusName();
  }
};

class KeysOfTheRunOnX : public KeysOfTheRun {};
class KeysOfTheRunUnderTwm : public KeysOfTheRun {};
class KeysOfTheRunWithoutWindowManager : public KeysOfTheRun {};
// An EWMH window manager killed with -9 left its word on the root window:
// none answers the requests it names.
class KeysOfTheRunWithoutWindowManagerThatDied : public KeysOfTheRun {
 protected:
  void SetUp() override {
    KeysOfTheRun::SetUp();
    frames.LeaveStaleSupport({"_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_FRAME_EXTENTS",
                              "_NET_REQUEST_FRAME_EXTENTS"});
  }
};

TEST_F(KeysOfTheRunOnX, TheRunHasTheKeysOfItsWindows) { TheRunHasTheKeysOfItsWindows(); }
TEST_F(KeysOfTheRunUnderTwm, TheRunHasTheKeysOfItsWindows) { TheRunHasTheKeysOfItsWindows(); }
TEST_F(KeysOfTheRunWithoutWindowManager, TheRunHasTheKeysOfItsWindows) { TheRunHasTheKeysOfItsWindows(); }
TEST_F(KeysOfTheRunWithoutWindowManagerThatDied, TheRunHasTheKeysOfItsWindows) { TheRunHasTheKeysOfItsWindows(); }

TEST_F(KeysOfTheRunOnX, F9RightAfterTheStartRunsTheProgram) { F9RightAfterTheStartRunsTheProgram(); }
TEST_F(KeysOfTheRunUnderTwm, F9RightAfterTheStartRunsTheProgram) { F9RightAfterTheStartRunsTheProgram(); }
TEST_F(KeysOfTheRunWithoutWindowManager, F9RightAfterTheStartRunsTheProgram) {
  F9RightAfterTheStartRunsTheProgram();
}
TEST_F(KeysOfTheRunWithoutWindowManagerThatDied, F9RightAfterTheStartRunsTheProgram) {
  F9RightAfterTheStartRunsTheProgram();
}

TEST_F(KeysOfTheRunOnX, F9AfterAReportBoxRunsTheProgramAgain) { F9AfterAReportBoxRunsTheProgramAgain(); }
TEST_F(KeysOfTheRunUnderTwm, F9AfterAReportBoxRunsTheProgramAgain) { F9AfterAReportBoxRunsTheProgramAgain(); }
TEST_F(KeysOfTheRunWithoutWindowManager, F9AfterAReportBoxRunsTheProgramAgain) {
  F9AfterAReportBoxRunsTheProgramAgain();
}
TEST_F(KeysOfTheRunWithoutWindowManagerThatDied, F9AfterAReportBoxRunsTheProgramAgain) {
  F9AfterAReportBoxRunsTheProgramAgain();
}

// File > Open (Ctrl+J) cancelled with Escape in the file dialog, which the
// opening's LOAD shows: the Escape closes the dialog and BREAKs nothing, so
// the next command ends "0 OK".
TEST_F(KeysOfTheRunOnX, AnOpenCancelledWithEscapeBreaksNoLaterCommand) {
  fileUi.realBoxes = true;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  const bool cancelled = WhenShows([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                                   [&] {
                                     x.KeyDown(XK_Control_L);
                                     x.Tap(XK_j);
                                     x.KeyUp(XK_Control_L);
                                   },
                                   [&](QWidget& dialog) {
                                     ASSERT_TRUE(WaitForXFocus(&dialog))
                                         << "the file dialog never had the keyboard: it is on " << XFocusName();
                                     LaterThanARepeat();
                                     x.Tap(XK_Escape);
                                   });
  ASSERT_TRUE(cancelled) << "no file dialog, or Escape did not close it";
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; })) << "the opening did not end";
  ASSERT_TRUE(TypeLine("PRINT 7*6"));
  x.Tap(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && ScreenRowText(M(), 23).rfind("0 OK", 0) == 0; }))
      << ScreenRowText(M(), 23);
}

// Six commands typed as fast hands type them, each line begun as the one
// before is entered, while that one runs: every line is entered whole, in
// the order typed, and the listing's edit line is empty at the end.
TEST_F(KeysOfTheRunOnX, LinesTypedFastAfterCommandsStayWhole) {
  XInput typist;  // its keys come at their own pace, the program's loop turning meanwhile
  ASSERT_TRUE(typist.Ready());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  std::string lines;
  for (int i = 1; i <= 6; ++i) lines += "print at " + std::to_string(i) + ",0;" + std::to_string(i * 6) + "\r";
  typist.TypeAtPace(lines, 10);
  const auto allShown = [&] {
    for (int i = 1; i <= 6; ++i)
      if (ScreenRowText(M(), i).rfind(std::to_string(i * 6), 0) != 0) return false;
    return true;
  };
  EXPECT_TRUE(WaitFor([&] { return allShown() && !M().CPU.Running && EditLine().empty(); }))
      << "the listing's edit line holds \"" << EditLine() << "\"; rows 1 to 6 show \"" << ScreenRowText(M(), 1)
      << "\", \"" << ScreenRowText(M(), 2) << "\", \"" << ScreenRowText(M(), 3) << "\", \"" << ScreenRowText(M(), 4)
      << "\", \"" << ScreenRowText(M(), 5) << "\", \"" << ScreenRowText(M(), 6) << "\"";
}

}  // namespace
}  // namespace talvoc::test
