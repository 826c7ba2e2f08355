// The Replace dialog: replaces the next match, or all of them, in the
// listing (or an assembler source).
#pragma once

#include "ide/ui/find_terms.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace talvoc::ui {

class TReplaceForm : public TForm {
  Q_OBJECT

 public:
  TReplaceForm();

  // 0: the listing; 1: the assembler editor.
  int Target = 0;
  enum class Started { Dialog, ReplaceAll, Menu };
  // One replacement (Dialog: the dialog's origin applies; Menu: Replace
  // Next, from the cursor), or all of them.
  void DoReplace(Started how);

  QComboBox* Term() const { return term_; }
  QComboBox* Replacement() const { return replacement_; }
  QRadioButton* Backward() const { return choices_.Backward; }
  QRadioButton* FromStart() const { return choices_.FromStart; }
  QCheckBox* CaseSensitive() const { return choices_.Options[0]; }
  QCheckBox* FindExpression() const { return choices_.Options[1]; }
  QCheckBox* ReplaceExpression() const { return choices_.Options[2]; }
  QPushButton* ReplaceButton() const { return replace_; }
  QPushButton* ReplaceAllButton() const { return replaceAll_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void TermChanged();
  QComboBox* term_;
  SearchChoices choices_{};
  QComboBox* replacement_;
  QPushButton* replace_;
  QPushButton* replaceAll_;
  QPushButton* cancel_;
  QPushButton* help_;
};

}  // namespace talvoc::ui
