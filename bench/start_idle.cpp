// The whole program as a user meets it on a desktop, against a plain Qt 6
// main window with a text edit and its blinking caret (peer_window), on a
// virtual X server with a window manager that the bench starts and ends
// itself:
//   - start: from the start of the process to its main window mapped (the
//     window of that title: the display window comes too);
//   - idle CPU: processor time of the process over 4 s while it sits idle in
//     the editor (nothing running), from 3 s after the window came, without
//     a sound device and with one (SDL's dummy driver). The process's own
//     clock counts the threads that ended meanwhile too; /proc/PID/stat's
//     utime + stime, read beside it, must agree within its clock ticks;
//   - memory: resident set (and proportional set) after those 4 s.
// The program starts with its settings present (a first start, closed
// through its window, writes them), in private folders. Program and peer
// run in turns: nine rounds with idle and memory, then fifteen rounds of
// start-up alone, each giving the fastest of three starts of each; printed
// are the medians and their ratios. A run whose window never came, or
// whose process ended early, fails the bench.
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interleaved.h"
#include "table.h"
#include "virtual_x.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using talvoc::bench::Median;

// Nine rounds: a figure's interval then runs from its second lowest to its
// second highest round (table.h, MedianFigure).
constexpr int kRounds = 9;       // with idle CPU and memory
constexpr int kStartRounds = 15;  // start-up alone: it is the noisiest figure
constexpr int kStartsARound = 3;  // of each, in a start-up round
constexpr double kSettleSeconds = 3, kIdleSeconds = 4;
// Idle CPU: the program at rest in its editor costs no more than a text
// editor whose caret blinks as often, within what one start differs from
// the next (see the README).
constexpr double kIdleRatio = 1.25;

// Processor time of a process, the threads that ended included: its CPU
// clock in nanoseconds, and utime + stime of /proc/PID/stat in clock ticks.
struct CpuTime {
  double ns = 0, ticks = 0;
};
std::optional<CpuTime> ProcessCpu(pid_t pid) {
  CpuTime t;
  clockid_t clock;
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return std::nullopt;
  t.ns = static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // Fields 14 and 15 (utime, stime); the name in field 2 may hold blanks.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double utime = -1, stime = -1;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stod(field);
    if (n == 15) stime = std::stod(field);
  }
  if (utime < 0 || stime < 0) return std::nullopt;
  t.ticks = utime + stime;
  return t;
}

// A "Key: value kB" line of a /proc file, in MiB.
double ProcKb(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
  return 0;
}

bool Alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// Watches the virtual screen for top-level windows being mapped.
class MapWatch {
 public:
  explicit MapWatch(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    // Windows come and go while they are looked at: a window gone is no error.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    if (d_) XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    if (d_) XSync(d_, False);
  }
  ~MapWatch() {
    if (d_) XCloseDisplay(d_);
  }
  bool Ok() const { return d_ != nullptr; }

  // Forgets the windows seen so far (the next program's come anew).
  void Reset() {
    XSync(d_, False);
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
    }
    clients_.clear();
  }

  // Takes in the windows created since the last look.
  void Pump() {
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == CreateNotify && !e.xcreatewindow.override_redirect &&
          e.xcreatewindow.parent == DefaultRootWindow(d_)) {
        clients_.push_back(e.xcreatewindow.window);
        XSelectInput(d_, e.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
      }
    }
  }

  // Waits until the top-level window of the title is viewable; that
  // window, or 0 after timeoutMs or when pid ended.
  Window WaitMapped(const std::string& title, pid_t pid, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      Pump();
      for (Window w : clients_)
        if (Viewable(w) && Title(w) == title) return w;
      if (!Alive(pid)) return 0;
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, 1);
    }
    return 0;
  }

  // Closes every other window on the screen (a first start's message box).
  void CloseOthers(Window keep) {
    for (Window w : clients_)
      if (w != keep && Viewable(w)) Close(w);
  }

  // Asks the window to close, as the window manager's close button does.
  void Close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, w, False, NoEventMask, &e);
    XFlush(d_);
  }

 private:
  bool Viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }
  std::string Title(Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d_, w, &name) && name) title = name;
    if (name) XFree(name);
    if (title.empty()) {
      XTextProperty p{};
      if (XGetTextProperty(d_, w, &p, XInternAtom(d_, "_NET_WM_NAME", False)) && p.value)
        title.assign(reinterpret_cast<char*>(p.value), p.nitems);
      if (p.value) XFree(p.value);
    }
    return title;
  }

  Display* d_;
  std::vector<Window> clients_;
};

// One start of a program: its figures, or why it failed.
struct Sample {
  double startMs = 0, idleMsPerS = 0, statMsPerS = 0, rssMiB = 0, pssMiB = 0;
  std::string error;
};

// The main windows' titles.
const std::string kProgramTitle = TALVOC_VERSION_TEXT, kPeerTitle = "Plain Qt window";

// The measures of the rows.
constexpr const char* kIdleRow = "CPU while idle in the editor, no sound device";
constexpr const char* kIdleSoundRow = "CPU while idle in the editor, with a sound device (SDL's dummy driver)";
constexpr const char* kStartRow = "Start to the main window mapped";
constexpr const char* kMemoryRow = "Memory after 4 s idle (RSS)";  // 4 s: kIdleSeconds

// What a run does after the window came.
enum class Then { AnswerAndClose, Close, MeasureIdle };

Sample RunOnce(MapWatch& watch, const std::vector<std::string>& command, const std::vector<std::string>& env,
               const std::string& title, Then then) {
  Sample s;
  watch.Reset();
  const auto t0 = Clock::now();
  const pid_t pid = talvoc::bench::Spawn(command, env);
  if (!pid) return s.error = "could not start " + command[0], s;
  const Window w = watch.WaitMapped(title, pid, 30000);
  s.startMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (!w) {
    talvoc::bench::EndProcess(pid, SIGKILL);
    return s.error = command[0] + ": its main window was not mapped", s;
  }
  if (then == Then::AnswerAndClose) {
    // A first start may say something in a box (no sound device here): it
    // is answered, as a user would.
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    watch.Pump();
    watch.CloseOthers(w);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  } else if (then == Then::Close) {
    // Its start-up done before it is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const auto c0 = ProcessCpu(pid);
    const auto i0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const auto c1 = ProcessCpu(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - i0).count();
    const std::string proc = "/proc/" + std::to_string(pid);
    s.rssMiB = ProcKb(proc + "/status", "VmRSS");
    s.pssMiB = ProcKb(proc + "/smaps_rollup", "Pss");
    if (!c0 || !c1 || !Alive(pid)) {
      talvoc::bench::EndProcess(pid, SIGKILL);
      return s.error = command[0] + ": the process ended while idle", s;
    }
    s.idleMsPerS = (c1->ns - c0->ns) / 1e6 / seconds;
    s.statMsPerS = (c1->ticks - c0->ticks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    // Both readings of a clock may be off by a tick each.
    const double tickMsPerS = 2e3 / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    if (std::abs(s.idleMsPerS - s.statMsPerS) > tickMsPerS) {
      talvoc::bench::EndProcess(pid, SIGKILL);
      char text[160];
      std::snprintf(text, sizeof text, ": idle CPU %.2f ms/s by its clock, %.2f ms/s by /proc/PID/stat", s.idleMsPerS,
                    s.statMsPerS);
      return s.error = command[0] + text, s;
    }
  }
  // Closed through its window, as a user closes it; it must end by itself.
  watch.Close(w);
  for (int i = 0; i < 1000 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (Alive(pid)) {
    talvoc::bench::EndProcess(pid, SIGKILL);
    return s.error = command[0] + ": it did not end when its window was closed", s;
  }
  return s;
}

std::string summary;
bool failed = false;

void BM_StartIdleMemoryAgainstPlainQtWindow(benchmark::State& state) {
  std::string why;
  talvoc::bench::VirtualX x;
  if (!x.Start(&why)) {
    state.SkipWithError(why.c_str());
    failed = true;
    return;
  }
  MapWatch watch(x.Name());
  if (!watch.Ok()) {
    state.SkipWithError("the virtual X server cannot be reached");
    failed = true;
    return;
  }
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string program = (bin.parent_path() / "talvoc").string();
  const std::string peer = (bin / "peer_window").string();
  const fs::path home = fs::temp_directory_path() / ("talvoc_bench_start_" + std::to_string(::getpid()));
  // Two sets of private folders: the program without a sound device (SDL
  // given a driver it does not have, as on a machine without sound) and
  // with one (SDL's dummy driver, which plays in real time without
  // hardware); the peer uses the first.
  auto environment = [&](const std::string& name, const std::string& driver) {
    const fs::path folder = home / name;
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    return std::vector<std::string>{
        "DISPLAY=" + x.Name(),
        "QT_QPA_PLATFORM=xcb",
        "HOME=" + folder.string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_DATA_HOME=" + (folder / "data").string(),
        "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
        "XDG_CACHE_HOME=" + (folder / "cache").string(),
        "SDL_AUDIODRIVER=" + driver};
  };
  const std::vector<std::string> quiet = environment("quiet", "none"), sound = environment("sound", "dummy");

  // Program without sound, peer, program with sound.
  std::vector<double> start[2], idle[3], statIdle[3], rss[2], pss[2];
  for (auto _ : state) {
    // The first start writes the settings the measured starts find.
    for (const auto& [env, name] : {std::pair{&quiet, "quiet"}, std::pair{&sound, "sound"}}) {
      Sample first = RunOnce(watch, {program}, *env, kProgramTitle, Then::AnswerAndClose);
      if (!first.error.empty() || !fs::exists(home / name / "config")) {
        state.SkipWithError(("first start: " + (first.error.empty() ? "no settings written" : first.error)).c_str());
        failed = true;
        break;
      }
    }
    for (int round = 0; round < kRounds + kStartRounds && !failed; ++round) {
      const Then then = round < kRounds ? Then::MeasureIdle : Then::Close;
      if (then == Then::Close) {
        // A start-up round: the fastest of three starts of each, in turns.
        // What stalls the host only ever adds to a start, so the fastest
        // is the start's own cost.
        double fastest[2] = {1e9, 1e9};
        for (int turn = 0; turn < 2 * kStartsARound && !failed; ++turn) {
          const int which = (turn + round) % 2;
          const Sample s = RunOnce(watch, {which == 0 ? program : peer}, quiet,
                                   which == 0 ? kProgramTitle : kPeerTitle, then);
          if (!s.error.empty()) {
            state.SkipWithError(s.error.c_str());
            failed = true;
          }
          fastest[which] = std::min(fastest[which], s.startMs);
        }
        for (int which = 0; which < 2; ++which) start[which].push_back(fastest[which]);
        continue;
      }
      for (int which = 0; which < 3; ++which) {
        const Sample s = which == 0   ? RunOnce(watch, {program}, quiet, kProgramTitle, then)
                         : which == 1 ? RunOnce(watch, {peer}, quiet, kPeerTitle, then)
                                      : RunOnce(watch, {program}, sound, kProgramTitle, then);
        if (!s.error.empty()) {
          state.SkipWithError(s.error.c_str());
          failed = true;
          break;
        }
        idle[which].push_back(s.idleMsPerS);
        statIdle[which].push_back(s.statMsPerS);
        if (which == 2) continue;
        rss[which].push_back(s.rssMiB);
        pss[which].push_back(s.pssMiB);
      }
    }
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  if (failed) return;
  const double so = Median(start[0]), sp = Median(start[1]);
  const double io = Median(idle[0]), ip = Median(idle[1]), is = Median(idle[2]);
  const double ro = Median(rss[0]), rp = Median(rss[1]);
  const double po = Median(pss[0]), pp = Median(pss[1]);
  using talvoc::bench::Figure;
  using talvoc::bench::RatioFigure;
  // Each against the peer of its own round.
  const Figure idleQuiet = RatioFigure(idle[0], idle[1]), idleSound = RatioFigure(idle[2], idle[1]);
  const Figure starting = RatioFigure(start[0], start[1]), memory = RatioFigure(rss[0], rss[1]);
  const auto verdict = [](const Figure& f, const talvoc::bench::Aim& aim) { return talvoc::bench::Verdict(f, aim); };
  char idleGoal[48];
  std::snprintf(idleGoal, sizeof idleGoal, "at most %.2f", kIdleRatio);
  const talvoc::bench::Aim idleAim = talvoc::bench::AtMost(kIdleRatio, idleGoal),
                           startAim = talvoc::bench::AtMost(1.3, "at most 1.3"),
                           memoryAim = talvoc::bench::AtMost(1.6, "at most 1.6");
  char text[1800];
  std::snprintf(text, sizeof text,
                "Program against a plain Qt 6 main window with a text edit and its blinking caret, Xvfb + openbox, "
                "settings present, medians of interleaved runs (start-up %d rounds of the fastest of %d each, idle and "
                "memory %d):\n"
                "  Idle CPU in the editor (%.0f s, from %.0f s after mapping): program without a sound device "
                "%.2f ms/s, with one (SDL's dummy driver) %.2f ms/s, peer %.2f ms/s; program/peer %.2f (%.2f-%.2f) "
                "and %.2f (%.2f-%.2f) (target: at most %.2f: %s, %s);\n"
                "    by /proc/PID/stat (utime + stime, ticks of %.0f ms): %.2f, %.2f and %.2f ms/s\n"
                "  Start to the main window mapped: program %.0f ms, peer %.0f ms, program/peer %.2f (%.2f-%.2f) "
                "(target: at most 1.3: %s)\n"
                "  Memory after %.0f s idle: program RSS %.1f MiB (PSS %.1f), peer RSS %.1f MiB (PSS %.1f), "
                "RSS program/peer %.2f (%.2f-%.2f) (target: at most 1.6: %s)\n",
                kStartRounds, kStartsARound, kRounds, kIdleSeconds, kSettleSeconds, io, is, ip, idleQuiet.value,
                idleQuiet.low, idleQuiet.high, idleSound.value, idleSound.low, idleSound.high, kIdleRatio,
                verdict(idleQuiet, idleAim).c_str(), verdict(idleSound, idleAim).c_str(),
                1e3 / static_cast<double>(sysconf(_SC_CLK_TCK)), Median(statIdle[0]), Median(statIdle[2]),
                Median(statIdle[1]), so, sp, starting.value, starting.low, starting.high,
                verdict(starting, startAim).c_str(), kIdleSeconds, ro, po, rp, pp, memory.value, memory.low,
                memory.high, verdict(memory, memoryAim).c_str());
  summary = text;
  using talvoc::bench::RatioOf;
  using talvoc::bench::RowText;
  auto msPerS = [](double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f ms/s", v);
    return std::string(t);
  };
  auto mib = [](double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.1f MiB", v);
    return std::string(t);
  };
  summary += RowText({kIdleRow, msPerS(io), msPerS(ip), RatioOf(idleQuiet.value), idleQuiet, idleAim});
  summary += RowText({kIdleSoundRow, msPerS(is), msPerS(ip), RatioOf(idleSound.value), idleSound, idleAim});
  summary += RowText({kStartRow, talvoc::bench::TimeText(so / 1e3), talvoc::bench::TimeText(sp / 1e3),
                      RatioOf(starting.value), starting, startAim});
  summary += RowText({kMemoryRow, mib(ro), mib(rp), RatioOf(memory.value), memory, memoryAim});
  state.counters["start_ratio"] = starting.value;
  state.counters["idle_ms_per_s"] = io;
  state.counters["idle_sound_ms_per_s"] = is;
  state.counters["rss_ratio"] = memory.value;
}
BENCHMARK(BM_StartIdleMemoryAgainstPlainQtWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return talvoc::bench::RunWithSummary(argc, argv, summary, failed, {kIdleRow, kIdleSoundRow, kStartRow, kMemoryRow});
}
