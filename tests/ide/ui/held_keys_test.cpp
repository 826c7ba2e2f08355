// Keys held and let go around the display window's menus, the report box
// and the 128K ROM's "scroll?", from a fresh start with the real key events:
// the machine hears only what the user pressed there.
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/variables_area.h"
#include "core/system_variables.h"
#include "desktop_fixture.h"
#include "ui/key_repeats.h"

namespace talvoc::test {
namespace {

class HeldKeys : public Desktop {
 protected:
  // Escape as the X platform hands the server's key events to the
  // application: with the key's scan code (X key code 9) and the server's
  // time stamp, a press matched against the shortcuts before it is sent.
  static void XEscape(QWindow* window, QEvent::Type type, ulong stamp) {
    constexpr quint32 kScanCode = 9, kKeySym = 0xFF1B;
    QWindowSystemInterface::handleExtendedKeyEvent(window, stamp, type, Qt::Key_Escape, Qt::NoModifier, kScanCode,
                                                   kKeySym, 0, QStringLiteral("\x1b"));
    QWindowSystemInterface::flushWindowSystemEvents();
  }


  // Types the lines into the listing and runs them with the Run menu's key.
  bool RunProgram(const char* line) {
    settings.Opt_Predictive = false;
    if (!Activate()) return false;
    QTest::keyClicks(Main().Listing(), line);
    QTest::keyClick(Main().Listing(), Qt::Key_Return);
    QTest::keyClick(Main().Listing(), Qt::Key_F9);
    return WaitFor([&] { return M().CPU.Running && M().ProgramActive; });
  }

  // Opens the display window's Emulation menu with a click on the menu bar.
  QMenu* OpenEmulationMenu() {
    QMenu* menu = Display().Menu(QStringLiteral("Emulation1"));
    QMenuBar* bar = Display().menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    return WaitFor([&] { return menu->isVisible(); }) ? menu : nullptr;
  }

  std::string Variable(const char* name) { return basic::GetVariableValueText(M(), name); }

  // Row 23 of the screen starts with text in the ROM's font.
  bool BottomRowStartsWith(const std::string& text) {
    const Machine& m = M();
    for (size_t col = 0; col < text.size(); ++col)
      for (int line = 0; line < 8; ++line) {
        const uint16_t cell = static_cast<uint16_t>(0x4000 + (0x10 << 8) + (7 << 5) + (line << 8) + col);
        if (m.Memory[cell] != m.Rom48Image[0x3D00 + (text[col] - 32) * 8 + line]) return false;
      }
    return true;
  }
};

// A key held in the display window when its menu opens, and a key pressed
// while the menu is open (the menu hands the press on to the window, the
// release stays with the menu), read as let go once the menu has closed.
// The Escape that closes the menu is no BREAK, also while it is held.
TEST_F(HeldKeys, KeysAroundAnOpenMenuAreLetGoAndItsEscapeIsNoBreak) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 LET k$=INKEY$: GO TO 10"));
  struct Case {
    const char* what;
    bool heldBefore;  // A is down when the menu opens
  };
  for (Case c : {Case{"A held while the menu opens", true}, Case{"B pressed while the menu is open", false}}) {
    SCOPED_TRACE(c.what);
    QWidget* display = FocusDisplay();
    ASSERT_TRUE(display);
    if (c.heldBefore) {
      QTest::keyPress(display, Qt::Key_A);
      ASSERT_TRUE(WaitFor([&] { return Variable("k$") == "\"a\""; })) << Variable("k$");
    }
    QMenu* menu = OpenEmulationMenu();
    ASSERT_TRUE(menu);
    // The key repeats (held), or is pressed, while the menu is open.
    const Qt::Key key = c.heldBefore ? Qt::Key_A : Qt::Key_B;
    const QString text = c.heldBefore ? QStringLiteral("a") : QStringLiteral("b");
    QTest::simulateEvent(menu, true, key, Qt::NoModifier, text, c.heldBefore);
    // Held a moment: how long does not matter.
    QTest::qWait(100);
    QTest::keyRelease(menu, key);
    // Escape closes the menu; held, it repeats in the display window.
    QTest::keyPress(menu, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
    QTest::simulateEvent(QApplication::focusWidget() ? QApplication::focusWidget() : display, true,
                         Qt::Key_Escape, Qt::NoModifier, QString(), true);
    // Nothing to wait for: the program still runs a while later.
    QTest::qWait(200);
    EXPECT_TRUE(M().ProgramActive && M().CPU.Running) << "Escape closing the menu stopped the program";
    QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : display, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return Variable("k$") == "\"\""; }, 2000)) << "still held: " << Variable("k$");
    QTest::qWait(300);
    EXPECT_EQ(Variable("k$"), "\"\"");
    EXPECT_TRUE(M().ProgramActive && M().CPU.Running);
  }
}

// Escape pressed to close the display window's menu and held: the X server
// repeats it as a release and a press a few milliseconds later, neither
// marked a repeat by Qt on a loaded machine. The repeats are no BREAK; a
// fresh press afterwards is.
TEST_F(HeldKeys, AnEscapeHeldAsItClosesAMenuIsNoBreakThoughItsRepeatsComeUnmarked) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  ASSERT_TRUE(FocusDisplay());
  QMenu* menu = OpenEmulationMenu();
  ASSERT_TRUE(menu);
  ulong stamp = 700000;
  XEscape(menu->windowHandle(), QEvent::KeyPress, stamp);
  ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
  QWindow* display = Display().windowHandle();
  stamp += 500;
  for (const ulong late : {0, 2, 6, 12, 18}) {
    XEscape(display, QEvent::KeyRelease, stamp);
    XEscape(display, QEvent::KeyPress, stamp + late);
    stamp += 40;
  }
  // Nothing to wait for: the program still runs a while later.
  QTest::qWait(300);
  EXPECT_TRUE(M().ProgramActive && M().CPU.Running) << "a repeat of the Escape that closed the menu stopped the program";
  XEscape(display, QEvent::KeyRelease, stamp);
  XEscape(display, QEvent::KeyPress, stamp + 400);
  EXPECT_TRUE(WaitFor([&] { return !M().ProgramActive; })) << "a fresh press of Escape did not BREAK";
  XEscape(display, QEvent::KeyRelease, stamp + 480);
  EXPECT_TRUE(BottomRowStartsWith("L BREAK into program"));
}

// Escape held in the display window (as BREAK is held on the machine) stops
// the program and the report box comes up while it is still down: the box
// takes no notice of the key's repeats, and closes on a fresh press. The
// repeats come as the X server sends them and Qt leaves them unmarked: a
// release and a press a few milliseconds later (the server's clock ticked
// between the two, or it was held up there), neither marked a repeat. They
// and the fresh press reach the box from the platform as the X platform
// hands them on, with the key's scan code and the server's time stamps.
TEST_F(HeldKeys, TheReportBoxIgnoresRepeatsOfTheHeldEscape) {
  settings.ErrorNotify.fill(true);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(RunProgram("10 GO TO 10"));
  bool shown = false, keptThroughRepeats = false, closedByPress = false, done = false;
  std::string title;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ui::TForm* report = ui::TApplication::Instance().Made(QStringLiteral("ErrorForm"));
    if (!report || !report->isVisible() || shown) return;
    shown = true;
    title = report->windowTitle().toStdString();
    QWindow* window = report->windowHandle();
    // The X server's clock, in milliseconds: 25 repeats a second, each press
    // as long after its release as a loaded server leaves it.
    ulong stamp = 500000;
    for (const ulong late : {1, 3, 8, 12, 20}) {
      XEscape(window, QEvent::KeyRelease, stamp);
      XEscape(window, QEvent::KeyPress, stamp + late);
      stamp += 40;
    }
    keptThroughRepeats = report->isVisible();
    XEscape(window, QEvent::KeyRelease, stamp);
    if (report->isVisible()) XEscape(window, QEvent::KeyPress, stamp + 300);
    closedByPress = !report->isVisible();
    if (report->isVisible()) report->close();
    done = true;
  });
  watch.start();
  QWidget* display = FocusDisplay();
  ASSERT_TRUE(display);
  QTest::keyPress(display, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return done && !M().ProgramActive; }, 30000));
  EXPECT_EQ(title.substr(0, title.find(',')), "L BREAK into program");
  EXPECT_TRUE(keptThroughRepeats) << "a repeat of the held Escape closed the report box";
  EXPECT_TRUE(closedByPress) << "a fresh press of Escape did not close the report box";
}

// Which presses repeat a key held down, as the X platform stamps them: the
// server reads its clock for each event of a repeat, the release and then
// the press, so when the clock ticks between them, or the server is held up
// there on a loaded machine, the press comes a few milliseconds after its
// release, and Qt marks neither as a repeat. The releases go through the
// application as the platform's do.
TEST(KeyRepeats, APressSoonAfterItsKeysReleaseRepeatsIt) {
  EnsureApp();
  ui::WatchKeyReleases();
  QWidget target;
  const auto event = [](QEvent::Type type, quint32 scanCode, quint64 stamp) {
    auto e = std::make_unique<QKeyEvent>(type, Qt::Key_Escape, Qt::NoModifier, scanCode, 0xFF1B, 0,
                                         QStringLiteral("\x1b"));
    e->setTimestamp(stamp);
    return e;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<quint32, quint64>> releases;  // scan code, time stamp
    quint64 press;
    bool repeat;
  };
  constexpr quint32 kEscape = 9, kOther = 10;
  const std::vector<Case> cases = {
      {"the same stamp", {{kEscape, 1000}}, 1000, true},
      {"a millisecond later", {{kEscape, 2000}}, 2001, true},
      {"held up 12 ms", {{kEscape, 3000}}, 3012, true},
      {"the clock wrapped between", {{kEscape, 0xFFFFFFFFu}}, 0x100000001u, true},
      {"another repeat came between", {{kEscape, 4000}, {kEscape, 4005}}, 4000, true},
      {"pressed again 200 ms after", {{kEscape, 5000}}, 5200, false},
      {"another key let go", {{kOther, 6000}}, 6000, false},
      {"before its release", {{kEscape, 7000}}, 6990, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [code, stamp] : c.releases) QApplication::sendEvent(&target, event(QEvent::KeyRelease, code, stamp).get());
    EXPECT_EQ(ui::IsKeyRepeat(*event(QEvent::KeyPress, kEscape, c.press)), c.repeat);
  }
}

// CAT ! with more files than the screen holds: at "scroll?" (asked by the
// 128K pair's ROM 1) a key typed in the display window goes on, Escape stops
// it with report D, and all the files stay.
TEST_F(HeldKeys, ScrollInTheRamDiskCatalogueAnswersTheDisplayWindowsKeys) {
  settings.ErrorNotify.fill(false);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(M().Rom128Loaded) << "the 128K ROM pair was not loaded";
  ASSERT_TRUE(Activate());
  ASSERT_TRUE(EnterCommand("FOR i=1 TO 25: SAVE !(\"h\"+STR$ i) CODE 16384,10: NEXT i"));
  ASSERT_TRUE(WaitFor([&] { return !M().CPU.Running && BottomRowStartsWith("0 OK"); }, 20000));
  const std::array<uint8_t, 5> files = M().CurrentRamDiskPointers();
  struct Case {
    Qt::Key key;
    const char* report;
  };
  for (Case c : {Case{Qt::Key_Y, "0 OK"}, Case{Qt::Key_Escape, "D BREAK"}}) {
    SCOPED_TRACE(c.report);
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(EnterCommand("CLS: CAT !"));
    ASSERT_TRUE(WaitFor([&] { return BottomRowStartsWith("scroll?"); }, 10000));
    QWidget* display = FocusDisplay();
    ASSERT_TRUE(display);
    // Nothing to wait for: it still asks a while later.
    QTest::qWait(100);
    ASSERT_TRUE(BottomRowStartsWith("scroll?")) << "it waits for a key";
    QTest::keyClick(display, c.key);
    EXPECT_TRUE(WaitFor([&] { return !M().CPU.Running && BottomRowStartsWith(c.report); }, 5000));
    EXPECT_EQ(M().Rom128Paged, 0);
    EXPECT_EQ(M().CurrentRamDiskPointers(), files);
    EXPECT_EQ(M().TypedChars, "") << "the key was the ROM's, not the editor's";
  }
}

}  // namespace
}  // namespace talvoc::test
