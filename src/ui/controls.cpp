/*
 * Turns Qt scroll bar signals into scroll codes for an owner's callback, paints bevels by hand and
 * holds two widget helpers. The scroll box wires both bars in its constructor; after that a bar's
 * action is mapped to a code and passed with a position to the handler for that direction. A bevel
 * keeps a shape and a raised flag, which its paint method reads at each repaint.
 */
#include "ui/controls.h"

#include <QPainter>
#include <QScrollBar>

namespace talvoc::ui {

TNewScrollBox::TNewScrollBox(QWidget* parent) : QScrollArea(parent) {
  Connect(verticalScrollBar(), true);
  Connect(horizontalScrollBar(), false);
}

void TNewScrollBox::Connect(QScrollBar* bar, bool vertical) {
  const auto report = [this, bar, vertical](int code) {
    // Dragging reports the thumb; everything else the position it scrolled to.
    const int pos = (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) ? bar->sliderPosition() : bar->value();
    // Looked up at each scroll, so a handler assigned after construction is found.
    const ScrollEvent& handler = vertical ? OnVerticalScroll : OnHorizontalScroll;
    if (handler) handler(this, static_cast<int16_t>(pos), code);
  };
  // Qt emits actionTriggered with sliderPosition already moved but value not yet: a step of 20
  // from 100 reads 120 and 100. Hence setValue before value is reported, while a drag reports
  // sliderPosition.
  connect(bar, &QAbstractSlider::actionTriggered, this, [bar, report](int action) {
    int code = SB_ENDSCROLL;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // The box scrolls first, then the owner hears of it.
    if (code != SB_THUMBTRACK) bar->setValue(bar->sliderPosition());
    report(code);
  });
  connect(bar, &QAbstractSlider::sliderReleased, this, [report] { report(SB_THUMBPOSITION); });
}

TThemeBevel::TThemeBevel(QWidget* parent, Shape shape, bool raised) : QFrame(parent), shape_(shape), raised_(raised) {}

void TThemeBevel::SetShape(Shape shape, bool raised) {
  shape_ = shape;
  raised_ = raised;
  update();
}

void TThemeBevel::paintEvent(QPaintEvent*) {
  if (shape_ == Shape::Spacer) return;
  QPainter p(this);
  const QColor dark = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  // A lowered bevel draws a raised edge and a raised one a sunken edge.
  const QColor topLeft = raised_ ? dark : light, bottomRight = raised_ ? light : dark;
  const int r = width() - 1, b = height() - 1;
  const auto line = [&](int x0, int y0, int x1, int y1, const QColor& c) {
    p.setPen(c);
    p.drawLine(x0, y0, x1, y1);
  };
  switch (shape_) {
    case Shape::Box:
      line(0, 0, r, 0, topLeft);
      line(0, 0, 0, b, topLeft);
      // Drawn after the top and left lines, these two take the bottom-left and top-right corners.
      line(0, b, r, b, bottomRight);
      line(r, 0, r, b, bottomRight);
      break;
    case Shape::Frame:  // etched, whatever the style
      p.setPen(dark);
      // drawRect's outline reaches one pixel past its width: at width 10, r is 9, dark spans 0 to
      // 8 and light 1 to 9.
      p.drawRect(0, 0, r - 1, b - 1);
      p.setPen(light);
      p.drawRect(1, 1, r - 1, b - 1);
      break;
    case Shape::TopLine: line(0, 0, r, 0, topLeft); break;
    case Shape::BottomLine: line(0, b, r, b, bottomRight); break;
    case Shape::LeftLine: line(0, 0, 0, b, topLeft); break;
    case Shape::RightLine: line(r, 0, r, b, bottomRight); break;
    case Shape::Spacer: break;
  }
}

void LockWindowRedraw(QWidget* box, bool lock) {
  if (!box) return;
  // Locks do not nest: a single unlock turns drawing on again.
  box->setUpdatesEnabled(!lock);
  if (!lock) box->repaint();
}

QFrame* NewSunkenLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace talvoc::ui
