// A run that ends while another program has the keyboard, on a real X
// server from a fresh start, under several window managers and none: the
// run's report box, or the file dialog its LOAD opens, comes up without
// taking the keyboard, so that what the user types goes on into the other
// program, and has the keyboard as soon as the user comes back to the
// program (to its main window, or with a click on the box); a run that ends
// with no box leaves the keyboard there too, and the listing has it when
// the user comes back.
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/system_variables.h"
#include "run_desktop.h"

namespace talvoc::test {
namespace {

class ABoxBehindAnotherProgram : public RunDesktop {
 protected:
  void SetUp() override {
    RunDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settings.ErrorNotify.fill(true);  // the run's "0 OK" in its box
    ASSERT_NO_FATAL_FAILURE(DesktopStarted());
  }

  // The desktop as the user finds it before starting the program: what the
  // window manager started with it has ended, and a message box it left is
  // closed, such as the box of a wallpaper setter that failed (fbsetbg),
  // a new window that fluxbox gives the keyboard.
  void DesktopStarted() {
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    ASSERT_TRUE(WaitFor([] { return Running({"fbsetbg"}).empty(); })) << "the wallpaper setter does not end";
    const std::vector<pid_t> messages = Running({"xmessage", "gxmessage"});
    if (messages.empty()) return;
    std::set<XInput::XWindow> asked;
    ASSERT_TRUE(WaitFor([&] {
      for (const XInput::XWindow w : x.ClientWindows())
        if (asked.insert(w).second) x.AskToClose(w);
      return std::none_of(messages.begin(), messages.end(),
                          [](pid_t p) { return std::filesystem::exists("/proc/" + std::to_string(p)); });
    })) << "the start-up message was not closed";
  }

  // The processes on this X display with one of the names.
  static std::vector<pid_t> Running(const std::vector<std::string>& names) {
    const char* display = std::getenv("DISPLAY");
    const std::string ours = std::string("DISPLAY=") + (display ? display : "");
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string comm;
      std::ifstream(entry.path() / "comm") >> comm;
      if (std::find(names.begin(), names.end(), comm) == names.end()) continue;
      std::ifstream environ(entry.path() / "environ");
      std::string variable;
      while (std::getline(environ, variable, '\0'))
        if (variable == ours) found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
  }

  // The program has handled all that the X server sent it so far.
  bool CaughtUp() {
    static unsigned long token = 0;
    x.Ping(Main().winId(), ++token);
    return WaitFor([&] { return x.Ponged(Main().winId(), token); });
  }

  // The user comes back to a window of the program: a click on it at a
  // hand's pace (with no window manager, the user's own tool gives it the
  // keyboard).
  void ComeBackTo(XInput::XWindow w) {
    int cx = 0, cy = 0;
    if (Managed() && x.CentreOf(w, &cx, &cy))
      HandClick(cx, cy);
    else
      KeyboardToWindow(w);
  }

  // Runs a program that waits until the test lets it go on (as PAUSE 200
  // waits its four seconds, but never going on before the other program
  // has the keyboard, however loaded the machine) to its line 20, and gives
  // another program's window the keyboard while it waits.
  XInput::XWindow RunAndGoElsewhere(const char* line20 = nullptr) {
    if (!Activate()) return 0;
    std::vector<std::string> lines = {"10 IF PEEK 23728=0 THEN GO TO 10"};
    if (line20) lines.emplace_back(line20);
    if (!EnterLines(lines) || !RunIt()) return 0;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const XInput::XWindow other =
        x.OpenWindow(screen.right() - 220, screen.bottom() - 170, 160, 120, "Another program");
    if (!WaitFor([&] { return x.OnScreen(other); }) || !WindowManagerCaughtUp()) return other;
    KeyboardToWindow(other);
    EXPECT_TRUE(WaitFor([&] { return x.HasFocus(other) && !QApplication::activeWindow(); }))
        << "the other program's window never had the keyboard: it is on " << XFocusName();
    return other;
  }

  // The run goes on to line20 (none: its end) and shows the box that find
  // gives while another program has the keyboard: the keys typed there are
  // none of the program's; the user comes back to the program by its main
  // window, or with a click on the box itself: the box has the keyboard,
  // and the key close closes it.
  void Check(const char* line20, const std::function<QWidget*()>& find, bool backByTheBox, XInput::XKeySym close) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    const XInput::XWindow other = RunAndGoElsewhere(line20);
    ASSERT_TRUE(other && x.HasFocus(other));
    x.StartHearingStateRequests();
    PressCount presses;
    const bool shown = WhenShows(find, [&] { M().Memory[sysvar::NMIADD] = 1; }, [&](QWidget& box) {
      ASSERT_TRUE(WaitFor([&] { return x.OnScreen(box.winId()) && box.windowHandle()->isExposed(); }))
          << "the box never came on the screen";
      ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
      ASSERT_TRUE(CaughtUp()) << "the program does not answer";
      EXPECT_TRUE(x.HasFocus(other)) << "the box took the keyboard: it is on " << XFocusName();
      EXPECT_EQ(x.ActivationRequests(box.winId()), 0) << "the box asked for the keyboard";
      // Typed on in the other program: none of it is the box's.
      x.Type("ab");
      x.Tap(close);
      ASSERT_TRUE(CaughtUp()) << "the program does not answer";
      EXPECT_EQ(presses.count, 0) << "keys typed in the other program came to the program";
      ASSERT_TRUE(box.isVisible()) << "a key typed in the other program closed the box";
      if (backByTheBox) {
        // On the box's own frame or top edge, away from its controls.
        const QPoint at = box.mapToGlobal(QPoint(box.width() / 2, 2));
        HandClick(at.x(), at.y());
      } else {
        ComeBackTo(Main().winId());
      }
      EXPECT_TRUE(WaitForXFocus(&box)) << "the box did not have the keyboard when the user came back: it is on "
                                       << XFocusName();
      if (!HasXFocus(&box)) return;
      ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
      x.Tap(close);
      EXPECT_TRUE(WaitFor([&] { return !box.isVisible(); })) << "the key did not close the box";
    });
    EXPECT_TRUE(shown) << "no box";
    x.Close(other);
    EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; })) << "the run did not end";
  }

  // The run's report box ("0 OK"), closed with Return.
  void CheckReport(bool backByTheBox) { Check(nullptr, ReportBox, backByTheBox, XK_Return); }

  // The file dialog of a LOAD in the program, cancelled with Escape (no
  // report box after it).
  void CheckFileDialog() {
    settings.ErrorNotify.fill(false);
    fileUi.realBoxes = true;
    Check("20 LOAD \"\"", [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, true,
          XK_Escape);
  }

  // The run ends with no box: the listing takes the machine over, and the
  // keyboard stays in the other program until the user comes back.
  void CheckWithoutBox() {
    settings.ErrorNotify.fill(false);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    const XInput::XWindow other = RunAndGoElsewhere();
    ASSERT_TRUE(other && x.HasFocus(other));
    x.StartHearingStateRequests();
    PressCount presses;
    const int returns = Main().EditorReturns;
    M().Memory[sysvar::NMIADD] = 1;
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running && !M().ProgramActive; }))
        << "the run did not end";
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    ASSERT_TRUE(CaughtUp()) << "the program does not answer";
    EXPECT_TRUE(x.HasFocus(other)) << "the run's end took the keyboard: it is on " << XFocusName();
    EXPECT_EQ(x.ActivationRequests(Main().winId()), 0) << "the main window asked for the keyboard";
    x.Type("ab");
    ASSERT_TRUE(CaughtUp()) << "the program does not answer";
    EXPECT_EQ(presses.count, 0) << "keys typed in the other program came to the program";
    ComeBackTo(Main().winId());
    EXPECT_TRUE(WaitFor([&] { return HasXFocus(&Main()) && Main().Listing()->hasFocus(); }))
        << "the listing did not have the keyboard when the user came back: it is on " << XFocusName();
    x.Close(other);
  }
};

class ABoxBehindAnotherProgramOnX : public ABoxBehindAnotherProgram {};
class ABoxBehindAnotherProgramUnderTwm : public ABoxBehindAnotherProgram {};
class ABoxBehindAnotherProgramUnderIcewm : public ABoxBehindAnotherProgram {};
class ABoxBehindAnotherProgramUnderFluxbox : public ABoxBehindAnotherProgram {};
class ABoxBehindAnotherProgramWithoutWindowManager : public ABoxBehindAnotherProgram {};
TEST_F(ABoxBehindAnotherProgramOnX, TheReportTakesNoKeyboardUntilTheUserComesBack) { CheckReport(false); }
TEST_F(ABoxBehindAnotherProgramUnderTwm, TheReportTakesNoKeyboardUntilTheUserComesBack) { CheckReport(false); }
TEST_F(ABoxBehindAnotherProgramUnderIcewm, TheReportTakesNoKeyboardUntilTheUserComesBack) { CheckReport(false); }
TEST_F(ABoxBehindAnotherProgramUnderFluxbox, TheReportTakesNoKeyboardUntilTheUserComesBack) { CheckReport(false); }
TEST_F(ABoxBehindAnotherProgramWithoutWindowManager, TheReportTakesNoKeyboardUntilTheUserComesBack) {
  CheckReport(false);
}
TEST_F(ABoxBehindAnotherProgramOnX, TheReportHasTheKeyboardOnceClicked) { CheckReport(true); }
TEST_F(ABoxBehindAnotherProgramUnderFluxbox, TheReportHasTheKeyboardOnceClicked) { CheckReport(true); }
TEST_F(ABoxBehindAnotherProgramWithoutWindowManager, TheReportHasTheKeyboardOnceClicked) { CheckReport(true); }
TEST_F(ABoxBehindAnotherProgramOnX, ALoadsFileDialogTakesNoKeyboardUntilTheUserComesBack) { CheckFileDialog(); }
TEST_F(ABoxBehindAnotherProgramUnderTwm, ALoadsFileDialogTakesNoKeyboardUntilTheUserComesBack) { CheckFileDialog(); }
TEST_F(ABoxBehindAnotherProgramOnX, ARunEndedWithoutABoxLeavesTheKeyboard) { CheckWithoutBox(); }
TEST_F(ABoxBehindAnotherProgramUnderTwm, ARunEndedWithoutABoxLeavesTheKeyboard) { CheckWithoutBox(); }
TEST_F(ABoxBehindAnotherProgramUnderIcewm, ARunEndedWithoutABoxLeavesTheKeyboard) { CheckWithoutBox(); }
TEST_F(ABoxBehindAnotherProgramUnderFluxbox, ARunEndedWithoutABoxLeavesTheKeyboard) { CheckWithoutBox(); }
TEST_F(ABoxBehindAnotherProgramWithoutWindowManager, ARunEndedWithoutABoxLeavesTheKeyboard) { CheckWithoutBox(); }

}  // namespace
}  // namespace talvoc::test
