// The System Variables window: the 71 system variables with their
// addresses and values, refreshed on demand, at every stop or by a timer;
// a value edited through a question (the long ones in the memory viewer) or
// turned into a watch.
#pragma once

#include <QTimer>

#include <functional>
#include <string>

#include "debugger/basic_debugger.h"
#include "debugger/ui/variables_window.h"
#include "ui/form.h"

class QComboBox;
class QMenu;
class QTreeWidget;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

class TSysVarsWindow : public TForm {
  Q_OBJECT

 public:
  TSysVarsWindow(debugger::BasicDebugger& dbg, Machine& m);

  void UpdateSysVars(bool listOnly);
  // Chooses an update choice by its index.
  void SetUpdateChoice(int index);
  void EditSysVar(int row = -1);
  void WatchSysVar(int row = -1);
  bool UpdateOnStep = true;

  QTreeWidget* List() const { return list_; }
  QComboBox* Choice() const { return choice_; }
  QTimer& Timer() { return timer_; }

  AskFn Ask;
  // Shows bytes of memory modally in the memory viewer (address, size, name).
  std::function<void(uint16_t, int, const std::string&)> ShowMemory;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FillSysVarList();
  int SelectedRow() const;

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  QTreeWidget* list_;
  QComboBox* choice_;
  QMenu* popup_;
  QTimer timer_;
};

}  // namespace talvoc::ui
