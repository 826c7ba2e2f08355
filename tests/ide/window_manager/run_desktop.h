// The program's windows on a real X server as a user runs programs in them:
// lines typed into the listing, the program run with F9, the keyboard given
// to a window as the user gives it (with a window manager a click, without
// one the user's own tool).
#pragma once

#include <QWidget>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/system_variables.h"
#include "x_desktop.h"

namespace talvoc::test {

class RunDesktop : public XDesktop {
 protected:
  // Reports printed by the ROM, no box; lines typed as they are, no
  // keyword completed.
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

  // NEW typed and entered in the main window, then the lines.
  bool NewProgram(const std::vector<std::string>& lines) {
    if (!Activate()) {
      ADD_FAILURE() << "the main window never had the keyboard: it is on " << XFocusName();
      return false;
    }
    const int returns = Main().EditorReturns;
    x.Type("NEW");
    x.Tap(XK_Return);
    if (!WaitFor([&] { return Main().EditorReturns > returns && !M().CPU.Running && EditLine().empty(); })) {
      ADD_FAILURE() << "NEW did not clear the program: the listing has \"" << EditLine() << "\"";
      return false;
    }
    return EnterLines(lines);
  }

  // F9, from where the keyboard is.
  bool RunIt() {
    x.Tap(XK_F9);
    if (Runs()) return true;
    ADD_FAILURE() << "F9 did not run the program; the X server's focus is on " << XFocusName();
    return false;
  }

  bool Ended() { return WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }); }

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

  // The keyboard given to a window (another program's, say) as the user
  // gives it: a click on its middle, or with no window manager the user's
  // tool.
  void KeyboardToWindow(XInput::XWindow w) {
    if (!Managed()) {
      x.FocusOn(w);
      return;
    }
    int cx = 0, cy = 0;
    if (x.CentreOf(w, &cx, &cy)) x.Click(cx, cy);
  }

  // A command typed on the listing's last line, below the program (none
  // when the last line is one of the program's).
  std::string TypedLine() {
    std::string text = Main().Editor().EditText;
    while (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t end = text.rfind('\r');
    const std::string last = end == std::string::npos ? text : text.substr(end + 1);
    return !last.empty() && std::isdigit(static_cast<unsigned char>(last[0])) ? std::string() : last;
  }
};

}  // namespace talvoc::test
