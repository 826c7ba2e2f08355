// Windows minimised by the user through the window manager, from a fresh
// start: a command that shows one brings it back restored and raised.
#include <algorithm>
#include <string>
#include <vector>

#include "x_desktop.h"

namespace talvoc::test {
namespace {

class MinimisedOnX : public XDesktop {
 protected:
  // Chooses a command of the main window's menus with the mouse: the menu
  // opened with a click on its title, each submenu with a click on its
  // item, the command clicked.
  bool ChooseWithMouse(const std::vector<const char*>& path) {
    QMenu* menu = OpenMenu(Main(), path.front());
    if (!menu) return false;
    for (size_t i = 1; i < path.size(); ++i) {
      const QString name = QString::fromLatin1(path[i]);
      if (QMenu* sub = Main().Menu(name)) {
        ClickItem(menu, sub->menuAction());
        if (!WaitFor([&] { return sub->isVisible(); })) return false;
        menu = sub;
      } else {
        QAction* item = Main().Item(name);
        if (!item || !item->isEnabled()) return false;
        ClickItem(menu, item);
      }
    }
    return WaitFor([] { return !QApplication::activePopupWidget(); });
  }

  // Minimises the window as its title bar's button does, once the window
  // manager has it as its active window and has done all it was asked: it
  // takes the window off the screen and gives the main window the focus.
  bool Minimise(ui::TForm* form) {
    if (!WaitForXFocus(form) || !WindowManagerCaughtUp()) return false;
    x.Minimise(form->winId());
    return WaitFor([&] {
      return form->isMinimized() && x.WmState(form->winId()) == XInput::kIconicState && !x.OnScreen(form->winId()) &&
             Main().isActiveWindow();
    });
  }

  // The window on show and not minimised, by Qt's and the window manager's
  // account, and above the main window.
  bool Restored(ui::TForm* form) {
    if (!form->isVisible() || form->isMinimized() || x.WmState(form->winId()) != XInput::kNormalState) return false;
    const std::vector<XInput::XWindow> stack = x.ClientWindows(true);
    const auto at = [&](QWidget* w) { return std::find(stack.begin(), stack.end(), w->winId()) - stack.begin(); };
    return at(form) < static_cast<ptrdiff_t>(stack.size()) && at(form) > at(&Main());
  }
};

// Tools > Assembler, Tools > Compiler (whose output goes to the assembler)
// and View > Debug Windows > Variables, each chosen once to open its window,
// which the user then minimises, and chosen again.
TEST_F(MinimisedOnX, ACommandShowsAMinimisedWindowRestored) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  // A program for the compiler.
  settings.Opt_Predictive = false;
  const uint16_t vars = M().GetWord(sysvar::VARS);
  x.Type("10 PRINT 1");
  x.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return M().GetWord(sysvar::VARS) > vars; }));
  struct Case {
    const char* what;
    std::vector<const char*> path;
    const char* window;
  };
  const Case cases[] = {
      {"Tools > Assembler", {"Tools1", "Assembler1"}, "ASMEditorWindow"},
      {"Tools > Compiler", {"Tools1", "Compiler1"}, "ASMEditorWindow"},
      {"View > Debug Windows > Variables", {"View1", "DebugWindows1", "Variables1"}, "VariablesWindow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ChooseWithMouse(c.path));
    ui::TForm* form = ui::TApplication::Instance().Made(QString::fromLatin1(c.window));
    ASSERT_TRUE(form) << "the command made no window";
    // On show, and given the focus by the window manager, as a new window is.
    ASSERT_TRUE(WaitFor([&] { return Restored(form) && form->isActiveWindow(); }))
        << "the command did not show its window";
    ASSERT_TRUE(Minimise(form)) << "the window manager did not minimise the window; the X server's focus is on "
                                << XFocusName();
    ASSERT_TRUE(ChooseWithMouse(c.path));
    EXPECT_TRUE(WaitFor([&] { return Restored(form); })) << "the window stayed minimised";
    // Closed with its title bar's button, it leaves the main window's menus free.
    x.AskToClose(form->winId());
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible() && Main().isActiveWindow(); }));
  }
}

}  // namespace
}  // namespace talvoc::test
