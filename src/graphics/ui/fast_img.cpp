/*
 * Paints a 32-bit bitmap straight from its own memory and passes mouse and focus events to
 * whichever callbacks are set; an unset callback drops its event.
 */
#include "graphics/ui/fast_img.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace talvoc::ui {

void TFastIMG::paintEvent(QPaintEvent*) {
  if (Bitmap.Empty() || Bitmap.Bpp() != 32) return;
  QPainter p(this);
  const QImage image(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), static_cast<qsizetype>(Bitmap.BytesPerLine()),
                     QImage::Format_RGB32);
  // A bitmap larger than the control gets a negative offset when centred: 140 pixels in 100 start
  // at -20, so both sides are cut equally.
  const int x = Centred ? (width() - Bitmap.Width()) / 2 : 0, y = Centred ? (height() - Bitmap.Height()) / 2 : 0;
  p.drawImage(x, y, image);
}

void TFastIMG::mousePressEvent(QMouseEvent* e) {
  if (OnDown)
    OnDown(e->button(), static_cast<int>(e->buttons()), e->position().toPoint().x(), e->position().toPoint().y(),
           e->globalPosition().toPoint());
}

void TFastIMG::mouseMoveEvent(QMouseEvent* e) {
  if (OnMove)
    OnMove(static_cast<int>(e->buttons()), e->position().toPoint().x(), e->position().toPoint().y(),
           e->globalPosition().toPoint());
}

// Qt leaves the released button out of buttons(), so OnUp learns it from the first argument.
void TFastIMG::mouseReleaseEvent(QMouseEvent* e) {
  if (OnUp)
    OnUp(e->button(), static_cast<int>(e->buttons()), e->position().toPoint().x(), e->position().toPoint().y(),
         e->globalPosition().toPoint());
}

void TFastIMG::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  if (OnExit) OnExit();
}

}  // namespace talvoc::ui
