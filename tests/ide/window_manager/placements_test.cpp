// Where the program's windows come up, start after start, on a real X server
// with a window manager and a busy machine: the program itself, started as
// the user starts it and closed with the window manager's close button.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

  // Under a window manager that says nothing of its frames (twm).
  bool silentManager = false;
  // With no window manager: the windows have no frames.
  bool noManager = false;
  // Under a window manager whose title bar shades a window at a double
  // click (fluxbox): maximised as a task bar or the window's menu does.
  bool maximiseByRequest = false;

  // A fresh profile: no sound, no report boxes.
  static bool FreshSettings() {
    Settings fresh;
    fresh.Opt_SoundEnabled = false;
    fresh.ErrorNotify.fill(false);
    return platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(fresh, {}));
  }

  // The program's top-level window whose title starts so (none yet: 0).
  XInput::XWindow FindWindow(pid_t child, const std::string& title) {
    if (!silentManager && !noManager) return x.FindWindow(child, title);
    // Without a window manager's list of its windows.
    for (const XInput::XWindow w : frames.TopLevels())
      if (x.PidOf(w) == child && x.NameOf(w).rfind(title, 0) == 0) return w;
    return 0;
  }

  // The window is on the screen in the window manager's frame.
  bool Managed(XInput::XWindow w) {
    if (noManager) return w && x.OnScreen(w);
    return w && x.OnScreen(w) && (silentManager ? frames.Reparented(w) : frames.FrameOf(w).has_value());
  }

  // Starts the program as the user does, with the settings it wrote at its
  // last exit; true once its main and display windows are on the screen,
  // the start-up is over and the window manager has done what they asked.
  // managerHeld: the window manager is held still from the start until the
  // start-up is over, so that a start that waited on it for anything (an
  // answer, a frame, a map) never gets there.
  bool Launch(Run& run, bool managerHeld = false) {
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::remove(LogFilePath());
    const std::string program = ProgramExecutable().string();
    const auto startedUp = [&] { return WholeText(LogFilePath()).find(" Init Emulation") != std::string::npos; };
    std::optional<WindowManagerHold> hold;
    if (managerHeld && !hold.emplace().Held()) {
      ADD_FAILURE() << "no window manager named to hold";
      return false;
    }
    run.child = ::fork();
    if (run.child == 0) {
      ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (run.child < 0) return false;
    if (managerHeld) {
      if (!Poll(startedUp, 120000)) {
        ADD_FAILURE() << "the start-up waited on the window manager, held still";
        return false;
      }
      hold->Release();
    }
    const bool shown = Poll(
        [&] {
          run.main = FindWindow(run.child, "TalvoC v");
          run.display = FindWindow(run.child, "TalvoC Display");
          return Managed(run.main) && Managed(run.display);
        },
        120000);
    if (!shown) {
      ADD_FAILURE() << "the program's windows never came on the screen";
      return false;
    }
    if (!Poll(startedUp, 120000)) {
      ADD_FAILURE() << "the program never started up";
      return false;
    }
    // twm answers nothing; it has done what it does once the windows are
    // framed on the screen.
    return silentManager || WindowManagerCaughtUp();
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

  // The window's own area on the screen.
  std::optional<XBox> Area(XInput::XWindow w) { return frames.AreaOf(w); }
  // The frame round it on the screen: as the window manager says, or its
  // own window round ours where it says nothing.
  std::optional<XBox> Frame(XInput::XWindow w) {
    if (noManager) return Area(w);
    return silentManager ? frames.OuterWindowOf(w) : frames.FrameOf(w);
  }
  // The window's place as the program keeps it: where the window manager
  // put the frame's top-left corner, and the window's own size.
  std::optional<XBox> Placed(XInput::XWindow w) {
    const std::optional<XBox> frame = Frame(w), area = Area(w);
    if (!frame || !area) return std::nullopt;
    return XBox{frame->x, frame->y, area->width, area->height};
  }

  static std::optional<XBox> Saved(const Settings& s, const char* name) {
    const WindowPlacement* p = s.FindWindowPlacement(name);
    if (!p || !p->Left || !p->Top || !p->Width || !p->Height) return std::nullopt;
    return XBox{*p->Left, *p->Top, *p->Width, *p->Height};
  }

  // Starts in a row from the profile as it is, each closed with the main
  // window's close button: from the second on, the main and display windows
  // come up where the first run left them, and the places saved stay the
  // first run's, to the pixel. managerHeldAt: the start during which the
  // window manager is held until the start-up is over (0: none).
  void StartsInARow(int starts, int managerHeldAt = 0) {
    std::optional<XBox> mainSaved, displaySaved;
    for (int start = 1; start <= starts; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      Run run;
      if (!Launch(run, start == managerHeldAt)) break;
      if (start > 1) {
        EXPECT_TRUE(Same(Placed(run.main), mainSaved))
            << "the main window is at " << Text(Placed(run.main)) << ", saved " << Text(mainSaved);
        EXPECT_TRUE(Same(Placed(run.display), displaySaved))
            << "the display window is at " << Text(Placed(run.display)) << ", saved " << Text(displaySaved);
      }
      if (!Close(run)) break;
      const Settings written = Written();
      if (start == 1) {
        mainSaved = Saved(written, "TalvoOutput");
        displaySaved = Saved(written, "DisplayWindow");
        if (!mainSaved || !displaySaved) {
          ADD_FAILURE() << "no places saved";
          break;
        }
      } else {
        EXPECT_TRUE(Same(Saved(written, "TalvoOutput"), mainSaved))
            << "the main window's place was saved as " << Text(Saved(written, "TalvoOutput")) << ", first "
            << Text(mainSaved);
        EXPECT_TRUE(Same(Saved(written, "DisplayWindow"), displaySaved))
            << "the display window's place was saved as " << Text(Saved(written, "DisplayWindow")) << ", first "
            << Text(displaySaved);
      }
    }
  }

  static std::string Text(const std::optional<XBox>& b) {
    if (!b) return "none";
    return std::to_string(b->width) + "x" + std::to_string(b->height) + "+" + std::to_string(b->x) + "+" +
           std::to_string(b->y);
  }
  static bool Same(const std::optional<XBox>& a, const std::optional<XBox>& b) {
    return a && b && a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
  }

  // The window is maximised as the window manager has it.
  bool Maximised(XInput::XWindow w) {
    return x.InState(w, "_NET_WM_STATE_MAXIMIZED_VERT") && x.InState(w, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  // The window maximised or brought back from maximised as the user does it:
  // a double click in the middle of its title bar (or, where that shades
  // it, the window manager asked as a task bar asks); true once the window
  // manager has done it.
  bool ToggleMaximised(XInput::XWindow w) {
    if (maximiseByRequest) {
      x.Maximise(w, !Maximised(w));
      return WindowManagerCaughtUp();
    }
    const std::optional<XBox> frame = Frame(w), area = Area(w);
    if (!frame || !area || area->y <= frame->y) return false;
    const int atX = frame->x + frame->width / 2, atY = (frame->y + area->y) / 2;
    x.Click(atX, atY);
    x.Click(atX, atY);
    return WindowManagerCaughtUp();
  }

  // The main window maximised as the user maximises it, and the program
  // closed so: it comes back maximised, and brought back from maximised it
  // is at its own place and size from before. fullHeight: before that, the
  // window is sized so that its frame spans the work area's height (a size
  // that is no window manager's maximised one), as a user may size it.
  // Returns the size of the window's own area before it was maximised, then
  // those the window manager gave it as it maximised it.
  std::vector<XBox> ClosedMaximisedComesBackMaximisedAndThenAsBefore(bool fullHeight = false) {
    EXPECT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
    EXPECT_TRUE(FreshSettings());
    Run run;
    if (!Launch(run)) return {};
    std::optional<XBox> normal = Placed(run.main);
    if (fullHeight && normal) {
      const XBox work = frames.WorkArea();
      const int frameDown = Frame(run.main)->height - Area(run.main)->height;
      frames.AskToMoveResize(run.main, normal->x, work.y, normal->width, work.height - frameDown);
      EXPECT_TRUE(WaitFor([&] {
        const std::optional<XBox> frame = Frame(run.main);
        return frame && frame->y == work.y && frame->height == work.height;
      })) << "the frame is at " << Text(Frame(run.main)) << ", the work area at " << Text(work);
      normal = Placed(run.main);
      // The user maximises it at a hand's pace: once the window manager has
      // said all it says of the new size and the program has taken it in
      // (it answers a ping as it reads what the X server sent before, and
      // hands that on to its windows before it reads a ping sent after the
      // answer).
      EXPECT_TRUE(WindowManagerCaughtUp()) << "the window manager does not answer";
      x.StartHearingStateRequests();
      for (int ping = 1; ping <= 2; ++ping) {
        const unsigned long token = x.ServerTime();
        x.Ping(run.main, token);
        EXPECT_TRUE(WaitFor([&] { return x.Ponged(run.main, token); })) << "the program does not answer";
      }
    }
    if (!normal || HasFailure()) return {};
    frames.HearSizes(run.main);
    EXPECT_TRUE(ToggleMaximised(run.main))
        << "the main window has no title bar, or the window manager does not answer";
    EXPECT_TRUE(WaitFor([&] { return Maximised(run.main) && Area(run.main)->width > normal->width; }))
        << "the window was not maximised";
    std::vector<XBox> sizes = frames.SizesHeard(run.main);
    sizes.insert(sizes.begin(), XBox{0, 0, normal->width, normal->height});
    if (!Close(run)) return sizes;
    const Settings written = Written();
    EXPECT_TRUE(Same(Saved(written, "TalvoOutput"), normal))
        << "before it was maximised at " << Text(normal) << ", saved " << Text(Saved(written, "TalvoOutput"));

    Run again;
    if (!Launch(again)) return sizes;
    EXPECT_TRUE(WaitFor([&] { return Maximised(again.main); })) << "it came back at " << Text(Placed(again.main));
    if (Maximised(again.main)) {
      EXPECT_TRUE(ToggleMaximised(again.main))
          << "the main window has no title bar, or the window manager does not answer";
      EXPECT_TRUE(WaitFor([&] { return !Maximised(again.main) && Same(Placed(again.main), normal); }))
          << "before it was maximised at " << Text(normal) << ", back from maximised at " << Text(Placed(again.main));
    }
    Close(again);
    return sizes;
  }

  // Places in the settings file that the screen cannot show as they are, and
  // places at its edges, each a window's line: every window comes up with
  // its whole frame on the work area (its title bar in reach), a place on
  // the screen where it was; the places saved are those shown, and the next
  // start shows them again. On a busy machine. Two files: one with places at
  // the screen's edges and beyond, and one saved on a larger screen, whose
  // main window is larger than this screen (placed before any window of
  // the start is framed).
  void PlacesInTheFileLeaveEveryFrameOnTheScreen() {
    ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
    struct Case {
      const char* name;   // the window's key in the file
      const char* title;  // how its title starts
      WindowPlacement line;
      bool kept;  // the line's corner is on the screen, and the frame's corner comes there
      const char* what;
    };
    const XBox screen = frames.Screen(), work = frames.WorkArea();
    const std::vector<Case> files[] = {
        {
            {"TalvoOutput", "TalvoC v", {1, 0, 0, 642, 505}, true,
             "the line an earlier version wrote (its frame) for a window at the screen's top-left corner"},
            {"DisplayWindow", "TalvoC Display", {1, 300, 1, 328, 267}, true, "one pixel below the screen's top"},
            {"LogWindow", "Log Window", {1, 100, 100, 99999, 99999}, false, "far larger than the screen"},
            {"SysVarsWindow", "System Variables", {1, 0, 0, 420, 300}, true, "at 0,0"},
            {"CommandWindow", "Command History", {1, -50, -80, 300, 250}, false,
             "beyond the screen's top-left corner"},
        },
        {
            {"TalvoOutput", "TalvoC v", {1, 100, 100, 99999, 99999}, false, "far larger than the screen"},
            {"DisplayWindow", "TalvoC Display", {1, screen.width - 200, 40, 700, 520}, false,
             "beyond the screen's right edge"},
            {"LogWindow", "Log Window", {1, 300, 0, 702, screen.height * 3 / 2 - 25}, false,
             "the larger screen's full height"},
            {"CommandWindow", "Command History", {1, screen.width * 6 / 5, screen.height * 11 / 10, 500, 400}, false,
             "beyond the screen's bottom right corner"},
        },
    };
    BusyMachine busy;
    for (const std::vector<Case>& cases : files) {
      SCOPED_TRACE(std::string("the file with ") + cases.front().what);
      Settings lines;
      lines.Opt_SoundEnabled = false;
      lines.ErrorNotify.fill(false);
      for (const Case& c : cases) lines.SetWindowPlacement(c.name, c.line);
      ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(lines, {})));
      std::vector<std::optional<XBox>> shown(cases.size());
      for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Run run;
        ASSERT_TRUE(Launch(run));
        std::vector<XInput::XWindow> windows;
        for (const Case& c : cases) {
          XInput::XWindow w = 0;
          EXPECT_TRUE(WaitFor([&] { return Managed(w = FindWindow(run.child, c.title)); }))
              << c.name << " never came on the screen";
          windows.push_back(w);
        }
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(silentManager || WindowManagerCaughtUp());
        for (size_t i = 0; i < cases.size(); ++i) {
          const Case& c = cases[i];
          SCOPED_TRACE(std::string(c.name) + ", " + c.what);
          const std::optional<XBox> placed = Placed(windows[i]), frame = Frame(windows[i]);
          ASSERT_TRUE(placed && frame);
          EXPECT_TRUE(frame->x >= work.x && frame->y >= work.y && frame->x + frame->width <= work.x + work.width &&
                      frame->y + frame->height <= work.y + work.height)
              << "the frame is at " << Text(frame) << " on a work area at " << Text(work);
          if (c.kept) {
            EXPECT_TRUE(placed->x == *c.line.Left && placed->y == *c.line.Top)
                << "the frame's corner is at " << placed->x << "," << placed->y << ", the line has " << *c.line.Left
                << "," << *c.line.Top;
          }
          if (start == 1) {
            shown[i] = placed;
          } else {
            EXPECT_TRUE(Same(placed, shown[i]))
                << "the first start showed it at " << Text(shown[i]) << ", this one at " << Text(placed);
          }
        }
        ASSERT_TRUE(Close(run));
        const Settings written = Written();
        for (size_t i = 0; i < cases.size(); ++i)
          EXPECT_TRUE(Same(Saved(written, cases[i].name), shown[i]))
              << cases[i].name << " (" << cases[i].what << ") was shown at " << Text(shown[i]) << ", saved as "
              << Text(Saved(written, cases[i].name));
      }
    }
  }

  // Lines in the settings file that give no place for the main and display
  // windows (sizes below 1, fields that are no numbers, fields missing):
  // the windows come up as at a first start, side by side where a fresh
  // profile puts them.
  void UnreadableLinesGiveTheFirstStartLayout() {
    ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
    ASSERT_TRUE(FreshSettings());
    Run fresh;
    ASSERT_TRUE(Launch(fresh));
    const std::optional<XBox> main = Placed(fresh.main), display = Placed(fresh.display);
    ASSERT_TRUE(Close(fresh));
    ASSERT_TRUE(main && display);
    const struct {
      const char *mainLine, *displayLine;
    } files[] = {
        {"1,0,0,-500,-300", "1,0,0,0,0"},
        {"abc,x,,", "1,2,3"},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(std::string("TalvoOutput=") + f.mainLine + ", DisplayWindow=" + f.displayLine);
      Settings lines;
      lines.Opt_SoundEnabled = false;
      lines.ErrorNotify.fill(false);
      lines.SetWindowPlacement("TalvoOutput", {1, 1, 1, 1, 1});
      lines.SetWindowPlacement("DisplayWindow", {1, 2, 2, 2, 2});
      std::string text = SettingsToText(lines, {});
      const auto put = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, from.size(), to);
      };
      put("TalvoOutput=1,1,1,1,1", std::string("TalvoOutput=") + f.mainLine);
      put("DisplayWindow=1,2,2,2,2", std::string("DisplayWindow=") + f.displayLine);
      ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), text));
      Run run;
      ASSERT_TRUE(Launch(run));
      EXPECT_TRUE(Same(Placed(run.main), main))
          << "the main window is at " << Text(Placed(run.main)) << ", at a first start " << Text(main);
      EXPECT_TRUE(Same(Placed(run.display), display))
          << "the display window is at " << Text(Placed(run.display)) << ", at a first start " << Text(display);
      ASSERT_TRUE(Close(run));
    }
  }

  // A first start: the main and display windows come up side by side on the
  // screen, neither over the other.
  void FirstStartPutsTheWindowsSideBySide() {
    ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
    ASSERT_TRUE(FreshSettings());
    Run run;
    ASSERT_TRUE(Launch(run));
    const std::optional<XBox> main = Frame(run.main), display = Frame(run.display);
    const XBox screen = frames.Screen();
    ASSERT_TRUE(main && display);
    EXPECT_TRUE(Inside(main, screen) && Inside(display, screen))
        << "on a screen of " << screen.width << "x" << screen.height << " the main window's frame is at " << Text(main)
        << ", the display window's at " << Text(display);
    EXPECT_FALSE(main->Overlaps(*display))
        << "the main window's frame is at " << Text(main) << ", the display window's at " << Text(display);
    ASSERT_TRUE(Close(run));
  }

  // A settings file with the lines of the main and display windows.
  static bool WriteLines(const WindowPlacement& main, const WindowPlacement& display) {
    Settings lines;
    lines.Opt_SoundEnabled = false;
    lines.ErrorNotify.fill(false);
    lines.SetWindowPlacement("TalvoOutput", main);
    lines.SetWindowPlacement("DisplayWindow", display);
    return platform::WriteFileAtomic(SettingsFilePath(), SettingsToText(lines, {}));
  }

  // The frame is whole on the box (the work area).
  static bool Inside(const std::optional<XBox>& frame, const XBox& box) {
    return frame && frame->x >= box.x && frame->y >= box.y && frame->x + frame->width <= box.x + box.width &&
           frame->y + frame->height <= box.y + box.height;
  }

  // Places of the main and display windows that the screen cannot show as
  // they are (a larger screen's, left of and above the screen, a main
  // window larger than the screen), each line alone: fitted onto the
  // screen, the windows come up whole on the work area and apart, as at a
  // first start, not in one corner one over the other. Places that fit, one
  // over the other where the user put them, stay as they are.
  void PlacesThatDoNotFitLeaveTheWindowsApart() {
    ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
    const XBox screen = frames.Screen(), work = frames.WorkArea();
    const struct {
      const char* what;
      WindowPlacement main, display;
      bool kept;
    } files[] = {
        {"a larger screen's places", {1, screen.width * 3 / 2, screen.height * 7 / 6, 700, 520},
         {1, screen.width * 2, screen.height * 6 / 5, 328, 267}, false},
        {"places left of and above the screen", {1, -500, -300, 640, 480}, {1, -2000, -50, 328, 267}, false},
        {"a main window larger than the screen", {1, 100, 100, 99999, 99999}, {1, 300, 200, 328, 267}, false},
        {"places that fit, one over the other", {1, 100, 100, 640, 480}, {1, 300, 200, 328, 267}, true},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(f.what);
      ASSERT_TRUE(WriteLines(f.main, f.display));
      Run run;
      ASSERT_TRUE(Launch(run));
      const std::optional<XBox> main = Frame(run.main), display = Frame(run.display);
      ASSERT_TRUE(main && display);
      if (f.kept) {
        EXPECT_TRUE(Same(Placed(run.main), XBox{*f.main.Left, *f.main.Top, *f.main.Width, *f.main.Height}))
            << "the main window is at " << Text(Placed(run.main));
        EXPECT_TRUE(
            Same(Placed(run.display), XBox{*f.display.Left, *f.display.Top, *f.display.Width, *f.display.Height}))
            << "the display window is at " << Text(Placed(run.display));
      } else {
        EXPECT_TRUE(Inside(main, work) && Inside(display, work))
            << "the main window's frame is at " << Text(main) << ", the display window's at " << Text(display)
            << ", on a work area at " << Text(work);
        EXPECT_FALSE(main->Overlaps(*display))
            << "the main window's frame is at " << Text(main) << ", the display window's at " << Text(display);
      }
      ASSERT_TRUE(Close(run));
    }
  }

  // A window at the screen's edges, its line as this window manager framed
  // it there (the room its frame took and its name, as the program writes
  // them): its frame comes up touching the same edges, start after start.
  // And lines written under another window manager, whose frame is smaller
  // than this one's, with the window at the right and bottom edges as that
  // one framed it (its name, or none in an earlier version's file): the
  // frame comes up whole on the work area.
  void AWindowAtTheEdgeStaysThere() {
    ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
    ASSERT_TRUE(FreshSettings());
    // This window manager's frame, as the program keeps it.
    Run first;
    ASSERT_TRUE(Launch(first));
    ASSERT_TRUE(Close(first));
    const Settings written = Written();
    const WindowPlacement* own = written.FindWindowPlacement("TalvoOutput");
    ASSERT_TRUE(own);
    const int across = own->FrameWidth.value_or(0), down = own->FrameHeight.value_or(0);
    ASSERT_EQ(across == 0 && down == 0, noManager) << "the frame's room was not kept";
    const std::optional<std::string> manager = own->FrameManager;
    const XBox work = frames.WorkArea();
    const int right = work.x + work.width, bottom = work.y + work.height;
    const WindowPlacement display{1, work.x, work.y, 328, 267};
    struct Edges {
      bool left, top, right, bottom;
    };
    const struct {
      const char* what;
      WindowPlacement main;
      Edges edges;
    } atEdges[] = {
        {"the bottom right corner", {1, right - across - 640, bottom - down - 480, 640, 480, 0, across, down, manager},
         {false, false, true, true}},
        {"full height at the right edge",
         {1, right - across - 640, work.y, 640, work.height - down, 0, across, down, manager},
         {false, true, true, true}},
        {"full width at the bottom",
         {1, work.x, bottom - down - 300, work.width - across, 300, 0, across, down, manager},
         {true, false, true, true}},
    };
    for (const auto& c : atEdges) {
      SCOPED_TRACE(c.what);
      ASSERT_TRUE(WriteLines(c.main, display));
      for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Run run;
        ASSERT_TRUE(Launch(run));
        const std::optional<XBox> frame = Frame(run.main);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(Inside(frame, work) && (!c.edges.left || frame->x == work.x) &&
                    (!c.edges.top || frame->y == work.y) && (!c.edges.right || frame->x + frame->width == right) &&
                    (!c.edges.bottom || frame->y + frame->height == bottom))
            << "the frame is at " << Text(frame) << " on a work area at " << Text(work);
        ASSERT_TRUE(Close(run));
      }
    }
    if (noManager) return;
    // Another window manager's frame, smaller: its room and where it was.
    const int otherAcross = std::max(0, across - 6), otherDown = std::max(0, down - 6);
    for (const std::optional<std::string>& other : {std::optional<std::string>("Another Window Manager"),
                                                    std::optional<std::string>()}) {
      SCOPED_TRACE(other ? "written under " + *other : std::string("written by an earlier version"));
      ASSERT_TRUE(WriteLines({1, right - otherAcross - 640, bottom - otherDown - 480, 640, 480, 0, otherAcross,
                              otherDown, other},
                             {1, right - otherAcross - 328, work.y, 328, 267, 0, otherAcross, otherDown, other}));
      Run run;
      ASSERT_TRUE(Launch(run));
      EXPECT_TRUE(Inside(Frame(run.main), work))
          << "the main window's frame is at " << Text(Frame(run.main)) << " on a work area at " << Text(work);
      EXPECT_TRUE(Inside(Frame(run.display), work))
          << "the display window's frame is at " << Text(Frame(run.display)) << " on a work area at " << Text(work);
      ASSERT_TRUE(Close(run));
    }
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
  ASSERT_TRUE(FreshSettings());
  BusyMachine busy;
  StartsInARow(5);
  ASSERT_FALSE(HasFailure());
  Run run;
  ASSERT_TRUE(Launch(run));
  const std::optional<XBox> frame = frames.FrameOf(run.display);
  const std::optional<XBox> area = frames.AreaOf(run.display);
  ASSERT_TRUE(frame && area && area->y > frame->y) << "the display window has no title bar";
  const int grabX = frame->x + frame->width / 2, grabY = (frame->y + area->y) / 2;
  ASSERT_TRUE(Drag(grabX, grabY, grabX - 150, grabY + 110)) << "the window manager does not answer";
  const std::optional<XBox> dropped = Placed(run.display);
  ASSERT_TRUE(dropped && dropped->x != frame->x && dropped->y != frame->y) << "the drag did not move the window";
  ASSERT_TRUE(Close(run));
  EXPECT_TRUE(Same(Saved(Written(), "DisplayWindow"), dropped))
      << "dropped at " << Text(dropped) << ", saved " << Text(Saved(Written(), "DisplayWindow"));
  Run again;
  ASSERT_TRUE(Launch(again));
  EXPECT_TRUE(Same(Placed(again.display), dropped))
      << "dropped at " << Text(dropped) << ", shown at " << Text(Placed(again.display));
  ASSERT_TRUE(Close(again));
}

TEST_F(PlacementsOnX, AWindowClosedMaximisedKeepsItsNormalPlaceAndSize) {
  ClosedMaximisedComesBackMaximisedAndThenAsBefore();
}

// A window whose frame the user made as tall as the work area, maximised
// and closed so: no size tells it from a maximised one, and it comes back
// from maximised to that height.
TEST_F(PlacementsOnX, AFullHeightWindowClosedMaximisedComesBackToItsHeight) {
  ClosedMaximisedComesBackMaximisedAndThenAsBefore(true);
}

TEST_F(PlacementsOnX, PlacesInTheFileLeaveEveryFrameOnTheScreen) { PlacesInTheFileLeaveEveryFrameOnTheScreen(); }

TEST_F(PlacementsOnX, AFirstStartPutsTheDisplayWindowBesideTheMainWindow) { FirstStartPutsTheWindowsSideBySide(); }

TEST_F(PlacementsOnX, LinesThatGiveNoPlaceGiveTheFirstStartLayout) { UnreadableLinesGiveTheFirstStartLayout(); }

TEST_F(PlacementsOnX, PlacesThatDoNotFitLeaveTheWindowsApart) { PlacesThatDoNotFitLeaveTheWindowsApart(); }

TEST_F(PlacementsOnX, AWindowAtTheEdgeStaysThere) { AWindowAtTheEdgeStaysThere(); }

// Under a window manager that says nothing of its frames (twm, which also
// leaves a request in _NET_SUPPORTED that it never answers, as an EWMH one
// killed leaves it), start after start on a busy machine: the windows come
// up where the last run left them, the places saved stay the first run's,
// and no start waits on the window manager: held still from the start, it
// keeps no start-up from running through.
class PlacementsUnderTwm : public PlacementsOnX {
 protected:
  void SetUp() override {
    PlacementsOnX::SetUp();
    silentManager = true;
    if (IsSkipped()) return;
    ASSERT_TRUE(WaitFor([&] { return frames.RootHasChildren(); })) << "twm never came up";
  }
};

TEST_F(PlacementsUnderTwm, PlacesHoldStartAfterStartAndNoStartWaits) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  frames.LeaveStaleSupport({"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_NET_WM_STATE"});
  ASSERT_TRUE(FreshSettings());
  BusyMachine busy;
  // The first start (no place known), and one with places saved.
  StartsInARow(4, 1);
  ASSERT_FALSE(HasFailure());
  Run run;
  ASSERT_TRUE(Launch(run, true));
  ASSERT_TRUE(Close(run));
}

TEST_F(PlacementsUnderTwm, PlacesInTheFileLeaveEveryFrameOnTheScreen) { PlacesInTheFileLeaveEveryFrameOnTheScreen(); }

TEST_F(PlacementsUnderTwm, AFirstStartPutsTheDisplayWindowBesideTheMainWindow) {
  FirstStartPutsTheWindowsSideBySide();
}

TEST_F(PlacementsUnderTwm, LinesThatGiveNoPlaceGiveTheFirstStartLayout) { UnreadableLinesGiveTheFirstStartLayout(); }

TEST_F(PlacementsUnderTwm, PlacesThatDoNotFitLeaveTheWindowsApart) { PlacesThatDoNotFitLeaveTheWindowsApart(); }

TEST_F(PlacementsUnderTwm, AWindowAtTheEdgeStaysThere) { AWindowAtTheEdgeStaysThere(); }

// Under icewm on a 1024 x 768 screen (under_window_manager.sh): a window
// manager that resizes a window it maximises before it says the window is
// maximised, and that keeps the maximised size as the normal one of a
// window mapped maximised.
class PlacementsUnderIcewm : public PlacementsOnX {
 protected:
  void SetUp() override {
    PlacementsOnX::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(WaitFor([&] { return frames.ManagerAnnounced(); })) << "icewm never came up";
  }
};

TEST_F(PlacementsUnderIcewm, PlacesHoldStartAfterStartOnABusyMachine) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  ASSERT_TRUE(FreshSettings());
  BusyMachine busy;
  StartsInARow(3);
}

TEST_F(PlacementsUnderIcewm, AWindowClosedMaximisedKeepsItsNormalPlaceAndSize) {
  ClosedMaximisedComesBackMaximisedAndThenAsBefore();
}

TEST_F(PlacementsUnderIcewm, AFullHeightWindowClosedMaximisedComesBackToItsHeight) {
  ClosedMaximisedComesBackMaximisedAndThenAsBefore(true);
}

TEST_F(PlacementsUnderIcewm, PlacesInTheFileLeaveEveryFrameOnTheScreen) { PlacesInTheFileLeaveEveryFrameOnTheScreen(); }

TEST_F(PlacementsUnderIcewm, AFirstStartPutsTheDisplayWindowBesideTheMainWindow) {
  FirstStartPutsTheWindowsSideBySide();
}

TEST_F(PlacementsUnderIcewm, PlacesThatDoNotFitLeaveTheWindowsApart) { PlacesThatDoNotFitLeaveTheWindowsApart(); }

TEST_F(PlacementsUnderIcewm, AWindowAtTheEdgeStaysThere) { AWindowAtTheEdgeStaysThere(); }

// Under fluxbox (under_window_manager.sh): a window manager that maximises
// a window in two steps, its height first, each with its own report of the
// window's size, and says so in the window's state only after each step.
class PlacementsUnderFluxbox : public PlacementsOnX {
 protected:
  void SetUp() override {
    PlacementsOnX::SetUp();
    maximiseByRequest = true;
    if (IsSkipped()) return;
    ASSERT_TRUE(WaitFor([&] { return frames.ManagerAnnounced(); })) << "fluxbox never came up";
  }
  // A step of the window manager's as it maximised the window made it
  // taller alone (sizes: the size before, then each step's).
  static bool HeightFirst(const std::vector<XBox>& sizes) {
    return sizes.size() >= 3 && std::any_of(sizes.begin() + 1, sizes.end(), [&](const XBox& step) {
             return step.width == sizes[0].width && step.height > sizes[0].height;
           });
  }
};

TEST_F(PlacementsUnderFluxbox, PlacesHoldStartAfterStartOnABusyMachine) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  ASSERT_TRUE(FreshSettings());
  BusyMachine busy;
  StartsInARow(3);
}

TEST_F(PlacementsUnderFluxbox, AWindowClosedMaximisedKeepsItsNormalPlaceAndSize) {
  const std::vector<XBox> steps = ClosedMaximisedComesBackMaximisedAndThenAsBefore();
  EXPECT_TRUE(HeightFirst(steps)) << "fluxbox maximised the window in " << steps.size() - 1 << " steps";
}

TEST_F(PlacementsUnderFluxbox, AFullHeightWindowClosedMaximisedComesBackToItsHeight) {
  ClosedMaximisedComesBackMaximisedAndThenAsBefore(true);
}

TEST_F(PlacementsUnderFluxbox, PlacesInTheFileLeaveEveryFrameOnTheScreen) {
  PlacesInTheFileLeaveEveryFrameOnTheScreen();
}

TEST_F(PlacementsUnderFluxbox, PlacesThatDoNotFitLeaveTheWindowsApart) { PlacesThatDoNotFitLeaveTheWindowsApart(); }

TEST_F(PlacementsUnderFluxbox, AWindowAtTheEdgeStaysThere) { AWindowAtTheEdgeStaysThere(); }

// With no window manager at all: the windows have no frames.
class PlacementsWithoutWindowManager : public PlacementsOnX {
 protected:
  void SetUp() override {
    PlacementsOnX::SetUp();
    noManager = true;
  }
};

TEST_F(PlacementsWithoutWindowManager, PlacesThatDoNotFitLeaveTheWindowsApart) {
  PlacesThatDoNotFitLeaveTheWindowsApart();
}

TEST_F(PlacementsWithoutWindowManager, AWindowAtTheEdgeStaysThere) { AWindowAtTheEdgeStaysThere(); }

// A window manager that sizes a window it maximises before it says in the
// window's state that it is maximised (as icewm and fluxbox do), on a
// loaded machine where the program gets its turn between the two: the
// test's own, held between them. The place saved at the exit is the one
// from before the maximise.
TEST_F(PlacementsWithoutWindowManager, AWindowSizedBeforeItIsSaidMaximisedKeepsItsPlace) {
  ASSERT_TRUE(fs::exists(ProgramExecutable())) << ProgramExecutable();
  TestWindowManager manager;
  ASSERT_TRUE(manager.Running()) << "another window manager runs";
  ASSERT_TRUE(FreshSettings());
  Run run;
  ASSERT_TRUE(Launch(run));
  x.StartHearingStateRequests();
  // The program has heard all the X server sent it before (it answers a
  // ping as it reads it, and hands what it read before on to its windows
  // before it reads a ping sent after the answer).
  unsigned long token = 0;
  const auto heardAll = [&] {
    for (int ping = 1; ping <= 2; ++ping) {
      x.Ping(run.main, ++token);
      if (!WaitFor([&] { return x.Ponged(run.main, token); })) return false;
    }
    return true;
  };
  ASSERT_TRUE(heardAll()) << "the program does not answer";
  const std::optional<XBox> normal = Placed(run.main);
  ASSERT_TRUE(normal);
  const XBox screen = frames.Screen();
  manager.Hold(true);
  manager.MoveResize(run.main, 0, 0, screen.width, screen.height);
  ASSERT_TRUE(heardAll()) << "the program does not answer";
  manager.SetStates(run.main, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  manager.Hold(false);
  ASSERT_TRUE(heardAll()) << "the program does not answer";
  ASSERT_TRUE(Close(run));
  EXPECT_TRUE(Same(Saved(Written(), "TalvoOutput"), normal))
      << "before it was maximised at " << Text(normal) << ", saved " << Text(Saved(Written(), "TalvoOutput"));
}

}  // namespace
}  // namespace talvoc::test
