#include "debugger/ui/breakpoints_window.h"

#include <QCheckBox>
#include <QCursor>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

QString Q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toLatin1().toStdString(); }

void ShowWarning(std::string_view text, std::string_view caption) {
  CurrentFileUi().ShowMessage(text, caption, MessageIcon::Warning);
}

QFont Courier() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  return f;
}

}  // namespace

// --- The properties dialog -----------------------------------------------------------------

TBPProperties::TBPProperties(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("BPProperties")), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("Breakpoint Properties"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  pages_ = new QTabWidget(client);
  auto* page1 = new QWidget;
  auto* f1 = new QFormLayout(page1);
  enabled_ = new QCheckBox(QStringLiteral("Enabled"), page1);
  break_ = new QCheckBox(QStringLiteral("Break "), page1);
  line_ = new QLineEdit(page1);
  statement_ = new QLineEdit(page1);
  f1->addRow(enabled_);
  f1->addRow(break_);
  f1->addRow(QStringLiteral("Line Number:"), line_);
  f1->addRow(QStringLiteral("Statement:"), statement_);
  pages_->addTab(page1, QStringLiteral("Breakpoint"));
  auto* page2 = new QWidget;
  auto* f2 = new QFormLayout(page2);
  condition_ = new QLineEdit(page2);
  log_ = new QLineEdit(page2);
  logExpr_ = new QCheckBox(QStringLiteral("Log as expression  "), page2);
  f2->addRow(QStringLiteral("Condition:"), condition_);
  f2->addRow(QStringLiteral("Log Text:"), log_);
  f2->addRow(logExpr_);
  pages_->addTab(page2, QStringLiteral("Advanced"));
  for (QLineEdit* e : {line_, statement_, condition_, log_}) e->setFont(Courier());
  outer->addWidget(pages_);
  auto* buttons = new QHBoxLayout;
  auto* okay = new QPushButton(QStringLiteral("Okay"), client);
  okay->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  buttons->addStretch();
  buttons->addWidget(okay);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  outer->addLayout(buttons);
  connect(okay, &QPushButton::clicked, this, [this] { Okay(); });
  connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_breakpoint_properties.html");
  });
  connect(enabled_, &QCheckBox::clicked, this, [this] { EnabledClicked(); });
  line_->installEventFilter(this);
  statement_->installEventFilter(this);
}

void TBPProperties::showEvent(QShowEvent* e) {
  Cancelled = true;
  pages_->setCurrentIndex(0);
  TForm::showEvent(e);
}

void TBPProperties::LoadBreakpoint(int slot) {
  slot_ = slot;
  const debugger::BreakpointFields f = dbg_.Breakpoints.FieldsOf(slot);
  enabled_->setChecked(f.Enabled);
  break_->setChecked(f.Break);
  logExpr_->setChecked(f.LogAsExpression);
  line_->setText(Q(f.LineText));
  statement_->setText(Q(f.StatementText));
  condition_->setText(Q(f.Condition));
  log_->setText(Q(f.LogText));
  EnabledClicked();
}

void TBPProperties::EnabledClicked() {
  const bool on = enabled_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{break_, line_, statement_, condition_, log_, logExpr_})
    w->setEnabled(on);
}

void TBPProperties::Refuse(const debugger::DialogMessage& d) {
  LastMessage = d.Text;
  ShowWarning(d.Text, d.Caption);
}

bool TBPProperties::Okay() {
  debugger::BreakpointFields f;
  f.Enabled = enabled_->isChecked();
  f.Break = break_->isChecked();
  f.LogAsExpression = logExpr_->isChecked();
  f.LineText = S(line_->text());
  f.StatementText = S(statement_->text());
  f.Condition = S(condition_->text());
  f.LogText = S(log_->text());
  const debugger::DialogMessage refused = dbg_.Breakpoints.ConfirmProperties(slot_, f, dbg_.Evaluator(), m_);
  if (refused.Refused()) {
    Refuse(refused);
    return false;
  }
  LastMessage.clear();
  Cancelled = false;
  close();
  return true;
}

bool TBPProperties::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      const debugger::DialogMessage d = watched == line_ ? debugger::BreakpointStore::CheckPlainLine(S(line_->text()))
                                                         : debugger::BreakpointStore::CheckPlainStatement(
                                                               S(statement_->text()));
      if (d.Refused())
        Refuse(d);
      else
        Okay();
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

// --- The Breakpoints window -------------------------------------------------------------------

TBreakpointsWindow::TBreakpointsWindow(debugger::BasicDebugger& dbg, Machine& m, ListingHooks hooks)
    : TForm(QStringLiteral("BreakpointsWindow")), dbg_(dbg), m_(m), hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("Breakpoints"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setRootIsDecorated(false);
  list_->setFont(Courier());
  list_->setHeaderLabels({QString(), QStringLiteral("Line"), QStringLiteral("Source"), QStringLiteral("Condition"),
                          QStringLiteral("Count")});
  list_->setColumnWidth(0, 20);
  list_->setColumnWidth(2, 150);
  list_->setColumnWidth(3, 130);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  outer->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Add New..."), client);
  delete_ = new QPushButton(QStringLiteral("Delete"), client);
  properties_ = new QPushButton(QStringLiteral("Properties"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  buttons->addWidget(add);
  buttons->addWidget(delete_);
  buttons->addWidget(properties_);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);

  popup_ = new QMenu(this);
  enabledItem_ = popup_->addAction(QStringLiteral("Enabled"));
  enabledItem_->setCheckable(true);
  deleteItem_ = popup_->addAction(QStringLiteral("Delete"));
  viewItem_ = popup_->addAction(QStringLiteral("View Source"));
  propertiesItem_ = popup_->addAction(QStringLiteral("Properties"));
  addItem_ = popup_->addAction(QStringLiteral("Add Breakpoint..."));
  separator_ = popup_->addSeparator();
  enableAllItem_ = popup_->addAction(QStringLiteral("Enable All"));
  disableAllItem_ = popup_->addAction(QStringLiteral("Disable All"));
  deleteAllItem_ = popup_->addAction(QStringLiteral("Delete All"));

  connect(add, &QPushButton::clicked, this, [this] { AddBreakpoint1Click(false); });
  connect(addItem_, &QAction::triggered, this, [this] { AddBreakpoint1Click(false); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(deleteItem_, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(properties_, &QPushButton::clicked, this, [this] { PropertiesSelected(); });
  connect(propertiesItem_, &QAction::triggered, this, [this] { PropertiesSelected(); });
  connect(viewItem_, &QAction::triggered, this, [this] { ViewSource(); });
  connect(enableAllItem_, &QAction::triggered, this, [this] { EnableAll(true); });
  connect(disableAllItem_, &QAction::triggered, this, [this] { EnableAll(false); });
  connect(deleteAllItem_, &QAction::triggered, this, [this] { DeleteAll(); });
  connect(enabledItem_, &QAction::triggered, this, [this](bool on) {
    if (QTreeWidgetItem* item = list_->currentItem()) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_breakpoints.html");
  });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(list_, &QTreeWidget::itemChanged, this, &TBreakpointsWindow::ItemChanged);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TBreakpointsWindow::SelectionChanged);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PreparePopup()->popup(list_->viewport()->mapToGlobal(at)); });
  ShowDialog = [](TBPProperties& dialog) { ShowForm(&dialog, true); };
  // Counts rise at every pass: a shown list repaints at most once a frame.
  repaint_.setInterval(20);
  connect(&repaint_, &QTimer::timeout, this, &TBreakpointsWindow::RefreshIfChanged);
  SelectionChanged();
}

void TBreakpointsWindow::showEvent(QShowEvent* e) {
  UpdateBreakpointList();
  repaint_.start();
  TForm::showEvent(e);
}

void TBreakpointsWindow::RefreshIfChanged() {
  if (!isVisible()) {
    repaint_.stop();
    return;
  }
  if (dbg_.Version() == shownVersion_) return;
  shownVersion_ = dbg_.Version();
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    UpdateBreakpointRow(list_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
}

void TBreakpointsWindow::Warn(std::string_view text) {
  LastWarning = text;
  ShowWarning(text, "Breakpoints");
}

int TBreakpointsWindow::SelectedSlot() const {
  const QTreeWidgetItem* item = list_->currentItem();
  return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : 0;
}

void TBreakpointsWindow::UpdateBreakpointList() {
  updating_ = true;
  shownVersion_ = dbg_.Version();
  const int selected = SelectedSlot();
  list_->clear();
  const auto text = hooks_.StatementText ? hooks_.StatementText : [](int, int) { return std::string(); };
  for (const debugger::BreakpointRow& row : dbg_.Breakpoints.Rows(text)) {
    auto* item = new QTreeWidgetItem({QString(), Q(row.Line), Q(row.Source), Q(row.Condition), Q(row.Count)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.Enabled ? Qt::Checked : Qt::Unchecked);
    item->setData(0, Qt::UserRole, row.Slot);
    list_->addTopLevelItem(item);
    if (row.Slot == selected) {
      list_->setCurrentItem(item);
      item->setSelected(true);
    }
  }
  updating_ = false;
  SelectionChanged();
}

void TBreakpointsWindow::UpdateBreakpointRow(int slot) {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toInt() != slot) continue;
    const debugger::BreakpointRow row = dbg_.Breakpoints.RowOf(slot, std::string());
    updating_ = true;
    item->setText(1, Q(row.Line));
    item->setText(3, Q(row.Condition));
    item->setText(4, Q(row.Count));
    updating_ = false;
  }
}

void TBreakpointsWindow::ItemChanged(QTreeWidgetItem* item, int column) {
  if (updating_ || column != 0) return;
  const int slot = item->data(0, Qt::UserRole).toInt();
  const bool on = item->checkState(0) == Qt::Checked;
  if (slot <= 0 || dbg_.Breakpoints[slot].Enabled == on) return;
  dbg_.Breakpoints.At(slot).Enabled = on;
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::SelectionChanged() {
  const bool selected = SelectedSlot() > 0;
  delete_->setEnabled(selected);
  properties_->setEnabled(selected);
}

QMenu* TBreakpointsWindow::PreparePopup() {
  const int slot = SelectedSlot();
  const bool row = slot > 0;
  for (QAction* a : {enabledItem_, deleteItem_, viewItem_, propertiesItem_}) a->setVisible(row);
  for (QAction* a : {addItem_, separator_, enableAllItem_, disableAllItem_, deleteAllItem_}) a->setVisible(!row);
  const bool any = list_->topLevelItemCount() > 0;
  for (QAction* a : {enableAllItem_, disableAllItem_, deleteAllItem_}) a->setEnabled(any);
  if (row) enabledItem_->setChecked(dbg_.Breakpoints[slot].Enabled);
  return popup_;
}

int TBreakpointsWindow::ToggleBreakpoint(int line, int statement) {
  const bool adding = dbg_.Breakpoints.State(line, statement) == 0;
  const int slot = dbg_.Breakpoints.ToggleBreakpoint(line, statement);
  if (adding && slot < 0 && dbg_.Breakpoints.UsedCount() == debugger::BreakpointStore::kSlots - 1)
    Warn(debugger::kBreakpointsFull);
  dbg_.Touch();
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
  return slot;
}

void TBreakpointsWindow::AddBreakpoint1Click(bool atCursor) {
  if (!props_) return;
  CentreFormAt(props_, QCursor::pos().x(), QCursor::pos().y());
  int slot = 0;
  bool created = false;
  if (atCursor) {
    const auto [line, statement] = hooks_.Cursor ? hooks_.Cursor() : std::pair<int, int>{0, 1};
    slot = dbg_.Breakpoints.State(line, statement) ? dbg_.Breakpoints.SlotAt(line, statement) : 0;
    if (!slot) {
      slot = dbg_.Breakpoints.AddBreakpoint(true, line, statement, "");
      if (slot > 0) dbg_.Breakpoints.PlaceSlot(slot, line, statement);
      created = true;
    }
  } else {
    slot = dbg_.Breakpoints.AddBreakpoint(true, 0, 1, "");
    created = true;
  }
  if (slot <= 0) {
    Warn(debugger::kBreakpointsFull);
    return;
  }
  props_->LoadBreakpoint(slot);
  props_->setWindowTitle(QStringLiteral("Add Breakpoint"));
  props_->Cancelled = true;
  ShowDialog(*props_);
  if (!props_->Cancelled) {
    if (hooks_.DrawListing) hooks_.DrawListing();
  } else if (created) {
    dbg_.Breakpoints.FreeSlot(slot);
  }
  UpdateBreakpointList();
}

void TBreakpointsWindow::DeleteSelected() {
  const int slot = SelectedSlot();
  if (slot <= 0) return;
  // The row's own slot, whether or not the map names it.
  dbg_.Breakpoints.DeleteSlot(slot);
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::PropertiesSelected() {
  const int slot = SelectedSlot();
  if (slot <= 0 || !props_) return;
  CentreFormAt(props_, QCursor::pos().x(), QCursor::pos().y());
  props_->LoadBreakpoint(slot);
  props_->setWindowTitle(QStringLiteral("Breakpoint Properties"));
  ShowDialog(*props_);
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::ViewSource() {
  const int slot = SelectedSlot();
  if (slot <= 0 || !hooks_.GoToLine) return;
  hooks_.GoToLine(dbg_.Breakpoints[slot].Line, dbg_.Breakpoints[slot].Statement);
}

void TBreakpointsWindow::EnableAll(bool enabled) {
  dbg_.Breakpoints.EnableAll(enabled);
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::DeleteAll() {
  dbg_.Breakpoints.DeleteAll();
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && SelectedSlot() > 0) {
    DeleteSelected();
    return;
  }
  TForm::keyPressEvent(e);
}

}  // namespace talvoc::ui
