/*
 * Builds a table of check box rows with a button row and a popup menu, and leaves what the
 * commands do to the virtual methods of the derived window. A derived class writes its rows
 * between BeginRows and EndRows, and each row carries a slot number by which the later commands
 * find their entry. Buttons, menu items and the Delete key end in the same virtuals, while a
 * changed box goes through ItemChanged to BoxChanged.
 */
#include "debugger/ui/check_list_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/ide_services.h"

namespace talvoc::ui {

TCheckListForm::TCheckListForm(const QString& name, const Design& design) : TForm(name) {
  setWindowTitle(design.Caption);
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels(QStringList{QString()} + design.Columns);
  list_->setColumnWidth(0, 20);
  // Column 0 holds the check box, so Widths[i] belongs to column i + 1: widths of {0, 60} leave
  // column 1 as it comes and make column 2 60 pixels wide.
  for (size_t i = 0; i < design.Widths.size(); ++i)
    if (design.Widths[i] > 0) list_->setColumnWidth(static_cast<int>(i) + 1, design.Widths[i]);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  outer->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Add New..."), client);
  delete_ = new QPushButton(QStringLiteral("Delete"), client);
  properties_ = new QPushButton(QStringLiteral("Properties"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  buttons->addWidget(add);
  buttons->addWidget(delete_);
  buttons->addWidget(properties_);
  buttons->addStretch();
  buttons->addWidget(help);
  if (design.Refresh) {
    refreshButton_ = new QPushButton(QStringLiteral("Refresh"), client);
    buttons->addWidget(refreshButton_);
  }
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);

  popup_ = new QMenu(this);
  enabledItem_ = popup_->addAction(QStringLiteral("Enabled"));
  enabledItem_->setCheckable(true);
  deleteItem_ = popup_->addAction(QStringLiteral("Delete"));
  for (const QString& text : design.RowItems) rowItems_.push_back(popup_->addAction(text));
  propertiesItem_ = popup_->addAction(QStringLiteral("Properties"));
  addItem_ = popup_->addAction(design.AddItem);
  separator_ = popup_->addSeparator();
  enableAllItem_ = popup_->addAction(QStringLiteral("Enable All"));
  disableAllItem_ = popup_->addAction(QStringLiteral("Disable All"));
  deleteAllItem_ = popup_->addAction(QStringLiteral("Delete All"));
  if (design.Refresh) refreshItem_ = popup_->addAction(QStringLiteral("Refresh"));

  // The lambdas call the virtuals when the click comes, by which time the derived object is
  // complete. A command's button and menu item share one method.
  connect(add, &QPushButton::clicked, this, [this] { AddNew(); });
  connect(addItem_, &QAction::triggered, this, [this] { AddNew(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(deleteItem_, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(properties_, &QPushButton::clicked, this, [this] { PropertiesSelected(); });
  connect(propertiesItem_, &QAction::triggered, this, [this] { PropertiesSelected(); });
  connect(enableAllItem_, &QAction::triggered, this, [this] { EnableAll(true); });
  connect(disableAllItem_, &QAction::triggered, this, [this] { EnableAll(false); });
  connect(deleteAllItem_, &QAction::triggered, this, [this] { DeleteAll(); });
  // The popup's Enabled sets the row's box, which goes through its handler.
  connect(enabledItem_, &QAction::triggered, this, [this](bool on) {
    // triggered comes from the user's choice and not from the setChecked in PreparePopup, so
    // preparing the menu changes no row.
    if (QTreeWidgetItem* item = list_->currentItem()) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  // Copied, because design is a reference that may no longer be valid when Help is clicked.
  const std::string page = design.HelpPage;
  connect(help, &QPushButton::clicked, this, [page] {
    if (IdeServices* s = Services()) s->ShowHelp(page);
  });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(list_, &QTreeWidget::itemChanged, this, &TCheckListForm::ItemChanged);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TCheckListForm::SelectionChanged);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PreparePopup()->popup(list_->viewport()->mapToGlobal(at)); });
  // The list is still empty here, so Delete and Properties start disabled.
  SelectionChanged();
}

// Takes the larger of the layout's own width and the columns plus frame, scroll bar and margins.
// Columns of 200, a frame and bar of 18 and margins of 9 + 9 ask for 236. Call it once the column
// widths are set.
void TCheckListForm::FitWidthToColumns() {
  int columns = 0;
  for (int i = 0; i < list_->columnCount(); ++i) columns += list_->columnWidth(i);
  const int frame = 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
  const QMargins margins = centralWidget()->layout()->contentsMargins();
  const QSize own = sizeHint();
  resize(std::max(own.width(), columns + frame + margins.left() + margins.right()), own.height());
}

// The current item may be unselected, so both are checked before its slot is read.
int TCheckListForm::SelectedSlot() const {
  const QTreeWidgetItem* item = list_->currentItem();
  return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : -1;
}

// The flag goes up before the list is cleared. Clearing deletes the items, so row pointers kept
// from AddRow are invalid afterwards.
void TCheckListForm::BeginRows() {
  updating_ = true;
  list_->clear();
}

// The tree takes ownership of the item. The slot is stored with the row, so it need not equal the
// row's position.
QTreeWidgetItem* TCheckListForm::AddRow(const QStringList& cells, int slot, bool enabled) {
  auto* item = new QTreeWidgetItem(QStringList{QString()} + cells);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
  item->setData(0, Qt::UserRole, slot);
  list_->addTopLevelItem(item);
  return item;
}

void TCheckListForm::EndRows() {
  updating_ = false;
  SelectionChanged();
}

// The tree reports every change of an item's data, not just ticks. Comparing the box with the
// stored state filters out the rest: if slot 3 is enabled and its box is cleared, the two differ
// and BoxChanged gets false.
void TCheckListForm::ItemChanged(QTreeWidgetItem* item, int column) {
  if (updating_ || column != 0) return;
  const int slot = item->data(0, Qt::UserRole).toInt();
  const bool on = item->checkState(0) == Qt::Checked;
  if (SlotEnabled(slot) != on) BoxChanged(item, slot, on);
}

void TCheckListForm::SelectionChanged() {
  const bool selected = SelectedSlot() >= 0;
  delete_->setEnabled(selected);
  properties_->setEnabled(selected);
}

// A selected row brings up the row commands, no selection the list commands; a Refresh item stays
// visible in both cases.
QMenu* TCheckListForm::PreparePopup() {
  const int slot = SelectedSlot();
  const bool row = slot >= 0;
  enabledItem_->setVisible(row);
  deleteItem_->setVisible(row);
  propertiesItem_->setVisible(row);
  for (QAction* a : rowItems_) a->setVisible(row);
  for (QAction* a : {addItem_, separator_, enableAllItem_, disableAllItem_, deleteAllItem_}) a->setVisible(!row);
  const bool any = list_->topLevelItemCount() > 0;
  for (QAction* a : {enableAllItem_, disableAllItem_, deleteAllItem_}) a->setEnabled(any);
  // The tick is read afresh from the slot's state, as the menu is reused for each row.
  if (row) enabledItem_->setChecked(SlotEnabled(slot));
  return popup_;
}

void TCheckListForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && SelectedSlot() >= 0) {
    DeleteSelected();
    return;
  }
  TForm::keyPressEvent(e);
}

}  // namespace talvoc::ui
