// The question dialog: one question with an edit box or a combo box and up
// to two buttons. The answer is the empty string when the user cancelled,
// whichever way (Cancel, Esc or the close box).
#pragma once

#include <QString>
#include <QStringList>

#include "ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoc::ui {

class TQueryWindow : public TForm {
  Q_OBJECT

 public:
  TQueryWindow();

  // Shows the question modally, centred on the mouse pointer. With two or
  // more items the combo box lists the items after the first and shows the
  // first; with one item the edit box shows it; without items the edit box
  // keeps its text. An empty okCaption hides Okay.
  void Ask(const QString& caption, const QString& prompt, const QString& okCaption,
           const QString& cancelCaption, const QStringList& items);
  QString Answer;

  QLineEdit* Edit() const { return edit_; }
  QComboBox* Combo() const { return combo_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  void Okay();
  void Cancel();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Layout();
  QLabel* label_;
  QLineEdit* edit_;
  QComboBox* combo_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool answered_ = false;
};

}  // namespace talvoc::ui
