/*
 * Shows the navigator's picture in a small frameless window and turns clicks and drags on it into
 * scroll positions of the paint view. A mouse move goes to Drag, which asks the navigator for a
 * position, stores it clamped in the view, has the paint window redraw and then refreshes the
 * picture. The drag flag lives in the paint window's navigator, and Leave there decides whether
 * the pop-up closes.
 */
#include "graphics/ui/scr_preview_form.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "graphics/ui/scr_paint_form.h"

namespace talvoc::ui {

class TScrPreviewForm::NavImageControl : public QWidget {
 public:
  NavImageControl(TScrPreviewForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("FastIMG1"));
    setGeometry(1, 1, graphics::kScrWidth, graphics::kScrHeight);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const graphics::PaintNavigator& nav = form_.paint_.Navigator();
    // The QImage only wraps the navigator's buffer, so Shown must stay in place until drawImage
    // returns.
    QImage image(reinterpret_cast<const uchar*>(nav.Shown.data()), graphics::kScrWidth, graphics::kScrHeight,
                 QImage::Format_RGB32);
    p.drawImage(0, 0, image);
  }
  void mousePressEvent(QMouseEvent* e) override {
    form_.paint_.Navigator().NavDragging = true;
    form_.Drag(e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override { form_.Drag(e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent*) override {
    // The drag ends before LeaveImage runs, so Leave decides with the flag already cleared.
    form_.paint_.Navigator().NavDragging = false;
    form_.LeaveImage();
  }
  void leaveEvent(QEvent*) override { form_.LeaveImage(); }

 private:
  TScrPreviewForm& form_;
};

TScrPreviewForm::TScrPreviewForm(TScrPaintForm& paint) : TForm(QStringLiteral("ScrPreviewForm")), paint_(paint) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  auto* central = new QWidget(this);
  central->setAutoFillBackground(true);
  QPalette pal = central->palette();
  pal.setColor(QPalette::Window, Qt::black);
  central->setPalette(pal);
  image_ = new NavImageControl(*this, central);
  setCentralWidget(central);
  // The control sits at (1, 1), so two extra pixels leave a black border one pixel wide on all
  // sides.
  setFixedSize(graphics::kScrWidth + 2, graphics::kScrHeight + 2);
}

void TScrPreviewForm::Refresh() {
  const graphics::PaintView& v = paint_.View();
  // Without an open tab there is no current image to ask, so the last picture is just repainted.
  if (paint_.Paint().CurrentTab >= 0)
    paint_.Navigator().Show(paint_.Paint().CurrentImage().Zoom, v.DIBLeft, v.DIBTop, v.BitmapWidth, v.BitmapHeight);
  image_->update();
}

void TScrPreviewForm::Open(const QPoint& centre) {
  Refresh();
  CentreFormAt(this, centre.x(), centre.y());
  ShowForm(this, false);
}

void TScrPreviewForm::Drag(const QPoint& at) {
  if (paint_.Paint().CurrentTab < 0) return;
  const int z = paint_.Paint().CurrentImage().Zoom;
  const std::optional<graphics::Point> scroll = paint_.Navigator().MouseMove(at.x(), at.y(), z);
  if (!scroll) return;
  graphics::PaintView& v = paint_.View();
  v.ScrollX = std::clamp(scroll->X, 0, v.ScrollMaxX());
  v.ScrollY = std::clamp(scroll->Y, 0, v.ScrollMaxY());
  paint_.RenderPaintImage();
  Refresh();
}

void TScrPreviewForm::LeaveImage() {
  QWidget* thumb = paint_.Thumbnail();
  // In screen coordinates, to match QCursor::pos(); Leave is told whether the pointer is off the
  // thumbnail.
  const QRect r(thumb->mapToGlobal(QPoint(0, 0)), thumb->size());
  if (paint_.Navigator().Leave(!r.contains(QCursor::pos()))) close();
}

}  // namespace talvoc::ui
