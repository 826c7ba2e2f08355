// The CPU monitor window: the disassembly view with its cursor, links and
// breakpoints, the registers and flags (shown and editable), and Run/Stop,
// Run To, Step, Step Over and Exit Func. It follows PC once per frame while
// it shows (the machine's debugger hook). The address symbols are the
// program's: the window draws with them and follows them while it shows.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "core/machine.h"
#include "debugger/cpu_monitor.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace talvoc {
struct Settings;
}

namespace talvoc::ui {

class TCPUView;

class TCPUWindow : public TForm, public DebugHooks {
  Q_OBJECT

 public:
  TCPUWindow(Machine& m, Settings& options, debugger::TAddressSymbols& symbols);
  ~TCPUWindow() override;

  debugger::TCPUMonitor& Monitor() { return *monitor_; }
  QWidget* View() const;
  QPushButton* RunButton() const { return run_; }
  QLineEdit* RegisterEdit(int index) const { return edits_[static_cast<size_t>(index)]; }

  // The idle pump stopped the machine at a CPU break.
  void BreakHit(bool wasRunning);
  // The machine was started or stopped (by any window): the buttons follow.
  void RunningChanged();
  // A direct command started: the machine runs a program, and the window,
  // when shown, refreshes at the new PC.
  void CommandStarted();
  // Refreshes for the current PC, with the buttons for the run state.
  void FormShow();
  void PaintView();
  void RefreshRegisters();
  void ApplyRegisterEdits();

  // DebugHooks: after each emulation call while the window shows.
  void UpdateCPUWindowAtPC(Machine& m) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The register names PC to HL' jump to the register's value.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class TCPUView;
  void SetButtons();
  void ShowAddressBox();
  void GoToAddressBox();
  void Step();

  Machine& m_;
  Settings& options_;
  std::unique_ptr<debugger::TCPUMonitor> monitor_;
  TCPUView* view_;
  QScrollBar* scroll_;
  QLineEdit* address_;
  std::array<QLineEdit*, debugger::kRegisterEdits> edits_{};
  std::array<QLabel*, 8> flagLabels_{};
  std::array<QCheckBox*, 8> flags_{};
  QCheckBox* interrupts_;
  QLineEdit* banks_;
  QPushButton* run_;
  QPushButton* runTo_;
  QPushButton* step_;
  QPushButton* stepOver_;
  QPushButton* exitFunc_;
  bool updating_ = false;
};

}  // namespace talvoc::ui
