// The navigator pop-up: the whole image with the visible part outlined; a
// click or drag moves the paint view there.
#pragma once

#include "ui/form.h"

namespace talvoc::ui {

class TScrPaintForm;

class TScrPreviewForm : public TForm {
  Q_OBJECT

 public:
  explicit TScrPreviewForm(TScrPaintForm& paint);
  // Shows the pop-up centred at a screen point.
  void Open(const QPoint& centre);
  // The picture and outline again.
  void Refresh();
  QWidget* ImageControl() const { return image_; }

 private:
  class NavImageControl;
  void Drag(const QPoint& at);
  void LeaveImage();

  TScrPaintForm& paint_;
  QWidget* image_ = nullptr;
};

}  // namespace talvoc::ui
