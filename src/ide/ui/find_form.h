// The Find dialog: searches the listing (or an assembler source) for a term,
// which may be a BASIC expression evaluated first.
#pragma once

#include <string>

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
  QRadioButton* Backward() const { return backward_; }
  QRadioButton* FromStart() const { return fromStart_; }
  QCheckBox* CaseSensitive() const { return caseSensitive_; }
  QCheckBox* Expression() const { return expression_; }
  QCheckBox* WholeWord() const { return wholeWord_; }
  QPushButton* FindButton() const { return find_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void TermChanged();
  QComboBox* term_;
  QRadioButton* forward_;
  QRadioButton* backward_;
  QRadioButton* fromStart_;
  QRadioButton* fromCursor_;
  QCheckBox* caseSensitive_;
  QCheckBox* expression_;
  QCheckBox* wholeWord_;
  QPushButton* find_;
  QPushButton* cancel_;
  QPushButton* help_;
};

// Shows one of Find and Replace in the other's place, closing the other.
void TakePlaceOf(TForm* shown, const char* otherName);

}  // namespace talvoc::ui
