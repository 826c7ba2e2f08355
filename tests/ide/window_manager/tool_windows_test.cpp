// The tool windows on a real X server with a window manager: a window the
// user drags right after it opens stays where it was dropped.
#include <QScreen>

#include <cstdlib>
#include <optional>
#include <string>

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

  static std::string Where(const std::optional<XBox>& frame) {
    if (!frame) return "nowhere";
    return std::to_string(frame->x) + "," + std::to_string(frame->y);
  }
};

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
      ASSERT_TRUE(held->Held()) << "no window manager named to hold";
      // A second, as a loaded machine holds it, while the program waits for
      // the window to come on the screen.
      QTest::qWait(1000);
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
    ASSERT_TRUE(WaitFor([&] { return !form->PlacementPending(); })) << "the window's placement never settled";
    ASSERT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
    const std::optional<XBox> now = frames.FrameOf(form->winId());
    EXPECT_TRUE(nearDrop(now)) << "dropped at " << Where(dropped) << ", the window is at " << Where(now);
    EXPECT_EQ(form->frameGeometry().topLeft(), now ? QPoint(now->x, now->y) : QPoint());
    form->close();
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  }
}

}  // namespace
}  // namespace talvoc::test
