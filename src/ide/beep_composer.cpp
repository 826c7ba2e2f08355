/*
 * Draws the composer's pictures in code and keeps the window's score, palette and pointer state.
 * Shapes go into an Ink sample grid, Into turns that into greys on a bitmap, and the constructor
 * stores the glyphs and clef picture for later copying. DrawStaves rebuilds the score from these
 * and ends with DrawNotes. A palette click changes Down first, then SelectSymbol derives the
 * chosen symbol from it. MouseMove draws the pointer glyph by inversion and removes it by
 * inverting again, so Show and LeaveScore, which redraw the score, also clear shapeDrawn_.
 */
#include "ide/beep_composer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace talvoc::ide {

using platform::RedOf;
using platform::Rgb;
using platform::TFastDIB;

namespace {

constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kBlack = Rgb(0, 0, 0);

uint32_t Grey(int level) {
  const auto g = static_cast<uint8_t>(std::clamp(level, 0, 255));
  return Rgb(g, g, g);
}

// A small anti-aliased drawing surface: shapes are set or cleared on a grid
// of 4 x 4 samples per pixel, and the picture takes the share of set samples
// as its darkness.
class Ink {
 public:
  Ink(int width, int height) : w_(width), h_(height), set_(static_cast<size_t>(width * height * kSub * kSub)) {}

  using Inside = std::function<bool(double, double)>;

  // Sets (or clears) every sample inside a shape within the box.
  void Shape(double x0, double y0, double x1, double y1, const Inside& inside, bool on = true) {
    // The box is cut to the grid, so a shape reaching past the edge is clipped and cannot index
    // outside set_. It only limits which samples are tested; a box that is too large costs time,
    // not accuracy.
    const int sx0 = std::max(0, static_cast<int>(std::floor(x0 * kSub)));
    const int sy0 = std::max(0, static_cast<int>(std::floor(y0 * kSub)));
    const int sx1 = std::min(w_ * kSub - 1, static_cast<int>(std::ceil(x1 * kSub)));
    const int sy1 = std::min(h_ * kSub - 1, static_cast<int>(std::ceil(y1 * kSub)));
    for (int sy = sy0; sy <= sy1; ++sy)
      for (int sx = sx0; sx <= sx1; ++sx)
        if (inside((sx + 0.5) / kSub, (sy + 0.5) / kSub)) set_[static_cast<size_t>(sy) * w_ * kSub + sx] = on;
  }

  // An ellipse turned by angle (degrees, clockwise on screen).
  void Ellipse(double cx, double cy, double rx, double ry, double angle = 0, bool on = true) {
    const double a = angle * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    const double r = std::max(rx, ry);
    Shape(cx - r, cy - r, cx + r, cy + r,
          [=](double x, double y) {
            // Turns the sample back into the ellipse's own axes. With y growing downwards, -22
            // degrees lifts the right-hand end, as in the note heads.
            const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
            return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1;
          },
          on);
  }

  // A stroke of width 2r with round ends.
  void Line(double x0, double y0, double x1, double y1, double r) {
    Shape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
          [=](double x, double y) {
            const double dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
            // len is the squared length, so t is the share of the way along the stroke. Clamping
            // it makes the round ends, and a stroke of no length becomes a disc.
            double t = len > 0 ? ((x - x0) * dx + (y - y0) * dy) / len : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            return ex * ex + ey * ey <= r * r;
          });
  }

  // A cubic curve stroked with a width going from r0 to r1.
  void Curve(double x0, double y0, double cx0, double cy0, double cx1, double cy1, double x1, double y1,
             double r0, double r1) {
    // The straight strokes overlap at their round ends, which closes the joints. Each takes the
    // width at its far end: from 1.0 to 1.6 the first has 1.025 and the last 1.6.
    constexpr int kSteps = 24;
    double px = x0, py = y0;
    for (int i = 1; i <= kSteps; ++i) {
      const double t = static_cast<double>(i) / kSteps, u = 1 - t;
      const double x = u * u * u * x0 + 3 * u * u * t * cx0 + 3 * u * t * t * cx1 + t * t * t * x1;
      const double y = u * u * u * y0 + 3 * u * u * t * cy0 + 3 * u * t * t * cy1 + t * t * t * y1;
      Line(px, py, x, y, r0 + (r1 - r0) * t);
      px = x;
      py = y;
    }
  }

  void Rect(double x0, double y0, double x1, double y1) {
    Shape(x0, y0, x1, y1, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
  }

  // Darkens the bitmap by the shapes, at (left, top).
  void Into(TFastDIB& dib, int left = 0, int top = 0) const {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        int n = 0;
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx)
            n += set_[static_cast<size_t>(y * kSub + sy) * w_ * kSub + x * kSub + sx];
        if (!n || !dib.Contains(left + x, top + y)) continue;
        // Scales what is already there: 4 set samples of 16 turn white into 255 * 12 / 16 = 191,
        // while a black staff line stays 0. Only red is read and a grey written back, so this
        // suits grey bitmaps alone.
        const int level = RedOf(dib.Pixel(left + x, top + y)) * (kSub * kSub - n) / (kSub * kSub);
        dib.SetPixel(left + x, top + y, Grey(level));
      }
  }

 private:
  static constexpr int kSub = 4;
  int w_, h_;
  std::vector<uint8_t> set_;
};

// Note heads are centred here, where the ledger mark (rows 26-27, columns
// 4-22) crosses them.
constexpr double kHeadX = 13, kHeadY = 27;

void FilledHead(Ink& ink) { ink.Ellipse(kHeadX, kHeadY, 5.6, 3.9, -22); }

void HollowHead(Ink& ink) {
  ink.Ellipse(kHeadX, kHeadY, 5.6, 3.9, -22);
  // Clears samples instead of setting them, so it must follow the outer ellipse. The shared tilt
  // leaves a rim 1.7 wide at the ends and 2 at the sides.
  ink.Ellipse(kHeadX, kHeadY, 3.9, 1.9, -22, false);
}

void WholeHead(Ink& ink) {
  ink.Ellipse(kHeadX, kHeadY, 6.8, 4.4);
  ink.Ellipse(kHeadX, kHeadY, 3.6, 2.4, 50, false);
}

void Stem(Ink& ink) { ink.Line(18.1, kHeadY - 1.5, 18.1, 3, 0.75); }

void Flag(Ink& ink, double top) { ink.Curve(18.1, top, 19, top + 5, 26, top + 6, 23.5, top + 13, 1.3, 0.6); }

void Dot(Ink& ink) { ink.Ellipse(25, kHeadY - 2, 1.8, 1.8); }

void DrawSymbol(Ink& ink, int tag) {
  switch (tag) {
    case WholeNote:
      WholeHead(ink);
      break;
    case DottedHalfNote:
    case HalfNote:
      HollowHead(ink);
      Stem(ink);
      if (tag == DottedHalfNote) Dot(ink);
      break;
    case DottedQuarterNote:
    case QuarterNote:
      FilledHead(ink);
      Stem(ink);
      if (tag == DottedQuarterNote) Dot(ink);
      break;
    case DottedEighthNote:
    case EighthNote:
      FilledHead(ink);
      Stem(ink);
      Flag(ink, 3);
      if (tag == DottedEighthNote) Dot(ink);
      break;
    case SixteenthNote:
      FilledHead(ink);
      Stem(ink);
      Flag(ink, 3);
      Flag(ink, 8);
      break;
    case Flat:
      ink.Line(11, 6, 11, 30, 0.8);
      ink.Curve(11, 23, 17, 17, 21, 23, 11, 30, 1.4, 0.9);
      break;
    case Sharp:
      ink.Line(11.5, 13, 11.5, 31, 0.6);
      ink.Line(16.5, 11, 16.5, 29, 0.6);
      ink.Line(7, 20, 21, 16.5, 1.3);
      ink.Line(7, 27, 21, 23.5, 1.3);
      break;
    case WholeRest:
      ink.Line(5, 22, 21, 22, 0.6);
      ink.Rect(8, 22, 18, 26);
      break;
    case HalfRest:
      ink.Line(5, 28, 21, 28, 0.6);
      ink.Rect(8, 24, 18, 28);
      break;
    case QuarterRest:
      ink.Line(11, 9, 16, 15, 0.8);
      ink.Line(16, 15, 12, 20, 1.6);
      ink.Line(12, 20, 17, 26, 0.8);
      ink.Curve(17, 26, 11, 23, 10, 28, 14, 31, 0.9, 0.6);
      break;
    case EighthRest:
    case SixteenthRest:
      ink.Line(19, 13, 12, 31, 0.75);
      ink.Ellipse(11.5, 15, 2.2, 2.2);
      ink.Curve(11.5, 16.5, 14, 18, 17, 16, 19, 13, 0.7, 0.7);
      if (tag == SixteenthRest) {
        // Repeats the upper blob and hook 2 pixels to the left and 6 down, following the slant of
        // the stem.
        ink.Ellipse(9.5, 21, 2.2, 2.2);
        ink.Curve(9.5, 22.5, 12, 24, 15, 22, 17, 19, 0.7, 0.7);
      }
      break;
    default:
      break;
  }
}

// Staff lines of the clef picture and the score: tops of the two-pixel
// lines, upper staff then lower staff.
constexpr std::array<int, 10> kStaffLines = {21, 31, 41, 51, 61, 81, 91, 101, 111, 121};

}  // namespace

TFastDIB BeepSymbolGlyph(int tag) {
  TFastDIB dib(kGlyphSize, kGlyphSize, 32);
  dib.Fill(kWhite);
  if (tag < 1 || tag > kBeepSymbolCount) return dib;
  Ink ink(kGlyphSize, kGlyphSize);
  DrawSymbol(ink, tag);
  ink.Into(dib);
  return dib;
}

TFastDIB ClefPicture() {
  TFastDIB dib(kClefWidth, kClefHeight, 32);
  dib.Fill(kWhite);
  for (int y : kStaffLines) dib.FillRect(0, y, kClefWidth, y + 2, kBlack);
  Ink ink(kClefWidth, kClefHeight);
  // Treble clef: the spine from above the staff to below it, the loop over
  // the top, the curl round the G line (y 51) and the hook at the foot.
  ink.Curve(24, 8, 30, 14, 12, 28, 13, 40, 1.0, 1.6);
  ink.Curve(13, 40, 8, 48, 10, 60, 20, 60, 1.6, 1.8);
  ink.Curve(20, 60, 30, 60, 30, 46, 21, 45, 1.8, 1.1);
  ink.Curve(21, 45, 15, 45, 15, 53, 19, 54, 1.1, 0.8);
  ink.Curve(24, 8, 21, 4, 18, 10, 21, 30, 1.0, 1.0);
  ink.Line(21, 30, 22, 72, 1.0);
  ink.Curve(22, 72, 22.5, 78, 15, 79, 14, 74, 1.0, 0.9);
  ink.Ellipse(15, 73.5, 2.6, 2.6);
  // Bass clef: the blob on the F line (y 91), its arc and the two dots.
  ink.Ellipse(11, 91, 3.2, 3.2);
  ink.Curve(9, 88, 12, 80, 27, 81, 26, 93, 1.0, 1.9);
  ink.Curve(26, 93, 25, 103, 16, 110, 8, 114, 1.9, 0.7);
  ink.Ellipse(33, 86.5, 1.8, 1.8);
  ink.Ellipse(33, 96.5, 1.8, 1.8);
  ink.Into(dib);
  return dib;
}

TFastDIB PianoKeyboardPicture() {
  TFastDIB dib(kKeyboardWidth, kKeyboardHeight, 32);
  dib.Fill(kWhite);
  constexpr int kKey = 14;  // 21 white keys, three octaves
  // (296 - 1) / 14 gives 21 keys; the pixel taken off is for the closing line of the last key.
  // They fill 294 of the 295 columns, so left is 0.
  const int keys = (kKeyboardWidth - 1) / kKey;
  const int left = (kKeyboardWidth - 1 - keys * kKey) / 2;
  dib.FillRect(0, 0, kKeyboardWidth, 3, Grey(64));  // the key bed
  for (int k = 0; k <= keys; ++k) dib.VLine(left + k * kKey, 3, kKeyboardHeight - 1, kBlack);
  dib.HLine(left, left + keys * kKey, kKeyboardHeight - 1, kBlack);
  for (int k = 0; k < keys; ++k) dib.HLine(left + k * kKey + 1, left + k * kKey + kKey - 1, kKeyboardHeight - 3,
                                           Grey(200));
  for (int k = 0; k + 1 < keys; ++k) {
    const int inOctave = k % 7;
    if (inOctave == 2 || inOctave == 6) continue;  // no black key after E and B
    // Nine pixels centred on the line between keys k and k + 1: for k = 0 that line is column 14
    // and the black key covers 10 to 18.
    const int x = left + (k + 1) * kKey - 4;
    dib.FillRect(x, 3, x + 9, 36, Grey(24));
    dib.VLine(x + 2, 4, 33, Grey(96));
  }
  return dib;
}

std::vector<ScoreEntry> DemonstrationScore() {
  std::vector<ScoreEntry> s;
  for (int n = 0; n < 40; ++n) s.push_back({n + 1, n + 2});
  return s;
}

// ---- The window's model ---------------------------------------------------------------

BeepComposer::BeepComposer() : Score(DemonstrationScore()) {
  // Glyphs and clef are drawn once here and only copied afterwards. DrawStaves reads both, so it
  // has to come last.
  for (int tag = 1; tag <= kBeepSymbolCount; ++tag) glyphs_[tag] = BeepSymbolGlyph(tag);
  clef_ = ClefPicture();
  PointerShape.SetSize(kGlyphSize, kGlyphSize, 32);
  PointerShape.Fill(kWhite);
  DrawStaves();
}

void BeepComposer::Show() {
  SelectSymbol(0);
  DrawStaves();
  shapeDrawn_ = false;
  Down.fill(false);
}

void BeepComposer::DrawStaves() {
  const int w = kScoreWidth, h = kScoreHeight;
  Picture.SetSize(w, h, 32);
  Picture.Fill(kWhite);
  for (int y = 0; y < clef_.Height(); ++y)
    for (int x = 0; x < clef_.Width(); ++x) Picture.SetPixel(x, y, clef_.Pixel(x, y));
  Picture.HLine(0, w - 1, 0, kBlack);
  Picture.HLine(0, w - 1, h - 1, kBlack);
  Picture.VLine(0, 0, h - 1, kBlack);
  Picture.VLine(w - 1, 0, h - 1, kBlack);
  for (int x : {44, 45, 48, 49}) Picture.VLine(x, 21, 121, kBlack);
  for (int y : kStaffLines) {
    Picture.HLine(40, w - 1, y, kBlack);
    Picture.HLine(40, w - 1, y + 1, kBlack);
  }
  DrawNotes();
}

void BeepComposer::DrawNotes() {
  const int w = Picture.Width(), h = Picture.Height();
  TFastDIB scratch;
  bool haveGlyph = false;
  // Stops before the right frame line: at width 593 the last entry is i = 16, whose glyph covers
  // columns 560 to 591. So 17 of the 40 demonstration entries are drawn.
  for (size_t i = 0; i < Score.size() && 32 * static_cast<int>(i) + 64 < w; ++i) {
    const ScoreEntry& e = Score[i];
    // An out-of-range symbol leaves the previous glyph in scratch and draws it again, as the
    // entries with symbols 16 to 18 do with the sixteenth rest.
    if (e.Symbol >= 1 && e.Symbol <= kBeepSymbolCount) {
      scratch = glyphs_[e.Symbol];
      haveGlyph = true;
    }
    if (!haveGlyph) continue;  // the first entry drawn has no symbol
    if (e.Position % 2 == 0)  // the ledger line through the head
      for (int row : {26, 27}) scratch.HLine(4, 22, row, kBlack);
    // Puts glyph row 26 on the entry's staff position: with h = 145, position 4 gives top = 95,
    // and 95 + 26 = 121 is the lowest staff line.
    const int left = 48 + 32 * static_cast<int>(i), top = h - 30 - 5 * e.Position;
    for (int row = 0; row < kGlyphSize; ++row)
      for (int col = 0; col < kGlyphSize; ++col) {
        const uint8_t red = RedOf(scratch.Pixel(col, row));
        if (red < 255) Picture.SetPixel(left + col, top + row, Grey(red));
      }
  }
}

// Reads Down to decide, so ClickButton must update Down before calling this. The tag is not
// checked here and must lie in 0 to 15.
void BeepComposer::SelectSymbol(int tag) {
  if (tag == 0) {
    CurrentSymbol = 0;
    PointerHidden = false;
    return;
  }
  const bool down = Down[tag];
  if (!IsAccidental(tag)) {
    if (down) {
      CurrentSymbol = tag;
      PointerHidden = true;
      PointerShape = glyphs_[tag];
    } else if (Down[Flat] || Down[Sharp]) {
      // Releasing a note falls back to an accidental that is still down: with QuarterNote and Flat
      // pressed, releasing QuarterNote makes Flat the current symbol.
      CurrentSymbol = Down[Flat] ? static_cast<int>(Flat) : static_cast<int>(Sharp);
      PointerHidden = true;
      PointerShape = glyphs_[CurrentSymbol];
    } else {
      CurrentSymbol = 0;
      PointerHidden = false;
      PointerShape = glyphs_[tag];
    }
    return;
  }
  // An accidental takes over the pointer only when nothing or a rest is chosen. Pressed beside a
  // chosen note, it changes just its button, and the note stays the current symbol.
  if (CurrentSymbol == 0 || IsRest(CurrentSymbol)) {
    if (down) {
      CurrentSymbol = tag;
      PointerHidden = true;
    } else {
      PointerHidden = false;
    }
    PointerShape = glyphs_[tag];
  } else if (!down) {
    CurrentSymbol = 0;
    PointerHidden = false;
  }
}

void BeepComposer::ClickButton(int tag) {
  if (tag < 1 || tag > kBeepSymbolCount) return;
  if (Down[tag]) {
    Down[tag] = false;
  } else {
    for (int t = 1; t <= kBeepSymbolCount; ++t)
      if (ButtonGroup(t) == ButtonGroup(tag)) Down[t] = false;
    Down[tag] = true;
  }
  SelectSymbol(tag);
  // A rest and an accidental belong to different groups, so the loop above would let both stay
  // down. These two checks exclude that pair, while a note with an accidental remains possible.
  if (IsRest(tag) && Down[tag]) Down[Flat] = Down[Sharp] = false;
  if (IsAccidental(tag) && Down[tag])
    for (int t = WholeRest; t <= SixteenthRest; ++t) Down[t] = false;
}

// Inverts the picture under each non-white pixel of the shape, so a second call restores it: 200
// becomes 55, then 200 again. That holds only for the same shape and position, with no redraw in
// between.
void BeepComposer::DrawShape(const TFastDIB& shape, int x, int y) {
  for (int row = 0; row < shape.Height(); ++row)
    for (int col = 0; col < shape.Width(); ++col) {
      if (RedOf(shape.Pixel(col, row)) >= 255) continue;
      const int px = x - 16 + col, py = y - 16 + row;
      if (!Picture.Contains(px, py)) continue;
      Picture.SetPixel(px, py, Grey(255 - RedOf(Picture.Pixel(px, py))));
    }
}

void BeepComposer::MouseMove(int x, int y) {
  // Keeps the 32 x 32 shape inside the picture. The lowest x is 16, which leaves PointerX = 0 free
  // to mean that nothing is drawn.
  x = std::max(std::min(x, Picture.Width() - 16), 16);
  y = std::max(std::min(y, Picture.Height() - 16), 16);
  // The old shape must go before PointerX and PointerY change, since it can be undone only where
  // it was drawn.
  if (PointerX != 0 && shapeDrawn_) DrawShape(drawnShape_, PointerX, PointerY);
  shapeDrawn_ = false;
  PointerX = x;
  PointerY = y;
  if (CurrentSymbol != 0) {
    drawnShape_ = PointerShape;
    DrawShape(drawnShape_, x, y);
    shapeDrawn_ = true;
  }
}

void BeepComposer::LeaveScore() {
  // Redrawing already removes the shape, so the state is reset to keep the next MouseMove from
  // inverting it back in.
  DrawStaves();
  shapeDrawn_ = false;
  PointerX = 0;
}

}  // namespace talvoc::ide
