// The Find dialog: searches the listing (or an assembler source) for a term,
// which may be a BASIC expression evaluated first.
#pragma once

#include <string>

#include "ide/ui/find_terms.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace talvoc::ui {

class TFindForm : public TForm {
  Q_OBJECT

 public:
  TFindForm();

  // 0: the listing; 1: the assembler editor.
  int Target = 0;
  // One search. fromDialog: started by the dialog (its origin applies);
  // otherwise from the cursor (Find Next).
  void FindNext(bool fromDialog);

  QComboBox* Term() const { return term_; }
  QRadioButton* Backward() const { return choices_.Backward; }
  QRadioButton* FromStart() const { return choices_.FromStart; }
  QCheckBox* CaseSensitive() const { return choices_.Options[0]; }
  QCheckBox* Expression() const { return choices_.Options[1]; }
  QCheckBox* WholeWord() const { return choices_.Options[2]; }
  QPushButton* FindButton() const { return find_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void TermChanged();
  QComboBox* term_;
  SearchChoices choices_{};
  QPushButton* find_;
  QPushButton* cancel_;
  QPushButton* help_;
};

// Shows one of Find and Replace in the other's place, closing the other.
void TakePlaceOf(TForm* shown, const char* otherName);

}  // namespace talvoc::ui
