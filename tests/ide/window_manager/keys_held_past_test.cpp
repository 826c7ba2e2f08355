// Keys held through a reset of the machine or past the end of the run they
// were the machine's in, on a real X server from a fresh start, the X server
// repeating the key held: the machine lets the key go (INKEY$ and the key
// matrix have nothing once it is let go), and its repeats type nothing into
// the listing, before and after its release comes. The reset made by File >
// New (with its keys or the mouse), by opening a recent snapshot and by the
// previous session (File > Recent Files); the key held in the main window or in the display
// window; read by 48K BASIC's INKEY$ or by machine code with ROM 0 of the
// 128K pair paged in.
#include <QAbstractNativeEventFilter>
#include <QMenu>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "core/paging_programs.h"
#include "core/system_variables.h"
#include "files/snapshot.h"
#include "files/test_util.h"
#include "ide/ui/error_forms.h"
#include "ide/ui/main_commands.h"
#include "run_desktop.h"

namespace talvoc::test {
namespace {

// The key presses and releases the X server has sent the program since the
// watch began (the repeats of a key held among them), whatever the program
// made of them.
class XKeyEvents : public QAbstractNativeEventFilter {
 public:
  XKeyEvents() { QCoreApplication::instance()->installNativeEventFilter(this); }
  ~XKeyEvents() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  XKeyEvents(const XKeyEvents&) = delete;
  XKeyEvents& operator=(const XKeyEvents&) = delete;
  int presses = 0, releases = 0;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const uint8_t kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7F;
    if (kind == XCB_KEY_PRESS) ++presses;
    if (kind == XCB_KEY_RELEASE) ++releases;
    return false;
  }
};

// Machine code that pages ROM 0 in (its interrupts on, as 128K programs
// do), waits there until its own read of the keyboard finds Q down, marks
// 50400 and stays in ROM 0. At 40000.
std::string WaitsForQInRom0() {
  return std::string("        ORG 40000\n") + testing_rom::kRom0ByOwnOut + R"(
WAIT:   HALT
        LD BC,0FBFEH
        IN A,(C)
        RRA
        JR C,WAIT
        LD A,1
        LD (50400),A
STAY:   HALT
        JR STAY
)";
}

class KeysHeldPast : public RunDesktop {
 protected:
  // The X server has repeated the key held a few times since the watch
  // began: its repeats have come to the program.
  bool Repeated(const XKeyEvents& keys) {
    return WaitFor([&] { return keys.presses >= 3; });
  }

  // The key was let go and the program has heard so.
  bool LetGo(XInput::XKeySym sym, const XKeyEvents& keys) {
    const int releases = keys.releases;
    x.KeyUp(sym);
    return WaitFor([&] { return keys.releases > releases; });
  }

  // A command typed into the listing that reads INKEY$ and the key matrix
  // (Q's half-row) a hundred times: the reads that found a key (-1 when the
  // command did not end).
  int KeysSeen() {
    const std::string command =
        "LET k=0: FOR i=1 TO 100: LET k=k+(INKEY$<>\"\")+(IN 64510-32*INT (IN 64510/32)<>31): NEXT i: PRINT "
        "\"keys \";k";
    if (!TypeLine(command)) return -1;
    x.Tap(XK_Return);
    if (!WaitFor([&] { return !M().CPU.Running && !M().ProgramActive && ScreenShows("keys "); })) {
      ADD_FAILURE() << "the command did not end: the screen shows \"" << ScreenRowText(M(), 0) << "\"";
      return -1;
    }
    for (int row = 0; row < 24; ++row) {
      const std::string text = ScreenRowText(M(), row);
      if (text.rfind("keys ", 0) == 0) return std::atoi(text.c_str() + 5);
    }
    return -1;
  }
};

// How the machine is reset while the key is held.
enum class Reset { NewByKeys, NewByMouse, Snapshot, Session };
struct ResetCase {
  const char* what;
  Reset reset;
  bool display;  // the key held in the display window (else the main window)
  bool rom128;   // read by machine code in ROM 0 (else by INKEY$)
};

class KeysHeldThroughAReset : public KeysHeldPast {
 protected:
  // Opening a file enters its folder, which goes with the test.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::current_path(folder_, ec);
    KeysHeldPast::TearDown();
  }
  const std::filesystem::path folder_ = std::filesystem::current_path();


  // A menu item chosen with the mouse: File, then the item (in its submenu
  // when one is named).
  bool ChooseFromFile(const char* item, const char* submenu = nullptr) {
    QMenu* file = OpenMenu(Main(), "File1");
    if (!file) return false;
    if (submenu) {
      ClickItem(file, Main().Item(QString::fromLatin1(submenu)));
      file = Main().Menu(QString::fromLatin1(submenu));
      if (!file || !WaitFor([&] { return file->isVisible(); })) return false;
    }
    ClickItem(file, Main().Item(QString::fromLatin1(item)));
    return true;
  }

  void Check(const ResetCase& c) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(NewProgram({}));
    // The state the snapshot and the session bring back: the machine in
    // its editor, no program.
    const std::filesystem::path snapshot = dir / "editor.sna";
    if (c.reset == Reset::Snapshot) {
      // Opened before: the newest of the recent files.
      ASSERT_TRUE(WriteSnaFile(fileUi, M(), snapshot.string(), false));
      settings.MRUList.insert(settings.MRUList.begin(), snapshot.string());
    }
    if (c.reset == Reset::Session) {
      ASSERT_TRUE(Main().Commands->SaveSession(ui::TMainCommands::SessionFile()));
    }
    if (c.rom128) {
      ASSERT_TRUE(EnterLines({"10 CLEAR 39999: RANDOMIZE USR 40000"}));
      const std::vector<uint8_t> code = PasmoBinary(WaitsForQInRom0());
      ASSERT_FALSE(code.empty()) << "pasmo is not installed (make setup installs it)";
      std::copy(code.begin(), code.end(), M().Memory.begin() + 40000);
      M().Memory[50400] = 0;
    } else {
      ASSERT_TRUE(EnterLines({"10 IF INKEY$=\"\" THEN GO TO 10", "20 GO TO 20"}));
    }
    ASSERT_TRUE(RunIt());
    ASSERT_TRUE(KeyboardTo(c.display ? static_cast<QWidget*>(&Display()) : Main().Listing()))
        << "the window never had the keyboard: it is on " << XFocusName();
    x.KeyDown(XK_q);
    ASSERT_TRUE(WaitFor([&] { return c.rom128 ? M().Memory[50400] == 1 : M().GetWord(sysvar::PPC) == 20; }))
        << "the program never had the key";
    switch (c.reset) {
      case Reset::NewByKeys: {
        QMenu* file = Main().Menu(QStringLiteral("File1"));
        x.KeyDown(XK_Alt_L);
        x.Tap(XK_f);
        x.KeyUp(XK_Alt_L);
        ASSERT_TRUE(WaitFor([&] { return file->isVisible(); })) << "Alt+F did not open the File menu";
        x.Tap(XK_Return);
        break;
      }
      case Reset::NewByMouse: ASSERT_TRUE(ChooseFromFile("New1")); break;
      case Reset::Snapshot: ASSERT_TRUE(ChooseFromFile("Item11", "ReLOAD1")); break;
      case Reset::Session: ASSERT_TRUE(ChooseFromFile("PreviousSession1", "ReLOAD1")); break;
    }
    ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && !M().ProgramActive; }))
        << "the machine did not come back to the editor: running " << int(M().CPU.Running) << ", a program "
        << int(M().ProgramActive) << ", at " << std::hex << M().CPU.PC << std::dec << ", " << fileUi.dialogs.size()
        << " file dialogs, " << fileUi.questions.size() << " questions, " << fileUi.messages.size() << " messages"
        << (fileUi.messages.empty() ? "" : ": " + fileUi.messages.back().text);
    XKeyEvents keys;
    // A key pressed after Q (File > New by its keys) ends the X server's
    // repeats of Q.
    if (c.reset != Reset::NewByKeys) {
      ASSERT_TRUE(Repeated(keys)) << "the X server does not repeat the key held";
    }
    EXPECT_EQ(EditLine(), "") << "the key's repeats reached the listing";
    ASSERT_TRUE(LetGo(XK_q, keys));
    EXPECT_EQ(EditLine(), "") << "the key's repeats reached the listing";
    EXPECT_EQ(KeysSeen(), 0) << "INKEY$ or the key matrix kept the key let go";
  }
};

class KeysHeldThroughAResetOnX : public KeysHeldThroughAReset {};
class KeysHeldThroughAResetWithoutWindowManager : public KeysHeldThroughAReset {};

const ResetCase kResets[] = {
    {"File > New by its keys, the main window, INKEY$", Reset::NewByKeys, false, false},
    {"File > New with the mouse, the display window, INKEY$", Reset::NewByMouse, true, false},
    {"File > New with the mouse, the main window, ROM 0", Reset::NewByMouse, false, true},
    {"a snapshot opened, the main window, INKEY$", Reset::Snapshot, false, false},
    {"a snapshot opened, the display window, ROM 0", Reset::Snapshot, true, true},
    {"the previous session, the main window, ROM 0", Reset::Session, false, true},
    {"the previous session, the display window, INKEY$", Reset::Session, true, false},
};

TEST_F(KeysHeldThroughAResetOnX, LetGoAndNeverTyped) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  for (const ResetCase& c : kResets) ASSERT_NO_FATAL_FAILURE(Check(c));
}
TEST_F(KeysHeldThroughAResetWithoutWindowManager, LetGoAndNeverTyped) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  for (const ResetCase& c : kResets) ASSERT_NO_FATAL_FAILURE(Check(c));
}

// A key that ended the run (INKEY$ had it), held on past the run's end: the
// listing has the machine back and the X server repeats the key, and none
// of its repeats is typed there, before or after its release; a key typed
// after that is the listing's. Held in the main window, in the display
// window, and through the run's report box, which a click closes while the
// key is still held.
class KeysHeldPastTheRunsEnd : public KeysHeldPast {
 protected:
  void Check() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Boot());
    struct Case {
      const char* what;
      bool display;  // held in the display window
      bool box;      // the run's "0 OK" in its box, closed with a click
    };
    for (const Case& c : {Case{"the main window", false, false}, Case{"the display window", true, false},
                          Case{"through the report box", false, true}}) {
      SCOPED_TRACE(c.what);
      settings.ErrorNotify.fill(c.box);
      ASSERT_TRUE(NewProgram({"10 IF INKEY$=\"\" THEN GO TO 10", "20 PRINT \"got\""}));
      ASSERT_TRUE(RunIt());
      ASSERT_TRUE(KeyboardTo(c.display ? static_cast<QWidget*>(&Display()) : Main().Listing()))
          << "the window never had the keyboard: it is on " << XFocusName();
      const std::string listing = Main().Editor().EditText;
      bool closed = !c.box;
      if (c.box) {
        closed = WhenShows(ReportBox, [&] { x.KeyDown(XK_q); }, [&](QWidget& box) {
          XKeyEvents keys;
          ASSERT_TRUE(Repeated(keys)) << "the X server does not repeat the key held";
          ClickButton(static_cast<ui::TErrorForm&>(box).OkayButton());
        });
      } else {
        x.KeyDown(XK_q);
      }
      ASSERT_TRUE(closed) << "no report box, or it did not close";
      ASSERT_TRUE(WaitFor([&] { return !M().ProgramActive && !M().CPU.Running; }))
          << "the program never had the key: it waits at line " << M().GetWord(sysvar::PPC);
      EXPECT_TRUE(ScreenShows("got"));
      XKeyEvents keys;
      ASSERT_TRUE(Repeated(keys)) << "the X server does not repeat the key held";
      EXPECT_EQ(Main().Editor().EditText, listing) << "the key's repeats reached the listing";
      ASSERT_TRUE(LetGo(XK_q, keys));
      ASSERT_TRUE(LaterThanARepeat()) << "the X server's clock stands still";
      ASSERT_TRUE(Activate());
      x.Tap(XK_w);
      ASSERT_TRUE(WaitFor([&] { return Main().Editor().EditText != listing; })) << "a fresh key never reached the listing";
      EXPECT_EQ(TypedLine(), "w") << "the listing has more than the fresh key";
      x.Tap(XK_BackSpace);
      ASSERT_TRUE(WaitFor([&] { return Main().Editor().EditText == listing; }));
    }
  }

};

class KeysHeldPastTheRunsEndOnX : public KeysHeldPastTheRunsEnd {};
class KeysHeldPastTheRunsEndUnderTwm : public KeysHeldPastTheRunsEnd {};
class KeysHeldPastTheRunsEndWithoutWindowManager : public KeysHeldPastTheRunsEnd {};
TEST_F(KeysHeldPastTheRunsEndOnX, RepeatsTypeNothing) { Check(); }
TEST_F(KeysHeldPastTheRunsEndUnderTwm, RepeatsTypeNothing) { Check(); }
TEST_F(KeysHeldPastTheRunsEndWithoutWindowManager, RepeatsTypeNothing) { Check(); }

}  // namespace
}  // namespace talvoc::test
