// The desktop as a user meets it: shortcuts pressed on the focused listing,
// a start that restores the last session, and every way of opening a file
// with a changed program in memory.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "desktop_fixture.h"
#include "basic/program_area.h"
#include "files/log.h"
#include "files/tape_image.h"
#include "files/tape.h"
#include "ide/languages.h"
#include "ide/single_instance.h"
#include "ide/status_bar.h"
#include "ide/ui/add_code_window.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/tool_glyphs.h"
#include "platform/file_io.h"

namespace talvoc::test {
namespace {

class DesktopUse : public Desktop {
 protected:
  QWidget* L() { return Main().Listing(); }
  std::string Text() { return Main().Editor().EditText; }
  void TypeLine(const char* text) {
    TypeKeys(L(), text);
    QTest::keyClick(L(), Qt::Key_Return);
  }
  // The name of the modal window an action opens (closed again at once), or
  // "" when none opens: one expected is waited for; none expected, a modal
  // window has a while to come.
  std::string ModalOpenedBy(const std::function<void()>& action, bool expected = true) {
    std::string name;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        name = w->objectName().toStdString();
        w->close();
      }
    });
    poll.start(20);
    action();
    if (expected)
      WaitFor([&] { return !name.empty(); }, 30000);
    else
      QTest::qWait(200);
    return name;
  }
  static bool Enabled(QAction* a) { return a && a->isEnabled(); }
  bool MenusEnabled() {
    for (QAction* top : Main().menuBar()->actions())
      if (!top->isEnabled()) return false;
    return true;
  }
};

TEST_F(DesktopUse, ShortcutsActOnTheStatesOfTheMomentTheyArePressed) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  settings.Opt_Predictive = false;
  TypeLine("10 REM one");
  TypeKeys(L(), "20 REM two");
  ASSERT_NE(Text().find("20 REM two"), std::string::npos);

  // Nothing opened a menu since the typing: Ctrl+Z takes the last keys back.
  QTest::keyClick(L(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text().find("20 REM two"), std::string::npos) << Text();

  // Select the first line's text with Shift+End; Ctrl+C copies it, Ctrl+X
  // cuts it, Ctrl+V puts it back.
  QApplication::clipboard()->clear();
  QTest::keyClick(L(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(L(), Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClick(L(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "10 REM one");
  QTest::keyClick(L(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Text().find("REM one"), std::string::npos) << Text();
  QTest::keyClick(L(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_NE(Text().find("10 REM one"), std::string::npos) << Text();

  // After Force BREAK (through its menu item) Ctrl+F opens Find.
  QTest::keyClick(L(), Qt::Key_Return);
  settings.ErrorNotify[0] = false;
  TypeLine("30 PAUSE 0: GO TO 30");
  Main().MenuItemClick(34, nullptr);  // Run
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running; }));
  ASSERT_TRUE(WaitFor([&] { return InPause(M()); }, 30000));
  Main().UpdateMenu();
  ASSERT_TRUE(Enabled(Main().Item("ForceBREAK1")));
  Main().Item("ForceBREAK1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }));
  ASSERT_TRUE(Activate());
  EXPECT_EQ(ModalOpenedBy([&] { QTest::keyClick(L(), Qt::Key_F, Qt::ControlModifier); }), "FindForm");
}

TEST_F(DesktopUse, TheMenusWorkAfterAStartThatRestoresTheSession) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  TypeLine("10 REM kept");
  settings.Opt_AutoLoadSession = true;
  fileUi.answer = MessageResult::No;  // not saved as a file: the session keeps it
  ASSERT_TRUE(Restart());
  ASSERT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 10) >= 0; }));
  EXPECT_TRUE(WaitFor([&] { return MenusEnabled(); }, 30000));
  for (QAction* top : Main().menuBar()->actions()) EXPECT_TRUE(top->isEnabled()) << top->text().toStdString();
  ASSERT_TRUE(Activate());
  EXPECT_EQ(ModalOpenedBy([&] { QTest::keyClick(L(), Qt::Key_F, Qt::ControlModifier); }), "FindForm");
}

// Every kind of start hands the machine to the listing editor: the main
// window comes to the front with the keyboard in the listing (no click
// first), the seven menus open, a shortcut acts and the status texts
// describe the program in memory.
TEST_F(DesktopUse, TheEditorTakesOverAfterEveryKindOfStart) {
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "given.bas", std::string("30 REM given\n")));
  struct Kind {
    const char* name;
    bool restore;
    std::function<void()> beforeExit, afterExit;  // what the last run left behind
    bool namedFile;                               // a file named on the command line
    int line;                                     // a line of the program the start gives
  };
  const auto nothing = [] {};
  const Kind kinds[] = {
      {"a plain start", false, nothing, nothing, false, -1},
      {"a restored session", true, nothing, nothing, false, 10},
      {"a restored session whose program was running", true, [&] {
         settings.ErrorNotify[0] = false;
         TypeLine("20 PAUSE 0: GO TO 20");
         Main().Item("Run2")->trigger();
         ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running; }));
       }, nothing, false, 20},
      {"a damaged session", true, nothing, [&] {
         ASSERT_TRUE(platform::WriteFileAtomic(ui::TMainCommands::SessionFile(), std::string("damaged")));
       }, false, -1},
      {"a restored session and a file named at start", true, nothing, nothing, true, 30},
  };
  fileUi.answer = MessageResult::No;  // not saved as a file: the session keeps it
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(Activate());
    settings.Opt_Predictive = false;
    TypeLine("10 REM kept");
    settings.Opt_AutoLoadSession = kind.restore;
    kind.beforeExit();
    Main().close();
    ASSERT_FALSE(Main().isVisible());
    kind.afterExit();
    ui::DestroyForms();
    settings = Settings{};
    forms = ui::CreateStartForms(settings, fileUi, *log);
    if (kind.namedFile) Main().SetCommandLineFile((dir / "given.bas").string());
    QSignalSpy started(forms.Main, &ui::TTalvoOutput::StartedUp);
    Main().show();
    ASSERT_TRUE(started.wait(10000));
    ASSERT_TRUE(WaitFor([&] { return Main().EditorReturns > 0 && !M().CPU.Running; }, 10000));
    if (kind.line >= 0) {
      ASSERT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), kind.line) >= 0; }));
    }
    // The start settled: the listing has the keyboard, the menus are open
    // and the status bar is up to date.
    EXPECT_TRUE(WaitFor(
        [&] {
          return Main().isActiveWindow() && QApplication::focusWidget() == L() && MenusEnabled() &&
                 Main().StatusText(1).toStdString() == MemoryFiguresText(M());
        },
        30000));
    EXPECT_FALSE(M().ProgramActive);
    EXPECT_TRUE(Main().isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), L());
    for (QAction* top : Main().menuBar()->actions()) EXPECT_TRUE(top->isEnabled()) << top->text().toStdString();
    EXPECT_EQ(Main().StatusText(1).toStdString(), MemoryFiguresText(M()));
    EXPECT_EQ(Main().windowTitle().toStdString(), "TalvoC v1.78");
    // The listing takes what is typed next, and Ctrl+F opens Find.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    TypeKeys(focus, "40 REM next");
    EXPECT_NE(Text().find("40 REM next"), std::string::npos) << Text();
    EXPECT_EQ(ModalOpenedBy([&] { QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier); }), "FindForm");
    settings.Opt_AutoLoadSession = false;
    Main().close();
    ui::DestroyForms();
    std::filesystem::remove(ui::TMainCommands::SessionFile());
    settings = Settings{};
    forms = ui::CreateStartForms(settings, fileUi, *log);
  }
}

// Each way of opening a file, with a changed program in memory: the user is
// asked first; Cancel keeps the program, No opens the file.
TEST_F(DesktopUse, EveryWayOfOpeningAsksToSaveAChangedProgram) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "other.bas", std::string("50 REM other\n")));
  const std::string other = (dir / "other.bas").string();
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  Main().SetInstance(&first);
  const std::string folder = dir.path().string();

  const auto drop = [&] {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &enter);
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &event);
  };
  const auto handOff = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      SingleInstance second(folder);
      if (second.Acquire() != SingleInstance::Role::Second) _exit(2);
      _exit(second.SendHandOff(other) ? 0 : 3);
    }
    // The window thread goes on while the second start hands its file over.
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  struct Way {
    const char* name;
    std::function<void()> open;
  };
  const Way ways[] = {
      {"File > Open", [&] { Main().Item("Load1")->trigger(); }},
      {"a recent file", [&] {
         Main().AddToMRUList(other);
         Main().UpdateMenu();
         Main().Item("Item11")->trigger();
       }},
      {"a dropped file", drop},
      {"a second start's hand-off", handOff},
  };
  settings.Opt_Predictive = false;
  TypeLine("10 REM mine");
  ASSERT_GE(basic::FindLineAddress(M(), 10), 0);
  for (const Way& way : ways) {
    fileUi.questions.clear();
    fileUi.dialogs.clear();
    fileUi.answer = MessageResult::Cancel;
    way.open();
    ASSERT_TRUE(WaitFor([&] { return !fileUi.questions.empty(); }, 30000)) << way.name;
    EXPECT_EQ(fileUi.questions.front().text, "Save changes to project \r'Untitled'?") << way.name;
    // Nothing to wait for: no file dialog comes a while later.
    QTest::qWait(100);
    EXPECT_TRUE(fileUi.dialogs.empty()) << way.name << ": no file dialog after Cancel";
    EXPECT_GE(basic::FindLineAddress(M(), 10), 0) << way.name;
    EXPECT_LT(basic::FindLineAddress(M(), 50), 0) << way.name;
  }
  // Answered No, the handed-over file replaces the program.
  fileUi.answer = MessageResult::No;
  handOff();
  EXPECT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 50) >= 0; }));
  EXPECT_LT(basic::FindLineAddress(M(), 10), 0);
  Main().SetInstance(nullptr);
}

// A second start hands its file over while the first shows a report box: the
// file is opened once the box is closed, and the program in memory meanwhile
// stays whole.
TEST_F(DesktopUse, AFileHandedOverDuringAReportBoxOpensAfterIt) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "other.bas", std::string("50 REM other\n")));
  SingleInstance first(dir.path());
  ASSERT_EQ(first.Acquire(), SingleInstance::Role::First);
  Main().SetInstance(&first);
  settings.Opt_Predictive = false;
  ASSERT_TRUE(Activate());
  TypeLine("10 REM mine");
  fileUi.answer = MessageResult::No;
  bool shown = false, keptDuringBox = false, askedDuringBox = true;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ui::TForm* report = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
    if (!report || !report->isVisible()) return;
    if (shown) {  // the opened file's own report
      report->close();
      return;
    }
    shown = true;
    const pid_t pid = fork();
    if (pid == 0) {
      SingleInstance second(dir.path().string());
      if (second.Acquire() != SingleInstance::Role::Second) _exit(2);
      _exit(second.SendHandOff((dir / "other.bas").string()) ? 0 : 3);
    }
    int status = -1;
    WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    // Nothing to wait for: the file handed over is still not opened a while
    // later, while the box is up.
    QTest::qWait(300);
    askedDuringBox = !fileUi.questions.empty();
    keptDuringBox = basic::FindLineAddress(M(), 10) >= 0;
    if (report->isVisible()) report->close();
  });
  watch.start();
  Main().Item("Run2")->trigger();
  ASSERT_TRUE(WaitFor([&] { return shown; }, 10000)) << "no report box";
  EXPECT_FALSE(askedDuringBox) << "the file was opened over the report box";
  EXPECT_TRUE(keptDuringBox);
  ASSERT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 50) >= 0 && !M().CPU.Running; }, 5000))
      << Text();
  EXPECT_LT(basic::FindLineAddress(M(), 10), 0);
  EXPECT_NE(Text().find("50 REM other"), std::string::npos) << Text();
  Main().SetInstance(nullptr);
}

// The main, display and printer windows are moved and sized as a user
// does; five exits and starts later each is where it was, to the pixel (the
// offscreen platform frames windows as a window manager does).
TEST_F(DesktopUse, PlacementsAreKeptToThePixelOverFiveRestarts) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const auto printer = [] { return ui::TApplication::Instance().Made("PrinterForm"); };
  Display().MenuItemClick(1, nullptr);  // Window Size > 100%
  Main().Item("ZXPrinterOutput1")->trigger();
  ASSERT_NE(printer(), nullptr);
  // Every window where the program placed it, with its frame.
  const auto settled = [&] {
    return printer()->isVisible();
  };
  ASSERT_TRUE(WaitFor(settled, 30000));
  Main().move(30, 40);
  Main().resize(700, 500);
  Display().move(440, 50);
  printer()->move(120, 420);
  printer()->resize(380, 260);
  ASSERT_TRUE(WaitFor(
      [&] {
        return settled() && Main().pos() == QPoint(30, 40) && Display().pos() == QPoint(440, 50) &&
               printer()->pos() == QPoint(120, 420);
      },
      30000));
  const QRect main = Main().frameGeometry(), display = Display().frameGeometry(), paper = printer()->frameGeometry();
  ASSERT_NE(main, Main().geometry()) << "the windows have no frame";
  ASSERT_EQ(Display().ImageRect().size(), QSize(320, 240));
  const TRect screen = ui::ScreenRectOf(&Main());
  ASSERT_TRUE(QRect(screen.Left, screen.Top, screen.Width, screen.Height).contains(display))
      << display.x() << "," << display.y() << " " << display.width() << "x" << display.height() << " screen "
      << screen.Width << "x" << screen.Height << " hint " << Display().minimumSizeHint().width();
  for (int start = 1; start <= 5; ++start) {
    ASSERT_TRUE(Restart()) << start;
    ASSERT_TRUE(Boot());
    // Each window placed where it was, once the start has settled.
    EXPECT_TRUE(WaitFor(
        [&] {
          return Main().frameGeometry() == main && Display().frameGeometry() == display && printer()->isVisible() &&
                 printer()->frameGeometry() == paper && Display().ImageRect().size() == QSize(320, 240);
        },
        30000));
    EXPECT_EQ(Main().frameGeometry(), main) << "start " << start;
    EXPECT_EQ(Display().frameGeometry(), display) << "start " << start;
    EXPECT_TRUE(printer()->isVisible()) << "start " << start;
    EXPECT_EQ(printer()->frameGeometry(), paper) << "start " << start;
    // Still 100 %: not a custom size.
    EXPECT_EQ(Display().ImageRect().size(), QSize(320, 240)) << "start " << start;
  }
}

// A saved size no window can have (1x1) leaves the window its own size.
TEST_F(DesktopUse, AnImpossibleSavedSizeGivesTheWindowItsOwn) {
  Settings saved;
  saved.SetWindowPlacement("DisplayWindow", {1, 40, 50, 1, 1});
  ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(saved, {})));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  EXPECT_TRUE(WaitFor(
      [&] {
        return Display().ImageRect().width() >= 320 && Display().ImageRect().height() >= 240 &&
               Display().frameGeometry().topLeft() == QPoint(40, 50);
      },
      30000));
  EXPECT_GE(Display().ImageRect().width(), 320);
  EXPECT_GE(Display().ImageRect().height(), 240);
  EXPECT_EQ(Display().frameGeometry().topLeft(), QPoint(40, 50));
}

// The toolbar and the status bar follow what the user does: the Insert key,
// View > Breakpoint Control Icons, a running program; the listing shows its
// status strip.
TEST_F(DesktopUse, TheBarsShowTheStateTheUserSets) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  QToolBar* bar = Main().findChild<QToolBar*>("CoolBar1");
  ASSERT_NE(bar, nullptr);
  const auto button = [&](const char* icon) {
    return Main().findChild<QAction*>(QStringLiteral("SpeedButton_") + icon);
  };
  const auto shown = [&](const char* icon) {
    QWidget* w = bar->widgetForAction(button(icon));
    return w && w->isVisible();
  };

  // Insert toggles the editor's mode, and panel 2 says which.
  QTest::keyClick(L(), Qt::Key_Insert);
  EXPECT_TRUE(WaitFor([&] { return Main().StatusText(2) == " Overwrite"; })) << Main().StatusText(2).toStdString();
  QTest::keyClick(L(), Qt::Key_Insert);
  EXPECT_TRUE(WaitFor([&] { return Main().StatusText(2) == " Insert"; })) << Main().StatusText(2).toStdString();

  // The four debugging buttons come and go with their View item.
  const char* debugging[] = {"step", "stepover", "runto", "breakpoint"};
  for (const char* icon : debugging) EXPECT_FALSE(shown(icon)) << icon;  // off by default
  QAction* icons = Main().Item("CodeControlIcons1");
  icons->trigger();
  EXPECT_TRUE(WaitFor([&] { return shown("step"); }, 30000));
  EXPECT_TRUE(icons->isChecked());
  for (const char* icon : debugging) EXPECT_TRUE(shown(icon)) << icon;
  EXPECT_TRUE(shown("run"));
  icons->trigger();
  EXPECT_TRUE(WaitFor([&] { return !shown("step"); }, 30000));
  for (const char* icon : debugging) EXPECT_FALSE(shown(icon)) << icon;

  // The status strip ("48 BASIC" in white on black, the colour wedges) is
  // on the listing's last visible row.
  const QImage view = L()->findChild<QWidget*>("qt_scrollarea_viewport")->grab().toImage();
  ASSERT_GT(view.height(), 16);
  const int y = view.height() - 4;
  std::set<QRgb> colours;
  for (int x = 0; x < view.width(); ++x) colours.insert(view.pixel(x, y) & 0xFFFFFF);
  EXPECT_TRUE(colours.count(0x000000)) << "no black strip";
  EXPECT_GE(colours.size(), 5u) << "no text or wedges on the strip";

  // A running program: Run shows "pause", Continue "break".
  const auto sameIcon = [&](const char* icon, const char* glyph) {
    return button(icon)->icon().pixmap(16).toImage() == ui::ToolGlyph(glyph).pixmap(16).toImage();
  };
  ASSERT_FALSE(ui::ToolGlyph("pause").pixmap(16).toImage() == ui::ToolGlyph("run").pixmap(16).toImage());
  EXPECT_TRUE(sameIcon("run", "run"));
  EXPECT_TRUE(sameIcon("continue", "continue"));
  settings.Opt_Predictive = false;
  TypeLine("10 PAUSE 0: GO TO 10");
  Main().MenuItemClick(34, nullptr);  // Run
  ASSERT_TRUE(WaitFor([&] { return M().ProgramActive && M().CPU.Running; }));
  EXPECT_TRUE(WaitFor([&] { return sameIcon("run", "pause"); }));
  EXPECT_TRUE(sameIcon("continue", "break"));
  EXPECT_EQ(button("run")->toolTip().toStdString(), "Pause the Program");
  emit Main().Menu("Run1")->aboutToShow();  // the Run menu opens
  Main().Item("ForceBREAK1")->trigger();
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }));
  EXPECT_TRUE(WaitFor([&] { return sameIcon("run", "run"); }));
}

TEST_F(DesktopUse, DisplayHelpTakesTheMainWindowsHelpRoute) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // The start-up gave the display window the main window's help route.
  ASSERT_TRUE(Display().OpenHelp);
  std::vector<std::string> pages;
  const auto route = Display().OpenHelp;
  Display().OpenHelp = [&](const std::string& page) {
    pages.push_back(page);
    route(page);
  };
  QAction* item = Display().Item("DisplayHelp1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ModalOpenedBy([&] { item->trigger(); }, false), "") << "a message box opened instead of the help page";
  EXPECT_EQ(pages, std::vector<std::string>{"display.html"});
}

// Lines the program refuses are written to the log file; no empty window
// opens for them.
TEST_F(DesktopUse, RefusedLinesAreWrittenToTheLog) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  // Lines offered to the program (as a paste of several lines offers them):
  // Okay stores what it can and keeps the refused line on show; Cancel
  // closes the window.
  auto* add = ui::TApplication::Instance().FindAs<ui::TAddCodeWindow>("AddCodeWindow");
  ASSERT_NE(add, nullptr);
  add->ClearLines();
  add->AddLines({"10 REM fine", "20 PRINT \"", "30 REM also"});
  std::vector<std::string> seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    seen.push_back(w->objectName().toStdString());
    auto* b = w->findChild<QPushButton*>(seen.size() == 1 ? "Button1" : "Button2");
    if (b) b->click();
    else w->close();
  });
  poll.start(50);
  Main().Commands->ShowAddProgramLines();
  poll.stop();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "AddCodeWindow");
  EXPECT_GE(basic::FindLineAddress(M(), 10), 0);
  // The refused line is in the log window, which comes up, and in the log file.
  EXPECT_TRUE(ui::TApplication::Instance().Find("LogWindow")->isVisible());
  const auto& lines = Main().Debugger().Log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Could not paste line: '20 PRINT \"'") != std::string::npos;
  }));
  const auto log = platform::ReadWholeFile(LogFilePath());
  ASSERT_TRUE(log);
  const std::string text(log->begin(), log->end());
  EXPECT_NE(text.find("Could not paste line: '20 PRINT \"'"), std::string::npos) << text;
}

// The error report window as a program's report opens it, in each language:
// its caption in the language's own letters, its text never clipped, and
// the same size at every showing of the same report.
TEST_F(DesktopUse, TheReportWindowShowsItsCaptionAndWholeTextInEachLanguage) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  TypeLine("10 PRINT nothere");
  auto* form = ui::TApplication::Instance().FindAs<ui::TErrorForm>("ErrorForm");
  ASSERT_NE(form, nullptr);
  struct Shown {
    QString caption;
    QSize size;
    bool whole = false;
  };
  const auto runAndRead = [&] {
    Shown shown;
    const bool seen = CheckWhenShown(
        form, [&] { Main().MenuItemClick(34, nullptr); },  // Run
        [&] {
          shown.caption = form->windowTitle();
          shown.size = form->size();
          QLabel* text = form->TextLabel();
          shown.whole = text->height() >= text->heightForWidth(text->width());
          form->OkayButton()->click();
        });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 10000));
    return shown;
  };
  const std::pair<const char*, QString> cases[] = {
      {"English", QStringLiteral("2 Variable not found, 10:1")},
      {"Türkçe", QString::fromUtf8(ide::TurkishErrors[2].Title.data(), ide::TurkishErrors[2].Title.size()) +
                     QStringLiteral(", 10:1")},
      {"Deutsch", QStringLiteral("2 Variable not found, 10:1")},
      {"Spanish", QStringLiteral("2 Variable not found, 10:1")},
  };
  for (const auto& [language, caption] : cases) {
    SCOPED_TRACE(language);
    settings.Opt_Language = language;
    Main().Commands->ApplyLanguage(language);
    const Shown first = runAndRead();
    EXPECT_EQ(first.caption.toStdString(), caption.toStdString());
    EXPECT_TRUE(first.whole);
    const Shown again = runAndRead();
    EXPECT_EQ(again.size, first.size);
    EXPECT_TRUE(again.whole);
  }
  EXPECT_NE(cases[1].second.indexOf(QChar(0x011F)), -1) << "the Turkish title has its own letters";
}

// Reports of texts of different lengths one after another: the reused report
// window shows each at its own layout's size from the moment it is on the
// screen, never at the last report's size to grow a moment later under the
// user's pointer.
TEST_F(DesktopUse, TheReportWindowShowsEachReportAtItsOwnSize) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Predictive = false;
  auto* form = ui::TApplication::Instance().FindAs<ui::TErrorForm>("ErrorForm");
  ASSERT_NE(form, nullptr);
  // The window's size and its text's room as the window goes on the screen.
  struct AtShow : QObject {
    QWidget* form;
    QSize size, least;
    bool whole = false;
    explicit AtShow(QWidget* f) : form(f) { f->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) {
        size = form->size();
        least = form->minimumSizeHint();
        QLabel* text = static_cast<ui::TErrorForm*>(form)->TextLabel();
        whole = text->height() >= text->heightForWidth(text->width());
      }
      return false;
    }
  } atShow(form);
  const char* programs[] = {"10 STOP", "10 PRINT nothere", "10 DIM a(2): PRINT a(5)", "10 STOP",
                            "10 PRINT 1/0", "10 RETURN", "10 STOP"};
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    TypeLine(program);
    atShow.size = {};
    const bool seen = CheckWhenShown(form, [&] { Main().MenuItemClick(34, nullptr); },  // Run
                                     [&] { form->OkayButton()->click(); });
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 10000));
    EXPECT_GE(atShow.size.width(), atShow.least.width());
    EXPECT_GE(atShow.size.height(), atShow.least.height());
    EXPECT_TRUE(atShow.whole);
  }
}

// File > Save and the toolbar's Save follow one rule; a SAVE typed in the
// listing puts the file's whole path in the recent files.
TEST_F(DesktopUse, SaveHasOneRuleAndRecentFilesHoldWholePaths) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  QAction* save = Main().findChild<QAction*>(QStringLiteral("SpeedButton_save"));
  ASSERT_NE(save, nullptr);
  Main().UpdateMenu();
  EXPECT_FALSE(Main().Item("Save1")->isEnabled());  // untitled
  EXPECT_EQ(save->isEnabled(), Main().Item("Save1")->isEnabled());

  settings.Opt_Predictive = false;
  TypeLine("10 REM saved");
  // An earlier test may have left the process in a folder that is gone.
  std::error_code ec;
  std::filesystem::path before = std::filesystem::current_path(ec);
  if (ec) before = std::filesystem::temp_directory_path();
  std::filesystem::current_path(dir.path());
  // A typed SAVE writes into the program folder (that of a file opened or
  // saved before), as if the program had been opened from there.
  Main().Emu().Zx().Transfer.ProgramFolder = dir.path().string();
  const bool ran = EnterCommand("SAVE \"zz\"");
  const bool listed = WaitFor([&] { return !settings.MRUList.empty(); });
  std::filesystem::current_path(before);
  ASSERT_TRUE(ran);
  ASSERT_TRUE(listed);
  EXPECT_EQ(settings.MRUList.front(), (dir / "zz.bas").string());
  EXPECT_TRUE(std::filesystem::exists(dir / "zz.bas"));

  Main().Project.SetProjectName((dir / "zz.bas").string());
  Main().UpdateMenu();
  EXPECT_TRUE(Main().Item("Save1")->isEnabled());
  EXPECT_EQ(save->isEnabled(), Main().Item("Save1")->isEnabled());
}

// A program loaded from the tape is named after its header but has no file
// of its own: Ctrl+S goes through Save As, and a file of that name in the
// current folder (not the project's) is left as it was. After Save As the
// status line names the project at once.
TEST_F(DesktopUse, SaveAfterATapeLoadAsksAndLeavesOtherFilesAlone) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const std::string before = "10 REM someone else's\r\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "hello.bas", before));
  const std::vector<uint8_t> line = {0, 10, 9, 0, 0xF5, '1', 0x0E, 0, 0, 1, 0, 0, 13};  // 10 PRINT 1
  const TTapeEntry hello = *MakeProgramTapeEntry("hello", 32768, line, static_cast<uint16_t>(line.size()));
  ASSERT_TRUE(SaveTapeImage(fileUi, (dir / "tape.tap").string(), std::span(&hello, 1)));
  std::error_code ec;
  std::filesystem::path was = std::filesystem::current_path(ec);
  if (ec) was = std::filesystem::temp_directory_path();
  std::filesystem::current_path(dir.path());

  // The tape window opens the tape and its Load button loads the program.
  settings.ErrorNotify[0] = false;  // "0 OK" is printed by the ROM
  auto* tape = ui::TApplication::Instance().Find(QStringLiteral("TapeWindow"));
  ASSERT_TRUE(tape);
  Main().MenuItemClick(62, nullptr);  // Tape Editor...
  fileUi.dialogAnswer = {true, {(dir / "tape.tap").string()}, 0};
  tape->Item("OpenTapeImage1")->trigger();
  QTest::mouseClick(tape->findChild<QPushButton*>(QStringLiteral("Button5")), Qt::LeftButton);  // Load
  ASSERT_TRUE(WaitFor([&] { return basic::FindLineAddress(M(), 10) >= 0 && Main().Project.ProjectName == "hello"; }, 10000))
      << Main().Project.ProjectName;
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running; }, 5000));
  tape->close();

  // Changed, then Ctrl+S: the Save As dialog (cancelled here), no file touched.
  ASSERT_TRUE(Activate());
  settings.Opt_Predictive = false;
  TypeLine("20 REM mine");
  ASSERT_GE(basic::FindLineAddress(M(), 20), 0) << Text();
  Main().UpdateMenu();
  EXPECT_TRUE(Main().Item("Save1")->isEnabled());
  fileUi.dialogs.clear();
  fileUi.dialogAnswer = {};
  QTest::keyClick(L(), Qt::Key_S, Qt::ControlModifier);
  WaitFor([&] { return !fileUi.dialogs.empty(); }, 30000);
  std::filesystem::current_path(was);
  ASSERT_EQ(fileUi.dialogs.size(), 1u) << "Save did not ask for a file";
  EXPECT_EQ(fileUi.dialogs[0].Title, "Save BASIC Program");
  EXPECT_EQ(platform::ReadWholeFile(dir / "hello.bas"), std::vector<uint8_t>(before.begin(), before.end()));
  EXPECT_FALSE(std::filesystem::exists(dir / "tape.tap.bas"));

  // Saved where the user says: the project is that file, named at once.
  fileUi.dialogAnswer = {true, {(dir / "mine.bas").string()}, 0};
  Main().Item("SaveBASICas1")->trigger();
  ASSERT_TRUE(std::filesystem::exists(dir / "mine.bas"));
  EXPECT_EQ(Main().Project.ProjectFileName, (dir / "mine.bas").string());
  auto* status = Main().findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text().toStdString().rfind("Project mine", 0), 0u) << status->text().toStdString();
  // Insert (and back) changes the mode shown, not the project named.
  QTest::keyClick(L(), Qt::Key_Insert);
  QTest::keyClick(L(), Qt::Key_Insert);
  EXPECT_EQ(status->text().toStdString().rfind("Project mine, Line ", 0), 0u) << status->text().toStdString();
}

// The listing's line-number strip takes its shade from the background colour
// the settings hold from the start, not only after Options > Okay.
TEST_F(DesktopUse, TheEditorStripFollowsTheSavedBackgroundAfterARestart) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  settings.Opt_Background = 5;  // cyan
  ASSERT_TRUE(Restart());
  ASSERT_TRUE(Boot());
  EXPECT_EQ(settings.Opt_Background, 5);
  const uint32_t cyan = Main().Emu().Zx().Screen.Palette[5];
  const auto less10 = [](uint8_t v) { return v < 10 ? 0 : v - 10; };
  const QColor expected(less10(platform::RedOf(cyan)), less10(platform::GreenOf(cyan)), less10(platform::BlueOf(cyan)));
  Main().Editor().DrawListing(true);
  const platform::TFastDIB& shown = Main().Editor().Image;  // what the listing widget paints
  ASSERT_GT(shown.Height(), 8);
  const uint32_t strip = shown.ColorAt(3, shown.Height() - 2) & 0xFFFFFF;
  EXPECT_EQ(QColor(static_cast<QRgb>(strip)), expected) << "the strip stays grey until Options > Okay";
  EXPECT_EQ(shown.ColorAt(shown.Width() - 2, shown.Height() - 2) & 0xFFFFFF, cyan & 0xFFFFFF) << "the background itself";
}

}  // namespace
}  // namespace talvoc::test
