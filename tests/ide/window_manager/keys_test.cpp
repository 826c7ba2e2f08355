// Keys on a real X server, from a fresh start: a key held in the display
// window and let go in one of its menus, Escape held as BREAK while the
// report box comes up and the X server repeats it, and where the typing goes
// once a report box has closed, and after that in the window the user picks.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "debugger/ui/log_window.h"
#include "ide/ui/error_forms.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

class KeysOnX : public XDesktop {
 protected:
  // The display window's picture, clicked on to give the window the keyboard.
  QWidget* Picture() { return Display().findChild<QWidget*>(QStringLiteral("DisplayIMG")); }
  bool ClickDisplay() {
    ClickAt(Picture(), Picture()->rect().center());
    return WaitFor([&] { return Display().isActiveWindow(); });
  }

  // The screen's top row starts with text.
  bool TopRowShows(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      if (!CellShows(M(), 0, static_cast<int>(i), text[i])) return false;
    return true;
  }

  // Runs act once, from within the report box's own loop, when the box is
  // on show; true once it has run and the box has closed. What starts the
  // report is done by start.
  bool WhenReportShows(const std::function<void()>& start, const std::function<void(ui::TForm&)>& act) {
    return WhenShows(ReportBox, start, [&](QWidget& box) { act(static_cast<ui::TForm&>(box)); });
  }

  // Escape in the display window stops the running program; its report box,
  // once it has the keyboard, is closed with a click on Okay or with the
  // key closeKey. With held, the window manager is held as the box closes,
  // as a busy machine holds it, and stays held for the caller to let go;
  // without, the window manager has caught up with the box's going.
  void StopAndCloseTheReport(bool byOkay, XInput::XKeySym closeKey,
                             std::optional<WindowManagerHold>* held = nullptr) {
    ASSERT_TRUE(ClickDisplay());
    // A press of Escape within a few milliseconds of its last release is
    // taken for a repeat: the user's next Escape comes later than that.
    ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
    const bool reported = WhenReportShows([&] { x.Tap(XK_Escape); }, [&](ui::TForm& report) {
      ASSERT_TRUE(WaitForXFocus(&report)) << "the report box never had the keyboard: it is on " << XFocusName();
      ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
      if (held) {
        held->emplace();
        ASSERT_TRUE((*held)->Held()) << "no window manager named to hold";
      }
      if (byOkay) {
        QPushButton* okay = static_cast<ui::TErrorForm&>(report).OkayButton();
        // The held window manager's grab would hold a click through the X
        // server: the button gets it straight.
        if (held)
          QTest::mouseClick(okay, Qt::LeftButton);
        else
          ClickButton(okay);
      } else {
        x.Tap(closeKey);
      }
      EXPECT_TRUE(WaitFor([&] { return !report.isVisible(); })) << "the report box did not close";
    });
    ASSERT_TRUE(reported) << "no report box";
    ASSERT_FALSE(M().ProgramActive);
    if (!held) {
      ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    }
  }
};

// The presses and releases of a key the program's windows get, by their
// time stamps (an event goes to a widget and on to its parents).
class KeySeen : public QObject {
 public:
  explicit KeySeen(int key) : key_(key) { qApp->installEventFilter(this); }
  size_t Presses() const { return pressed_.size(); }
  quint64 FirstPress() const { return pressed_.empty() ? 0 : *pressed_.begin(); }
  bool Pressed(quint64 stamp) const { return pressed_.count(stamp) > 0; }
  bool Released(quint64 stamp) const { return released_.count(stamp) > 0; }
  size_t Releases() const { return released_.size(); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() != key_) return false;
      (e->type() == QEvent::KeyPress ? pressed_ : released_).insert(key->timestamp());
    }
    return false;
  }

 private:
  int key_;
  std::set<quint64> pressed_, released_;
};

// G held in the display window while its Emulation menu opens, and let go in
// the open menu, is let go in the machine too: also after a menu of the
// window was closed with Escape (its menu bar then keeps the window's focus,
// and the menu opening takes the focus from the menu bar, not the window).
TEST_F(KeysOnX, AKeyLetGoInAnOpenMenuIsLetGoInTheMachine) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 PRINT AT 0,0;\"[\";INKEY$;\"]  \": GO TO 10"));
  for (const bool menuClosedWithEscape : {true, false}) {
    SCOPED_TRACE(menuClosedWithEscape ? "after a menu closed with Escape" : "no menu before");
    ASSERT_TRUE(ClickDisplay());
    ASSERT_TRUE(WaitFor([&] { return TopRowShows("[]"); }));
    if (menuClosedWithEscape) {
      QMenu* menu = OpenMenu(Display(), "Emulation1");
      ASSERT_TRUE(menu);
      x.Tap(XK_Escape);
      ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
    }
    x.KeyDown(XK_g);
    ASSERT_TRUE(WaitFor([&] { return TopRowShows("[g]"); })) << "G held never reached the machine";
    QMenu* menu = OpenMenu(Display(), "Emulation1");
    ASSERT_TRUE(menu);
    x.KeyUp(XK_g);
    // The menu closed with a click on the picture, away from the menu.
    ClickAt(Picture(), Picture()->rect().bottomRight() - QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return TopRowShows("[]"); })) << "G let go in the menu is still held in the machine";
    EXPECT_TRUE(M().ProgramActive && M().CPU.Running);
  }
}

// Escape held in the display window, as BREAK is held on the machine: the
// report box comes up while it is down and stays while the X server repeats
// the key, here 200 times a second, through 600 repeats. Each repeat is a
// release and a press with one time stamp, which Qt marks as a repeat only
// when the press has come in before the release is handled: some come
// unmarked, and one such is sent as the server sends it, its press after
// its release was handled. Once let go, a fresh press closes the box.
TEST_F(KeysOnX, TheReportBoxStaysWhileTheXServerRepeatsTheHeldEscape) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  ASSERT_TRUE(ClickDisplay());
  x.AutoRepeatOn(300, 200);
  KeySeen escape(Qt::Key_Escape);
  std::string title;
  bool repeated = false, keptThroughRepeats = false, keptAfterRelease = false, closedByPress = false;
  const bool reported = WhenReportShows([&] { x.KeyDown(XK_Escape); }, [&](ui::TForm& report) {
    title = report.windowTitle().toStdString();
    const size_t atShow = escape.Presses();
    const auto repeats = [&](size_t n) {
      WaitFor([&] { return escape.Presses() >= atShow + n || !report.isVisible(); }, 20000);
    };
    repeats(300);
    // A time stamp no other event of the key has (before its first press).
    const quint64 stamp = escape.FirstPress() - 1;
    x.SendKey(report.winId(), XK_Escape, false, stamp);
    WaitFor([&] { return escape.Released(stamp); });
    x.SendKey(report.winId(), XK_Escape, true, stamp);
    WaitFor([&] { return escape.Pressed(stamp); });
    repeats(600);
    keptThroughRepeats = report.isVisible();
    repeated = escape.Presses() >= atShow + 600;
    const size_t releases = escape.Releases();
    x.KeyUp(XK_Escape);
    WaitFor([&] { return escape.Releases() > releases; });
    ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
    keptAfterRelease = report.isVisible();
    x.Tap(XK_Escape);
    closedByPress = WaitFor([&] { return !report.isVisible(); });
  });
  ASSERT_TRUE(reported) << "no report box";
  EXPECT_EQ(title.substr(0, title.find(',')), "L BREAK into program");
  EXPECT_TRUE(keptThroughRepeats) << "a repeat of the held Escape closed the report box";
  EXPECT_TRUE(repeated) << "the X server did not repeat the held Escape";
  EXPECT_TRUE(keptAfterRelease);
  EXPECT_TRUE(closedByPress) << "a fresh press of Escape did not close the box";
  EXPECT_FALSE(M().ProgramActive);
}

// A menu of the main window closed with Escape leaves its menu bar the
// window's focus. Escape in the display window then stops the program; once
// the report box closes, by its Okay button or by Escape, the typing goes to
// the listing, not to the menu bar (whose File menu an "f" would open). Also
// with a window manager that falls behind, held while the box closes: once
// let go it does what it was asked in turn.
TEST_F(KeysOnX, TheListingHasTheKeyboardWhenAReportBoxCloses) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  struct Case {
    const char* what;
    bool byOkay, managerHeld;
  };
  for (const Case& c : {Case{"Okay clicked", true, false}, Case{"Escape pressed", false, false},
                        Case{"Okay clicked, the window manager held", true, true},
                        Case{"Escape pressed, the window manager held", false, true}}) {
    SCOPED_TRACE(c.what);
    if (!M().ProgramActive) {
      ASSERT_TRUE(Activate());
      x.Tap(XK_F9);
      ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; }));
    }
    QMenu* file = OpenMenu(Main(), "File1");
    ASSERT_TRUE(file);
    x.Tap(XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return !file->isVisible(); }));
    std::optional<WindowManagerHold> held;
    ASSERT_NO_FATAL_FAILURE(StopAndCloseTheReport(c.byOkay, XK_Escape, c.managerHeld ? &held : nullptr));
    if (held) {
      held->Release();
      ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    }
    EXPECT_TRUE(WaitFor([&] { return HasXFocus(&Main()) && Main().Listing()->hasFocus(); }))
        << "the listing does not have the keyboard: the X server's focus is on " << XFocusName();
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    const std::string before = Main().Editor().EditText;
    x.Type("PRINT f");
    EXPECT_TRUE(WaitFor([&] { return Main().Editor().EditText.find("PRINT f") != std::string::npos; }))
        << "the typing never reached the listing: " << Main().Editor().EditText << "; the X server's focus is on "
        << XFocusName();
    EXPECT_FALSE(QApplication::activePopupWidget()) << "a menu opened";
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ASSERT_TRUE(Activate());
    for (int i = 0; i < 7; ++i) x.Tap(XK_BackSpace);
    ASSERT_TRUE(WaitFor([&] { return Main().Editor().EditText == before; })) << Main().Editor().EditText;
  }
}

// The report box closes, by its Okay button or by Return, and the user then
// picks another window of the program: a click into its field, a click on
// its title bar (which goes to the window manager, not to the program), a
// pager's request, or a request of another program's. The window keeps the
// keyboard, and what is typed goes into its field, not into the listing.
// Also when the window manager is held up as the box closes (as a busy
// machine holds it) and the user picks the window before it has caught up:
// it then does in turn what the program and the user asked.
TEST_F(KeysOnX, AWindowPickedAfterAReportBoxKeepsTheKeyboard) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // The program typed and run, Expression Evaluator opened with its keys,
  // the CPU window from the View menu with the mouse.
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  // The run has the keyboard in the display window: the user goes back to
  // the main window for its keys.
  ASSERT_TRUE(Activate());
  x.KeyDown(XK_Control_L);
  x.Tap(XK_F7);
  x.KeyUp(XK_Control_L);
  ui::TEvaluationWindow* evaluate = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    evaluate = ui::TApplication::Instance().MadeAs<ui::TEvaluationWindow>(QStringLiteral("EvaluationWindow"));
    return evaluate && evaluate->isVisible();
  })) << "Ctrl+F7 did not open the evaluator";
  QMenu* view = OpenMenu(Main(), "View1");
  ASSERT_TRUE(view);
  QMenu* debugWindows = Main().Menu(QStringLiteral("DebugWindows1"));
  ClickItem(view, debugWindows->menuAction());
  ASSERT_TRUE(WaitFor([&] { return debugWindows->isVisible(); }));
  ClickItem(debugWindows, Main().Item(QStringLiteral("CPUWindow1")));
  ui::TForm* cpu = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    cpu = ui::TApplication::Instance().Made(QStringLiteral("CPUWindow"));
    return cpu && cpu->isVisible();
  })) << "the CPU window did not open";
  // The user has put the windows side by side: the main window in the
  // screen's top left corner, the evaluator, which stays above the main
  // window, in the bottom left (it came up in the middle of the main window,
  // where the report box comes up), the CPU window in the bottom right.
  ASSERT_TRUE(WaitFor([&] { return Framed(&Main()) && Framed(evaluate) && Framed(cpu); }))
      << "the windows never came on the screen";
  const QRect screen = evaluate->screen()->availableGeometry();
  const auto putAt = [&](ui::TForm& form, QPoint corner) {
    form.move(corner);
    return WaitFor([&] {
      const std::optional<XBox> frame = frames.FrameOf(form.winId());
      return frame && QPoint(frame->x, frame->y) == corner && form.frameGeometry().topLeft() == corner;
    });
  };
  Main().resize(560, 400);
  ASSERT_TRUE(putAt(Main(), screen.topLeft())) << "the main window was not moved";
  for (ui::TForm* form : {static_cast<ui::TForm*>(evaluate), cpu}) {
    const QSize size = form->frameGeometry().size();
    const int left = form == cpu ? screen.right() + 1 - size.width() : screen.left();
    ASSERT_TRUE(putAt(*form, QPoint(left, screen.bottom() + 1 - size.height())))
        << form->objectName().toStdString() << " was not moved";
    ASSERT_FALSE(form->frameGeometry().intersects(Main().frameGeometry()))
        << form->objectName().toStdString() << " does not fit beside the main window";
  }
  // A click into each window's field leaves the field the window's focus,
  // which a click on the title bar gives back.
  QLineEdit* evaluateField = evaluate->Box()->lineEdit();
  QLineEdit* address = cpu->findChild<QLineEdit*>(QStringLiteral("Edit1"));
  ASSERT_TRUE(evaluateField && address);
  for (QLineEdit* field : {evaluateField, address}) {
    ClickAt(field, field->rect().center());
    ASSERT_TRUE(WaitFor([&] { return HasXFocus(field) && field->hasFocus(); }))
        << "a click did not give the field the keyboard: the X server's focus is on " << XFocusName();
  }

  enum class How { Field, TitleBar, Pager, Request };
  struct Case {
    const char* what;
    QLineEdit* field;
    How how;
    bool byOkay, managerHeld;
  };
  for (const Case& c : {
           Case{"the evaluator's field clicked, the box closed by Okay", evaluateField, How::Field, true, false},
           Case{"the evaluator's field clicked, the box closed by Return", evaluateField, How::Field, false, false},
           Case{"the CPU window's address clicked, the box closed by Okay", address, How::Field, true, false},
           Case{"the CPU window's address clicked, the box closed by Return", address, How::Field, false, false},
           Case{"the evaluator's title bar clicked, the box closed by Okay", evaluateField, How::TitleBar, true, false},
           Case{"the evaluator's title bar clicked, the box closed by Return", evaluateField, How::TitleBar, false,
                false},
           Case{"the CPU window's title bar clicked, the box closed by Okay", address, How::TitleBar, true, false},
           Case{"the CPU window's title bar clicked, the box closed by Return", address, How::TitleBar, false, false},
           Case{"the evaluator picked in a pager, the box closed by Okay", evaluateField, How::Pager, true, false},
           Case{"the CPU window picked in a pager, the box closed by Return", address, How::Pager, false, false},
           Case{"the CPU window's address clicked, the window manager held as Okay closed the box", address,
                How::Field, true, true},
           Case{"the evaluator's title bar clicked, the window manager held as Return closed the box", evaluateField,
                How::TitleBar, false, true},
           Case{"the CPU window's title bar clicked, the window manager held as Return closed the box", address,
                How::TitleBar, false, true},
           Case{"the CPU window picked in a pager, the window manager held as Return closed the box", address,
                How::Pager, false, true},
           Case{"the evaluator picked in a pager, the window manager held as Okay closed the box", evaluateField,
                How::Pager, true, true},
           Case{"the CPU window asked for by a program, the window manager held as Return closed the box", address,
                How::Request, false, true},
       }) {
    SCOPED_TRACE(c.what);
    QWidget* window = c.field->window();
    if (!M().ProgramActive) {
      ASSERT_TRUE(Activate());
      x.Tap(XK_F9);
      ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().ProgramActive; }));
    }
    std::optional<WindowManagerHold> held;
    ASSERT_NO_FATAL_FAILURE(StopAndCloseTheReport(c.byOkay, XK_Return, c.managerHeld ? &held : nullptr));
    // The user sees the listing take the keyboard, or, with the window
    // manager behind, the box gone, and picks the window.
    if (!held) {
      ASSERT_TRUE(WaitFor([&] { return HasXFocus(&Main()) && Main().Listing()->hasFocus(); }))
          << "the listing does not have the keyboard: the X server's focus is on " << XFocusName();
    }
    const std::string listing = Main().Editor().EditText;
    switch (c.how) {
      case How::Field: ClickAt(c.field, c.field->rect().center()); break;
      case How::TitleBar: {
        const std::optional<XBox> frame = frames.FrameOf(window->winId());
        const std::optional<XBox> area = frames.AreaOf(window->winId());
        ASSERT_TRUE(frame && area && area->y > frame->y) << "the window has no title bar";
        x.Click(frame->x + frame->width / 2, (frame->y + area->y) / 2);
        break;
      }
      case How::Pager: x.ActivateAsPager(window->winId()); break;
      case How::Request: x.AskToActivate(window->winId()); break;
    }
    if (held) held->Release();
    EXPECT_TRUE(WaitFor([&] { return HasXFocus(c.field) && c.field->hasFocus(); }))
        << "the picked window does not have the keyboard: the X server's focus is on " << XFocusName();
    // The window manager has done all it was asked, the program's requests
    // among them: the pick stands.
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    EXPECT_TRUE(HasXFocus(c.field) && c.field->hasFocus())
        << "the picked window lost the keyboard: the X server's focus is on " << XFocusName();
    c.field->clear();
    x.Type("7*6");
    EXPECT_TRUE(WaitFor([&] { return c.field->text() == QStringLiteral("7*6"); }))
        << "the typing never reached the picked window's field: \"" << c.field->text().toStdString()
        << "\"; the X server's focus is on " << XFocusName();
    EXPECT_EQ(Main().Editor().EditText, listing) << "the typing went into the listing";
    c.field->clear();
    if (Main().Editor().EditText != listing) {
      ASSERT_TRUE(Activate());
      for (int i = 0; i < 3; ++i) x.Tap(XK_BackSpace);
      ASSERT_TRUE(WaitFor([&] { return Main().Editor().EditText == listing; })) << Main().Editor().EditText;
    }
  }
}

}  // namespace
}  // namespace talvoc::test
