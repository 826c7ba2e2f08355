// The Variables window (the program's variables with their kinds and
// contents; numbers and strings edited through a question, arrays and FOR
// loops in the special editor) and the special variable editor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/basic_debugger.h"
#include "debugger/variables_view.h"
#include "ui/form.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

// Asks one question (caption, prompt, first text); the answer, empty when
// the user cancelled or left it empty.
using AskFn = std::function<std::string(const std::string& caption, const std::string& prompt,
                                        const std::string& text)>;
// Shows a refusal (text, caption) with a warning icon.
void ShowDebuggerWarning(const std::string& text, const std::string& caption);

class TSpecialVarsWindow : public TForm {
  Q_OBJECT

 public:
  TSpecialVarsWindow(debugger::BasicDebugger& dbg, Machine& m);

  bool EditArray(uint16_t address);
  bool EditFORVariable(uint16_t address);
  // Array mode: puts the edit box over a row; Enter applies it.
  void EditRow(int row);
  void ApplyRow();
  // FOR mode: Enter in edit 1-5.
  void ApplyField(int which);
  void Okay();
  void Cancel();

  QListWidget* Rows() const { return rows_; }
  QLineEdit* RowEdit() const { return rowEdit_; }
  QLineEdit* Field(int which) const { return fields_[which - 1]; }
  QGroupBox* Group() const { return group_; }
  std::string LastMessage;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Refuse(const debugger::DialogMessage& d);
  void PlaceRowEdit();

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  debugger::SpecialVarEdit edit_;
  int editRow_ = -1;
  bool closing_ = false;
  QGroupBox* group_;
  QStackedWidget* pages_;
  QListWidget* rows_;
  QLineEdit* rowEdit_;
  QLineEdit* fields_[5];
};

class TVariablesWindow : public TForm {
  Q_OBJECT

 public:
  TVariablesWindow(debugger::BasicDebugger& dbg, Machine& m);
  // The special editor, asked of the window registry when an array or a
  // FOR variable is edited (made then, the first time).
  static TSpecialVarsWindow* SpecialEditor();

  void UpdateVarsList();
  bool VarExists(std::string_view name) const { return names_.Exists(name); }
  // Edit and Watch for a row (-1: the selected one).
  void EditVariable(int row = -1);
  void WatchVariable(int row = -1);
  // The row of a variable's name, -1 when not listed.
  int RowOfName(std::string_view name) const;
  // Disables editing while the program runs.
  void SetRunning(bool running);

  QTreeWidget* List() const { return list_; }
  QPushButton* EditButton() const { return edit_; }
  QPushButton* WatchButton() const { return watch_; }
  const std::vector<debugger::VariableRow>& Variables() const { return rows_; }

  AskFn Ask;
  std::function<void(TSpecialVarsWindow&)> ShowSpecial;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void UpdateCommands();
  int SelectedRow() const;

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  std::vector<debugger::VariableRow> rows_;
  debugger::VariableNames names_;
  QTreeWidget* list_;
  QPushButton* edit_;
  QPushButton* watch_;
  QMenu* popup_;
  QAction* editItem_;
  QAction* watchItem_;
  bool running_ = false;
};

}  // namespace talvoc::ui
