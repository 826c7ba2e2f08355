/*
 * Shows the BASIC program's variables and edits them in the machine's memory. TVariablesWindow
 * keeps a snapshot of the variables in rows_, with the tree rows in the same order, and asks a
 * simple question for numbers and strings. Arrays and FOR loops go to TSpecialVarsWindow, which
 * must be loaded with EditArray or EditFORVariable before it is shown. The editor writes each
 * applied value at once and notifies VariablesChanged, and the visible variable list rebuilds
 * itself from that signal.
 */
#include "debugger/ui/variables_window.h"

#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/machine.h"
#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {

namespace {


// Cancel and an accepted empty line both give an empty string, which EditVariable takes as the end
// of its questions.
std::string DefaultAsk(const std::string& caption, const std::string& prompt, const std::string& text) {
  bool ok = false;
  const QString answer = QInputDialog::getText(nullptr, Q(caption), Q(prompt), QLineEdit::Normal, Q(text), &ok);
  return ok ? S(answer) : std::string();
}

// The type is tested before the cast, because only a key event has a key. Qt reports the main
// Return key and the keypad Enter as different keys, so both are accepted.
bool IsEnter(QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(e)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

void ShowDebuggerWarning(const std::string& text, const std::string& caption) {
  CurrentFileUi().ShowMessage(text, caption, MessageIcon::Warning);
}

// --- The special variable editor ----------------------------------------------------------------

TSpecialVarsWindow::TSpecialVarsWindow(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("SpecialVarsWindow")), dbg_(dbg), m_(m) {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  group_ = new QGroupBox(client);
  auto* groupLayout = new QVBoxLayout(group_);
  pages_ = new QStackedWidget(group_);
  rows_ = new QListWidget;
  // The edit box is a child of the list's viewport, so a row's visual rectangle can be used as its
  // geometry without conversion, and the box is clipped with the rows.
  rowEdit_ = new QLineEdit(rows_->viewport());
  rowEdit_->hide();
  rowEdit_->installEventFilter(this);
  pages_->addWidget(rows_);
  auto* forPage = new QWidget;
  auto* form = new QFormLayout(forPage);
  const char* labels[] = {"Current Value:", "TO Value:", "STEP Value:", "Line:", "Statement"};
  for (int i = 0; i < 5; ++i) {
    fields_[i] = new QLineEdit(forPage);
    fields_[i]->installEventFilter(this);
    // The heading goes in before the fourth field, so that Line and Statement stand below it.
    if (i == 3) form->addRow(new QLabel(QStringLiteral("Repeats at:"), forPage));
    form->addRow(QString::fromLatin1(labels[i]), fields_[i]);
  }
  pages_->addWidget(forPage);
  groupLayout->addWidget(pages_);
  outer->addWidget(group_);
  auto* buttons = new QHBoxLayout;
  auto* okay = new QPushButton(QStringLiteral("Okay"), client);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), client);
  buttons->addStretch();
  buttons->addWidget(okay);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  connect(okay, &QPushButton::clicked, this, [this] { Okay(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  CloseOnEscape(this, cancel);
  connect(rows_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { EditRow(rows_->row(item)); });
  // Scrolling moves the rows but not the edit box, which therefore has to be placed again.
  connect(rows_->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { PlaceRowEdit(); });
}

// When the address is refused, the window keeps its former contents and the caller must not show
// it. Otherwise the array page is filled from the rows that edit_ has read.
bool TSpecialVarsWindow::EditArray(uint16_t address) {
  if (!edit_.EditArray(m_, address)) return false;
  setWindowTitle(edit_.Numeric() ? QStringLiteral("Edit Numeric Array") : QStringLiteral("Edit String Array"));
  group_->setTitle(QStringLiteral(" Values for ") + Q(edit_.Title()) + QStringLiteral(" "));
  rows_->clear();
  for (const std::string& r : edit_.Rows()) rows_->addItem(Q(r));
  // The former row number belongs to the array shown before; left in place, it would let Enter
  // write to an element nobody picked in this one.
  editRow_ = -1;
  rowEdit_->hide();
  const int rowHeight = rows_->fontMetrics().height() + 2;
  // The height grows with the rows up to ten, and longer arrays scroll. With a row height of 18, 4
  // elements give 4 * 18 + 96 = 168, and 25 elements give 10 * 18 + 96 = 276.
  resize(300, std::min(static_cast<int>(edit_.Rows().size()), 10) * rowHeight + 96);
  pages_->setCurrentIndex(0);
  return true;
}

// Works like EditArray but fills the second page, and likewise leaves the window untouched on
// failure.
bool TSpecialVarsWindow::EditFORVariable(uint16_t address) {
  if (!edit_.EditFORVariable(m_, address)) return false;
  setWindowTitle(QStringLiteral("Edit FOR Variable"));
  group_->setTitle(QStringLiteral(" Parameters for ") + Q(edit_.Title()) + QStringLiteral(" "));
  // FOR parameters count from 1 and the edit boxes from 0, so parameter 1 goes to fields_[0] and
  // parameter 5 to fields_[4].
  for (int i = 1; i <= 5; ++i) fields_[i - 1]->setText(Q(edit_.ForField(m_, i)));
  resize(250, 248);
  pages_->setCurrentIndex(1);
  return true;
}

// A row outside the list ends the editing and hides the box.
void TSpecialVarsWindow::EditRow(int row) {
  if (row < 0 || row >= rows_->count()) {
    editRow_ = -1;
    rowEdit_->hide();
    return;
  }
  // Set before the row is made current, because that may scroll the list, and the scroll handler
  // places the box by this number.
  editRow_ = row;
  rows_->setCurrentRow(row);
  rowEdit_->setText(rows_->item(row)->text());
  PlaceRowEdit();
  rowEdit_->selectAll();
  rowEdit_->setFocus();
}

void TSpecialVarsWindow::PlaceRowEdit() {
  if (editRow_ < 0 || editRow_ >= rows_->count()) return;
  const QRect r = rows_->visualItemRect(rows_->item(editRow_));
  rowEdit_->setGeometry(r);
  // A row scrolled out of view hides the box but keeps editRow_, so the box comes back with its
  // text when the row does.
  rowEdit_->setVisible(rows_->viewport()->rect().intersects(r));
}

// The text is kept as well as shown, so that the outcome can still be read after the warning has
// closed. A successful edit clears it.
void TSpecialVarsWindow::Refuse(const debugger::DialogMessage& d) {
  LastMessage = d.Text;
  ShowDebuggerWarning(d.Text, d.Caption);
}

// Writes the box to the chosen element through the evaluator. An empty box or no chosen row does
// nothing, so an element cannot be cleared this way.
void TSpecialVarsWindow::ApplyRow() {
  if (editRow_ < 0 || rowEdit_->text().isEmpty()) return;
  const debugger::DialogMessage d = edit_.SetElement(dbg_.Evaluator(), m_, editRow_, S(rowEdit_->text()));
  if (d.Refused()) {
    Refuse(d);
  } else {
    LastMessage.clear();
    // Both the row and the box take the text held by edit_, not the typed one, so an expression is
    // replaced by the element's value.
    rows_->item(editRow_)->setText(Q(edit_.Rows()[editRow_]));
    rowEdit_->setText(Q(edit_.Rows()[editRow_]));
    dbg_.VariablesChanged.Notify();
  }
  // The text is selected after a refusal too, so the next typing replaces it.
  rowEdit_->selectAll();
  rowEdit_->setFocus();
}

// Takes the parameter number 1 to 5, not the array index. An empty field is skipped and its
// parameter keeps its value.
void TSpecialVarsWindow::ApplyField(int which) {
  QLineEdit* field = fields_[which - 1];
  if (field->text().isEmpty()) return;
  const debugger::DialogMessage d = edit_.UpdateFORParameter(dbg_.Evaluator(), m_, which, S(field->text()));
  if (d.Refused())
    Refuse(d);
  else
    LastMessage.clear();
  dbg_.VariablesChanged.Notify();
  field->selectAll();
}

// Returning true consumes the Enter key, so it applies the value and goes no further. Other keys
// and other widgets are left to the base class.
bool TSpecialVarsWindow::eventFilter(QObject* watched, QEvent* e) {
  if (IsEnter(e)) {
    if (watched == rowEdit_) {
      ApplyRow();
      return true;
    }
    for (int i = 0; i < 5; ++i)
      if (watched == fields_[i]) {
        ApplyField(i + 1);
        return true;
      }
  }
  return TForm::eventFilter(watched, e);
}

void TSpecialVarsWindow::Okay() {
  // Applies all five fields, so that a value typed without Enter is not lost. Array elements are
  // written one at a time by ApplyRow instead.
  if (edit_.IsFor())
    for (int i = 1; i <= 5; ++i) ApplyField(i);
  close();
}

// Applied values are already in the machine, so closing alone would keep them. Restore has to come
// before close, because closeEvent makes the variable list read the memory again.
void TSpecialVarsWindow::Cancel() {
  edit_.Restore(m_);
  close();
}

// Runs however the window is closed, so the subscribers are told after Okay, Cancel and the title
// bar's button alike.
void TSpecialVarsWindow::closeEvent(QCloseEvent* e) {
  dbg_.VariablesChanged.Notify();
  TForm::closeEvent(e);
}

// --- The Variables window -----------------------------------------------------------------------

TVariablesWindow::TVariablesWindow(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("VariablesWindow")), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("Variables"));
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Contents")});
  list_->setColumnWidth(0, 75);
  list_->setColumnWidth(1, 75);
  list_->setColumnWidth(2, 200);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  outer->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  watch_ = new QPushButton(QStringLiteral("Watch"), client);
  edit_ = new QPushButton(QStringLiteral("Edit"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  buttons->addWidget(watch_);
  buttons->addWidget(edit_);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);
  popup_ = new QMenu(this);
  editItem_ = popup_->addAction(QStringLiteral("Edit..."));
  watchItem_ = popup_->addAction(QStringLiteral("Watch this Variable"));
  connect(edit_, &QPushButton::clicked, this, [this] { EditVariable(); });
  connect(editItem_, &QAction::triggered, this, [this] { EditVariable(); });
  connect(watch_, &QPushButton::clicked, this, [this] { WatchVariable(); });
  connect(watchItem_, &QAction::triggered, this, [this] { WatchVariable(); });
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_variables.html");
  });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(list_->viewport()->mapToGlobal(at)); });
  Ask = DefaultAsk;
  ShowSpecial = [](TSpecialVarsWindow& w) { ShowForm(&w, true); };
  // Needs the buttons and menu items made above. No variables have been read yet, so it starts
  // with all four commands disabled.
  UpdateCommands();
  // A shown list follows the program's variables.
  Follow(dbg_.VariablesChanged.Subscribe([this] {
    if (isVisible()) UpdateVarsList();
  }));
}

TSpecialVarsWindow* TVariablesWindow::SpecialEditor() {
  return TApplication::Instance().FindAs<TSpecialVarsWindow>(QStringLiteral("SpecialVarsWindow"));
}

// Changes are not followed while the window is hidden, so the list is rebuilt before it appears.
void TVariablesWindow::showEvent(QShowEvent* e) {
  UpdateVarsList();
  TForm::showEvent(e);
}

// Takes a new snapshot and rebuilds the name lookup with it, so VarExists and the rows agree. The
// selection is kept by row number, not by name: if variables come or go above it, another variable
// may be selected afterwards.
void TVariablesWindow::UpdateVarsList() {
  rows_ = debugger::ListVariables(m_);
  names_.Build(rows_);
  const int selected = SelectedRow();
  list_->setUpdatesEnabled(false);
  // Rows are reused; the surplus goes from the end.
  for (size_t i = 0; i < rows_.size(); ++i) {
    // A new item given the tree as parent appends itself, so it lands at row i.
    QTreeWidgetItem* item = static_cast<int>(i) < list_->topLevelItemCount() ? list_->topLevelItem(static_cast<int>(i))
                                                                             : new QTreeWidgetItem(list_);
    item->setText(0, Q(rows_[i].Name));
    item->setText(1, Q(rows_[i].Type));
    item->setText(2, Q(rows_[i].Contents));
  }
  // Taking an item out of the tree passes its ownership to the caller, hence the delete. Going
  // from 5 variables to 3 removes rows 4 and 3.
  while (list_->topLevelItemCount() > static_cast<int>(rows_.size()))
    delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  // A selected row that no longer exists is not restored: row 4 fails the test when 3 rows are
  // left.
  if (selected >= 0 && selected < list_->topLevelItemCount()) list_->setCurrentItem(list_->topLevelItem(selected));
  list_->setUpdatesEnabled(true);
  UpdateCommands();
}

int TVariablesWindow::SelectedRow() const {
  QTreeWidgetItem* item = list_->currentItem();
  return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

// Compares the whole name with the last snapshot; the first match wins.
int TVariablesWindow::RowOfName(std::string_view name) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].Name == name) return static_cast<int>(i);
  return -1;
}

// The menu items need only a filled list, while the buttons need a selected row. A running program
// blocks editing but not watching.
void TVariablesWindow::UpdateCommands() {
  const bool any = !rows_.empty();
  const bool selected = SelectedRow() >= 0;
  editItem_->setEnabled(any && !running_);
  watchItem_->setEnabled(any);
  edit_->setEnabled(selected && !running_);
  watch_->setEnabled(selected);
}

// When a run starts, an open special editor is closed. That goes through close, not Cancel, so
// values already applied stay in the machine.
void TVariablesWindow::SetRunning(bool running) {
  running_ = running;
  UpdateCommands();
  if (!running) return;
  if (auto* special = TApplication::Instance().MadeAs<TSpecialVarsWindow>(QStringLiteral("SpecialVarsWindow"));
      special && special->isVisible())
    special->close();
}

// The watch is made by the variable's name, not by its address or row.
void TVariablesWindow::WatchVariable(int row) {
  if (row < 0) row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (!dbg_.AddWatch(debugger::wtVariable, 0, "", rows_[row].Name))
    ShowDebuggerWarning(std::string(debugger::kWatchesFull), "Watch List");
}

void TVariablesWindow::EditVariable(int row) {
  if (row < 0) row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // A copy, because a refresh replaces rows_, and one can happen while a question or the editor is
  // open; a reference would then be left dangling.
  const debugger::VariableRow v = rows_[row];
  switch (v.Kind) {
    case basic::VarKind::Number:
    case basic::VarKind::LongNumber:
    case basic::VarKind::String: {
      const bool number = v.Kind != basic::VarKind::String;
      std::string text = debugger::EditStartText(v);
      // Asks until an answer is accepted or empty. A refused text is offered again for correction.
      for (;;) {
        const std::string answer =
            Ask(number ? "Edit Numeric" : "Edit String", "New value for '" + v.Name + "'", text);
        if (answer.empty()) break;
        text = answer;
        const debugger::DialogMessage d = number ? debugger::EditNumberVariable(dbg_.Evaluator(), m_, v, text)
                                                 : debugger::EditStringVariable(dbg_.Evaluator(), m_, v, text);
        if (!d.Refused()) {
          UpdateVarsList();
          break;
        }
        ShowDebuggerWarning(d.Text, d.Caption);
      }
      break;
    }
    case basic::VarKind::NumberArray:
    case basic::VarKind::CharArray:
    case basic::VarKind::ForLoop:
      if (TSpecialVarsWindow* special = SpecialEditor()) {
        CentreFormAt(special, QCursor::pos().x(), QCursor::pos().y());
        const bool loaded =
            v.Kind == basic::VarKind::ForLoop ? special->EditFORVariable(v.Address) : special->EditArray(v.Address);
        // The editor is shown only after the variable was loaded, as it would otherwise appear
        // with the contents of an earlier one.
        if (loaded) ShowSpecial(*special);
      }
      break;
  }
  // Also reached after a cancelled edit; only an invalid row returns before it.
  dbg_.UpdateWatches(m_);
}

}  // namespace talvoc::ui
