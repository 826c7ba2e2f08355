// The Watch List window and the watch properties dialog, over the
// BasicDebugger's watch store.
#pragma once

#include <QTimer>

#include <functional>
#include <string>

#include "debugger/basic_debugger.h"
#include "debugger/ui/check_list_form.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

// The dialog holds references to the debugger and the machine, not copies, so both have to outlive
// it.
class TWatchProperties : public TForm {
  Q_OBJECT

 public:
  TWatchProperties(debugger::BasicDebugger& dbg, Machine& m);

  void LoadWatch(int slot);
  bool Okay();
  void Cancel();
  bool Accepted = false;

  QCheckBox* EnabledBox() const { return enabled_; }
  QComboBox* TypeList() const { return type_; }
  QLineEdit* ExpressionEdit() const { return expression_; }
  QCheckBox* BreakBox() const { return break_; }
  QComboBox* VariableBox() const { return variable_; }
  QComboBox* SysVarList() const { return sysvar_; }
  QLineEdit* AddressEdit() const { return address_; }
  QComboBox* SizeList() const { return size_; }
  std::string LastMessage;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void TypeChosen(int type);
  void EnabledClicked();

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  int slot_ = 0;
  // The widget pointers have no default value, so the constructor must set them before an accessor
  // or an event handler reads one.
  QCheckBox* enabled_;
  QComboBox* type_;
  QStackedWidget* pages_;
  QLineEdit* expression_;
  QCheckBox* break_;
  QComboBox* variable_;
  QComboBox* sysvar_;
  QLineEdit* address_;
  QComboBox* size_;
};

class TWatchWindow : public TCheckListForm {
  Q_OBJECT

 public:
  TWatchWindow(debugger::BasicDebugger& dbg, Machine& m);
  // The properties dialog, asked of the window registry when a command
  // needs it (made then, the first time).
  static TWatchProperties* Dialog();

  void AddWatch1Click();
  void UpdateWatchList();
  // Takes a row of the list, which need not equal the watch's slot: with slots 0 and 3 in use, row
  // 1 shows slot 3. SlotEnabled and BoxChanged take the slot.
  void UpdateWatchRow(int row);
  void Refresh();
  void AddNew() override { AddWatch1Click(); }
  void DeleteSelected() override;
  void PropertiesSelected() override;
  void EnableAll(bool enabled) override;
  void DeleteAll() override;

  // Empty unless something assigns it; calling an empty std::function throws
  // std::bad_function_call, so test it first.
  std::function<void(TWatchProperties&)> ShowDialog;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool SlotEnabled(int slot) const override;
  void BoxChanged(QTreeWidgetItem* item, int slot, bool enabled) override;

 private:
  void RefreshIfChanged();

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  // Held by value, so the timer is destroyed with the window and cannot fire after it is gone.
  QTimer repaint_;
  uint64_t shownVersion_ = 0;
};

}  // namespace talvoc::ui
