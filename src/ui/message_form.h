// The busy notice: a small window with a caption and a message, shown while
// a long operation runs; the machine is stopped and the main window takes
// no input meanwhile.
#pragma once

#include <QString>

#include "ui/form.h"

class QLabel;

namespace talvoc::ui {

class TMessageForm : public TForm {
  Q_OBJECT

 public:
  TMessageForm();
  void ShowBusy(const QString& caption, const QString& message);
  void HideBusy();
  bool WasRunning = false;
  QLabel* Label() const { return label_; }

 private:
  QLabel* label_;
};

}  // namespace talvoc::ui
