// The tool windows on a real X server with a window manager: a report box,
// a dialog and its message box come up above the windows that stay on top
// of the others, where their buttons take a click, and those stay on top
// once they have gone; a window the user drags right after it opens stays
// where it was dropped.
#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/ui/error_forms.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

class ToolWindowsOnX : public XDesktop {
 protected:
  enum class Opened { EvaluateKeys, ConsoleMenu, LogMenu };

  // Opens a window as the user does, the main window having the keyboard:
  // Evaluate Expression with Ctrl+F7, the ViveviDAZ I/O window from the
  // Tools menu, the log window from View > Debug Windows. With a window
  // manager to hold, it is held from the key or the menu item on, until
  // the program shows the window: Release() lets it go.
  ui::TForm* Open(Opened how, std::optional<WindowManagerHold>* held = nullptr) {
    if (!Activate()) {
      ADD_FAILURE() << "the main window never had the X server's focus: it is on " << XFocusName();
      return nullptr;
    }
    const char* name = "EvaluationWindow";
    switch (how) {
      case Opened::EvaluateKeys:
        if (held) held->emplace();
        x.KeyDown(XK_Control_L);
        x.Tap(XK_F7);
        x.KeyUp(XK_Control_L);
        break;
      case Opened::ConsoleMenu: {
        name = "ConsoleOutForm";
        QMenu* tools = OpenMenu(Main(), "Tools1");
        if (!tools) return nullptr;
        // Items of an open menu take the click straight, with the window
        // manager held too.
        if (held) held->emplace();
        ClickItem(tools, Main().Item(QStringLiteral("vivevidaz1")));
        break;
      }
      case Opened::LogMenu: {
        name = "LogWindow";
        QMenu* view = OpenMenu(Main(), "View1");
        if (!view) return nullptr;
        QMenu* debugWindows = Main().Menu(QStringLiteral("DebugWindows1"));
        ClickItem(view, debugWindows->menuAction());
        if (!WaitFor([&] { return debugWindows->isVisible(); })) return nullptr;
        if (held) held->emplace();
        ClickItem(debugWindows, Main().Item(QStringLiteral("LogWindow1")));
        break;
      }
    }
    ui::TForm* form = nullptr;
    if (!WaitFor([&] {
          form = ui::TApplication::Instance().Made(QString::fromLatin1(name));
          return form && form->isVisible();
        })) {
      ADD_FAILURE() << name << " did not open";
      return nullptr;
    }
    return form;
  }

  // Framed and mapped by the window manager.
  bool Mapped(QWidget* window) { return x.OnScreen(window->winId()) && frames.FrameOf(window->winId()).has_value(); }

  // The window is stacked above the other (both managed).
  bool StackedAbove(QWidget* upper, QWidget* lower) {
    const std::vector<XInput::XWindow> stack = x.ClientWindows(true);
    const auto up = std::find(stack.begin(), stack.end(), upper->winId());
    const auto low = std::find(stack.begin(), stack.end(), lower->winId());
    return up != stack.end() && low != stack.end() && up > low;
  }

  // Puts the window that stays on top over the middle of the main window,
  // where the report box and the dialogs come up.
  bool PutOverTheMainWindow(ui::TForm* top) {
    if (!WaitFor([&] { return Framed(top); })) {
      ADD_FAILURE() << top->objectName().toStdString() << " never came on the screen";
      return false;
    }
    const QRect frame = top->frameGeometry();
    const QPoint corner = Main().frameGeometry().center() - frame.center() + frame.topLeft();
    top->move(corner);
    if (!WaitFor([&] {
          const std::optional<XBox> frame = frames.FrameOf(top->winId());
          return frame && QPoint(frame->x, frame->y) == corner;
        })) {
      ADD_FAILURE() << top->objectName().toStdString() << " was not moved over the main window";
      return false;
    }
    if (!x.InState(top->winId(), "_NET_WM_STATE_ABOVE")) {
      ADD_FAILURE() << top->objectName().toStdString() << " does not stay on top";
      return false;
    }
    return true;
  }

  // The window has come on the screen over the place of the one that stays
  // on top, and is stacked above it.
  bool OnScreenAbove(QWidget& window, QWidget* top) {
    if (!WaitFor([&] { return Mapped(&window); })) {
      ADD_FAILURE() << window.windowTitle().toStdString() << " never came on the screen";
      return false;
    }
    if (!WindowManagerCaughtUp()) {
      ADD_FAILURE() << "the window manager does not answer";
      return false;
    }
    const std::optional<XBox> frame = frames.FrameOf(window.winId()), over = frames.FrameOf(top->winId());
    if (!frame || !over || !frame->Overlaps(*over)) {
      ADD_FAILURE() << top->objectName().toStdString() << " is not over the place of "
                    << window.windowTitle().toStdString();
      return false;
    }
    return StackedAbove(&window, top);
  }

  static QWidget* MessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<QMessageBox*>(w)) return w;
    return nullptr;
  }

  static std::string Where(const std::optional<XBox>& frame) {
    if (!frame) return "nowhere";
    return std::to_string(frame->x) + "," + std::to_string(frame->y);
  }
};

// A program stopped with Escape in the main window while a window that stays
// on top of the others is open over the middle of the main window, where the
// report box comes up: the box comes above it, its Okay button takes a real
// click and closes it. Then the window is on top again, above the main
// window, and the listing has the keyboard.
TEST_F(ToolWindowsOnX, AReportBoxComesAboveTheWindowsThatStayOnTop) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  struct Case {
    const char* what;
    Opened how;
  };
  for (const Case& c : {Case{"Evaluate Expression opened with Ctrl+F7", Opened::EvaluateKeys},
                        Case{"the ViveviDAZ I/O window opened from the Tools menu", Opened::ConsoleMenu}}) {
    SCOPED_TRACE(c.what);
    if (!M().ProgramActive) {
      ASSERT_TRUE(Activate());
      x.Tap(XK_F9);
      ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; }));
    }
    ui::TForm* top = Open(c.how);
    ASSERT_TRUE(top);
    ASSERT_TRUE(PutOverTheMainWindow(top));

    // Escape in the main window, later than a repeat of an earlier one.
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
    bool above = false, clicked = false, closed = false;
    const auto escape = [&] { x.Tap(XK_Escape); };
    const bool reported = WhenShows(ReportBox, escape, [&](QWidget& box) {
      above = OnScreenAbove(box, top);
      QPushButton* okay = static_cast<ui::TErrorForm&>(box).OkayButton();
      clicked = ClickButton(okay);
      closed = WaitFor([&] { return !box.isVisible(); });
    });
    ASSERT_TRUE(reported) << "no report box";
    EXPECT_TRUE(above) << "the report box is under the window";
    EXPECT_TRUE(clicked) << "a click where the Okay button is did not reach it";
    EXPECT_TRUE(closed) << "the report box did not close";
    ASSERT_FALSE(M().ProgramActive);

    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    // On top again once the program is back in its own loop.
    EXPECT_TRUE(WaitFor([&] { return x.InState(top->winId(), "_NET_WM_STATE_ABOVE"); }))
        << "the window no longer stays on top";
    EXPECT_TRUE(WaitFor([&] { return StackedAbove(top, &Main()); })) << "the window is under the main window";
    EXPECT_TRUE(WaitFor([&] { return HasXFocus(&Main()) && Main().Listing()->hasFocus(); }))
        << "the listing does not have the keyboard: the X server's focus is on " << XFocusName();
    top->close();
    ASSERT_TRUE(WaitFor([&] { return !top->isVisible(); }));
  }
}

// Evaluate Expression open over the middle of the main window, the Find
// dialog opened with Ctrl+F in the listing and a term looked for that the
// program does not hold: the dialog comes above Evaluate Expression, and so
// does the message box that says nothing was found, whose OK button takes a
// real click. Evaluate Expression is on top again once both have gone.
TEST_F(ToolWindowsOnX, ADialogAndItsMessageBoxComeAboveTheWindowsThatStayOnTop) {
  settings.Opt_Predictive = false;
  fileUi.messageBoxes = true;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // A line to look through.
  ASSERT_TRUE(Activate());
  x.Type("10 REM look");
  x.Tap(XK_Return);
  QAction* findItem = Main().Item(QStringLiteral("Find1"));
  ASSERT_TRUE(WaitFor([&] { return findItem->isEnabled(); })) << "the line was not entered: " << EditLine();
  ui::TForm* evaluate = Open(Opened::EvaluateKeys);
  ASSERT_TRUE(evaluate);
  ASSERT_TRUE(PutOverTheMainWindow(evaluate));
  ASSERT_TRUE(Activate()) << "the X server's focus is on " << XFocusName() << ", the active window "
                          << WindowName(x.ActiveWindow());
  bool findAbove = false, boxShown = false, boxAbove = false, boxClicked = false, boxClosed = false;
  const auto findForm = [] { return ui::TApplication::Instance().Made(QStringLiteral("FindForm")); };
  const auto ctrlF = [&] {
    x.KeyDown(XK_Control_L);
    x.Tap(XK_f);
    x.KeyUp(XK_Control_L);
  };
  const auto lookForQQQ = [&] {
    x.Type("QQQ");
    x.Tap(XK_Return);
  };
  const auto answerTheBox = [&](QWidget& box) {
    boxAbove = OnScreenAbove(box, evaluate);
    boxClicked = ClickButton(static_cast<QMessageBox&>(box).button(QMessageBox::Ok));
    boxClosed = WaitFor([&] { return !box.isVisible(); });
  };
  const bool found = WhenShows(findForm, ctrlF, [&](QWidget& find) {
    findAbove = OnScreenAbove(find, evaluate);
    ASSERT_TRUE(WaitForXFocus(&find)) << "the Find dialog never had the keyboard: it is on " << XFocusName();
    boxShown = WhenShows(MessageBox, lookForQQQ, answerTheBox);
    ASSERT_TRUE(WaitForXFocus(&find)) << "the Find dialog did not have the keyboard back: it is on " << XFocusName();
    x.Tap(XK_Escape);
    WaitFor([&] { return !find.isVisible(); });
  });
  ASSERT_TRUE(found) << "Ctrl+F did not open the Find dialog";
  EXPECT_TRUE(findAbove) << "the Find dialog is under Evaluate Expression";
  ASSERT_TRUE(boxShown) << "no message box said the term was not found";
  EXPECT_TRUE(boxAbove) << "the message box is under Evaluate Expression";
  EXPECT_TRUE(boxClicked) << "a click where its OK button is did not reach it";
  EXPECT_TRUE(boxClosed) << "the message box did not close";
  ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
  EXPECT_TRUE(WaitFor([&] { return x.InState(evaluate->winId(), "_NET_WM_STATE_ABOVE"); }))
      << "Evaluate Expression no longer stays on top";
  EXPECT_TRUE(WaitFor([&] { return StackedAbove(evaluate, &Main()); })) << "Evaluate Expression is under the main window";
}

// Evaluate Expression open, a line typed, File > New: the question whether
// to save the changes comes above Evaluate Expression, and once answered Yes
// the file dialog it leads to (the program has no name yet) does too. Evaluate
// Expression steps down for the question and stays down until the file
// dialog has gone too, rather than coming back on top between the two.
TEST_F(ToolWindowsOnX, WindowsOnTopStayDownFromAQuestionToTheDialogItLeadsTo) {
  settings.Opt_Predictive = false;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const uint16_t vars = M().GetWord(sysvar::VARS);
  ASSERT_TRUE(TypeLine("10 REM changed"));
  x.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return M().GetWord(sysvar::VARS) > vars; })) << "the line was not entered";
  ui::TForm* evaluate = Open(Opened::EvaluateKeys);
  ASSERT_TRUE(evaluate);
  ASSERT_TRUE(WaitFor([&] { return Framed(evaluate); })) << "Evaluate Expression never came on the screen";
  ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
  ASSERT_TRUE(x.InState(evaluate->winId(), "_NET_WM_STATE_ABOVE")) << "Evaluate Expression does not stay on top";
  ASSERT_TRUE(Activate());
  fileUi.realBoxes = true;
  x.StartHearingStateRequests();
  const auto question = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<QMessageBox*>(w)) return w;
    return static_cast<QWidget*>(nullptr);
  };
  const auto fileDialog = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<QFileDialog*>(w)) return w;
    return static_cast<QWidget*>(nullptr);
  };
  std::vector<bool> whileUp;
  bool asked = false;
  const auto fileNew = [&] {
    if (QMenu* file = OpenMenu(Main(), "File1")) ClickItem(file, Main().Item(QStringLiteral("New1")));
  };
  // The question answered Yes; the file dialog it leads to comes up from
  // within the program's handling of the answer, and is looked at there.
  const auto answerYes = [&] {
    asked = WhenShows(question, fileNew, [&](QWidget& box) {
      QAbstractButton* yes = static_cast<QMessageBox&>(box).button(QMessageBox::Yes);
      ASSERT_TRUE(yes) << "the question has no Yes";
      ClickButton(yes, false);
    });
  };
  const bool dialogShown = WhenShows(fileDialog, answerYes, [&](QWidget& dialog) {
    ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); })) << "the file dialog never came on the screen";
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    whileUp = x.StateRequests(evaluate->winId(), "_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(WaitForXFocus(&dialog)) << "the file dialog never had the keyboard: it is on " << XFocusName();
    x.Tap(XK_Escape);
    WaitFor([&] { return !dialog.isVisible(); });
  });
  ASSERT_TRUE(asked) << "File > New asked nothing";
  ASSERT_TRUE(dialogShown) << "Yes to the question brought no file dialog";
  ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
  EXPECT_TRUE(WaitFor([&] { return x.InState(evaluate->winId(), "_NET_WM_STATE_ABOVE"); }))
      << "Evaluate Expression no longer stays on top";
  // Asked once to step down, and once, at the end, to come on top again.
  const auto said = [](const std::vector<bool>& requests) {
    std::string text;
    for (const bool above : requests) text += above ? " on top" : " down";
    return text;
  };
  EXPECT_EQ(whileUp, std::vector<bool>{false}) << "while the file dialog was up, the program asked for:" << said(whileUp);
  const std::vector<bool> all = x.StateRequests(evaluate->winId(), "_NET_WM_STATE_ABOVE");
  EXPECT_EQ(all, (std::vector<bool>{false, true})) << "the program asked for:" << said(all);
}

// A window dragged by its title bar as soon as the window manager has put it
// on the screen stays where it was dropped: the program's check of its own
// placement does not put it back. Also when the window manager was held
// while the window opened, as a loaded machine holds it, and maps it late.
TEST_F(ToolWindowsOnX, AWindowDraggedRightAfterItOpensStaysWhereItWasDropped) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  struct Case {
    const char* what;
    Opened how;
    bool managerHeld;
  };
  for (const Case& c :
       {Case{"Evaluate Expression opened with Ctrl+F7", Opened::EvaluateKeys, false},
        Case{"Evaluate Expression opened with Ctrl+F7, the window manager held", Opened::EvaluateKeys, true},
        Case{"the ViveviDAZ I/O window opened from the Tools menu, the window manager held", Opened::ConsoleMenu, true},
        Case{"the log window opened from the View menu, the window manager held", Opened::LogMenu, true}}) {
    SCOPED_TRACE(c.what);
    std::optional<WindowManagerHold> held;
    ui::TForm* form = Open(c.how, c.managerHeld ? &held : nullptr);
    if (held) {
      // Held while the program shows the window, as a loaded machine holds
      // it: the window manager maps and frames it only once let go.
      ASSERT_TRUE(held->Held()) << "no window manager named to hold";
      held->Release();
    }
    ASSERT_TRUE(form);
    // On the screen and active, as the window manager makes a new window
    // (a window manager ends a move when the window asks to be active).
    ASSERT_TRUE(WaitFor([&] { return Mapped(form) && HasXFocus(form); }))
        << "the window never came on the screen with the keyboard: the X server's focus is on " << XFocusName();
    // At once, by the middle of its title bar, a long way from where the
    // program put it and clear of the screen's edges.
    const std::optional<XBox> frame = frames.FrameOf(form->winId());
    const std::optional<XBox> area = frames.AreaOf(form->winId());
    ASSERT_TRUE(frame && area && area->y > frame->y) << "the window has no title bar";
    const QRect screen = form->screen()->geometry();
    const int dx = frame->x + frame->width / 2 > screen.center().x() ? -160 : 160;
    const int dy = frame->y + frame->height / 2 > screen.center().y() ? -120 : 120;
    const int grabX = frame->x + frame->width / 2, grabY = (frame->y + area->y) / 2;
    ASSERT_TRUE(Drag(grabX, grabY, grabX + dx, grabY + dy)) << "the window manager does not answer";
    const XBox dropped{frame->x + dx, frame->y + dy, frame->width, frame->height};
    // The window manager holds a window back at the edge of another for a
    // few pixels (its resistance) before it lets it pass.
    const auto nearDrop = [&](const std::optional<XBox>& now) {
      return now && std::abs(now->x - dropped.x) <= 20 && std::abs(now->y - dropped.y) <= 20;
    };
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    // Left there while the program goes on for two seconds by the X
    // server's clock (the machine waits in the listing editor): long enough
    // for the program to have put it back, had it meant to.
    const unsigned long dropTime = x.ServerTime();
    ASSERT_TRUE(WaitFor([&] { return static_cast<uint32_t>(x.ServerTime() - dropTime) > 2000; }));
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    const std::optional<XBox> now = frames.FrameOf(form->winId());
    EXPECT_TRUE(nearDrop(now)) << "dropped at " << Where(dropped) << ", the window is at " << Where(now);
    // Qt hears of the move from the window manager too.
    EXPECT_TRUE(WaitFor([&] { return now && form->frameGeometry().topLeft() == QPoint(now->x, now->y); }))
        << "Qt has the window at " << form->frameGeometry().x() << "," << form->frameGeometry().y();
    form->close();
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  }
}

}  // namespace
}  // namespace talvoc::test
