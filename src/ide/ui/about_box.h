// The about box.
#pragma once

#include "ui/form.h"

class QLabel;
class QPushButton;

namespace talvoc::ui {

class TAboutBox : public TForm {
  Q_OBJECT

 public:
  TAboutBox();
  QPushButton* OkButton() const { return ok_; }

 private:
  // Created in the constructor and owned by its parent widget, not by this pointer.
  QPushButton* ok_;
};

}  // namespace talvoc::ui
