// The memory viewer window: the hex grid over a copy of the emulated memory
// (all 64 KB, or one block shown modally), the address box with Go and
// Find, and the status line.
#pragma once

#include <QPoint>
#include <QString>

#include "debugger/hex_document.h"
#include "debugger/memory_viewer.h"
#include "ui/form.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

class THexGrid;

class THexWindow : public TForm {
  Q_OBJECT

 public:
  explicit THexWindow(Machine& m);

  // Loads a copy of Length bytes from Start; 0 or 65536 is the whole memory.
  void ShowBlock(int32_t start, int32_t length, const QString& caption);
  // The System Variables window's way in: one block, centred at a screen
  // point, shown modally (the machine paused); returns once it is closed.
  void EditBlock(int32_t start, int32_t length, const QString& caption, QPoint centre);

  THexGrid* Grid() const { return grid_; }
  QComboBox* AddressBox() const { return address_; }
  QLabel* Status() const { return status_; }
  debugger::TMemoryViewer& Viewer() { return viewer_; }

  void Go();
  void Find();
  void Okay();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void GridTouched();
  void ShowStatus();
  void ShowTopOffset();
  void FitBytesPerRow();
  void RedrawScreen();

  Machine& m_;
  debugger::THexDocument doc_;
  debugger::TMemoryViewer viewer_;
  THexGrid* grid_;
  QComboBox* address_;
  QPushButton* go_;
  QPushButton* find_;
  QLabel* status_;
};

}  // namespace talvoc::ui
