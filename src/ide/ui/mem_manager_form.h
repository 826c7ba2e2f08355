// The memory block manager, an unfinished tool behind a hidden menu item:
// a list of named memory blocks, a ruler of the 64 KB address space with the
// Spectrum's fixed regions, and a hex grid over a copy of memory (edits stay
// in the copy).
#pragma once

#include <QImage>

#include <memory>
#include <optional>

#include "debugger/hex_document.h"
#include "ide/mem_blocks.h"
#include "ui/form.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

class THexGrid;

class TMemManagerForm : public TForm {
 public:
  TMemManagerForm(Machine& machine, const Settings& settings);

  ide::MemBlockTable& Blocks() { return *blocks_; }
  void RefreshBlockList();
  void DrawRuler();
  // A mouse over the ruler at x (dragging: the grid follows).
  void RulerMouse(int x, bool dragging);
  THexGrid* Grid() const { return grid_; }
  QImage Ruler() const { return ruler_; }
  QLineEdit* AddressBox() const { return address_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Apply();
  Machine& m_;
  const Settings& s_;
  std::unique_ptr<ide::MemBlockTable> blocks_ = std::make_unique<ide::MemBlockTable>();
  debugger::THexDocument doc_;
  QTreeWidget* list_;
  QLabel* image_;
  THexGrid* grid_;
  QLineEdit* address_;
  QImage ruler_;
  std::optional<int> mouseX_;
  bool dragging_ = false;
  bool updating_ = false;
  std::optional<QString> appliedText_;
};

}  // namespace talvoc::ui
