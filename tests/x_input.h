// The user's keyboard and mouse on the real X server the window tests run on
// (under_window_manager.sh): keys and buttons pressed through the XTEST
// extension reach the windows as the user's own do, through the X server's
// input focus and grabs, its key auto-repeat and the window manager. Also
// what a window manager or a task bar does to the windows of a program:
// asks one to close, minimises one, and reads their names and states.
//
// Xlib's own headers stay in x_input.cpp: their macros (KeyPress, None...)
// clash with Qt's names. Key symbols are those of <X11/keysym.h>.
#pragma once

#include <X11/keysym.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace talvoc::test {

class XInput {
 public:
  using XWindow = unsigned long;
  using XKeySym = unsigned long;
  // WM_STATE's states.
  static constexpr long kNormalState = 1, kIconicState = 3, kWithdrawnState = 0;

  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // The X server is there and has the XTEST extension.
  bool Ready() const { return d_ != nullptr; }

  // The server repeats a held key (as `xset r on` sets it), after delayMs,
  // perSecond times a second (as `xset r rate` sets them).
  void AutoRepeatOn(int delayMs = 660, int perSecond = 25);

  void KeyDown(XKeySym sym) { Key(sym, true); }
  void KeyUp(XKeySym sym) { Key(sym, false); }
  void Tap(XKeySym sym) {
    Key(sym, true);
    Key(sym, false);
  }
  // The X server's Caps Lock (XKB's locked modifiers, the whole desktop's
  // one lock, whose light shows it), and set as another program sets it.
  bool CapsLockOn();
  void SetCapsLock(bool on);
  // A key event sent straight to window w through the X server, as the
  // server sends it (with its time stamp, in milliseconds): for the events
  // whose order and time the server decides, such as the release and press
  // of an auto-repeat.
  void SendKey(XWindow w, XKeySym sym, bool press, unsigned long time);
  // Types text of printable ASCII, Shift held for the characters on a key's
  // second level.
  void Type(const std::string& text);
  // Types text (printable ASCII, '\r' for Return) as fast hands type it:
  // the X server lets msPerKey go by before each key.
  void TypeAtPace(const std::string& text, unsigned long msPerKey);
  // Gives window w the X server's input focus, as a program does that sets
  // it itself (with no window manager, the only way the focus moves).
  void FocusOn(XWindow w);
  // A window of another program's (this connection's), mapped at (x, y) of
  // the screen with its size and name; closed by Close.
  XWindow OpenWindow(int x, int y, int width, int height, const std::string& name);
  void Close(XWindow w);
  // The pointer moved to (x, y) of the screen and the left button clicked there.
  void Click(int x, int y);
  // The pointer moved to (x, y) of the screen; the left button pressed or
  // let go there (a drag: pressed, moved, let go).
  void MoveTo(int x, int y);
  void Press(int x, int y);
  void Release(int x, int y);

  // --- The windows of any program ---------------------------------------------------------
  // The top-level windows the window manager manages; stacked: from the
  // bottom of the stack to its top.
  std::vector<XWindow> ClientWindows(bool stacked = false);
  pid_t PidOf(XWindow w);
  std::string NameOf(XWindow w);
  // The window it is a box of (WM_TRANSIENT_FOR; 0: none), which the window
  // manager keeps it with and gives the keyboard back to as it goes.
  XWindow OwnerOf(XWindow w);
  // The window of process pid whose name starts with prefix (0: none).
  XWindow FindWindow(pid_t pid, const std::string& prefix);
  // The window has the X server's input focus (it or one of its own windows).
  bool HasFocus(XWindow w);
  // The top-level window that has the X server's input focus (0: none, or
  // the root window, or where the pointer is).
  XWindow FocusedWindow();
  // The window the window manager names active (_NET_ACTIVE_WINDOW; 0: none).
  XWindow ActiveWindow();
  // The window's frame (the window manager's, or the window itself) is
  // mapped on the screen.
  bool OnScreen(XWindow w);
  // The centre of the window on the screen.
  bool CentreOf(XWindow w, int* x, int* y);
  // Asks the window to close, as the close button of its title bar does.
  void AskToClose(XWindow w);
  // Asks the window manager to maximise the window or bring it back from
  // maximised (_NET_WM_STATE), as a task bar or the window's menu does.
  void Maximise(XWindow w, bool on);
  // Asks the window manager to give the window the focus (_NET_ACTIVE_WINDOW),
  // as an application asks for its own window.
  void AskToActivate(XWindow w);
  // Asks the window manager to give the window the focus as a pager or a
  // task bar does when the user picks the window there.
  void ActivateAsPager(XWindow w);
  // Asks the window manager to minimise the window, as its title bar's
  // button or a task bar does.
  void Minimise(XWindow w);
  // A window manager runs that keeps EWMH (_NET_SUPPORTING_WM_CHECK names a
  // window that names itself, as only a live one's does).
  bool EwmhManager();
  // A request the window manager answers in turn, after all that came
  // before it: a frame's extents asked for a window of our own, which is
  // never shown (fluxbox, which answers no such request: that window
  // sized); for a window manager without EWMH (one named in
  // TALVOC_TEST_WINDOW_MANAGER) a tiny window of our own to frame; with
  // none, nothing (0). Answered(probe) is true once it has answered; Forget
  // ends the probe.
  XWindow AskWindowManager();
  bool Answered(XWindow probe);
  void Forget(XWindow probe);
  // The requests programs send the window manager to change a window's
  // states (_NET_WM_STATE), from StartHearingStateRequests() on: for each
  // request about the state, in order, whether it asked to add it (or to
  // take it away).
  void StartHearingStateRequests();
  std::vector<bool> StateRequests(XWindow w, const char* state);
  // The requests programs sent the window manager, from
  // StartHearingStateRequests() on, to give the window the focus
  // (_NET_ACTIVE_WINDOW) as an application asks for its own window.
  int ActivationRequests(XWindow w);
  // Asks the program of window w whether it is there (_NET_WM_PING), as a
  // window manager asks it: the program answers once it has handled all
  // that the X server sent it before. Answers are heard from
  // StartHearingStateRequests() on; token tells one asking from another.
  void Ping(XWindow w, unsigned long token);
  bool Ponged(XWindow w, unsigned long token);
  // The X server's time now, in milliseconds (the clock its events are
  // stamped with; it wraps at 32 bits).
  unsigned long ServerTime();
  // The window's state as the window manager keeps it (WM_STATE; withdrawn
  // without one).
  long WmState(XWindow w);
  // The window's _NET_WM_STATE holds the state (such as "_NET_WM_STATE_ABOVE").
  bool InState(XWindow w, const char* state);

 private:
  void Key(XKeySym sym, bool press);
  // The requests to the window manager heard so far, with those now waiting.
  struct Request {
    XWindow window;
    unsigned long type;
    std::vector<long> data;
  };
  const std::vector<Request>& HeardRequests();
  std::vector<long> Cardinals(XWindow w, const char* property, const char* kind);

  _XDisplay* d_ = nullptr;
  XWindow clock_ = 0;  // a window of our own whose property changes tell the time
  std::vector<Request> requests_;  // heard so far
  std::vector<unsigned char> down_;  // keys held, let go at the end
};

}  // namespace talvoc::test
