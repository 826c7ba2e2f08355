/*
 * Computes window rectangles, number and path texts, and a project's names, without touching a
 * window. The placement functions take rectangles as left, top, width and height, treat right and
 * bottom edges as exclusive, and return new rectangles. Several choose a wished position first and
 * leave the final limits to KeepFormOnScreen. The TProject setters change the name fields
 * together, because SaveOffered judges by their combination.
 */
#include "ide/window_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "files/transfer.h"

namespace talvoc {

// Only the size of form counts; its own position is ignored. The left and top limits come last so
// that they win for a window too large: 1200 wide at 0 on a 1000-wide screen, it moves to -200 and
// then back to 0.
TRect KeepFormOnScreen(const TRect& form, int left, int top, const TRect& screen) {
  const int right = screen.Left + screen.Width, bottom = screen.Top + screen.Height;
  if (left + form.Width > right) left = right - form.Width;
  if (top + form.Height > bottom) top = bottom - form.Height;
  if (left < screen.Left) left = screen.Left;
  if (top < screen.Top) top = screen.Top;
  return {left, top, form.Width, form.Height};
}

TRect CentreFormAt(const TRect& form, int x, int y, const TRect& screen) {
  return KeepFormOnScreen(form, x - form.Width / 2, y - form.Height / 2, screen);
}

TRect CentreForm(const TRect& form, const TRect* owner, const TRect& screen) {
  if (owner) return CentreFormAt(form, owner->Left + owner->Width / 2, owner->Top + owner->Height / 2, screen);
  return CentreFormAt(form, screen.Left + screen.Width / 2, screen.Top + screen.Height / 2, screen);
}

TRect FirstPlace(const TRect& form, const TRect& origin, int step, const TRect& screen) {
  // About a title bar's height: each caption stays in sight.
  constexpr int kCascade = 28;
  const int down = kCascade * step;
  const int right = screen.Left + screen.Width, bottom = screen.Top + screen.Height;
  const int top = origin.Top + down;
  // A place at the side needs the full height free below the stepped top, so a late step can fall
  // through to the cascade even where there is room across. Step 2 is 56 pixels down.
  if (top + form.Height <= bottom) {
    if (origin.Left + origin.Width + form.Width <= right) return {origin.Left + origin.Width, top, form.Width, form.Height};
    if (origin.Left - form.Width >= screen.Left) return {origin.Left - form.Width, top, form.Width, form.Height};
  }
  return KeepFormOnScreen(form, origin.Left + down, top, screen);
}

std::pair<TRect, TRect> SideBySide(const TRect& first, const TRect& second, int leastFirstWidth, const TRect& screen) {
  // Room for a frame's sides at each of the three gaps.
  constexpr int kSides = 16;
  int width = first.Width;
  // The gaps need 48 pixels together. With a screen of 1000, windows of 700 and 300 and a least
  // width of 500, the first becomes max(500, 652) = 652, leaving three gaps of 16. The inner min
  // keeps a first window already narrower than leastFirstWidth from being widened.
  if (screen.Width - width - second.Width < 3 * kSides)
    width = std::max(std::min(width, leastFirstWidth), screen.Width - second.Width - 3 * kSides);
  const int spare = screen.Width - width - second.Width;
  const int top = screen.Top + std::max(0, (screen.Height - std::max(first.Height, second.Height)) / 2);
  if (spare < 0)
    return {{screen.Left, top, width, first.Height},
            {screen.Left + screen.Width - second.Width, top, second.Width, second.Height}};
  // Division drops up to two pixels, which end up in the gap on the right.
  const int gap = spare / 3;
  const TRect left{screen.Left + gap, top, width, first.Height};
  return {left, {left.Left + width + gap, top, second.Width, second.Height}};
}

std::pair<TRect, TRect> KeepApart(const TRect& first, const TRect& second, bool fitted, int leastFirstWidth,
                                  const TRect& screen) {
  // The comparisons are strict, so windows that merely touch at an edge do not count as
  // overlapping.
  const bool over = first.Left < second.Left + second.Width && second.Left < first.Left + first.Width &&
                    first.Top < second.Top + second.Height && second.Top < first.Top + first.Height;
  if (fitted && over) return SideBySide(first, second, leastFirstWidth, screen);
  return {first, second};
}

TRect KeepBoundsOnScreen(int left, int top, int width, int height, const TRect& screen) {
  constexpr int kMargin = 16;
  const int right = screen.Left + screen.Width, bottom = screen.Top + screen.Height;
  if (left + width > right - kMargin) left = right - kMargin - width;
  if (top + height > bottom - kMargin) top = bottom - kMargin - height;
  // Checked after the right and bottom edges, so a window too large for both margins keeps the
  // left and top ones and runs past the others; its size is never changed.
  if (left < screen.Left + kMargin) left = screen.Left + kMargin;
  if (top < screen.Top + kMargin) top = screen.Top + kMargin;
  return {left, top, width, height};
}

TRect PlaceBesideLine(const TRect& form, int left, int lineTop, int lineBottom, int gap, const TRect& screen) {
  const int bottom = screen.Top + screen.Height;
  const int below = lineBottom + gap, above = lineTop - gap - form.Height;
  const bool fitsBelow = below + form.Height <= bottom, fitsAbove = above >= screen.Top;
  // On a screen from 0 to 600, a form 200 high with gap 4 and a line from 400 to 420 would end at
  // 624 below, so it goes above, at 196. When neither side fits, the final clamp may push the form
  // over the line.
  const bool goAbove = !fitsBelow && (fitsAbove || lineTop - screen.Top > bottom - lineBottom);
  return KeepFormOnScreen(form, left, goAbove ? above : below, screen);
}

TRect KeepClearOf(const TRect& form, const TRect& band, const TRect& screen) {
  const int right = screen.Left + screen.Width, bottom = screen.Top + screen.Height;
  const int bandRight = band.Left + band.Width, bandBottom = band.Top + band.Height;
  if (form.Left >= bandRight || form.Left + form.Width <= band.Left || form.Top >= bandBottom ||
      form.Top + form.Height <= band.Top)
    return form;
  if (bandBottom + form.Height <= bottom) return {form.Left, bandBottom, form.Width, form.Height};
  if (band.Top - form.Height >= screen.Top) return {form.Left, band.Top - form.Height, form.Width, form.Height};
  if (bandRight + form.Width <= right) return {bandRight, form.Top, form.Width, form.Height};
  if (band.Left - form.Width >= screen.Left) return {band.Left - form.Width, form.Top, form.Width, form.Height};
  // The height stays at least 1 even when the band reaches the screen's bottom.
  return {form.Left, bandBottom, form.Width, std::max(1, bottom - bandBottom)};
}

std::string WordToHex4(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  // The shift runs 12, 8, 4, 0, highest digit first; bits above the low 16 are never reached, so
  // 0x1000A gives "000A".
  for (int i = 0; i < 4; ++i) s[i] = kDigits[(value >> (12 - 4 * i)) & 15];
  return s;
}

std::string FloatToStrDot(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  // Negative zero compares equal too, so it gives "0" without a sign.
  if (x == 0) return "0";
  char buf[64];
  // Rounded to 15 significant digits first, so the exponent is the one of
  // the rounded value (9.999999999999999 is 10).
  auto sci = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  std::string s(buf, sci.ptr);
  const size_t e = s.find('e');
  const int exponent = std::stoi(s.substr(e + 1));
  std::string mantissa = s.substr(0, e);
  const auto trimZeros = [](std::string& t) {
    // Without a point the zeros are part of the whole number: 100000000000000 must keep them.
    if (t.find('.') == std::string::npos) return;
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  };
  if (exponent >= -5 && exponent < 15) {
    // The decimals make up 15 significant digits with those before the point: 1234.5 has exponent
    // 3, so 11 decimals, and is then trimmed back to "1234.5".
    auto fixed = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, std::max(0, 14 - exponent));
    std::string f(buf, fixed.ptr);
    trimZeros(f);
    return f;
  }
  trimZeros(mantissa);
  return mantissa + "E" + std::to_string(exponent);
}

// Expects a bare file name, as the project setters pass: a slash means nothing here, so a dot in a
// folder's name would count. "a.tar.gz" becomes "a.tar".
std::string StripExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string ShortenPath(std::string_view path, int maxWidth, const std::function<int(std::string_view)>& measure) {
  if (measure(path) <= maxWidth) return std::string(path);
  const size_t first = path.find('/');
  if (first == std::string_view::npos) return std::string(path);
  // The root part ("" for an absolute path), the folders, the file name.
  const std::string root(path.substr(0, first));
  std::vector<std::string> parts;
  size_t pos = first + 1;
  while (true) {
    const size_t next = path.find('/', pos);
    if (next == std::string_view::npos) {
      parts.emplace_back(path.substr(pos));
      break;
    }
    parts.emplace_back(path.substr(pos, next - pos));
    pos = next + 1;
  }
  std::string candidate;
  // Drops one more leading folder each round until the text fits; the last part, the file name,
  // always stays. There is at least one part, so the subtraction cannot wrap.
  for (size_t drop = 1; drop <= parts.size() - 1; ++drop) {
    candidate = root + "/...";
    for (size_t i = drop; i < parts.size(); ++i) candidate += "/" + parts[i];
    if (measure(candidate) <= maxWidth) return candidate;
  }
  // With the file name directly after the first slash, the loop never ran and candidate is empty,
  // so the path is returned whole, though too wide.
  if (parts.size() == 1) return std::string(path);
  return candidate;  // every folder dropped, whether it fits or not
}

void TProject::SetProjectName(std::string_view fileName) {
  LastFileOpened = FileNamePart(fileName);
  // Derived from LastFileOpened, which must therefore be set first.
  ProjectName = StripExtension(LastFileOpened);
  ProjectFileName = std::string(fileName);
  ProjectNamed = true;
}

void TProject::SetProjectNameWithoutFile(std::string_view name) {
  LastFileOpened = FileNamePart(name);
  ProjectName = StripExtension(LastFileOpened);
  // The default name here marks that there is no file yet, while ProjectNamed still makes
  // SaveOffered true.
  ProjectFileName = std::string(DefaultProjectName);
  ProjectNamed = true;
}

// Both conditions of SaveOffered become false. LastFileOpened keeps its earlier value.
void TProject::SetUntitled() {
  ProjectName = std::string(DefaultProjectName);
  ProjectFileName = std::string(DefaultProjectName);
  ProjectNamed = false;
}

}  // namespace talvoc
