// The binary import window: a queue of binary objects, each turned by Okay
// into DATA lines, a REM code line or program text (handed to the Add
// Program Lines window) or bytes poked into memory.
#pragma once

#include "files/binary_queue.h"
#include "ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace talvoc::ui {

class TBinaryWindow : public TForm {
 public:
  TBinaryWindow();

  BinaryQueue& Queue() { return queue_; }
  void AddBinaryObject(std::string name, std::string data) { queue_.AddBinaryObject(std::move(name), std::move(data)); }
  void AddTypedBinaryObject(std::string name, std::string data, BinaryImportType type, uint16_t address) {
    queue_.AddTypedBinaryObject(std::move(name), std::move(data), type, address);
  }
  void ClearBinaryObjects() { queue_.ClearBinaryObjects(); }
  void DeleteBinaryObject(size_t index) { queue_.DeleteBinaryObject(index); }
  void RefreshObjectList();
  // Stores the panel into the edited object, then shows the panel of type.
  void ShowImportOptions(BinaryImportType type);
  // The type menu's choice for the selected object.
  void SetSelectedType(BinaryImportType type);
  void Okay();
  int EditedIndex = -1;

  QTreeWidget* List() const { return list_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int SelectedRow() const;
  void SelectionChanged();
  void StoreOptions();
  void PlaceDropButton();
  void Enabling();

  BinaryQueue queue_;
  QTreeWidget* list_;
  QToolButton* drop_;
  QMenu* typeMenu_;
  QLabel* heading_;
  QStackedWidget* panels_;
  QLineEdit *perLine_, *start_, *step_, *dataAddress_, *remLine_, *remAddress_, *memAddress_;
  QCheckBox *pokes_, *stub_, *jump_;
  QLabel *dataAddressLabel_, *remAddressLabel_, *message_;
  QPushButton *ok_, *delete_;
};

}  // namespace talvoc::ui
