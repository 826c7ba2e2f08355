// Keys typed while the machine runs, on a real X server from a fresh start,
// under an EWMH window manager (openbox), one that answers no EWMH request
// (twm) and none at all: the running program has the keys typed in the main
// window as well as in the display window, whether or not the window
// manager moved the keyboard, and the listing has none of them; the
// keyboard is where it belongs at the start and after a report box; a
// command that reads no key leaves the keys typed while it runs to the
// listing, in order; Escape that cancels a dialog BREAKs nothing.
#include <QFileDialog>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

#include "core/system_variables.h"
#include "files/test_util.h"
#include "run_desktop.h"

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

class KeysOfTheRun : public RunDesktop {
 protected:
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

// The key's releases the program has heard so far, wherever they went.
class ReleaseCount : public QObject {
 public:
  explicit ReleaseCount(int key) : key_(key) { qApp->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat() &&
        static_cast<QKeyEvent*>(e)->key() == key_)
      ++count;
    return false;
  }

 private:
  int key_;
};

// Every key the machine gets, from whichever window, is seen and let go:
// a tap whose press and release the program handles before the next frame
// (a busy PC), in the main window and in the display window, answers
// INKEY$; a key held in the main window while another program's window
// takes the keyboard is let go in the Spectrum; a tapped key stays new
// (FLAGS bit 5) after its release until the program takes it; keys typed
// while a typed command that reads none runs, after a program has run, go
// to the listing; INKEY$ in a typed command has a key typed in the main
// window as that command started.
class EveryKeyIsSeenAndLetGo : public KeysOfTheRun {
 protected:
  void StopIfRunning() {
    if (!M().ProgramActive) return;
    ASSERT_TRUE(Activate());
    x.Tap(XK_Escape);
    ASSERT_TRUE(Ended());
  }

  void Check() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());

    // A tap the program handles whole before the machine's next frame, as a
    // busy PC handles it: the machine is held (a modal loop holds it) while
    // the X server's press and release come.
    for (QWidget* typedIn : {static_cast<QWidget*>(Main().Listing()), static_cast<QWidget*>(&Display())}) {
      SCOPED_TRACE(typedIn == &Display() ? "a tap in the display window" : "a tap in the main window");
      ASSERT_TRUE(NewProgram({"10 IF INKEY$=\"\" THEN GO TO 10", "20 PRINT \"got\""}));
      ASSERT_TRUE(RunIt());
      ASSERT_TRUE(KeyboardTo(typedIn)) << "the window never had the keyboard: it is on " << XFocusName();
      {
        ReleaseCount released(Qt::Key_Q);
        ui::ModalScope held;
        x.Tap(XK_q);
        ASSERT_TRUE(WaitFor([&] { return released.count > 0; })) << "the key's release never came";
      }
      EXPECT_TRUE(Ended()) << "INKEY$ never had the tap: the program waits at line " << M().GetWord(sysvar::PPC);
      EXPECT_TRUE(ScreenShows("got"));
      StopIfRunning();
    }

    // A key held in the main window, the keyboard taken by another
    // program's window before the key is let go there.
    {
      SCOPED_TRACE("a key held as the keyboard leaves");
      ASSERT_TRUE(NewProgram({"10 IF INKEY$=\"\" THEN GO TO 10", "20 IF INKEY$<>\"\" THEN GO TO 20",
                              "30 PRINT \"up\""}));
      ASSERT_TRUE(RunIt());
      ASSERT_TRUE(KeyboardTo(Main().Listing())) << "the main window never had the keyboard: it is on " << XFocusName();
      x.KeyDown(XK_q);
      ASSERT_TRUE(WaitFor([&] { return M().GetWord(sysvar::PPC) == 20; })) << "the program never had the key";
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      const XInput::XWindow other =
          x.OpenWindow(screen.right() - 220, screen.bottom() - 170, 160, 120, "Another program");
      ASSERT_TRUE(WaitFor([&] { return x.OnScreen(other); }));
      ASSERT_TRUE(WindowManagerCaughtUp());
      KeyboardToWindow(other);
      ASSERT_TRUE(WaitFor([&] { return x.HasFocus(other) && !QApplication::activeWindow(); }))
          << "the other program's window never had the keyboard: it is on " << XFocusName();
      x.KeyUp(XK_q);
      EXPECT_TRUE(Ended()) << "the key stays down in the Spectrum: the program waits at line "
                           << M().GetWord(sysvar::PPC);
      EXPECT_TRUE(ScreenShows("up"));
      x.Close(other);
      // The pointer back over the program, where a window manager whose
      // focus follows it (twm) gives the keyboard.
      const QPoint back = Main().mapToGlobal(Main().rect().center());
      x.MoveTo(back.x(), back.y());
      StopIfRunning();
    }

    // A key pressed and let go while the program reads the key matrix
    // itself: the ROM's KEYBOARD made it the new key (FLAGS bit 5, LAST_K),
    // and its release leaves it so, for PAUSE, INPUT or the editor to take.
    {
      SCOPED_TRACE("a tapped key stays new");
      ASSERT_TRUE(NewProgram({"10 POKE 23611,PEEK 23611-32*(INT (PEEK 23611/32)-2*INT (PEEK 23611/64))",
                              "20 IF IN 64510-32*INT (IN 64510/32)=31 THEN GO TO 20",
                              "30 IF IN 64510-32*INT (IN 64510/32)<>31 THEN GO TO 30",
                              "40 PRINT INT (PEEK 23611/32)-2*INT (PEEK 23611/64);\" \";PEEK 23560"}));
      ASSERT_TRUE(RunIt());
      ASSERT_TRUE(WaitFor([&] { return M().GetWord(sysvar::PPC) == 20; }));
      ASSERT_TRUE(KeyboardTo(Main().Listing())) << "the main window never had the keyboard: it is on " << XFocusName();
      x.KeyDown(XK_q);
      const bool had = WaitFor([&] { return M().GetWord(sysvar::PPC) == 30; });
      x.KeyUp(XK_q);
      ASSERT_TRUE(had) << "the program never had the key: it waits at line " << M().GetWord(sysvar::PPC);
      ASSERT_TRUE(Ended()) << "the key was never let go: the program waits at line " << M().GetWord(sysvar::PPC);
      EXPECT_TRUE(ScreenShows("1 113")) << "the new key's flag and LAST_K: " << ScreenRowText(M(), 0);
    }

    // A program has run; a typed command that reads no key runs next: the
    // keys typed meanwhile are the listing's once it ends, none the
    // machine's.
    {
      SCOPED_TRACE("keys typed during a command after a program ran");
      ASSERT_TRUE(Activate());
      x.Type("FOR i=1 TO 400: NEXT i");
      x.Tap(XK_Return);
      ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; })) << "the command did not run";
      x.Type("print 42");
      EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive && TypedLine() == "print 42"; }))
          << "the listing's line being typed holds \"" << TypedLine() << "\"";
      x.Tap(XK_Return);
      ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && TypedLine().empty() && ScreenShows("42"); }))
          << "the line typed was not entered whole: the listing has \"" << TypedLine() << "\"; the screen shows \""
          << ScreenRowText(M(), 1) << "\"";
    }

    // INKEY$ in a typed command, after a part of it that reads no key: the
    // key typed in the main window as the command began is the machine's
    // once INKEY$ reads the keyboard.
    {
      SCOPED_TRACE("INKEY$ in a typed command");
      ASSERT_TRUE(Activate());
      x.Type("FOR i=1 TO 100: NEXT i: FOR i=1 TO 1E9: IF INKEY$=\"\" THEN NEXT i");
      x.Tap(XK_Return);
      ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; })) << "the command did not run";
      x.Tap(XK_q);
      EXPECT_TRUE(Ended()) << "INKEY$ never had the key: the command runs on";
      EXPECT_TRUE(WaitFor([&] { return TypedLine().empty(); })) << "the key reached the listing: " << TypedLine();
      StopIfRunning();
    }
  }
};

class EveryKeyIsSeenAndLetGoOnX : public EveryKeyIsSeenAndLetGo {};
class EveryKeyIsSeenAndLetGoUnderTwm : public EveryKeyIsSeenAndLetGo {};
class EveryKeyIsSeenAndLetGoWithoutWindowManager : public EveryKeyIsSeenAndLetGo {};
TEST_F(EveryKeyIsSeenAndLetGoOnX, FromEveryWindow) { Check(); }
TEST_F(EveryKeyIsSeenAndLetGoUnderTwm, FromEveryWindow) { Check(); }
TEST_F(EveryKeyIsSeenAndLetGoWithoutWindowManager, FromEveryWindow) { Check(); }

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
                                     ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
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
