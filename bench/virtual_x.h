// A virtual X server with a window manager, started and ended by a
// benchmark: Xvfb on a display number it picks itself (-displayfd), openbox
// on it. The benchmark's windows then meet a real X server and a window
// manager that frames and maps them, as a user's do.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace talvoc::bench {

// Starts a program with the environment given (name=value pairs added to
// this process's); its process id, or 0.
inline pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& env = {},
                   posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : env)
      if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1)) replaced = true;
    if (!replaced) envText.push_back(entry);
  }
  for (const std::string& mine : env) envText.push_back(mine);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return 0;
  return pid;
}

// Ends a process started here and waits for it.
inline void EndProcess(pid_t pid, int sig = SIGTERM) {
  if (pid <= 0) return;
  kill(pid, sig);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

class VirtualX {
 public:
  VirtualX() = default;
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;
  ~VirtualX() { Stop(); }

  // Starts the server and the window manager; false (and why) when either
  // could not be had.
  bool Start(std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) return *why = "no pipe", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!server_ || number.empty()) return *why = "Xvfb did not start (is the xvfb package installed?)", false;
    display_ = ":" + number;
    wm_ = Spawn({"openbox"}, {"DISPLAY=" + display_});
    if (!wm_) return *why = "openbox did not start (is the openbox package installed?)", false;
    // The window manager is there once it has named its check window.
    ::Display* d = XOpenDisplay(display_.c_str());
    if (!d) return *why = "the virtual X server cannot be reached", false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool ready = false;
    for (int i = 0; i < 500 && !ready; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                             &data) == Success &&
          items == 1)
        ready = true;
      if (data) XFree(data);
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    if (!ready) return *why = "openbox did not take the screen", false;
    return true;
  }

  void Stop() {
    EndProcess(wm_);
    EndProcess(server_);
    wm_ = server_ = 0;
  }

  // ":N", for DISPLAY.
  const std::string& Name() const { return display_; }

 private:
  pid_t server_ = 0, wm_ = 0;
  std::string display_;
};

}  // namespace talvoc::bench
