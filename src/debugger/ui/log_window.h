// The log window (timed lines of REM log, breakpoints, failing watches and
// the file services) and the Evaluate window (a BASIC expression evaluated
// against the machine, kept as a watch on request).
#pragma once

#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "basic/evaluator.h"
#include "debugger/basic_debugger.h"
#include "ui/form.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

class TLogWindow : public TForm {
  Q_OBJECT

 public:
  explicit TLogWindow(debugger::DebugLog& log);

  QPlainTextEdit* Memo() const { return memo_; }
  void Clear();
  // Writes the lines to a file the user chooses.
  void SaveAs();
  // Shows the lines added since the last refresh.
  void Refresh();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  debugger::DebugLog& log_;
  QPlainTextEdit* memo_;
  QTimer repaint_;
  uint64_t shownVersion_ = ~uint64_t{0};
  uint64_t shownTotal_ = 0;  // lines shown since the last Clear, dropped ones counted
};

class TEvaluationWindow : public TForm {
  Q_OBJECT

 public:
  // rom: the unpatched 48K ROM for the window's own evaluator.
  TEvaluationWindow(debugger::BasicDebugger& dbg, Machine& m, std::span<const uint8_t> rom);
  ~TEvaluationWindow() override;

  QComboBox* Box() const { return box_; }
  QPlainTextEdit* Result() const { return result_; }
  QPushButton* EvaluateButton() const { return evaluate_; }
  QPushButton* AddWatchButton() const { return addWatch_; }
  basic::ExpressionEvaluator& Evaluator() { return *evaluator_; }
  bool Running() const { return worker_.joinable(); }

  // Enter or "Evaluate": starts an evaluation, or stops the running one.
  void EvaluateClicked();
  void AddAsWatch();
  // Called when a watch was added (the Watch List rebuilds when shown).
  // Holds the emulation pump while the private machine runs.
  std::function<void(bool)> HoldPump;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Start(const std::string& text);
  void Finish();
  void Stop();
  void TextChanged();

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  std::unique_ptr<basic::ExpressionEvaluator> evaluator_;
  std::unique_ptr<Machine> copy_;
  basic::TExpression expression_;
  std::thread worker_;
  std::atomic<bool> done_{false};
  std::atomic<bool> finished_{false};
  QTimer poll_;
  std::vector<std::string> history_;
  QComboBox* box_;
  QPlainTextEdit* result_;
  QPushButton* evaluate_;
  QPushButton* addWatch_;
};

}  // namespace talvoc::ui
