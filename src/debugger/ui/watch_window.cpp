/*
 * Shows the watches with their results and edits the properties of one. The debugger owns the
 * watches in numbered slots; each row carries its slot, while TWatchProperties works on the slot
 * given to LoadWatch. Adding, deleting or changing a watch is followed by a rebuild of the whole
 * list, whereas new results only rewrite the result cells. A timer running while the list is
 * visible compares the debugger's version number with the last one shown to find out when that is
 * needed.
 */
#include "debugger/ui/watch_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "basic/variables_area.h"
#include "debugger/sys_var_table.h"
#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {


// --- The properties dialog -----------------------------------------------------------------

TWatchProperties::TWatchProperties(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("WatchProperties")), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("Watch Properties"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  auto* top = new QFormLayout;
  enabled_ = new QCheckBox(QStringLiteral("Enabled"), client);
  type_ = new QComboBox(client);
  // The order is fixed: an entry's index is the watch type stored in the slot and also the number
  // of the page shown for it.
  type_->addItems({QStringLiteral("Expression"), QStringLiteral("Variable"), QStringLiteral("System Variable"),
                   QStringLiteral("Memory Address")});
  top->addRow(enabled_);
  top->addRow(QStringLiteral("Watch Type"), type_);
  outer->addLayout(top);
  pages_ = new QStackedWidget(client);
  auto* p0 = new QWidget;
  auto* f0 = new QFormLayout(p0);
  expression_ = new QLineEdit(p0);
  break_ = new QCheckBox(QStringLiteral("Break on non-zero  "), p0);
  f0->addRow(QStringLiteral("Expression"), expression_);
  f0->addRow(break_);
  auto* p1 = new QWidget;
  auto* f1 = new QFormLayout(p1);
  variable_ = new QComboBox(p1);
  variable_->setEditable(true);
  f1->addRow(QStringLiteral("Variable"), variable_);
  auto* p2 = new QWidget;
  auto* f2 = new QFormLayout(p2);
  sysvar_ = new QComboBox(p2);
  // Added in table order, so the index in the box is the system variable's index.
  for (const debugger::TSysVar& v : debugger::SysVarTable()) sysvar_->addItem(Q(v.Name));
  sysvar_->setCurrentIndex(0);
  f2->addRow(QStringLiteral("System Variable"), sysvar_);
  auto* p3 = new QWidget;
  auto* f3 = new QFormLayout(p3);
  address_ = new QLineEdit(p3);
  size_ = new QComboBox(p3);
  // The index is stored as the size: 0 for Byte, 1 for Word, 2 for DWord.
  size_->addItems({QStringLiteral("Byte"), QStringLiteral("Word"), QStringLiteral("DWord")});
  f3->addRow(QStringLiteral("Address"), address_);
  f3->addRow(QStringLiteral("Data Size"), size_);
  for (QWidget* p : {p0, p1, p2, p3}) pages_->addWidget(p);
  outer->addWidget(pages_);
  auto* buttons = new QHBoxLayout;
  auto* okay = new QPushButton(QStringLiteral("Okay"), client);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  buttons->addStretch();
  buttons->addWidget(okay);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  outer->addLayout(buttons);
  connect(okay, &QPushButton::clicked, this, [this] { Okay(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  CloseOnEscape(this, cancel);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_watch_properties.html");
  });
  // Both signals come from the user's actions only, so the code can set the widgets without
  // calling these handlers back. LoadWatch calls them itself for that reason.
  connect(type_, &QComboBox::activated, this, [this](int t) { TypeChosen(t); });
  connect(enabled_, &QCheckBox::clicked, this, [this] { EnabledClicked(); });
  expression_->installEventFilter(this);
  TypeChosen(0);
}

// The dialog is reused, so a result left from its last use is cleared at each showing.
void TWatchProperties::showEvent(QShowEvent* e) {
  Accepted = false;
  TForm::showEvent(e);
}

// Shows the page of the type. Choosing Variable also reads the program's variable names again, as
// they change while it runs.
void TWatchProperties::TypeChosen(int type) {
  type_->setCurrentIndex(type);
  pages_->setCurrentIndex(type);
  if (type == debugger::wtVariable) {
    // Clearing and refilling an editable combo box changes its text, so the typed or loaded name
    // is saved and put back. It may be a name that is not in the list.
    const QString text = variable_->currentText();
    variable_->clear();
    for (const std::string& name : basic::ListVariableNames(m_)) variable_->addItem(Q(name));
    variable_->setEditText(text);
  }
}

// The Enabled box itself is not in this list, or a disabled watch could not be enabled again.
void TWatchProperties::EnabledClicked() {
  const bool on = enabled_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{type_, expression_, break_, variable_, sysvar_, address_, size_})
    w->setEnabled(on);
}

// Fills the pages of all types, not just the one in use, and remembers the slot that Okay will
// write to.
void TWatchProperties::LoadWatch(int slot) {
  slot_ = slot;
  const debugger::WatchFields f = dbg_.Watches.FieldsOf(slot);
  enabled_->setChecked(f.Enabled);
  expression_->setText(Q(f.Expression));
  break_->setChecked(f.BreakOnNonZero);
  variable_->setEditText(Q(f.VarName));
  sysvar_->setCurrentIndex(f.SysVarIndex);
  size_->setCurrentIndex(f.Size);
  address_->setText(Q(f.AddressText));
  // Comes after the variable's name is set, because TypeChosen keeps the text it finds when it
  // refills the names.
  TypeChosen(f.WatchType);
  EnabledClicked();
}

// Hands the fields of every page to ConfirmProperties with the slot. A refusal is shown, the
// dialog stays open with its input, and the result is false.
bool TWatchProperties::Okay() {
  debugger::WatchFields f;
  f.Enabled = enabled_->isChecked();
  f.WatchType = static_cast<uint8_t>(type_->currentIndex());
  f.Expression = S(expression_->text());
  f.BreakOnNonZero = break_->isChecked();
  f.VarName = S(variable_->currentText());
  // A combo box without a selection has index -1, which would become 255 as a byte; it is raised
  // to 0 first.
  f.SysVarIndex = static_cast<uint8_t>(std::max(0, sysvar_->currentIndex()));
  f.AddressText = S(address_->text());
  f.Size = static_cast<uint8_t>(std::max(0, size_->currentIndex()));
  const debugger::DialogMessage refused = dbg_.Watches.ConfirmProperties(slot_, f, dbg_.Evaluator(), m_);
  if (refused.Refused()) {
    LastMessage = refused.Text;
    CurrentFileUi().ShowMessage(refused.Text, refused.Caption, MessageIcon::Warning);
    return false;
  }
  LastMessage.clear();
  // Set before closing, since AddWatch1Click reads it once the dialog is done and deletes the new
  // watch if it is false.
  Accepted = true;
  close();
  return true;
}

void TWatchProperties::Cancel() {
  Accepted = false;
  close();
}

// Enter in the expression field acts as Okay, and the key goes no further even when the fields are
// refused.
bool TWatchProperties::eventFilter(QObject* watched, QEvent* e) {
  if (watched == expression_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Okay();
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

// --- The Watch List ---------------------------------------------------------------------------

TWatchWindow::TWatchWindow(debugger::BasicDebugger& dbg, Machine& m)
    : TCheckListForm(QStringLiteral("WatchWindow"),
                     {QStringLiteral("Watch List"),
                      {QStringLiteral("Expression"), QStringLiteral("Result")},
                      {250, 100},
                      QStringLiteral("Add Watch..."),
                      {},
                      true,
                      "window_watch.html"}),
      dbg_(dbg),
      m_(m) {
  connect(List(), &QTreeWidget::itemDoubleClicked, this, [this] { PropertiesSelected(); });
  connect(RefreshButton(), &QPushButton::clicked, this, [this] { Refresh(); });
  connect(RefreshItem(), &QAction::triggered, this, [this] { Refresh(); });
  ShowDialog = [](TWatchProperties& dialog) { ShowForm(&dialog, true); };
  // The list is checked every 20 ms, at most 50 times a second. A check that finds the same
  // version returns at once.
  repaint_.setInterval(20);
  connect(&repaint_, &QTimer::timeout, this, &TWatchWindow::RefreshIfChanged);
  // A watch added from another window shows at once.
  Follow(dbg_.WatchesChanged.Subscribe([this] {
    if (isVisible()) UpdateWatchList();
  }));
}

// Tells the debugger that the list is visible and fills it before the timer starts; hideEvent
// undoes both.
void TWatchWindow::showEvent(QShowEvent* e) {
  dbg_.WatchListShown = true;
  UpdateWatchList();
  repaint_.start();
  TForm::showEvent(e);
}

void TWatchWindow::hideEvent(QHideEvent* e) {
  dbg_.WatchListShown = false;
  repaint_.stop();
  TForm::hideEvent(e);
}

// Rewrites the result cells only. It neither calculates the watches nor adds or removes rows.
void TWatchWindow::RefreshIfChanged() {
  if (dbg_.Version() == shownVersion_) return;
  shownVersion_ = dbg_.Version();
  for (int row = 1; row <= List()->topLevelItemCount(); ++row) UpdateWatchRow(row);
}

// Rebuilds the rows from the slots, then calculates the watches and fills in the results.
void TWatchWindow::UpdateWatchList() {
  BeginRows();
  for (const debugger::WatchRow& row : dbg_.Watches.UpdateWatchList())
    AddRow({Q(row.Expression), Q(row.Result)}, row.Slot, row.Enabled);
  updating_ = true;
  dbg_.UpdateWatches(m_);
  // Taken after the calculation, so a change made by it is not drawn again at the next timer tick.
  shownVersion_ = dbg_.Version();
  for (int row = 1; row <= List()->topLevelItemCount(); ++row) UpdateWatchRow(row);
  EndRows();
}

// Rows count from 1 and tree items from 0, so row 2 is item 1. The slot is read from the item,
// since it need not match the row.
void TWatchWindow::UpdateWatchRow(int row) {
  if (row < 1 || row > List()->topLevelItemCount()) return;
  QTreeWidgetItem* item = List()->topLevelItem(row - 1);
  const int slot = item->data(0, Qt::UserRole).toInt();
  if (!dbg_.Watches[slot].Used) return;
  // The flag marks the cell change as made by the program. Its former value is put back because
  // UpdateWatchList calls this with the flag already set.
  const bool was = updating_;
  updating_ = true;
  item->setText(2, Q(dbg_.Watches.ResultCell(slot)));
  updating_ = was;
}

// Calculates first; the cells are then rewritten only if that gave a new version.
void TWatchWindow::Refresh() {
  dbg_.UpdateWatches(m_);
  RefreshIfChanged();
}

// A negative slot stands for no watch and must not reach the index.
bool TWatchWindow::SlotEnabled(int slot) const { return slot >= 0 && dbg_.Watches[slot].Enabled; }

// Changes the slot directly, then redraws just that row, turning the item's index back into a row
// counted from 1.
void TWatchWindow::BoxChanged(QTreeWidgetItem* item, int slot, bool enabled) {
  dbg_.Watches.At(slot).Enabled = enabled;
  UpdateWatchRow(List()->indexOfTopLevelItem(item) + 1);
}

TWatchProperties* TWatchWindow::Dialog() {
  return TApplication::Instance().FindAs<TWatchProperties>(QStringLiteral("WatchProperties"));
}

// The watch is created before the dialog opens, because the dialog needs a slot to load and
// confirm. With no free slot the dialog is not shown.
void TWatchWindow::AddWatch1Click() {
  TWatchProperties* props = Dialog();
  if (!props) return;
  CentreFormAt(props, QCursor::pos().x(), QCursor::pos().y());
  const int slot = dbg_.Watches.AddWatch(true, debugger::wtExpression, 0, 0, 0, "", "", false);
  if (slot < 0) {
    CurrentFileUi().ShowMessage(debugger::kWatchesFull, "Watch List", MessageIcon::Warning);
    return;
  }
  props->LoadWatch(slot);
  props->setWindowTitle(QStringLiteral("Add Watch"));
  props->Accepted = false;
  ShowDialog(*props);
  // Without acceptance the provisional watch is removed, so a cancelled dialog leaves no empty
  // entry behind.
  if (!props->Accepted) dbg_.Watches.Delete(slot);
  UpdateWatchList();
}

void TWatchWindow::DeleteSelected() {
  const int slot = SelectedSlot();
  if (slot < 0) return;
  dbg_.Watches.Delete(slot);
  UpdateWatchList();
}

// Edits an existing watch. Nothing is undone on Cancel, as the dialog hands its fields over only
// in Okay.
void TWatchWindow::PropertiesSelected() {
  const int slot = SelectedSlot();
  TWatchProperties* props = slot >= 0 ? Dialog() : nullptr;
  if (!props) return;
  CentreFormAt(props, QCursor::pos().x(), QCursor::pos().y());
  props->LoadWatch(slot);
  // The same dialog serves for adding, so its title has to be set at each use.
  props->setWindowTitle(QStringLiteral("Watch Properties"));
  ShowDialog(*props);
  UpdateWatchList();
}

void TWatchWindow::EnableAll(bool enabled) {
  dbg_.Watches.EnableAll(enabled);
  UpdateWatchList();
}

void TWatchWindow::DeleteAll() {
  dbg_.Watches.DeleteAll();
  UpdateWatchList();
}

}  // namespace talvoc::ui
