// Where the keys go from the start of a run, on a real X server with a window
// manager and from a fresh start: the keys typed at once reach the program
// (however the run began), the display window is asked for once, a window
// the program opens by itself takes nothing, and at the run's end the
// listing has the keyboard again, asked for once, also for a main window
// minimised during the run.
#include <QMenu>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <xcb/xcb.h>

#include "core/system_variables.h"
#include "files/test_util.h"
#include "ide/listing_editor.h"
#include "ide/ui/error_forms.h"
#include "platform/file_io.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

constexpr const char* kInputLines[] = {"10 INPUT \"n? \";n", "20 PRINT n*2"};

class RunKeysOnX : public XDesktop {
 protected:
  void SetUp() override {
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settings.ErrorNotify.fill(true);  // every report in its box, "0 OK" too
    settings.Opt_Predictive = false;
  }

  // Types each line into the listing and enters it.
  bool EnterLines() {
    if (!Activate()) return false;
    for (const char* line : kInputLines) {
      const uint16_t vars = M().GetWord(sysvar::VARS);
      x.Type(line);
      x.Tap(XK_Return);
      if (!WaitFor([&] { return M().GetWord(sysvar::VARS) > vars && !M().CPU.Running; })) return false;
    }
    return true;
  }

  // Answers the program's INPUT with 21 and Enter as its question shows
  // (the ROM's INPUT takes the keys typed from then on), typed on at once,
  // not looking where the keyboard is, key after key as the machine takes
  // them; then waits for the run's end: its "0 OK" box closed with a click
  // and the listing editor back in charge.
  void AnswerTheInput(int returns) {
    ASSERT_TRUE(WaitFor([&] {
      return M().ProgramActive && M().CPU.Running && (M().GetByte(sysvar::FLAGX) & 0x20) && ScreenShows("n?");
    })) << "the program never asked its question";
    PressCount presses;
    for (const XInput::XKeySym key : {XInput::XKeySym{XK_2}, XInput::XKeySym{XK_1}, XInput::XKeySym{XK_Return}}) {
      const int before = presses.count;
      x.Tap(key);
      ASSERT_TRUE(WaitFor([&] {
        return presses.count > before && M().TypedChars.empty() && !(M().GetByte(sysvar::FLAGS) & 0x20);
      })) << "the program never had the key: the X server's focus is on " << XFocusName();
    }
    ASSERT_TRUE(WaitFor([&] {
      return !Reports.empty() && NoReportBox() && Main().EditorReturns > returns && !M().CPU.Running &&
             !M().ProgramActive;
    })) << "the program did not take the answer: the X server's focus is on " << XFocusName()
        << "; the program's question shows: " << ScreenRowText(M(), 23);
    EXPECT_EQ(Reports.back(), "0 OK, 20:1");
    EXPECT_TRUE(ScreenShows("42")) << "the answer was not 21";
    EXPECT_TRUE(WaitFor([&] { return HasXFocus(&Main()) && Main().Listing()->hasFocus(); }))
        << "the listing does not have the keyboard after the run: it is on " << XFocusName();
  }

  // The display window's picture, clicked on to give the window the keyboard.
  bool ClickDisplay() {
    QWidget* picture = Display().findChild<QWidget*>(QStringLiteral("DisplayIMG"));
    ClickAt(picture, picture->rect().center());
    return WaitFor([&] { return HasXFocus(&Display()); });
  }

  // Escape tapped in the display window BREAKs the running program; from
  // within its report box's loop, once the box has the keyboard, Return
  // closes it and then holding runs (the box gone, before the run's end).
  void BreakAndCloseTheReport(const std::function<void()>& holding = {}) {
    ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
    ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
    const bool reported = WhenShows(ReportBox, [&] { x.Tap(XK_Escape); }, [&](QWidget& box) {
      ASSERT_TRUE(WaitForXFocus(&box)) << "the report box never had the keyboard: it is on " << XFocusName();
      ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
      QMetaObject::Connection hold;
      if (holding) hold = QObject::connect(static_cast<ui::TForm*>(&box), &ui::TForm::Hidden, holding);
      x.Tap(XK_Return);
      EXPECT_TRUE(WaitFor([&] { return !box.isVisible(); })) << "the report box did not close";
      QObject::disconnect(hold);
    });
    ASSERT_TRUE(reported) << "no report box";
  }
};

// The program run with F9, then with RUN typed into the listing and
// entered: 21 Enter typed at once as its question shows answers its INPUT,
// with no click on the display window first, which was asked for once.
TEST_F(RunKeysOnX, AnInputIsAnsweredByKeysTypedAsTheRunStarts) {
  AnswerReports();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(EnterLines());
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "RUN entered" : "F9");
    const int returns = Main().EditorReturns;
    ASSERT_TRUE(Activate());
    if (typed) {
      // On a fresh line at the end of the listing, as Ctrl+End and Return put it.
      x.KeyDown(XK_Control_L);
      x.Tap(XK_End);
      x.KeyUp(XK_Control_L);
      x.Tap(XK_Return);
      x.Type("RUN");
      ASSERT_TRUE(WaitFor([&] { return EditLine().find("RUN") != std::string::npos; })) << EditLine();
    }
    x.StartHearingStateRequests();
    x.Tap(typed ? XK_Return : XK_F9);
    ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; })) << "the program did not run";
    ASSERT_NO_FATAL_FAILURE(AnswerTheInput(returns));
    EXPECT_EQ(x.ActivationRequests(Display().winId()), 1) << "the display window was not asked for once";
  }
}

// A tape whose program starts itself, chosen with File > Open: the tape
// window that the loading opens by itself takes no keyboard, and the
// question the program prints is answered by 21 Enter typed as it shows.
TEST_F(RunKeysOnX, AnInputIsAnsweredAfterATapeOpenedWithItsProgram) {
  if (!HaveTool("zmakebas")) FAIL() << "zmakebas is not installed";
  std::string program;
  for (const char* line : kInputLines) program += std::string(line) + "\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "prog.txt", program));
  ASSERT_EQ(RunTool("cd '" + dir.path().string() + "' && zmakebas -a 10 -n prog -o prog.tap prog.txt").status, 0);
  AnswerReports();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const int returns = Main().EditorReturns;
  // Opening the file enters its folder, which goes with the test.
  struct Folder {
    std::filesystem::path was = std::filesystem::current_path();
    ~Folder() {
      std::error_code ec;
      std::filesystem::current_path(was, ec);
    }
  } folder;
  fileUi.dialogAnswer = {true, {(dir / "prog.tap").string()}, 0};
  ASSERT_TRUE(Activate());
  x.StartHearingStateRequests();
  QMenu* file = OpenMenu(Main(), "File1");
  ASSERT_TRUE(file);
  ClickItem(file, Main().Item(QStringLiteral("Load1")));
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && ScreenShows("n?"); }))
      << "the program never asked its question";
  ui::TForm* tape = ui::TApplication::Instance().Made(QStringLiteral("TapeWindow"));
  ASSERT_TRUE(tape && tape->isVisible()) << "the loading did not open the tape window";
  ASSERT_NO_FATAL_FAILURE(AnswerTheInput(returns));
  EXPECT_EQ(x.ActivationRequests(Display().winId()), 1) << "the display window was not asked for once";
}

// The report box closed with Return, and the program held (as a busy
// machine holds it) while the user picks the display window by its title
// bar: the listing is asked for once, for the Return, and the picked window
// keeps the keyboard once all is done.
TEST_F(RunKeysOnX, AWindowPickedWhileTheProgramIsHeldKeepsTheKeyboard) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  const int returns = Main().EditorReturns;
  const std::optional<XBox> frame = frames.FrameOf(Display().winId());
  const std::optional<XBox> area = frames.AreaOf(Display().winId());
  ASSERT_TRUE(frame && area && area->y > frame->y) << "the display window has no title bar";
  xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  ASSERT_NO_FATAL_FAILURE(BreakAndCloseTheReport([&] {
    // What the program asked for so far is sent; then it stops (its own
    // loop does not turn) while the user picks the window and the window
    // manager has handled the pick.
    xcb_flush(connection);
    x.Click(frame->x + frame->width / 2, (frame->y + area->y) / 2);
    x.StartHearingStateRequests();
    const XInput::XWindow probe = x.AskWindowManager();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!x.Answered(probe) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(x.Answered(probe)) << "the window manager does not answer";
    x.Forget(probe);
  }));
  ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running; }))
      << "the listing editor did not take over";
  ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
  EXPECT_EQ(x.ActivationRequests(Main().winId()), 0) << "the main window was asked for again after the pick";
  EXPECT_TRUE(WaitFor([&] { return HasXFocus(&Display()); }))
      << "the picked window lost the keyboard: it is on " << XFocusName();
}

// The main window minimised by the user during the run comes back when the
// report box closes, with the listing's keyboard.
TEST_F(RunKeysOnX, AMainWindowMinimisedDuringTheRunComesBackWithTheKeyboard) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
  x.Minimise(Main().winId());
  ASSERT_TRUE(WaitFor([&] { return Main().isMinimized() && x.WmState(Main().winId()) == XInput::kIconicState; }))
      << "the window manager did not minimise the main window";
  ASSERT_NO_FATAL_FAILURE(BreakAndCloseTheReport());
  EXPECT_TRUE(WaitFor([&] {
    return !Main().isMinimized() && x.WmState(Main().winId()) == XInput::kNormalState && HasXFocus(&Main()) &&
           Main().Listing()->hasFocus();
  })) << "the main window did not come back with the keyboard: it is on " << XFocusName();
  const std::string before = EditLine();
  x.Type("7");
  EXPECT_TRUE(WaitFor([&] { return EditLine().size() == before.size() + 1; }))
      << "the typing did not reach the listing: " << EditLine();
}

// A command typed and entered, then, with the command ended, the display
// window picked by a click on its picture, as a loaded machine's window
// manager may hand it the keyboard late: the next line typed there reaches
// the listing whole and is entered, none of its keys left to the machine.
TEST_F(RunKeysOnX, ALineTypedInTheDisplayWindowAfterACommandReachesTheListing) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  x.Type("print 7*6");
  x.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && ScreenShows("42"); })) << "the command did not end";
  ASSERT_TRUE(WaitFor([&] { return HasXFocus(&Main()); }))
      << "the listing does not have the keyboard after the command: it is on " << XFocusName();
  ASSERT_TRUE(ClickDisplay()) << "the display window never had the keyboard: it is on " << XFocusName();
  const uint16_t vars = M().GetWord(sysvar::VARS);
  x.Type("10 rem done");
  EXPECT_TRUE(WaitFor([&] { return EditLine().find("10 rem done") != std::string::npos; }))
      << "the listing has \"" << EditLine() << "\"";
  x.Tap(XK_Return);
  EXPECT_TRUE(WaitFor([&] { return M().GetWord(sysvar::VARS) > vars && !M().CPU.Running; }))
      << "the line was not entered";
  EXPECT_TRUE(M().TypedChars.empty()) << "keys were left to the machine";
}

// A command entered while the window manager is held, as a busy machine
// holds it, and a line typed on while the command runs, before the display
// window could have the keyboard: once the command has ended the line is
// the listing's, whole, and its Enter enters it.
TEST_F(RunKeysOnX, ALineTypedOnWhileACommandRunsReachesTheListing) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  const uint16_t vars = M().GetWord(sysvar::VARS);
  WindowManagerHold held;
  ASSERT_TRUE(held.Held()) << "no window manager to hold";
  x.Type("for i=1 to 300: next i");
  x.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; })) << "the command did not run";
  x.Type("10 rem done");
  x.Tap(XK_Return);
  EXPECT_TRUE(WaitFor([&] {
    return !M().CPU.Running && M().GetWord(sysvar::VARS) > vars &&
           Main().Editor().EditText.find("10 REM done") != std::string::npos;
  })) << "the line did not reach the listing: " << EditLine();
}

// File > Open with nothing running, the save question answered No and the
// file dialog cancelled: the program is as it was, and the message line
// does not say that a program is paused.
TEST_F(RunKeysOnX, ACancelledOpenLeavesNoProgramPaused) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(EnterLines());
  fileUi.answer = MessageResult::No;
  fileUi.dialogAnswer = {};
  ASSERT_TRUE(Activate());
  QMenu* file = OpenMenu(Main(), "File1");
  ASSERT_TRUE(file);
  ClickItem(file, Main().Item(QStringLiteral("Load1")));
  ASSERT_TRUE(WaitFor([&] {
    return fileUi.dialogs.size() == 1 && !M().CPU.Running && !M().ProgramActive && !QApplication::activePopupWidget();
  })) << "the file dialog was not cancelled";
  EXPECT_EQ(fileUi.questions.size(), 1u) << "the open did not ask to save the program";
  EXPECT_EQ(Main().Editor().SyntaxText.find("Program Paused"), std::string::npos) << Main().Editor().SyntaxText;
  EXPECT_EQ(Main().Editor().SyntaxText.find("Program Running"), std::string::npos) << Main().Editor().SyntaxText;
}

}  // namespace
}  // namespace talvoc::test
