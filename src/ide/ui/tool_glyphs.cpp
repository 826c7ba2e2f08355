/*
 * Draws the tool bar's glyphs with QPainter and hands them out as icons. ToolGlyph looks a name up
 * through GlyphOf, which answers a drawing function, and Render runs that function once for each
 * pixmap size. The drawing functions work in grid units with y growing downwards; Render alone
 * deals in pixels, by scaling the painter. The shapes of a glyph share one painter, whose pen and
 * brush stay until changed, so each shape sets what it needs, and later shapes cover earlier ones.
 */
#include "ide/ui/tool_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include <functional>

namespace talvoc::ui {
namespace {

// Colours of the glyphs.
const QColor kOutline(40, 40, 40), kPaper(250, 250, 250), kFolder(230, 180, 60), kDisk(50, 90, 170),
    kGo(40, 150, 60), kHalt(200, 40, 40), kArrow(40, 90, 180), kLens(150, 200, 240);

// Each glyph draws on a 24 x 24 grid.
using Draw = std::function<void(QPainter&)>;

QPainterPath Triangle(qreal left, qreal top, qreal right, qreal bottom) {
  QPainterPath p;
  p.moveTo(left, top);
  p.lineTo(right, (top + bottom) / 2);
  p.lineTo(left, bottom);
  p.closeSubpath();
  return p;
}

void Page(QPainter& p) {
  QPainterPath page;
  page.moveTo(5, 2);
  page.lineTo(14, 2);
  page.lineTo(19, 7);
  page.lineTo(19, 22);
  page.lineTo(5, 22);
  page.closeSubpath();
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(kPaper);
  p.drawPath(page);
  // The fold is left open as a polyline: its third side is the slanted edge the page's outline has
  // already drawn from (14, 2) to (19, 7).
  p.drawPolyline(QPolygonF({QPointF(14, 2), QPointF(14, 7), QPointF(19, 7)}));
}

void Folder(QPainter& p) {
  p.setPen(QPen(kOutline, 1.2));
  // The back of the folder is a shade darker and is drawn first, so that the front flap covers its
  // lower part.
  p.setBrush(kFolder.darker(115));
  p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(20, 8), QPointF(20, 19),
                           QPointF(2, 19)}));
  p.setBrush(kFolder);
  p.drawPolygon(QPolygonF({QPointF(2, 19), QPointF(5, 11), QPointF(23, 11), QPointF(20, 19)}));
}

void Disk(QPainter& p) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(kDisk);
  p.drawPolygon(QPolygonF({QPointF(3, 3), QPointF(18, 3), QPointF(21, 6), QPointF(21, 21), QPointF(3, 21)}));
  p.setBrush(kPaper);
  p.drawRect(QRectF(6, 3, 11, 7));
  p.drawRect(QRectF(6, 14, 12, 7));
  p.setBrush(kDisk);
  p.drawRect(QRectF(13, 4.5, 2.5, 4));
}

void Play(QPainter& p, qreal left, qreal right, const QColor& colour) {
  p.setPen(QPen(colour.darker(140), 1));
  p.setBrush(colour);
  // The triangle spans 4 to 20, the same height as Bar, so that the two line up when a glyph
  // combines them.
  p.drawPath(Triangle(left, 4, right, 20));
}

void Bar(QPainter& p, qreal x, const QColor& colour) {
  p.setPen(QPen(colour.darker(140), 1));
  p.setBrush(colour);
  p.drawRect(QRectF(x, 4, 3.5, 16));
}

// Draws a shaft with an open head at its end. The two points must differ, because the direction is
// divided by their distance. From (3, 12) to (15, 12), u is (1, 0) and n is (0, 1), so the head
// runs (10, 16), (15, 12), (10, 8).
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.setPen(QPen(kArrow, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal length = std::hypot(d.x(), d.y());
  const QPointF u = d / length, n(-u.y(), u.x());
  p.drawPolyline(QPolygonF({to - 5 * u + 4 * n, to, to - 5 * u - 4 * n}));
}

// Names match exactly, case included. An unknown name gives an empty function, which must be
// tested before it is called.
Draw GlyphOf(std::string_view name) {
  if (name == "new") return Page;
  if (name == "open") return Folder;
  if (name == "save") return Disk;
  if (name == "run") return [](QPainter& p) { Play(p, 6, 20, kGo); };
  if (name == "pause")
    return [](QPainter& p) {
      Bar(p, 6, kGo);
      // The bars cover 6 to 9.5 and 14.5 to 18, which centres the pair on 12.
      Bar(p, 14.5, kGo);
    };
  if (name == "break")
    return [](QPainter& p) {
      p.setPen(QPen(kHalt.darker(140), 1));
      p.setBrush(kHalt);
      p.drawRect(QRectF(5, 5, 14, 14));
    };
  if (name == "continue")
    return [](QPainter& p) {
      Play(p, 4, 16, kGo);
      Bar(p, 16.5, kGo);
    };
  if (name == "runto")
    return [](QPainter& p) {
      Play(p, 2, 12, kGo);
      // Overlaps the first triangle between 10 and 12 and is painted over its tip.
      Play(p, 10, 20, kGo);
      Bar(p, 20, kHalt);
    };
  if (name == "gotocursor")
    return [](QPainter& p) {
      Arrow(p, QPointF(3, 12), QPointF(15, 12));
      p.setPen(QPen(kOutline, 2));
      p.drawLine(QPointF(19, 4), QPointF(19, 20));
    };
  if (name == "step")
    return [](QPainter& p) {
      Arrow(p, QPointF(12, 3), QPointF(12, 16));
      p.setPen(QPen(kOutline, 2));
      p.drawLine(QPointF(5, 21), QPointF(19, 21));
    };
  if (name == "stepover")
    return [](QPainter& p) {
      p.setPen(QPen(kArrow, 2.6, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise: from
      // the left end over the top to 30 degrees, near (18.9, 8.5), where the arrowhead takes over.
      p.drawArc(QRectF(4, 5, 16, 14), 180 * 16, -150 * 16);
      p.drawPolyline(QPolygonF({QPointF(14.5, 10.5), QPointF(19.5, 11), QPointF(21, 6)}));
      p.setPen(Qt::NoPen);
      p.setBrush(kOutline);
      p.drawEllipse(QPointF(12, 19), 2.5, 2.5);
    };
  if (name == "watch")
    return [](QPainter& p) {
      p.setPen(QPen(kOutline, 1.6));
      p.setBrush(kLens);
      p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
      p.setPen(QPen(kOutline, 3.2, Qt::SolidLine, Qt::RoundCap));
      // The lens's rim crosses the diagonal at about 14.6, so a handle from 15 joins it.
      p.drawLine(QPointF(15, 15), QPointF(21, 21));
    };
  if (name == "evaluate")
    return [](QPainter& p) {
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(kPaper);
      p.drawRoundedRect(QRectF(3, 3, 18, 18), 2.5, 2.5);
      p.setPen(QPen(kArrow, 2.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(7, 10), QPointF(17, 10));
      p.drawLine(QPointF(7, 15), QPointF(17, 15));
    };
  if (name == "breakpoint")
    return [](QPainter& p) {
      p.setPen(QPen(kHalt.darker(150), 1.2));
      p.setBrush(kHalt);
      p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    };
  return {};
}

QPixmap Render(const Draw& draw, int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's content is undefined, so it is cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Pen widths scale too: a 1.2 pen is 0.8 pixels wide at size 16 and 2.4 at size 48.
  p.scale(size / 24.0, size / 24.0);
  draw(p);
  return pixmap;
}

}  // namespace

// QPixmap needs the GUI application object, so call this only once that exists.
QIcon ToolGlyph(std::string_view name) {
  const Draw draw = GlyphOf(name);
  if (!draw) return {};
  QIcon icon;
  // The tool bar's size, at single and double density; other sizes are
  // scaled from the nearest.
  for (int size : {16, 24, 48}) icon.addPixmap(Render(draw, size));
  return icon;
}

}  // namespace talvoc::ui
