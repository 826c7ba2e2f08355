// The tape window's two small dialogs: the block properties (name, autostart
// line or start address of an entry) and the add-memory-block question.
#pragma once

#include <cstdint>

#include "files/tape.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace talvoc::ui {

class TBlockProperties : public TForm {
 public:
  TBlockProperties();

  // Edits entry index of tape; shown modally by the caller.
  void Edit(TapeList& tape, size_t index);
  bool Cancelled = true;
  int EntryIndex = -1;

  void Okay();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void EnabledClick();
  TapeList* tape_ = nullptr;
  QLabel* heading_;
  QStackedWidget* pages_;
  QLineEdit *programName_, *line_, *codeName_, *start_, *length_, *varName_;
  QCheckBox* enabled_;
  QLabel* lineLabel_;
};

class TMemBlockWindow : public TForm {
 public:
  TMemBlockWindow();

  // The values accepted by Okay; both 0 after Cancel or a close by the frame.
  uint16_t BlockStart = 0, BlockLength = 0;

  void Okay();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool accepted_ = false;
  QLineEdit *start_, *length_;
};

}  // namespace talvoc::ui
