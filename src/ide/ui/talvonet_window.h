// The online-service window: its controls only; nothing is sent, stored or
// logged.
#pragma once

#include "ui/form.h"

class QLineEdit;

namespace talvoc::ui {

class TTalvonetWindow : public TForm {
  Q_OBJECT

 public:
  TTalvonetWindow();
  QLineEdit* User() const { return user_; }
  QLineEdit* Password() const { return password_; }

 private:
  QLineEdit* user_;
  QLineEdit* password_;
};

}  // namespace talvoc::ui
