// The Command History window (entries sent to the listing editor) and the
// GO SUB stack viewer.
#pragma once

#include <QTimer>

#include <functional>
#include <utility>

#include "debugger/basic_debugger.h"
#include "ui/form.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace talvoc {
class Machine;
}
namespace talvoc::ide {
class ListingEditor;
}

namespace talvoc::ui {

class TCommandWindow : public TForm {
  Q_OBJECT

 public:
  TCommandWindow(debugger::BasicDebugger& dbg, Machine& m);

  void UpdateHistoryList();
  void UpdateSendButton();
  // "Send To Edit": the selected entry into the listing editor.
  void SendToEdit();

  QListWidget* List() const { return list_; }
  QPushButton* SendButton() const { return send_; }
  // The listing editor (null while there is none) and the main window.
  std::function<ide::ListingEditor*()> Editor;
  std::function<void()> BringMainWindowToFront;

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  bool Prepare(bool checkOnly);

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  QListWidget* list_;
  QPushButton* send_;
};

class TGOSUBWindow : public TForm {
  Q_OBJECT

 public:
  TGOSUBWindow(debugger::BasicDebugger& dbg, Machine& m);

  void ReadStackFromMemory();
  void Refresh();
  void ShowSource();

  QListWidget* List() const { return list_; }
  QLabel* Count() const { return count_; }
  QPushButton* ShowSourceButton() const { return showSource_; }
  // The GO SUB stack as the traps keep it (top, depth).
  std::function<std::pair<uint16_t, uint16_t>()> StackState;
  std::function<void(int line, int statement)> GoToLine;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void UpdateButton();

  debugger::BasicDebugger& dbg_;
  Machine& m_;
  QLabel* count_;
  QListWidget* list_;
  QPushButton* showSource_;
  QTimer repaint_;
  uint64_t shownVersion_ = ~uint64_t{0};
};

}  // namespace talvoc::ui
