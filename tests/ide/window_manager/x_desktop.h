// The program's windows on a real X server with a window manager, used with
// the user's own keyboard and mouse through the X server (XTEST): keys reach
// the window that has the X server's input focus, a held key is repeated by
// the X server, clicks land where the window manager placed the windows.
#pragma once

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

#include "core/system_variables.h"
#include "ide/ui/desktop_fixture.h"
#include "x_input.h"

namespace talvoc::test {

class XDesktop : public Desktop {
 protected:
  XInput x;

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

  // A click on the point of the widget (its own coordinates).
  void ClickAt(QWidget* widget, QPoint at) {
    const QPoint p = widget->mapToGlobal(at);
    x.Click(p.x(), p.y());
  }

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

  // Types the line into the listing through the X server, enters it and
  // runs the program with the Run menu's key.
  bool RunProgram(const char* line) {
    settings.Opt_Predictive = false;
    if (!Activate()) return false;
    const uint16_t vars = M().GetWord(sysvar::VARS);
    x.Type(line);
    x.Tap(XK_Return);
    if (!WaitFor([&] { return M().GetWord(sysvar::VARS) > vars && !M().CPU.Running; })) return false;
    x.Tap(XK_F9);
    return WaitFor([&] { return M().CPU.Running && M().ProgramActive; });
  }
};

}  // namespace talvoc::test
