// The error report window (a report the running program stopped with: its
// text, line and statement, description and situations, the notify flag;
// Continue or Okay) and the error help window (any report's description).
// Their decisions are the engine's (ide/error_report.h).
#pragma once

#include "ide/error_report.h"
#include "ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace talvoc {
class Machine;
class RomTraps;
namespace ide {
class ListingEditor;
}
}  // namespace talvoc

namespace talvoc::ui {

class TErrorForm : public TForm {
  Q_OBJECT

 public:
  TErrorForm(Machine& m, RomTraps& traps, ide::ListingEditor& editor, Settings& settings,
             QWidget* parent = nullptr);

  // Shows the last report modally; returns when the window has closed.
  // canContinue: from the report trap (true) or View > Last Error (false).
  void ShowError(bool canContinue);
  // The parts of ShowError before the window shows (tests call it).
  void Prepare(bool canContinue);

  const ide::ErrorReportView& View() const { return view_; }
  QPushButton* ContinueButton() const { return continue_; }
  QPushButton* OkayButton() const { return okay_; }
  QCheckBox* NotifyBox() const { return notify_; }
  QLabel* TextLabel() const { return label_; }
  // Opens a help topic (the main window sets it).
  std::function<void(const std::string&)> OpenHelp;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ContinueClick();
  void OkayClick();

  Machine& m_;
  RomTraps& traps_;
  ide::ListingEditor& editor_;
  Settings& settings_;
  ide::ErrorReportView view_;
  QLabel* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QCheckBox* notify_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* continue_ = nullptr;
  QPushButton* okay_ = nullptr;
};

class TErrorDescriptions : public TForm {
  Q_OBJECT

 public:
  explicit TErrorDescriptions(RomTraps& traps, QWidget* parent = nullptr);
  QComboBox* List() const { return combo_; }
  QLabel* Description() const { return text_; }
  std::function<void(const std::string&)> OpenHelp;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ComboBox1Change();
  RomTraps& traps_;
  QComboBox* combo_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace talvoc::ui
