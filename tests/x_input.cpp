/*
 * Drives a live X server through one Xlib connection, d_: it fakes keys and buttons with XTEST,
 * sends client messages to windows or the root window, and reads window properties back. The
 * constructor leaves d_ null when the display or XTEST is missing, and the methods use d_
 * unchecked, so Ready() comes first. Acting methods mostly end in XSync, which means the server
 * has handled the request, not that the window manager or another program has reacted. Client
 * messages heard on the root window gather in requests_, which StateRequests, ActivationRequests
 * and Ponged filter, and StartHearingStateRequests has to run before them.
 */
#include "x_input.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace talvoc::test {
namespace {

// False has the server create a name it does not know, so asking for a property nobody has set
// still gives a valid atom and the read simply finds nothing.
Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A client message about window w of a type, sent to target; the window
// manager's requests go to the root window, for the window manager.
void SendMessage(Display* d, Window target, Window w, const char* type, std::initializer_list<long> data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = AtomOf(d, type);
  e.xclient.format = 32;
  int i = 0;
  // A format 32 message holds five longs, so data may have at most five values; those not given
  // stay 0 from the initialiser above.
  for (const long value : data) e.xclient.data.l[i++] = value;
  // A message to the root window needs the substructure masks to reach the window manager and
  // those listening there. With no mask the server hands it to the client that created the target
  // window.
  const bool toManager = target == DefaultRootWindow(d);
  XSendEvent(d, target, False, toManager ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask, &e);
  XSync(d, False);
}

}  // namespace

XInput::XInput() : d_(XOpenDisplay(nullptr)) {
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTEST the connection is of no use here, so it is closed and d_ reset: Ready() then
  // covers both failures, and the destructor has nothing to close.
  if (d_ && !XTestQueryExtension(d_, &event, &error, &major, &minor)) {
    XCloseDisplay(d_);
    d_ = nullptr;
  }
}

XInput::~XInput() {
  if (!d_) return;
  if (clock_) XDestroyWindow(d_, clock_);
  // Keys pressed and not released would otherwise stay held on the server for whatever uses it
  // next.
  for (const unsigned char code : down_) XTestFakeKeyEvent(d_, code, False, CurrentTime);
  XSync(d_, False);
  XCloseDisplay(d_);
}

void XInput::AutoRepeatOn(int delayMs, int perSecond) {
  XKeyboardControl control{};
  control.auto_repeat_mode = AutoRepeatModeOn;
  XChangeKeyboardControl(d_, KBAutoRepeatMode, &control);
  // XKB takes the interval between repeats, not the rate: 25 a second gives 1000 / 25 = 40 ms.
  // perSecond must be from 1 to 1000, as the division is in whole milliseconds.
  XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, static_cast<unsigned>(delayMs), static_cast<unsigned>(1000 / perSecond));
  XSync(d_, False);
}

void XInput::Key(XKeySym sym, bool press) {
  const KeyCode code = XKeysymToKeycode(d_, sym);
  // A symbol that no key of the current layout has is skipped without a word.
  if (!code) return;
  XTestFakeKeyEvent(d_, code, press ? True : False, CurrentTime);
  // down_ mirrors what this object holds. Two presses of a key add its code twice, and one release
  // erases both entries.
  if (press)
    down_.push_back(code);
  else
    std::erase(down_, code);
  XSync(d_, False);
}

bool XInput::CapsLockOn() {
  XkbStateRec state{};
  return XkbGetState(d_, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
}

void XInput::SetCapsLock(bool on) {
  // Only the LockMask bit is named as affected, so other locks, such as Num Lock, keep their
  // state.
  XkbLockModifiers(d_, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(d_, False);
}

void XInput::SendKey(XWindow w, XKeySym sym, bool press, unsigned long time) {
  // The event goes past the input focus and changes neither the server's own key state nor down_.
  // The modifier state stays 0, so the receiver sees the key as pressed without Shift or Control.
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  e.xkey.display = d_;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(d_);
  e.xkey.subwindow = 0;
  e.xkey.time = time;
  e.xkey.same_screen = True;
  e.xkey.keycode = XKeysymToKeycode(d_, sym);
  XSendEvent(d_, w, True, press ? KeyPressMask : KeyReleaseMask, &e);
  XSync(d_, False);
}

void XInput::Type(const std::string& text) {
  for (const char c : text) {
    const KeySym sym = static_cast<unsigned char>(c);  // Latin-1 key symbols are the characters
    const KeyCode code = XKeysymToKeycode(d_, sym);
    // The key's first level is compared with the character wanted: for 'A' the key gives 'a'
    // there, which differs, so Shift is held around the tap. A character without a key gets no
    // Shift, and Tap ignores it.
    const bool shifted = code && XkbKeycodeToKeysym(d_, code, 0, 0) != sym;
    if (shifted) KeyDown(XK_Shift_L);
    Tap(sym);
    if (shifted) KeyUp(XK_Shift_L);
  }
}

void XInput::TypeAtPace(const std::string& text, unsigned long msPerKey) {
  // The X server spaces the keys itself: each event of the XTEST request
  // waits its delay after the one before.
  for (const char c : text) {
    // A carriage return is not a Latin-1 key symbol, so it is swapped for Return, which never
    // needs Shift.
    const KeySym sym = static_cast<unsigned char>(c == '\r' ? XK_Return : static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(d_, c == '\r' ? XK_Return : sym);
    if (!code) continue;
    const bool shifted = c != '\r' && XkbKeycodeToKeysym(d_, code, 0, 0) != sym;
    const KeyCode shift = XKeysymToKeycode(d_, XK_Shift_L);
    // The delay goes on the first event of each character only. At 50 ms, "aB" becomes: wait 50, a
    // down, a up, wait 50, Shift down, B down, B up, Shift up. These keys are not noted in down_,
    // as each press is sent with its release.
    if (shifted) XTestFakeKeyEvent(d_, shift, True, msPerKey);
    XTestFakeKeyEvent(d_, code, True, shifted ? 0 : msPerKey);
    XTestFakeKeyEvent(d_, code, False, 0);
    if (shifted) XTestFakeKeyEvent(d_, shift, False, 0);
  }
  // Sent, not waited for: the program takes the keys as they come.
  XFlush(d_);
}

void XInput::FocusOn(XWindow w) {
  // The window must be viewable by now, or the server answers with a BadMatch error. Should it
  // later be unmapped, the focus goes back to its closest viewable ancestor.
  XSetInputFocus(d_, w, RevertToParent, CurrentTime);
  XSync(d_, False);
}

XInput::XWindow XInput::OpenWindow(int x, int y, int width, int height, const std::string& name) {
  const Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0xFFFFFF);
  XStoreName(d_, w, name.c_str());
  // Placed where it asks to be, as a program's window with its own place.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  // Both sets of hints go on before the window is mapped, since a window manager reads them when
  // it takes the window on.
  XSetWMNormalHints(d_, w, &hints);
  XWMHints wm{};
  wm.flags = InputHint;
  wm.input = True;
  XSetWMHints(d_, w, &wm);
  // A window manager takes over the map request, so the window may not be viewable yet when this
  // returns, even after the XSync.
  XMapWindow(d_, w);
  XSync(d_, False);
  return w;
}

void XInput::Close(XWindow w) {
  XDestroyWindow(d_, w);
  XSync(d_, False);
}

void XInput::Click(int x, int y) {
  // Screen -1 means the one the pointer is on. The move comes first so that the button events land
  // at the new place.
  XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d_, 1, True, CurrentTime);
  XTestFakeButtonEvent(d_, 1, False, CurrentTime);
  XSync(d_, False);
}

void XInput::MoveTo(int x, int y) {
  XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
  XSync(d_, False);
}

// The button is not recorded as held keys are, and the destructor does not let it go, so a Press
// needs its Release.
void XInput::Press(int x, int y) {
  XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d_, 1, True, CurrentTime);
  XSync(d_, False);
}

void XInput::Release(int x, int y) {
  XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d_, 1, False, CurrentTime);
  XSync(d_, False);
}

std::vector<XInput::XWindow> XInput::ClientWindows(bool stacked) {
  std::vector<XWindow> windows;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, DefaultRootWindow(d_), AtomOf(d_, stacked ? "_NET_CLIENT_LIST_STACKING" : "_NET_CLIENT_LIST"), 0, 4096, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success && data) {
    // Xlib hands over format 32 items as an array of long, even where long has 64 bits, so the
    // data can be read as Window values directly.
    const auto* list = reinterpret_cast<const Window*>(data);
    windows.assign(list, list + count);
  }
  if (data) XFree(data);
  return windows;
}

// Reads at most 16 items. A property that is missing or of a type other than kind gives an empty
// vector, which callers take as "not set".
std::vector<long> XInput::Cardinals(XWindow w, const char* property, const char* kind) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(d_, w, AtomOf(d_, property), 0, 16, False, AtomOf(d_, kind), &type, &format, &count, &after,
                         &data) == Success && data && format == 32) {
    const auto* list = reinterpret_cast<const long*>(data);
    values.assign(list, list + count);
  }
  if (data) XFree(data);
  return values;
}

pid_t XInput::PidOf(XWindow w) {
  const std::vector<long> pid = Cardinals(w, "_NET_WM_PID", "CARDINAL");
  return pid.empty() ? 0 : static_cast<pid_t>(pid[0]);
}

std::string XInput::NameOf(XWindow w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  // The length counts 32-bit units, so up to 4096 bytes are read. Only _NET_WM_NAME is asked for:
  // XStoreName, used by OpenWindow, sets WM_NAME, which is not seen here.
  if (XGetWindowProperty(d_, w, AtomOf(d_, "_NET_WM_NAME"), 0, 1024, False, AtomOf(d_, "UTF8_STRING"), &type, &format,
                         &count, &after, &data) == Success && data)
    name.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return name;
}

XInput::XWindow XInput::FindWindow(pid_t pid, const std::string& prefix) {
  // Takes the first match in the window manager's list, so a manager that keeps no such list
  // yields 0. An empty prefix matches any name, and a pid of 0 matches windows that name no
  // process.
  for (const XWindow w : ClientWindows())
    if (PidOf(w) == pid && NameOf(w).rfind(prefix, 0) == 0) return w;
  return 0;
}

XInput::XWindow XInput::FocusedWindow() {
  Window focus = 0, root = 0, parent = 0, *children = nullptr;
  int revert = 0;
  unsigned int count = 0;
  XGetInputFocus(d_, &focus, &revert);
  if (focus == PointerRoot) return 0;
  // The window manager's frame holds the top-level window (the one with a
  // WM_STATE), which is the focus or holds it.
  for (Window w = focus; w && w != DefaultRootWindow(d_); w = parent) {
    if (WmState(w) != kWithdrawnState) return w;
    if (!XQueryTree(d_, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
  }
  // No window on the way up has a WM_STATE, as happens with no window manager, so the focus window
  // itself is the answer.
  return focus;
}

XInput::XWindow XInput::OwnerOf(XWindow w) {
  Window owner = 0;
  return XGetTransientForHint(d_, w, &owner) ? owner : 0;
}

bool XInput::HasFocus(XWindow w) {
  Window focus = 0, root = 0, parent = 0, *children = nullptr;
  int revert = 0;
  unsigned int count = 0;
  XGetInputFocus(d_, &focus, &revert);
  // Climbs from the focus towards the root until it meets w, so focus in a child widget's window
  // counts for the window around it. Reaching a child of the root that is not w ends the search.
  while (focus && focus != PointerRoot && focus != w) {
    if (!XQueryTree(d_, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return focus == w;
}

XInput::XWindow XInput::ActiveWindow() {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  XWindow active = 0;
  if (XGetWindowProperty(d_, DefaultRootWindow(d_), AtomOf(d_, "_NET_ACTIVE_WINDOW"), 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success && data && count == 1)
    active = *reinterpret_cast<const Window*>(data);
  if (data) XFree(data);
  return active;
}

bool XInput::OnScreen(XWindow w) {
  // Up to the top-level window, the frame around w.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  while (XQueryTree(d_, w, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    if (parent == root || !parent) break;
    w = parent;
  }
  XWindowAttributes a;
  // This is the state of the outermost window, not of the w passed in. Viewable means mapped: a
  // window covered by others or beyond the screen's edge still counts.
  return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
}

bool XInput::CentreOf(XWindow w, int* x, int* y) {
  XWindowAttributes a;
  Window child;
  return XGetWindowAttributes(d_, w, &a) &&
         XTranslateCoordinates(d_, w, DefaultRootWindow(d_), a.width / 2, a.height / 2, x, y, &child);
}

void XInput::AskToClose(XWindow w) {
  // The message goes to the window's own program, which may refuse or ask the user first, so the
  // window can still be there afterwards.
  SendMessage(d_, w, w, "WM_PROTOCOLS", {static_cast<long>(AtomOf(d_, "WM_DELETE_WINDOW")), CurrentTime});
}

void XInput::Maximise(XWindow w, bool on) {
  // The message carries an action (1 add, 0 remove), both maximised states, so that they change
  // together, and 2 for a request made by a pager or task bar.
  SendMessage(d_, DefaultRootWindow(d_), w, "_NET_WM_STATE",
              {on ? 1 : 0, static_cast<long>(AtomOf(d_, "_NET_WM_STATE_MAXIMIZED_VERT")),
               static_cast<long>(AtomOf(d_, "_NET_WM_STATE_MAXIMIZED_HORZ")), 2});
}

void XInput::AskToActivate(XWindow w) {
  // From an application, with no time stamp.
  SendMessage(d_, DefaultRootWindow(d_), w, "_NET_ACTIVE_WINDOW", {1, CurrentTime});
}

void XInput::ActivateAsPager(XWindow w) {
  // The source 2 marks a pager; ActivationRequests counts only source 1, so these are left out of
  // its total.
  SendMessage(d_, DefaultRootWindow(d_), w, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
}

void XInput::Minimise(XWindow w) {
  XIconifyWindow(d_, w, DefaultScreen(d_));
  XSync(d_, False);
}

bool XInput::EwmhManager() {
  const std::vector<long> manager = Cardinals(DefaultRootWindow(d_), "_NET_SUPPORTING_WM_CHECK", "WINDOW");
  if (manager.empty()) return false;
  // The property on the root can outlast the manager that set it, so the window it names is asked
  // as well.
  const std::vector<long> itself = Cardinals(static_cast<Window>(manager[0]), "_NET_SUPPORTING_WM_CHECK", "WINDOW");
  return !itself.empty() && itself[0] == manager[0];
}

XInput::XWindow XInput::AskWindowManager() {
  const Window probe = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
  // The probe is left unmapped on this path. It starts 1 x 1, so a width of 2 shows that the
  // resize was carried out: the window manager gets that request first, as it does any configure
  // request for a child of the root.
  if (EwmhManager()) {
    // fluxbox names the request among those it takes but never answers it;
    // it sizes a window of ours it does not manage as asked, in turn.
    const std::vector<long> check = Cardinals(DefaultRootWindow(d_), "_NET_SUPPORTING_WM_CHECK", "WINDOW");
    if (NameOf(static_cast<Window>(check[0])) == "Fluxbox")
      XResizeWindow(d_, probe, 2, 2);
    else
      SendMessage(d_, DefaultRootWindow(d_), probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    XSync(d_, False);
    return probe;
  }
  // A window manager without a word of EWMH frames a window it is asked to
  // map once it has done what was asked before; with none there is nothing
  // to wait for.
  const char* manager = std::getenv("TALVOC_TEST_WINDOW_MANAGER");
  if (!manager || !*manager) {
    // The 0 returned here counts as answered at once in Answered, and Forget ignores it, so
    // callers need no case of their own.
    XDestroyWindow(d_, probe);
    XSync(d_, False);
    return 0;
  }
  // Off the screen, where it cannot come under the pointer: a window
  // manager whose keyboard follows the pointer moves it for a window that
  // does.
  XMoveWindow(d_, probe, -100, -100);
  XSizeHints hints{};
  hints.flags = USPosition;
  hints.x = hints.y = -100;
  XSetWMNormalHints(d_, probe, &hints);
  XMapWindow(d_, probe);
  XSync(d_, False);
  return probe;
}

bool XInput::Answered(XWindow probe) {
  if (!probe) return true;
  // The tests match the ways AskWindowManager asks: the extents property set, the width grown to
  // 2, or, below, the probe moved from the root into a frame.
  if (!Cardinals(probe, "_NET_FRAME_EXTENTS", "CARDINAL").empty()) return true;
  XWindowAttributes a{};
  if (XGetWindowAttributes(d_, probe, &a) && a.width == 2) return true;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d_, probe, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return parent != root;
}

void XInput::Forget(XWindow probe) {
  if (!probe) return;
  XDestroyWindow(d_, probe);
  XSync(d_, False);
}

void XInput::StartHearingStateRequests() {
  // A request to the window manager goes to the root window for those who
  // hear of changes to the windows on it too, or to the root window itself
  // (as Qt sends its requests for the focus).
  XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask | StructureNotifyMask);
  XSync(d_, False);
  requests_.clear();
}

// The list grows with each call and is emptied only by StartHearingStateRequests, so callers see
// everything since then, not just what is new. The reference is to the member itself, which the
// next call may change.
const std::vector<XInput::Request>& XInput::HeardRequests() {
  XSync(d_, False);
  XEvent e;
  while (XCheckTypedEvent(d_, ClientMessage, &e)) {
    // The data is read as longs below, which is right for format 32 alone. Five are stored each
    // time, so the filters may index them without checking the size.
    if (e.xclient.format != 32) continue;
    requests_.push_back(
        {e.xclient.window, e.xclient.message_type, std::vector<long>(e.xclient.data.l, e.xclient.data.l + 5)});
  }
  // The other changes heard of are no one's.
  while (XCheckMaskEvent(d_, SubstructureNotifyMask | StructureNotifyMask, &e)) {
  }
  return requests_;
}

std::vector<bool> XInput::StateRequests(XWindow w, const char* state) {
  const Atom type = AtomOf(d_, "_NET_WM_STATE");
  const long wanted = static_cast<long>(AtomOf(d_, state));
  std::vector<bool> requests;
  // One message can name two states, so both slots are checked: after Maximise(w, false), asking
  // for the horizontal state finds it in data[2] and adds false.
  for (const Request& r : HeardRequests())
    if (r.window == w && r.type == type && (r.data[1] == wanted || r.data[2] == wanted))
      requests.push_back(r.data[0] == 1);
  return requests;
}

void XInput::Ping(XWindow w, unsigned long token) {
  // The token travels in the time stamp's place, which the program sends back unchanged. Keep it
  // below 2^31: only 32 bits travel, and they come back signed.
  SendMessage(d_, w, w, "WM_PROTOCOLS", {static_cast<long>(AtomOf(d_, "_NET_WM_PING")), static_cast<long>(token),
                                         static_cast<long>(w)});
}

bool XInput::Ponged(XWindow w, unsigned long token) {
  const Atom protocols = AtomOf(d_, "WM_PROTOCOLS");
  const long ping = static_cast<long>(AtomOf(d_, "_NET_WM_PING"));
  // An answer is sent to the root with its window field changed to the root, so the window asked
  // is known by data[2], not by r.window as in the other filters.
  for (const Request& r : HeardRequests())
    if (r.type == protocols && r.data[0] == ping && static_cast<unsigned long>(r.data[1]) == token &&
        static_cast<XWindow>(r.data[2]) == w)
      return true;
  return false;
}

int XInput::ActivationRequests(XWindow w) {
  const Atom type = AtomOf(d_, "_NET_ACTIVE_WINDOW");
  int count = 0;
  for (const Request& r : HeardRequests())
    if (r.window == w && r.type == type && r.data[0] == 1) ++count;
  return count;
}

unsigned long XInput::ServerTime() {
  if (!clock_) {
    clock_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    // Property changes have to be selected before the first one is made, or the wait below would
    // never end.
    XSelectInput(d_, clock_, PropertyChangeMask);
  }
  // An empty append changes no value but has the server stamp the change.
  const Atom name = AtomOf(d_, "TALVOC_TEST_CLOCK");
  XChangeProperty(d_, clock_, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  // Blocks until the server reports the change. Each call makes one change and takes one event, so
  // no old time stamp is left for the next call.
  XWindowEvent(d_, clock_, PropertyChangeMask, &e);
  // The clock wraps after 2^32 ms, about 49.7 days, so differences between two times are to be
  // taken in 32 bits.
  return static_cast<unsigned long>(static_cast<uint32_t>(e.xproperty.time));
}

long XInput::WmState(XWindow w) {
  // The property's type is an atom of the same name, WM_STATE, and its first item is the state.
  const std::vector<long> state = Cardinals(w, "WM_STATE", "WM_STATE");
  return state.empty() ? kWithdrawnState : state[0];
}

bool XInput::InState(XWindow w, const char* state) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool in = false;
  if (XGetWindowProperty(d_, w, AtomOf(d_, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success && data && format == 32) {
    const Atom wanted = AtomOf(d_, state);
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !in; ++i) in = atoms[i] == wanted;
  }
  if (data) XFree(data);
  return in;
}

}  // namespace talvoc::test
