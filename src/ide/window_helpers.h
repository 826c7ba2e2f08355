// What many windows share and that needs no window: keeping a window on the
// screen, centring it, small text functions and the project's names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "emulation/present.h"

namespace talvoc {

// --- Window placement (screen: the usable area of the window's screen) ---------------------

// Moves a window of the given size so that it lies on the screen (a window
// larger than the screen keeps its left or top edge at the screen's).
TRect KeepFormOnScreen(const TRect& form, int left, int top, const TRect& screen);
// Centres the window on (x, y), kept on the screen.
TRect CentreFormAt(const TRect& form, int x, int y, const TRect& screen);
// Centres the window over its owner, or over the screen without one.
TRect CentreForm(const TRect& form, const TRect* owner, const TRect& screen);
// Keeps a 16-pixel margin to the screen's edges.
TRect KeepBoundsOnScreen(int left, int top, int width, int height, const TRect& screen);
// Where a window opens that has no place of its own yet: beside the window
// it came from (to the right, else to the left) when it fits there whole,
// else cascaded down and right from that window's corner; the step-th such
// window (from 1) goes step cascade steps down, so windows opened one after
// another do not cover each other. Always kept on the screen.
TRect FirstPlace(const TRect& form, const TRect& origin, int step, const TRect& screen);
// Where two windows open that have no places yet (a first start): side by
// side, the first on the left, their tops level with the taller window in
// the middle of the screen's height; the room left across is shared out
// before, between and after them, where their frames' sides go. Where that
// leaves less than a frame's sides need, the first is made narrower, down
// to leastFirstWidth; where even that does not fit, the first stands at the
// screen's left edge and the second at its right edge, over the first.
std::pair<TRect, TRect> SideBySide(const TRect& first, const TRect& second, int leastFirstWidth, const TRect& screen);
// Where two windows go whose frames come from their stored places, each
// fitted onto the screen (fitted: the fit moved or sized either, its place
// did not fit as it was): side by side as at a first start where the fit
// left one over the other; else where they are, over one another too when
// the user put them so.
std::pair<TRect, TRect> KeepApart(const TRect& first, const TRect& second, bool fitted, int leastFirstWidth,
                                  const TRect& screen);

// Where a window opens that works on a line of text (rows lineTop to
// lineBottom - 1) and should leave it in sight: its frame gap pixels below
// the line, or gap pixels above it where the screen has no room below (on
// the side with more room when neither has enough), its left edge at left,
// kept on the screen.
TRect PlaceBesideLine(const TRect& form, int left, int lineTop, int lineBottom, int gap, const TRect& screen);
// Moves a window off a band it covers (another window's title and menu
// bars): below it, else above it, else beside it, where the screen has room
// for the whole window; else below it, cut to the screen's bottom. A window
// clear of the band stays where it is.
TRect KeepClearOf(const TRect& form, const TRect& band, const TRect& screen);

// --- Text -------------------------------------------------------------------------------------

// The low 16 bits as four upper-case hexadecimal digits ("BEEF", "000A").
std::string WordToHex4(uint32_t value);
// A number as text with a point as decimal separator whatever the locale:
// up to 15 significant digits, fixed notation between 1E-5 and 1E15, else
// an exponent without "+" or leading zeros ("1E20", "1.5E-7").
std::string FloatToStrDot(double x);
// The text up to its last "." (the dot dropped); unchanged when the only dot
// is the first character or there is none.
std::string StripExtension(std::string_view name);
// Fits a path into maxWidth (measured by measure) by replacing its leading
// folders with "...": /home/user/a/game.bas may become /.../a/game.bas or
// /.../game.bas. A path without any separator is returned unchanged.
std::string ShortenPath(std::string_view path, int maxWidth, const std::function<int(std::string_view)>& measure);

// --- The project ------------------------------------------------------------------------------

inline constexpr std::string_view DefaultProjectName = "Untitled";

struct TProject {
  std::string ProjectName{DefaultProjectName};      // name without extension
  std::string ProjectFileName{DefaultProjectName};  // full path
  std::string LastFileOpened;                       // file-name part
  bool ProjectNamed = false;

  // The program got a file: its names follow.
  void SetProjectName(std::string_view fileName);
  // The program got a name but no file of its own (it came from a tape):
  // saving it asks for a file.
  void SetProjectNameWithoutFile(std::string_view name);
  // Back to the unnamed "Untitled".
  void SetUntitled();
  // Save is offered: the program has a file, or a name to save under.
  bool SaveOffered() const { return ProjectNamed || ProjectFileName != DefaultProjectName; }
};

}  // namespace talvoc
