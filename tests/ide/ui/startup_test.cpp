// Start-up, the modal run switch, the pump and the shut-down, with the real
// ROM on Qt's offscreen platform.
#include <algorithm>
#include <functional>
#include <vector>

#include <QMenu>
#include <QMenuBar>

#include "desktop_fixture.h"
#include "files/log.h"
#include "platform/paths.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::test;

namespace {

// A pacing clock that moves only when the test moves it.
struct HeldClock : PumpClock {
  uint64_t now = 0;
  uint64_t NowMs() override { return now; }
};

// A pacing clock a frame's time on at each look: every frame is due.
struct RacingClock : PumpClock {
  uint64_t now = 0;
  uint64_t NowMs() override { return now += kMinFrameMs; }
};

uint16_t Frames(ui::TTalvoOutput& main) { return main.Emu().M().GetWord(23672); }  // FRAMES counts the interrupts

// Runs the event loop until count more frames have counted (a command just
// entered first runs its line, then PAUSE counts each frame).
bool WaitForFrames(ui::TTalvoOutput& main, int count) {
  const uint16_t from = Frames(main);
  return WaitFor([&] { return static_cast<uint16_t>(Frames(main) - from) >= count; });
}

// With the machine running, on a pacing clock held by the test from the last
// frame's start: no frame runs while it stands still, and one each time it
// reaches 19 ms past the last, not a millisecond before.
void ExpectAFrameEach19Ms(ui::TTalvoOutput& main, int count) {
  HeldClock clock;
  clock.now = main.Emu().LastFrameTicks;
  main.Emu().SetPumpClock(&clock);
  const uint16_t frames0 = Frames(main);
  QTest::qWait(100);
  EXPECT_EQ(Frames(main), frames0) << "a frame ran while the clock stood still";
  for (int i = 1; i <= count; ++i) {
    clock.now += kMinFrameMs - 1;
    QTest::qWait(40);
    EXPECT_EQ(Frames(main), static_cast<uint16_t>(frames0 + i - 1)) << "a frame ran before its 19 ms";
    clock.now += 1;
    EXPECT_TRUE(WaitFor([&] { return Frames(main) == static_cast<uint16_t>(frames0 + i); })) << "frame " << i;
  }
  QTest::qWait(40);
  EXPECT_EQ(Frames(main), static_cast<uint16_t>(frames0 + count));
  main.Emu().SetPumpClock(nullptr);
}

}  // namespace

TEST_F(Desktop, WindowsAreMadeWhenFirstAskedForAndTheMarkedOnesShown) {
  // The notes window was open at the last exit; the token table had a place.
  Settings saved;
  saved.SetWindowPlacement("NotesWindow", {1, 40, 50, 300, 200});
  saved.SetWindowPlacement("TokenForm", {0, 60, 70, 420, 380});
  ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(saved, {})));
  ASSERT_TRUE(Start());
  ui::TApplication& app = ui::TApplication::Instance();
  // The main and display windows come first; a window nobody asked for is
  // not made, one open at the last exit is.
  ASSERT_GE(app.Forms().size(), 3u);
  EXPECT_EQ(app.Forms()[0]->Name().toStdString(), "TalvoOutput");
  EXPECT_EQ(app.Forms()[1]->Name().toStdString(), "DisplayWindow");
  EXPECT_TRUE(app.Made("NotesWindow"));
  EXPECT_FALSE(app.Made("TokenForm"));
  // Every window of the program is there when asked for, once.
  std::vector<std::string> expected(ui::StartFormNames().begin(), ui::StartFormNames().end());
  expected.insert(expected.end(), ui::LaterFormNames().begin(), ui::LaterFormNames().end());
  for (const std::string& name : expected) EXPECT_TRUE(app.Find(QString::fromStdString(name))) << name;
  std::vector<std::string> names;
  for (ui::TForm* f : app.Forms()) names.push_back(f->Name().toStdString());
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(names.size(), 56u);
  // Made later, the token table takes its place from the settings (its
  // frame's corner).
  EXPECT_EQ(app.Find("TokenForm")->Bounds().Left, 60);
  EXPECT_EQ(app.Find("TokenForm")->Bounds().Top, 70);
  EXPECT_TRUE(Main().isVisible());
  EXPECT_TRUE(Display().isVisible());  // always shown at start
  // The display window has no place yet: it stands beside the main window,
  // as far as the screen allows.
  const QRect main = Main().frameGeometry(), display = Display().frameGeometry();
  const TRect screen = ui::ScreenRectOf(&Display());
  EXPECT_GT(display.left(), main.left() + main.width() / 2);
  EXPECT_LT(display.left() + display.width() / 2, screen.Left + screen.Width);
  EXPECT_EQ(display.top(), main.top());
  EXPECT_TRUE(ui::TApplication::Instance().Find("NotesWindow")->isVisible());
  EXPECT_FALSE(ui::TApplication::Instance().Find("TokenForm")->isVisible());
  for (ui::TForm* f : ui::TApplication::Instance().Forms()) EXPECT_EQ(f->Tag & ui::TForm::ShowAtStart, 0);
  EXPECT_EQ(Main().windowTitle().toStdString(), "TalvoC v1.78");
  EXPECT_TRUE(M().CPU.Running);
  // The top-level menus wait for the machine to come out of its start-up.
  const char* menus[] = {"File1", "Edit1", "View1", "Search1", "Run1", "Tools1", "Help1"};
  for (const char* menu : menus) EXPECT_FALSE(Main().Item(menu)->isEnabled()) << menu;
  ASSERT_TRUE(Boot());
  for (const char* menu : menus) EXPECT_TRUE(Main().Item(menu)->isEnabled()) << menu;
}

TEST_F(Desktop, AModalFormPausesTheMachineAndResumesIt) {
  ASSERT_TRUE(Start());
  ui::TForm dialog(QStringLiteral("TestDialog"));
  dialog.setWindowTitle(QStringLiteral("Test"));
  bool runningInside = true;
  QTimer::singleShot(50, [&] {
    runningInside = M().CPU.Running;
    EXPECT_TRUE(dialog.ModalShowing());
    dialog.close();
  });
  ASSERT_TRUE(M().CPU.Running);
  ui::ShowForm(&dialog, true);
  EXPECT_FALSE(runningInside);
  EXPECT_TRUE(M().CPU.Running);

  // Stopped before: stays stopped, unless the dialog starts it.
  Main().SetRunning(false);
  QTimer::singleShot(20, [&] { dialog.close(); });
  ui::ShowForm(&dialog, true);
  EXPECT_FALSE(M().CPU.Running);
  QTimer::singleShot(20, [&] {
    Main().SetRunning(true);
    dialog.close();
  });
  ui::ShowForm(&dialog, true);
  EXPECT_TRUE(M().CPU.Running);
}

TEST_F(Desktop, ThePumpPacesFramesAndLeavesTheWindowThreadFree) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(EnterCommand("PAUSE 0"));  // a program that keeps the machine running
  ASSERT_TRUE(WaitForFrames(Main(), 2)) << "PAUSE is not counting frames";
  ExpectAFrameEach19Ms(Main(), 10);
  // Work posted to the window thread runs between any two frames, even with
  // every frame due at once (a clock 19 ms on at each look): a post that
  // posts itself again sees at most one frame from one turn to the next.
  RacingClock racing;
  Main().Emu().SetPumpClock(&racing);
  ASSERT_TRUE(WaitForFrames(Main(), 2));
  std::vector<uint16_t> seen;
  std::function<void()> turn = [&] {
    seen.push_back(Frames(Main()));
    if (seen.size() < 40) QTimer::singleShot(0, turn);
  };
  QTimer::singleShot(0, turn);
  ASSERT_TRUE(WaitFor([&] { return seen.size() == 40; }));
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LE(static_cast<uint16_t>(seen[i] - seen[i - 1]), 1) << "frames ran back to back at turn " << i;
  }
  EXPECT_GE(static_cast<uint16_t>(seen.back() - seen.front()), 20) << "the frames did not run at once";
  Main().Emu().SetPumpClock(nullptr);
}

TEST_F(Desktop, ShutDownJoinsTheDisplayThreadAndWritesTheSettings) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Main().Emu().Worker().Started());
  ASSERT_TRUE(Boot());
  Main().close();
  EXPECT_TRUE(fileUi.questions.empty()) << "an empty listing has nothing to save";
  EXPECT_FALSE(Main().Emu().Worker().Started());
  EXPECT_FALSE(Display().isVisible());
  EXPECT_FALSE(Main().PumpArmed());
  const auto log = platform::ReadWholeFile(LogFilePath());
  ASSERT_TRUE(log);
  const std::string text(log->begin(), log->end());
  EXPECT_NE(text.find("Init Emulation"), std::string::npos);
  EXPECT_NE(text.find("Close Emulation"), std::string::npos);
  const auto ini = platform::ReadWholeFile(SettingsFilePath());
  ASSERT_TRUE(ini);
  const std::string iniText(ini->begin(), ini->end());
  EXPECT_NE(iniText.find("DisplayWindow"), std::string::npos);
  // Frames already reported by the thread cannot reach a window afterwards.
  QTest::qWait(50);
}

// Runs of the program in one process (tests make several) keep a log each:
// a run's lines go to the log its start made, though another run has since
// begun in other folders with a log of its own, and its exit hands them to
// the file at once.
TEST_F(Desktop, EachRunLogsToItsOwnFileAndItsExitFlushesIt) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const std::filesystem::path own = LogFilePath();
  setenv("XDG_DATA_HOME", (dir / "other").c_str(), 1);
  ProgramLog other(LogFilePath());
  other.Write("Single instance check unavailable: another run");
  other.Flush();
  Main().close();
  ASSERT_FALSE(Main().isVisible());
  const auto text = [](const std::filesystem::path& file) {
    const auto bytes = platform::ReadWholeFile(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  };
  const std::string mine = text(own), theirs = text(other.File());
  EXPECT_NE(mine.find(" Init Emulation\r\n"), std::string::npos) << mine;
  EXPECT_NE(mine.find(" Close Emulation\r\n"), std::string::npos) << mine;
  EXPECT_EQ(mine.find("another run"), std::string::npos) << mine;
  EXPECT_NE(theirs.find(" Single instance check unavailable: another run\r\n"), std::string::npos) << theirs;
  EXPECT_EQ(theirs.find("Emulation"), std::string::npos) << theirs;
}

TEST_F(Desktop, WithoutTheRomTheStartFailsAndNothingIsWritten) {
  Main().RomFolders = {dir / "empty"};
  const bool started = Start();
  ASSERT_FALSE(started);
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].caption, "Missing ROM File");
  EXPECT_TRUE(Main().StartFailed);
  Main().close();
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
}

TEST_F(Desktop, WithoutTheDataArchiveTheStartFails) {
  std::filesystem::remove(dir / "data" / "talvoc" / "talvoC.bin");
  ASSERT_FALSE(Start());
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].caption, "Missing Talvo File");
  EXPECT_EQ(fileUi.messages[0].text,
            "A file named 'talvoC.bin' could not be opened.\rTalvoC cannot run without this file,\rand will now close.");
  Main().close();
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
}

TEST_F(Desktop, WithoutASoundDeviceSoundSaysSoAndTheClockPaces) {
  struct NoDevice : SoundOutput {
    bool Create(std::string* e) override { return false; }
    bool Exists() const override { return false; }
    bool OpenStream(const WaveFormat&, SoundRing&, std::string*) override { return false; }
    bool HasStream() const override { return false; }
    bool SetPlaying(bool) override { return true; }
    void CloseStream() override {}
    void Destroy() override {}
  } noDevice;
  Main().SetSoundDevices(&noDevice, nullptr);
  ASSERT_TRUE(Start());
  ASSERT_EQ(fileUi.messages.size(), 1u);
  EXPECT_EQ(fileUi.messages[0].caption, "Sound Error");
  EXPECT_EQ(fileUi.messages[0].text, "Sound could not be initialised.\nSound is unavailable.");
  EXPECT_FALSE(Main().Emu().Snd().SoundActive);
  // The option is off (and saved), so the next start says nothing.
  EXPECT_FALSE(Main().Options().Opt_SoundEnabled);
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(EnterCommand("PAUSE 0"));
  ASSERT_TRUE(WaitForFrames(Main(), 2)) << "PAUSE is not counting frames";
  ExpectAFrameEach19Ms(Main(), 5);
  EXPECT_TRUE(M().CPU.Running);
  Main().close();
}
