// Where the program's windows come up, start after start, on a real X server
// with a window manager and a busy machine: the program itself, started as
// the user starts it and closed with the window manager's close button.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/log.h"
#include "files/settings.h"
#include "ide/ui/program_process.h"
#include "platform/file_io.h"
#include "x_desktop.h"

namespace talvoc::test {
namespace {

namespace fs = std::filesystem;

// Every processor the test may run on kept busy while it lives, as a
// machine doing other work keeps them: the program, the X server and the
// window manager get their turns late.
class BusyMachine {
 public:
  BusyMachine() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
    for (int i = 0; i < n; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyMachine() {
    for (const pid_t child : children_) ::kill(child, SIGKILL);
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  std::vector<pid_t> children_;
};

class PlacementsOnX : public XDesktop {
 protected:
  struct Run {
    pid_t child = -1;
    XInput::XWindow main = 0, display = 0;
  };

  // Starts the program as the user does, with the settings it wrote at its
  // last exit; true once its main and display windows are on the screen,
  // the start-up is over and the window manager has done what they asked.
  bool Launch(Run& run) {
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::remove(LogFilePath());
    const std::string program = ProgramExecutable().string();
    run.child = ::fork();
    if (run.child == 0) {
      ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (run.child < 0) return false;
    const bool shown = Poll(
        [&] {
          run.main = x.FindWindow(run.child, "TalvoC v");
          run.display = x.FindWindow(run.child, "TalvoC Display");
          return run.main && run.display && x.OnScreen(run.main) && x.OnScreen(run.display) &&
                 frames.FrameOf(run.main) && frames.FrameOf(run.display);
        },
        120000);
    if (!shown) {
      ADD_FAILURE() << "the program's windows never came on the screen";
      return false;
    }
    if (!Poll([&] { return WholeText(LogFilePath()).find(" Init Emulation") != std::string::npos; }, 120000)) {
      ADD_FAILURE() << "the program never started up";
      return false;
    }
    return WindowManagerCaughtUp();
  }

  // Closes the program with its main window's close button; true once it
  // has ended by itself.
  bool Close(Run& run) {
    x.AskToClose(run.main);
    int status = -1;
    if (!EndsBy(run.child, 120000, &status)) {
      ADD_FAILURE() << "the program did not end";
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The placements the last exit wrote.
  static Settings Written() {
    Settings s;
    LoadSettings(s);
    return s;
  }

  static std::optional<XBox> Saved(const Settings& s, const char* name) {
    const WindowPlacement* p = s.FindWindowPlacement(name);
    if (!p || !p->Left || !p->Top || !p->Width || !p->Height) return std::nullopt;
    return XBox{*p->Left, *p->Top, *p->Width, *p->Height};
  }

  static std::string Text(const std::optional<XBox>& b) {
    if (!b) return "none";
    return std::to_string(b->width) + "x" + std::to_string(b->height) + "+" + std::to_string(b->x) + "+" +
           std::to_string(b->y);
  }
  static bool Same(const std::optional<XBox>& a, const std::optional<XBox>& b) {
    return a && b && a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
  }
};

// Five starts in a row from a fresh profile on a busy machine, each closed
// with the window manager's close button: the main and display windows come
// up where the first run left them, and the places saved stay the first
// run's, to the pixel. Then the display window, dragged by its title bar as
// soon as it is on the screen, is saved where it was dropped and comes up
// there at the next start.
TEST_F(PlacementsOnX, SavedPlacesStayPutOverStartsOnABusyMachine) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  Settings fresh;
  fresh.Opt_SoundEnabled = false;
  fresh.ErrorNotify.fill(false);
  ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(fresh, {})));
  BusyMachine busy;
  std::optional<XBox> mainSaved, displaySaved;
  for (int start = 1; start <= 5; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    Run run;
    ASSERT_TRUE(Launch(run));
    if (start > 1) {
      EXPECT_TRUE(Same(frames.FrameOf(run.main), mainSaved))
          << "the main window is at " << Text(frames.FrameOf(run.main)) << ", saved " << Text(mainSaved);
      EXPECT_TRUE(Same(frames.FrameOf(run.display), displaySaved))
          << "the display window is at " << Text(frames.FrameOf(run.display)) << ", saved " << Text(displaySaved);
    }
    ASSERT_TRUE(Close(run));
    const Settings written = Written();
    if (start == 1) {
      mainSaved = Saved(written, "TalvoOutput");
      displaySaved = Saved(written, "DisplayWindow");
      ASSERT_TRUE(mainSaved && displaySaved) << "no places saved";
    } else {
      EXPECT_TRUE(Same(Saved(written, "TalvoOutput"), mainSaved))
          << "the main window's place was saved as " << Text(Saved(written, "TalvoOutput")) << ", first "
          << Text(mainSaved);
      EXPECT_TRUE(Same(Saved(written, "DisplayWindow"), displaySaved))
          << "the display window's place was saved as " << Text(Saved(written, "DisplayWindow")) << ", first "
          << Text(displaySaved);
    }
  }

  Run run;
  ASSERT_TRUE(Launch(run));
  const std::optional<XBox> frame = frames.FrameOf(run.display);
  const std::optional<XBox> area = frames.AreaOf(run.display);
  ASSERT_TRUE(frame && area && area->y > frame->y) << "the display window has no title bar";
  const int grabX = frame->x + frame->width / 2, grabY = (frame->y + area->y) / 2;
  ASSERT_TRUE(Drag(grabX, grabY, grabX - 150, grabY + 110)) << "the window manager does not answer";
  const std::optional<XBox> dropped = frames.FrameOf(run.display);
  ASSERT_TRUE(dropped && dropped->x != frame->x && dropped->y != frame->y) << "the drag did not move the window";
  ASSERT_TRUE(Close(run));
  EXPECT_TRUE(Same(Saved(Written(), "DisplayWindow"), dropped))
      << "dropped at " << Text(dropped) << ", saved " << Text(Saved(Written(), "DisplayWindow"));
  Run again;
  ASSERT_TRUE(Launch(again));
  EXPECT_TRUE(Same(frames.FrameOf(again.display), dropped))
      << "dropped at " << Text(dropped) << ", shown at " << Text(frames.FrameOf(again.display));
  ASSERT_TRUE(Close(again));
}

}  // namespace
}  // namespace talvoc::test
