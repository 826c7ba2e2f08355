// The Breakpoints window (the list of BASIC breakpoints with their counts)
// and the breakpoint properties dialog. Both show and edit the
// BasicDebugger's breakpoint store; the main window hands them the listing's
// services as callbacks.
#pragma once

#include <QTimer>

#include <functional>
#include <string>

#include "debugger/basic_debugger.h"
#include "debugger/ui/check_list_form.h"
#include "ui/form.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

// What the breakpoint windows need of the listing editor.
struct ListingHooks {
  std::function<std::string(int line, int statement)> StatementText;
  std::function<void()> DrawListing;
  std::function<void(int line, int statement)> GoToLine;
  // The editor cursor's line and statement.
  std::function<std::pair<int, int>()> Cursor;
};

class TBPProperties : public TForm {
  Q_OBJECT

 public:
  TBPProperties(debugger::BasicDebugger& dbg, Machine& m);

  void LoadBreakpoint(int slot);
  // Okay: stores the fields (true) or shows why not (false, stays open).
  bool Okay();
  bool Cancelled = true;
  int Slot() const { return slot_; }

  QCheckBox* EnabledBox() const { return enabled_; }
  QCheckBox* BreakBox() const { return break_; }
  QLineEdit* LineEdit() const { return line_; }
  QLineEdit* StatementEdit() const { return statement_; }
  QLineEdit* ConditionEdit() const { return condition_; }
  QLineEdit* LogEdit() const { return log_; }
  QCheckBox* LogAsExpressionBox() const { return logExpr_; }
  // The last refusal shown (its text), for the windows' tests.
  std::string LastMessage;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void EnabledClicked();
  void Refuse(const debugger::DialogMessage& d);

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  int slot_ = 0;
  QTabWidget* pages_;
  QCheckBox* enabled_;
  QCheckBox* break_;
  QLineEdit* line_;
  QLineEdit* statement_;
  QLineEdit* condition_;
  QLineEdit* log_;
  QCheckBox* logExpr_;
};

class TBreakpointsWindow : public TCheckListForm {
  Q_OBJECT

 public:
  TBreakpointsWindow(debugger::BasicDebugger& dbg, Machine& m, ListingHooks hooks);
  // The properties dialog, asked of the window registry when a command
  // needs it (made then, the first time).
  static TBPProperties* Dialog();

  // Adds at an empty statement or deletes the breakpoint there; the new
  // slot or -1.
  int ToggleBreakpoint(int line, int statement);
  // The Add command: atCursor for the main window's command.
  void AddBreakpoint1Click(bool atCursor);
  void UpdateBreakpointList();
  void UpdateBreakpointRow(int slot);
  void ViewSource();
  void AddNew() override { AddBreakpoint1Click(false); }
  void DeleteSelected() override;
  void PropertiesSelected() override;
  void EnableAll(bool enabled) override;
  void DeleteAll() override;

  // Shows the properties dialog modally (tests replace it).
  std::function<void(TBPProperties&)> ShowDialog;

 protected:
  void showEvent(QShowEvent* e) override;
  bool SlotEnabled(int slot) const override;
  void BoxChanged(QTreeWidgetItem* item, int slot, bool enabled) override;

 private:
  void RefreshIfChanged();
  void Warn(std::string_view text);

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  ListingHooks hooks_;
  QTimer repaint_;
  uint64_t shownVersion_ = 0;
};

}  // namespace talvoc::ui
