// The program's windows on a real X server with a window manager, used with
// the user's own keyboard and mouse through the X server (XTEST): keys reach
// the window that has the X server's input focus, a held key is repeated by
// the X server, clicks land where the window manager placed the windows.
#pragma once

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <string>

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
  // runs the program with the Run menu's key. Qt can count the main window
  // active before the window manager has given it the X server's focus:
  // keys typed then go elsewhere, and the line is typed again, as a user
  // whose first keys went astray would.
  // The listing's edit line as typed (without its line end).
  std::string EditLine() {
    std::string text = Main().Editor().EditText;
    std::erase(text, '\r');
    return text;
  }

  bool RunProgram(const char* line) {
    settings.Opt_Predictive = false;
    const uint16_t vars = M().GetWord(sysvar::VARS);
    bool typed = false;
    for (int tries = 0; tries < 4 && !typed; ++tries) {
      if (!Activate()) return false;
      for (size_t i = EditLine().size(); i > 0; --i) x.Tap(XK_BackSpace);
      if (!WaitFor([&] { return EditLine().empty(); }, 5000)) continue;
      x.Type(line);
      typed = WaitFor([&] { return EditLine() == line; }, 10000);
    }
    if (!typed) return false;
    x.Tap(XK_Return);
    if (!WaitFor([&] { return M().GetWord(sysvar::VARS) > vars && !M().CPU.Running; })) return false;
    for (int tries = 0; tries < 4; ++tries) {
      if (!Activate()) return false;
      x.Tap(XK_F9);
      if (WaitFor([&] { return M().CPU.Running && M().ProgramActive; }, 10000)) return true;
    }
    return false;
  }
};

}  // namespace talvoc::test
