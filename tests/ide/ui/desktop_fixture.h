// The program's windows brought up as the program does, on Qt's offscreen
// platform, with the settings, log and session files in a private folder and
// the message boxes recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulation/rom_files.h"
#include "core/system_variables.h"
#include "core/ui/display_window.h"
#include "files/log.h"
#include "files/settings.h"
#include "files/test_util.h"
#include "files/ui/qt_file_ui.h"
#include "ide/ui/forms.h"
#include "ide/ui/startup.h"
#include "ide/ui/listing_widget.h"
#include "ide/ui/talvo_output.h"
#include "core/testdata.h"
#include "event_loop_watchdog.h"
#include "ide/ui/typed_keys.h"
#include "scoped_env.h"

namespace talvoc::test {

inline QApplication& EnsureApp() {
  static int argc = 1;
  static char name[] = "test_ide_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("TALVOC_ROM_DIR", TALVOC_ROM_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* a = new QApplication(argc, argv);
    ui::InstallFontSubstitutes();
    EventLoopWatchdog::Instance();
    return a;
  }();
  return *app;
}

// The offscreen platform's screen of that name ("Desk" 1600 x 1200, "Wide"
// 2560 x 1600: test_environment.cpp), or null.
inline QScreen* ScreenNamed(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == name) return screen;
  return nullptr;
}

// Moves a window onto a screen as the user drags it there: its frame's
// corner 40 pixels in from the screen's. True once it is on that screen.
inline bool MoveToScreen(QWidget* window, QScreen* screen) {
  window->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
  QElapsedTimer t;
  t.start();
  while (window->screen() != screen) {
    if (t.elapsed() > 5000) return false;
    QTest::qWait(5);
  }
  return true;
}

class RecordingQtUi : public ui::QtFileUi {
 public:
  struct Message {
    std::string text, caption;
    QWidget* owner = nullptr;  // the window the box would belong to
  };
  std::vector<Message> messages;
  std::vector<Message> questions;
  MessageResult answer = MessageResult::No;  // to every question
  std::deque<MessageResult> answers;          // to the next questions, before answer
  std::vector<FileDialogRequest> dialogs;
  FileDialogAnswer dialogAnswer;  // to every file dialog (cancelled by default)
  bool messageBoxes = false;  // messages shown in the program's own boxes too
  bool realBoxes = false;     // questions and file dialogs shown and answered as the program's own
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override {
    messages.push_back({std::string(text), std::string(caption), Owner()});
    if (messageBoxes) QtFileUi::ShowMessage(text, caption, icon);
  }
  MessageResult Ask(std::string_view text, std::string_view caption, MessageButtons buttons,
                    MessageIcon icon) override {
    questions.push_back({std::string(text), std::string(caption), Owner()});
    if (realBoxes) return QtFileUi::Ask(text, caption, buttons, icon);
    if (answers.empty()) return answer;
    const MessageResult next = answers.front();
    answers.pop_front();
    return next;
  }
  FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override {
    dialogs.push_back(request);
    if (realBoxes) return QtFileUi::ShowFileDialog(request);
    return dialogAnswer;
  }
};

// Waits (running the event loop) until pred holds, at most ms milliseconds.
// An event loop that keeps the control longer than the watchdog's limit
// aborts the test program.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
  struct Watched {
    Watched() { EventLoopWatchdog::Instance().Enter(); }
    ~Watched() { EventLoopWatchdog::Instance().Leave(); }
  } watched;
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(5);
    EventLoopWatchdog::Instance().Turned();
  }
  return true;
}

// Runs open (which may show the window modally) and, once the window is on
// show, check (which closes it). False when the window never showed.
inline bool CheckWhenShown(QWidget* window, const std::function<void()>& open, const std::function<void()>& check) {
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (seen || !window->isVisible()) return;
    seen = true;
    QTest::qWait(30);
    check();
  });
  poll.start(20);
  open();
  WaitFor([&] { return seen && !window->isVisible(); }, 10000);
  return seen;
}

// While it lives, the report window is closed as soon as it shows, as the
// user closes it (a program's report shows it, and it waits modally); the
// report it showed is kept.
class ReportWindowCloser {
 public:
  ReportWindowCloser() {
    EnsureApp();
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ui::TForm* report = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
      if (!report || !report->isVisible()) return;
      Reported = report->windowTitle().toStdString();
      report->close();
    });
    timer_.start();
  }
  std::string Reported;

 private:
  QTimer timer_;
};

// True when the character cell (row, column) of the screen shows code c in
// the ROM's character set.
inline bool CellShows(Machine& m, int row, int column, char c) {
  for (int line = 0; line < 8; ++line) {
    const int y = row * 8 + line;
    const uint16_t addr = static_cast<uint16_t>(0x4000 + ((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2) + column);
    if (m.GetByte(addr) != m.Rom48Image[0x3D00 + (c - 32) * 8 + line]) return false;
  }
  return true;
}

// The machine runs the code from first to last (inclusive): its PC is
// there, or at the frame's interrupt that came while it was there (the
// interrupt's return address, on the stack, is there).
inline bool RunsIn(Machine& m, uint16_t first, uint16_t last) {
  const auto in = [&](uint16_t pc) { return pc >= first && pc <= last; };
  return in(m.CPU.PC) || (m.CPU.PC == 0x0038 && in(m.GetWord(m.CPU.SP)));
}
// The ROM waits in PAUSE (its loop, from its HALT to its BREAK test).
inline bool InPause(Machine& m) { return RunsIn(m, 0x1F3D, 0x1F4E); }

// The rows of a listing text, empty rows left out.
inline std::vector<std::string> ListingRows(std::string_view text) {
  std::vector<std::string> rows;
  for (size_t p = 0; p < text.size();) {
    size_t end = text.find('\r', p);
    if (end == std::string_view::npos) end = text.size();
    if (end > p) rows.emplace_back(text.substr(p, end - p));
    p = end + 1;
  }
  return rows;
}

class Desktop : public ::testing::Test {
 protected:
  // The user folders this test moves into dir, put back after it.
  ScopedEnv keepConfig_{"XDG_CONFIG_HOME"}, keepData_{"XDG_DATA_HOME"};
  TempDir dir;
  Settings settings;
  RecordingQtUi fileUi;
  // The run's log, as the program's start makes it (in the data folder).
  std::optional<ProgramLog> log;
  ui::StartForms forms;

  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EnsureApp();
    if (!Find48kRomFile()) MISSING_TEST_INPUT() << "the 48K ROM image was not found (TALVOC_ROM_DIR)";
    // The data archive the build makes beside the program (in the build folder).
    const char* romDir = std::getenv("TALVOC_ROM_DIR");
    const auto archive = std::filesystem::path(romDir && *romDir ? romDir : TALVOC_ROM_DIR).parent_path() / "talvoC.bin";
    if (!std::filesystem::exists(archive)) MISSING_TEST_INPUT() << "the data archive was not built: " << archive;
    std::filesystem::create_directories(dir / "data" / "talvoc");
    std::filesystem::copy_file(archive, dir / "data" / "talvoc" / "talvoC.bin");
    SetFileUi(&fileUi);
    log.emplace(LogFilePath());
    forms = ui::CreateStartForms(settings, fileUi, *log);
  }

  void TearDown() override {
    ui::DestroyForms();
    SetFileUi(nullptr);
    // Every window is the program's and went with it: none is left for the
    // next test to find.
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible()) << "left on show: " << w->objectName().toStdString() << " ("
                                   << w->metaObject()->className() << ")";
  }

  ui::TTalvoOutput& Main() { return *forms.Main; }
  ui::TDisplayWindow& Display() { return *forms.Display; }
  Machine& M() { return Main().Emu().M(); }

  // Shows the main window and waits for the start-up to finish.
  bool Start() {
    QSignalSpy started(forms.Main, &ui::TTalvoOutput::StartedUp);
    Main().show();
    if (started.isEmpty() && !started.wait(10000)) return false;
    return started.first().first().toBool();
  }

  // Exits as the user does (the settings and the session are written) and
  // starts again from the files written, as a new start of the program.
  bool Restart() {
    Main().close();
    if (Main().isVisible()) return false;  // the exit was cancelled
    ui::DestroyForms();
    settings = Settings{};
    forms = ui::CreateStartForms(settings, fileUi, *log);
    return Start();
  }

  // Gives the main window the keyboard, as a click on it does.
  bool Activate() {
    Main().activateWindow();
    if (!QTest::qWaitForWindowActive(&Main())) return false;
    Main().Listing()->setFocus();
    return WaitFor([&] { return Main().Listing()->hasFocus(); });
  }

  // Gives the display window the keyboard, as a click on it does; the
  // widget that has it (null when the window never became active).
  QWidget* FocusDisplay() {
    Display().show();
    Display().raise();
    Display().activateWindow();
    if (!QTest::qWaitForWindowActive(&Display())) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == &Display() ? focus : &Display();
  }

  // A main-menu item chosen as with the mouse: its menu opens (which sets
  // the items' states), the item is clicked, the menu closes.
  void Choose(const char* item) {
    Main().OnEnterMenuLoop();
    QAction* a = Main().Item(QString::fromLatin1(item));
    ASSERT_TRUE(a) << item;
    ASSERT_TRUE(a->isEnabled()) << item;
    a->trigger();
    Main().OnExitMenuLoop();
  }

  // The ROM has read the last key typed into the machine: none waits to be
  // fed, and the last one fed has been taken (FLAGS bit 5 cleared).
  bool KeyTaken() { return M().TypedChars.empty() && !(M().GetByte(sysvar::FLAGS) & 0x20); }

  // Runs the event loop until the ROM has booted and waits in its editor.
  bool Boot() {
    return WaitFor([&] { return Main().EditorReturns > 0; }, 10000);
  }

  // Types a line into the listing and enters it.
  void TypeLine(const char* text) {
    TypeKeys(Main().Listing(), text);
    QTest::keyClick(Main().Listing(), Qt::Key_Return);
  }

  // Once booted the listing editor has the machine (stopped in the ROM's key
  // wait). Types a direct command into the listing and enters it: the ROM
  // runs it (true once the machine runs).
  bool EnterCommand(const char* text) {
    settings.Opt_Predictive = false;
    TypeKeys(Main().Listing(), text);
    QTest::keyClick(Main().Listing(), Qt::Key_Return);
    return WaitFor([&] { return M().CPU.Running != 0; }, 5000);
  }
};

}  // namespace talvoc::test
