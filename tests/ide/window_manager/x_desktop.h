// The program's windows on a real X server with a window manager, used with
// the user's own keyboard and mouse through the X server (XTEST): keys reach
// the window that has the X server's input focus, a held key is repeated by
// the X server, clicks land where the window manager placed the windows.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "core/system_variables.h"
#include "ide/ui/desktop_fixture.h"
#include "ide/ui/error_forms.h"
#include "x_frames.h"
#include "x_input.h"

namespace talvoc::test {

// The key presses a window gets; with none named, those any widget of the
// program gets (the keyboard may be anywhere when a key is typed on at once).
class PressCount : public QObject {
 public:
  explicit PressCount(QWidget* window = nullptr) : window_(window) { qApp->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && (window_ ? watched == window_ : watched->isWidgetType())) ++count;
    return false;
  }

 private:
  QWidget* window_;
};

// Whether a widget has had a mouse press since the watch began.
class PressWatch : public QObject {
 public:
  explicit PressWatch(QWidget* w) : target(w) { w->installEventFilter(this); }
  ~PressWatch() override {
    if (target) target->removeEventFilter(this);
  }
  QPointer<QWidget> target;
  bool pressed = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) pressed = true;
    return false;
  }
};

// Whether the X server has delivered a mouse button press to one of the
// program's windows since the watch began, whatever the program then made of
// it: a modal window, a widget transparent to the mouse or a filter of its
// own may keep it from the widget under the pointer.
class XPressWatch : public QAbstractNativeEventFilter {
 public:
  XPressWatch() {
    // Qt takes the mouse through the X input extension where it can.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      const char name[] = "XInputExtension";
      xcb_connection_t* c = x11->connection();
      std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
          xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr), &std::free);
      if (reply && reply->present) inputExtension_ = reply->major_opcode;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~XPressWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  XPressWatch(const XPressWatch&) = delete;
  XPressWatch& operator=(const XPressWatch&) = delete;

  // The window of the first press (0: none yet).
  xcb_window_t pressed = 0;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (pressed || type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    if (kind == XCB_BUTTON_PRESS) {
      pressed = reinterpret_cast<const xcb_button_press_event_t*>(e)->event;
    } else if (kind == XCB_GE_GENERIC && inputExtension_ >= 0) {
      const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
      // XI_ButtonPress; its event window follows the time, the detail and
      // the root window.
      if (g->extension == inputExtension_ && g->event_type == 4)
        std::memcpy(&pressed, reinterpret_cast<const uint8_t*>(e) + 24, sizeof pressed);
    }
    return false;
  }

 private:
  int inputExtension_ = -1;
};

class XDesktop : public Desktop {
 protected:
  XInput x;
  XFrames frames;

  void SetUp() override {
    Desktop::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "not on an X server";
    ASSERT_TRUE(x.Ready()) << "no X server with the XTEST extension";
    x.AutoRepeatOn();
  }

  // Waits for what the X server, the window manager and the program do
  // together: on a loaded machine they share the processors with everything
  // else, and a click's focus or a typed line can take seconds.
  template <typename Pred>
  static bool WaitFor(Pred pred, int ms = 30000) {
    return test::WaitFor(pred, ms);
  }

  // A click on the point of the widget (its own coordinates), where the user
  // sees it: once the X server has the widget's window where Qt has it (on
  // a loaded machine the window manager may frame a new window, a report
  // box, after Qt first mapped it, and Qt hears of the place later).
  void ClickAt(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    WaitFor([&] {
      const std::optional<XBox> area = frames.AreaOf(window->winId());
      const QPoint origin = window->mapToGlobal(QPoint(0, 0));
      return area && area->x == origin.x() && area->y == origin.y() && area->width == window->width() &&
             area->height == window->height();
    });
    const QPoint p = widget->mapToGlobal(at);
    x.Click(p.x(), p.y());
  }

  // The window is on the screen as the user sees it: the window manager has
  // framed and mapped it, and the program has heard so (it knows the frame
  // and has had the window exposed), so that what it does once the window
  // is there (a focus it asked for before) is done.
  bool Framed(QWidget* window) {
    const std::optional<XBox> frame = frames.FrameOf(window->winId());
    return x.OnScreen(window->winId()) && frame && window->windowHandle() && window->windowHandle()->isExposed() &&
           window->frameGeometry() == QRect(frame->x, frame->y, frame->width, frame->height);
  }

  // One click on a button of a window that has just come up, as the user
  // clicks it: once it is on the screen where Qt has it and the window
  // manager has done what the window asked of it (a press made while it is
  // still busy with the new window is held in its grab, not lost). The
  // button must have the press: a window that drops the click, or comes up
  // smaller than its own layout and grows under the pointer, fails here.
  // True once the button has had the press. Unless andWait, the click is
  // left to the window's own loop (the caller runs within it and returns at
  // once, as the program does once the user has clicked), and the caller
  // sees that the window went.
  bool ClickButton(QWidget* button, bool andWait = true) {
    PressWatch onButton(button);
    XPressWatch onProgram;
    const auto gone = [&] { return !onButton.target || !onButton.target->isVisible(); };
    QWidget* box = button->window();
    if (!WaitFor([&] { return gone() || x.OnScreen(box->winId()); })) {
      ADD_FAILURE() << "the window never came on the screen";
      return false;
    }
    if (!WindowManagerCaughtUp()) {
      ADD_FAILURE() << "the window manager does not answer";
      return false;
    }
    if (!gone() && (box->width() < box->minimumWidth() || box->height() < box->minimumHeight())) {
      ADD_FAILURE() << "the window is on show smaller than its own layout";
      return false;
    }
    ClickAt(button, button->rect().center());
    if (!andWait) return true;
    if (!WaitFor([&] { return onButton.pressed || gone(); })) {
      if (onProgram.pressed)
        ADD_FAILURE() << "the press reached the program's " << WindowName(onProgram.pressed) << " but not the button";
      else
        ADD_FAILURE() << "the click on the button never reached the program";
      return false;
    }
    return true;
  }

  // Runs act once, from within the modal loop of the window that find gives,
  // when it is on show; true once act has run and the window has closed
  // (closed here when act failed and left it open). What opens the window
  // is done by start.
  bool WhenShows(const std::function<QWidget*()>& find, const std::function<void()>& start,
                 const std::function<void(QWidget&)>& act) {
    bool seen = false;
    QPointer<QWidget> window;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (seen) return;
      window = find();
      if (!window || !window->isVisible()) return;
      seen = true;
      act(*window);
      if (window && window->isVisible() && ::testing::Test::HasFailure()) window->close();
    });
    poll.start(20);
    start();
    return WaitFor([&] { return seen && (!window || !window->isVisible()); }, 60000);
  }
  static QWidget* ReportBox() { return ui::TApplication::Instance().Made(QStringLiteral("ErrorForm")); }

  // Opens a menu of the window's menu bar with a click on its title.
  QMenu* OpenMenu(ui::TForm& window, const char* name) {
    QMenu* menu = window.Menu(QString::fromLatin1(name));
    if (!menu) return nullptr;
    QMenuBar* bar = window.menuBar();
    ClickAt(bar, bar->actionGeometry(menu->menuAction()).center());
    return WaitFor([&] { return menu->isVisible(); }) ? menu : nullptr;
  }

  // Clicks an item of an open menu; a submenu's item opens the submenu.
  void ClickItem(QMenu* menu, QAction* item) { ClickAt(menu, menu->actionGeometry(item).center()); }

  // The X server's clock has gone on past a repeat of the last key let go:
  // a press the user makes now is a fresh one (the program takes a press
  // within a few milliseconds of its key's release for the X server's
  // repeat). False when the X server's clock stands still.
  [[nodiscard]] bool LaterThanARepeat() {
    const unsigned long now = x.ServerTime();
    return WaitFor([&] { return static_cast<uint32_t>(x.ServerTime() - now) > 40; });
  }

  // True once the window manager has handled all that was asked of it
  // and done all that it did in turn (its answers come in order).
  bool WindowManagerCaughtUp() {
    const XInput::XWindow probe = x.AskWindowManager();
    const bool answered = WaitFor([&] { return x.Answered(probe); });
    x.Forget(probe);
    return answered;
  }

  // A click as a hand makes it: the pointer comes to the point, the window
  // manager handles its coming (one whose keyboard follows the pointer
  // moves the keyboard then), and the button goes down and up.
  void HandClick(int atX, int atY) {
    x.MoveTo(atX, atY);
    WindowManagerCaughtUp();
    x.Click(atX, atY);
  }

  // A drag with the left button from one point of the screen to another, at
  // a hand's pace: each step once the window manager has handled the last.
  // False when it stops answering.
  bool Drag(int fromX, int fromY, int toX, int toY) {
    x.Press(fromX, fromY);
    if (!WindowManagerCaughtUp()) return false;
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
      x.MoveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
      if (!WindowManagerCaughtUp()) return false;
    }
    x.Release(toX, toY);
    return WindowManagerCaughtUp();
  }

  // The window manager's process, held still while it lives, as a loaded
  // machine holds it: what the windows ask of it meanwhile waits, and is
  // handled in one go once it is let go (at its end, or by Release()).
  class WindowManagerHold {
   public:
    WindowManagerHold() {
      const char* named = std::getenv("TALVOC_TEST_WINDOW_MANAGER");
      manager_ = named ? static_cast<pid_t>(std::atoi(named)) : 0;
      if (manager_ > 0) ::kill(manager_, SIGSTOP);
    }
    ~WindowManagerHold() { Release(); }
    WindowManagerHold(const WindowManagerHold&) = delete;
    WindowManagerHold& operator=(const WindowManagerHold&) = delete;
    // False when no window manager was named (under_window_manager.sh names it).
    bool Held() const { return manager_ > 0; }
    void Release() {
      if (manager_ > 0) ::kill(manager_, SIGCONT);
      manager_ = 0;
    }

   private:
    pid_t manager_ = 0;
  };

  // The window has the keyboard as the X server and the window manager
  // have it: the server's input focus is in its top-level window, which
  // the window manager names the active one (one that keeps EWMH), and Qt
  // counts it active. Qt
  // can count a window active before the window manager has given it the
  // server's focus; keys typed then go elsewhere.
  bool HasXFocus(QWidget* widget) {
    const XInput::XWindow top = widget->window()->winId();
    return x.HasFocus(top) && (!x.EwmhManager() || x.ActiveWindow() == top) && widget->window()->isActiveWindow();
  }
  bool WaitForXFocus(QWidget* widget) { return WaitFor([&] { return HasXFocus(widget); }); }
  // Where the X server's focus is, for a failure's message.
  std::string XFocusName() {
    const XInput::XWindow focused = x.FocusedWindow();
    if (!focused) return "nowhere";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->internalWinId() == focused) return "the program's " + w->objectName().toStdString();
    const std::string name = x.NameOf(focused);
    return name.empty() ? "window " + std::to_string(focused) : "\"" + name + "\"";
  }
  // The name of a window of the program, for a failure's message.
  static std::string WindowName(XInput::XWindow window) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->internalWinId() == window) return w->objectName().toStdString();
    return "window " + std::to_string(window);
  }

  // Gives the main window the keyboard, as a click on it does, and waits
  // until the X server's focus is there, where typed keys then go.
  bool Activate() {
    // With no window manager the user's own tool moves the X server's focus.
    const char* manager = std::getenv("TALVOC_TEST_WINDOW_MANAGER");
    if (!manager || !*manager) x.FocusOn(Main().winId());
    return Desktop::Activate() && WaitForXFocus(&Main());
  }

  // Starts the program, and boots it, as Desktop's do; the user then waits
  // until the windows the start opened are on the screen and the window
  // manager has done what they asked of it: one mapped late on a loaded
  // machine takes the focus as it comes.
  bool Start() { return Desktop::Start() && StartWindowsOnScreen(); }
  bool Boot() { return Desktop::Boot() && StartWindowsOnScreen(); }
  bool StartWindowsOnScreen() {
    const bool shown = WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<ui::TForm*>(w) && w->isVisible() && !x.OnScreen(w->winId())) return false;
      return true;
    });
    return shown && WindowManagerCaughtUp();
  }

  // The listing's edit line as typed (without its line end).
  std::string EditLine() {
    std::string text = Main().Editor().EditText;
    std::erase(text, '\r');
    return text;
  }

  // Force BREAK, the Run menu opened with a click on its title and the item
  // clicked; true once the program has stopped.
  bool ForceBreakByMouse() {
    QMenu* run = OpenMenu(Main(), "Run1");
    if (!run) return false;
    QAction* item = Main().Item(QStringLiteral("ForceBREAK1"));
    if (!item || !item->isEnabled()) return false;
    ClickItem(run, item);
    return WaitFor([&] { return !run->isVisible() && !M().ProgramActive; });
  }

  // Every report box from now on is answered as it shows: its title kept in
  // Reports, then, once the window manager has given it the keyboard, the
  // act AnswerNext gave (run from within the box's own loop) or a click on
  // Okay. ReportOnShow() is called while a box is on show, before that.
  void AnswerReports() {
    if (answer_.isActive()) return;
    answer_.setInterval(20);
    QObject::connect(&answer_, &QTimer::timeout, [this] { AnswerReport(); });
    answer_.start();
  }
  void AnswerNext(std::function<void(ui::TErrorForm&)> act) { next_ = std::move(act); }
  virtual void ReportOnShow() {}
  std::vector<std::string> Reports;
  bool NoReportBox() {
    QWidget* box = ReportBox();
    return !box || !box->isVisible();
  }
  void TearDown() override {
    answer_.stop();
    Desktop::TearDown();
  }

  // The program runs: at least frames frames go by with it active.
  bool Runs(int frames = 25) {
    if (!WaitFor([&] { return M().ProgramActive && M().CPU.Running; })) return false;
    const uint16_t from = M().GetWord(sysvar::FRAMES);
    return WaitFor([&] {
      return M().ProgramActive && M().CPU.Running && static_cast<uint16_t>(M().GetWord(sysvar::FRAMES) - from) >= frames;
    });
  }

  // The screen shows the text somewhere.
  bool ScreenShows(const std::string& text) {
    for (int row = 0; row < 24; ++row)
      for (int column = 0; column + static_cast<int>(text.size()) <= 32; ++column) {
        bool all = true;
        for (size_t i = 0; i < text.size() && all; ++i)
          all = CellShows(M(), row, column + static_cast<int>(i), text[i]);
        if (all) return true;
      }
    return false;
  }

  // Types the line into the listing's edit line through the X server, in
  // place of what it held, once the main window has the server's focus. The
  // keys are typed once: a program that takes the focus from the listing on
  // the way, or drops a key, fails here.
  bool TypeLine(const std::string& line) {
    if (!Activate()) return Failed("the main window never had the X server's focus: it is on " + XFocusName());
    for (size_t i = EditLine().size(); i > 0; --i) x.Tap(XK_BackSpace);
    if (!WaitFor([&] { return EditLine().empty(); })) return Failed("the edit line was not emptied: " + EditLine());
    x.Type(line);
    if (!WaitFor([&] { return EditLine() == line; }))
      return Failed("the typed line is \"" + EditLine() + "\"; the X server's focus is on " + XFocusName());
    return true;
  }

  // Types the line into the listing (TypeLine), enters it and runs the
  // program with the Run menu's key.
  bool RunProgram(const char* line) {
    settings.Opt_Predictive = false;
    const uint16_t vars = M().GetWord(sysvar::VARS);
    if (!TypeLine(line)) return false;
    x.Tap(XK_Return);
    if (!WaitFor([&] { return M().GetWord(sysvar::VARS) > vars && !M().CPU.Running; }))
      return Failed("the line was not entered");
    if (!HasXFocus(&Main()))
      return Failed("the entered line took the focus to " + XFocusName() + "; the window manager's active window is " +
                    WindowName(x.ActiveWindow()) + "; Qt's active window is " +
                    (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none"));
    x.Tap(XK_F9);
    if (!WaitFor([&] { return M().CPU.Running && M().ProgramActive; }))
      return Failed("F9 did not run the program; the X server's focus is on " + XFocusName());
    return true;
  }

 private:
  static bool Failed(const std::string& why) {
    ADD_FAILURE() << why;
    return false;
  }

  void AnswerReport() {
    auto* box = static_cast<ui::TErrorForm*>(ReportBox());
    if (!box || !box->isVisible()) {
      answered_ = false;
      return;
    }
    ReportOnShow();
    if (answered_ || !box->isActiveWindow()) return;
    answered_ = true;
    Reports.push_back(box->windowTitle().toStdString());
    std::function<void(ui::TErrorForm&)> act = std::move(next_);
    next_ = nullptr;
    if (act)
      act(*box);
    else
      ClickButton(box->OkayButton());
  }
  QTimer answer_;
  bool answered_ = false;  // the box on show has been answered
  std::function<void(ui::TErrorForm&)> next_;
};

}  // namespace talvoc::test
