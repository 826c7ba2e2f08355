// The Renumber dialog: start, step and range of a renumbering, checked
// before the renumberer runs.
#pragma once

#include "ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoc::ui {

class TRenumberForm : public TForm {
  Q_OBJECT

 public:
  TRenumberForm();

  // Writes the listing into the program (with a syntax check) and sets the
  // dialog up; false when a line was refused (the dialog is not shown).
  bool Prepare();
  void Okay();

  int StartLine = 10, Step = 10, FromLine = 1, ToLine = 9999, LineCount = 0;
  bool Accepted = false;

  QCheckBox* WholeProgram() const { return whole_; }
  QLineEdit* StartBox() const { return start_; }
  QLineEdit* StepBox() const { return step_; }
  QLineEdit* FromBox() const { return from_; }
  QLineEdit* ToBox() const { return to_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void FollowWholeProgram();
  QCheckBox* whole_;
  QLabel* fromLabel_;
  QLabel* toLabel_;
  QLabel* startLabel_;
  QLabel* stepLabel_;
  QLineEdit* from_;
  QLineEdit* to_;
  QLineEdit* start_;
  QLineEdit* step_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* help_;
  bool empty_ = false;
};

}  // namespace talvoc::ui
