// The profile results window: the program's statements with their share of
// the profiled run's time as bars, the total, the time of the selected
// rows, and the switch that turns profiling on and off. The profiler is the
// BASIC debugger's (it books runs whether or not this window was made): the
// window reads it when it shows and follows the switch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/basic_debugger.h"
#include "debugger/profiler.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

// The main window's listing text (empty while there is no editor).
std::string MainListingText();

class TProfileForm : public TForm {
  Q_OBJECT

 public:
  TProfileForm(debugger::BasicDebugger& dbg, Machine& m);

  // The current program's file path for the "Project" label.
  std::function<std::string()> ProjectFileName;

  debugger::TProfiler& Profiler() { return dbg_.Profiler; }
  // "New"/"Stop".
  void NewOrStop();
  void RefreshProfileResults();
  // "Show Selected" / "Show All".
  void ShowSelected();

  QTreeWidget* List() const { return list_; }
  QLabel* TotalLabel() const { return total_; }
  QLabel* ProjectLabel() const { return project_; }
  QLabel* SelectionLabel() const { return selection_; }
  QCheckBox* Relative() const { return relative_; }
  QPushButton* NewButton() const { return new_; }
  QPushButton* RefreshButton() const { return refresh_; }
  QPushButton* ShowSelectedButton() const { return showSelected_; }

  std::vector<debugger::TProfileStatement> ShownStatements;
  bool ShowingSelection = false;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void SelectionChanged();
  void FitContentsColumn();

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  QTreeWidget* list_;
  QLabel* total_;
  QLabel* project_;
  QLabel* selection_;
  QCheckBox* relative_;
  QPushButton* new_;
  QPushButton* refresh_;
  QPushButton* showSelected_;
};

}  // namespace talvoc::ui
