// The glyphs of the main window's tool bar, drawn rather than read: the
// style's stock icons come from the icon theme's files and image decoders,
// a cost every start paid before the window could show.
#pragma once

#include <QIcon>

#include <string_view>

namespace talvoc::ui {

// The glyph of a tool button: new, open, save, run, pause, gotocursor,
// continue, break, watch, evaluate, breakpoint, stepover, step, runto. An
// empty icon for any other name.
QIcon ToolGlyph(std::string_view name);

}  // namespace talvoc::ui
