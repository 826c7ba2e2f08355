// The debugger's list windows with check boxes (Breakpoints, Watch List):
// one row per used slot, the box ticked for Enabled, a guard while rows are
// written so the box handler ignores them, "Delete" and "Properties" only
// with a row selected, and a popup menu with the row's commands when a row
// is selected and the list's commands otherwise.
#pragma once

#include <QStringList>

#include <string>
#include <vector>

#include "ui/form.h"

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace talvoc::ui {

class TCheckListForm : public TForm {
  Q_OBJECT

 public:
  QTreeWidget* List() const { return list_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* PropertiesButton() const { return properties_; }
  bool Updating() const { return updating_; }
  // Prepares the popup menu for the present selection.
  QMenu* PreparePopup();

  virtual void AddNew() = 0;
  virtual void DeleteSelected() = 0;
  virtual void PropertiesSelected() = 0;
  virtual void EnableAll(bool enabled) = 0;
  virtual void DeleteAll() = 0;

 protected:
  struct Design {
    QString Caption;
    QStringList Columns;  // after the check box column
    std::vector<int> Widths;  // of those columns (0: as it comes)
    QString AddItem;          // "Add Breakpoint..."
    std::vector<QString> RowItems;  // row commands after Delete, before Properties
    bool Refresh = false;     // a "Refresh" button and popup item
    std::string HelpPage;
  };
  TCheckListForm(const QString& name, const Design& design);

  // The selected row's slot; -1 without a selection.
  int SelectedSlot() const;
  // The row commands given in the design, in order.
  QAction* RowItem(size_t i) const { return rowItems_[i]; }
  QAction* RefreshItem() const { return refreshItem_; }
  QPushButton* RefreshButton() const { return refreshButton_; }
  // Opens the window wide enough to show every column whole.
  void FitWidthToColumns();
  // Rows are written between these two.
  void BeginRows();
  void EndRows();
  QTreeWidgetItem* AddRow(const QStringList& cells, int slot, bool enabled);
  void SelectionChanged();

  // The slot's Enabled, and its change by the row's box.
  virtual bool SlotEnabled(int slot) const = 0;
  virtual void BoxChanged(QTreeWidgetItem* item, int slot, bool enabled) = 0;

  void keyPressEvent(QKeyEvent* e) override;

  bool updating_ = false;

 private:
  void ItemChanged(QTreeWidgetItem* item, int column);

  QTreeWidget* list_;
  QPushButton* delete_;
  QPushButton* properties_;
  QPushButton* refreshButton_ = nullptr;
  QMenu* popup_;
  QAction* enabledItem_;
  QAction* deleteItem_;
  std::vector<QAction*> rowItems_;
  QAction* propertiesItem_;
  QAction* addItem_;
  QAction* separator_;
  QAction* enableAllItem_;
  QAction* disableAllItem_;
  QAction* deleteAllItem_;
  QAction* refreshItem_ = nullptr;
};

}  // namespace talvoc::ui
