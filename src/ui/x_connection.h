// Qt's own connection to the X server, for what Qt does not say or do
// itself: the window manager's answers, the states a window manager keeps.
#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace talvoc::ui {

// Qt's connection (null on another platform).
inline xcb_connection_t* XConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The root window of the screen window w is on.
inline xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t w) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  const xcb_window_t root = tree ? tree->root : xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::free(tree);
  return root;
}

// The atom of a name (none when the X server cannot make it).
inline xcb_atom_t AtomOf(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

}  // namespace talvoc::ui
