// The memory map window: the 64 KB as a 256 x 256 picture with each
// frame's reads, writes and execution, a highlighted region chosen from the
// list, and "Clear" for the calculator stack.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

#include "debugger/memory_map.h"
#include "platform/fast_dib.h"
#include "ui/form.h"

class QComboBox;
class QPushButton;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

class TMemMapWindow : public TForm {
  Q_OBJECT

 public:
  explicit TMemMapWindow(Machine& m);

  // The GO SUB stack's address and depth (from the ROM traps).
  std::function<std::pair<uint16_t, int>()> GosubStack;

  // Recomputes the region from the list and redraws the whole picture.
  void DrawMap();
  // The region of the list's entry; "Clear" is enabled for the calculator
  // stack only.
  void UpdateRegion();
  void Clear();

  QComboBox* List() const { return list_; }
  QPushButton* ClearButton() const { return clear_; }
  QWidget* Picture() const { return picture_; }
  debugger::TMapRegion Region() const { return region_; }
  const platform::TFastDIB& Map() const { return dib_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  Machine& m_;
  platform::TFastDIB dib_;
  debugger::TMapRegion region_;
  QWidget* picture_;
  QComboBox* list_;
  QPushButton* clear_;
  QTimer timer_;
};

}  // namespace talvoc::ui
