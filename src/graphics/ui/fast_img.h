// A control that shows a 32-bit bitmap at its top-left corner (or centred)
// and hands its mouse events to the window that owns it.
#pragma once

#include <QWidget>

#include <functional>

#include "platform/fast_dib.h"

namespace talvoc::ui {

class TFastIMG : public QWidget {
 public:
  explicit TFastIMG(QWidget* parent = nullptr) : QWidget(parent) {}

  platform::TFastDIB Bitmap;
  bool Centred = false;
  // Button (Qt::MouseButton), buttons held (Qt::MouseButtons) and position.
  std::function<void(int button, int buttons, int x, int y, QPoint global)> OnDown, OnUp;
  std::function<void(int buttons, int x, int y, QPoint global)> OnMove;
  std::function<void()> OnExit;

  // The bitmap takes the control's size.
  void SizeBitmapToControl() { Bitmap.SetSize(width(), height(), 32); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

}  // namespace talvoc::ui
