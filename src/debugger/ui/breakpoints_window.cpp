/*
 * Shows the BASIC debugger's breakpoints in a list window and edits one at a time in a properties
 * dialog. Both work on the store inside the debugger; a row carries its slot number, and that
 * number leads from a selected row back to its breakpoint. The window loads a slot into the
 * dialog, shows it, and then reads Cancelled to learn the outcome. Changes made elsewhere arrive
 * through a subscription, and a timer picks up the rising counts.
 */
#include "debugger/ui/breakpoints_window.h"

#include <QCheckBox>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {

namespace {


void ShowWarning(std::string_view text, std::string_view caption) {
  CurrentFileUi().ShowMessage(text, caption, MessageIcon::Warning);
}

QFont Courier() {
  QFont f(QStringLiteral("Courier New"));
  // The hint makes Qt choose another fixed-width font where Courier New is not installed.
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
  CloseOnEscape(this, cancel);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_breakpoint_properties.html");
  });
  // The clicked signal comes only from the user and not from setChecked, which is why
  // LoadBreakpoint calls EnabledClicked itself.
  connect(enabled_, &QCheckBox::clicked, this, [this] { EnabledClicked(); });
  // These two fields catch Return themselves, so that eventFilter can check the field being typed
  // in first.
  line_->installEventFilter(this);
  statement_->installEventFilter(this);
}

void TBPProperties::showEvent(QShowEvent* e) {
  // Set at each showing, so closing the dialog by any way other than a successful Okay counts as
  // cancelling.
  Cancelled = true;
  pages_->setCurrentIndex(0);
  TForm::showEvent(e);
}

// Must run before the dialog is shown: it fills the fields and sets slot_, the slot that Okay
// later writes to.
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
  // The Enabled box itself is not in the list, or a disabled breakpoint could not be switched on
  // again.
  for (QWidget* w : std::initializer_list<QWidget*>{break_, line_, statement_, condition_, log_, logExpr_})
    w->setEnabled(on);
}

// LastMessage keeps the refusal's text after the warning is gone; a successful Okay clears it.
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
  // All fields go to the store together. On a refusal the dialog stays open with the user's
  // entries, and Cancelled stays true.
  const debugger::DialogMessage refused = dbg_.Breakpoints.ConfirmProperties(slot_, f, dbg_.Evaluator(), m_);
  if (refused.Refused()) {
    Refuse(refused);
    return false;
  }
  LastMessage.clear();
  // Set before the dialog closes, because AddBreakpoint1Click reads it as soon as ShowDialog
  // returns and would otherwise free the new slot.
  Cancelled = false;
  close();
  return true;
}

bool TBPProperties::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Checks just the field that has the focus; a good value goes on to Okay, which has the
      // whole set confirmed.
      const debugger::DialogMessage d = watched == line_ ? debugger::BreakpointStore::CheckPlainLine(S(line_->text()))
                                                         : debugger::BreakpointStore::CheckPlainStatement(
                                                               S(statement_->text()));
      if (d.Refused())
        Refuse(d);
      else
        Okay();
      // Swallows the key, so that Return does not also press the default button and confirm a
      // second time.
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

// --- The Breakpoints window -------------------------------------------------------------------

TBreakpointsWindow::TBreakpointsWindow(debugger::BasicDebugger& dbg, Machine& m, ListingHooks hooks)
    : TCheckListForm(QStringLiteral("BreakpointsWindow"),
                     {QStringLiteral("Breakpoints"),
                      {QStringLiteral("Line"), QStringLiteral("Source"), QStringLiteral("Condition"),
                       QStringLiteral("Count")},
                      {0, 150, 130, 0},
                      QStringLiteral("Add Breakpoint..."),
                      {QStringLiteral("View Source")},
                      false,
                      "window_breakpoints.html"}),
      dbg_(dbg),
      m_(m),
      hooks_(std::move(hooks)) {
  // The font has to be set first, since the column widths below are measured with it.
  List()->setFont(Courier());
  // "Line" and "Count" fit their widest entries and their headings.
  const QFontMetrics cells(List()->font()), heading(List()->header()->font());
  // Column 0 stands before the four text columns, so "Line" is column 1 and "Count" column 4. Both
  // were given width 0 above and get their real width here.
  List()->setColumnWidth(1, std::max(cells.horizontalAdvance(QStringLiteral("9999:128")),
                                     heading.horizontalAdvance(QStringLiteral("Line"))) + 16);
  List()->setColumnWidth(4, std::max(cells.horizontalAdvance(QStringLiteral("999999")),
                                     heading.horizontalAdvance(QStringLiteral("Count"))) + 16);
  FitWidthToColumns();
  connect(RowItem(0), &QAction::triggered, this, [this] { ViewSource(); });
  // A replaceable step. Its callers act on the result as soon as it returns, so whatever is put
  // here must not return before the dialog is finished.
  ShowDialog = [](TBPProperties& dialog) { ShowForm(&dialog, true); };
  // Counts rise at every pass: a shown list repaints at most once a frame.
  repaint_.setInterval(20);
  connect(&repaint_, &QTimer::timeout, this, &TBreakpointsWindow::RefreshIfChanged);
  // Breakpoints added or deleted elsewhere (the listing, a reset) show at once.
  Follow(dbg_.BreakpointsChanged.Subscribe([this] {
    // A hidden window needs no update, as showEvent rebuilds the list. The Updating test keeps a
    // notification from starting a rebuild in the middle of another.
    if (isVisible() && !Updating()) UpdateBreakpointList();
  }));
}

void TBreakpointsWindow::showEvent(QShowEvent* e) {
  UpdateBreakpointList();
  repaint_.start();
  TForm::showEvent(e);
}

void TBreakpointsWindow::RefreshIfChanged() {
  // The timer stops itself at the first tick after the window is hidden, and showEvent starts it
  // again.
  if (!isVisible()) {
    repaint_.stop();
    return;
  }
  // Without a new version nothing is redrawn, so an idle debugger costs one comparison per tick.
  if (dbg_.Version() == shownVersion_) return;
  shownVersion_ = dbg_.Version();
  for (int i = 0; i < List()->topLevelItemCount(); ++i)
    UpdateBreakpointRow(List()->topLevelItem(i)->data(0, Qt::UserRole).toInt());
}

void TBreakpointsWindow::Warn(std::string_view text) {
  ShowWarning(text, "Breakpoints");
}

void TBreakpointsWindow::UpdateBreakpointList() {
  shownVersion_ = dbg_.Version();
  // Remembered by slot and before the rows are rebuilt, so the selection returns to the same
  // breakpoint even if its row has moved.
  const int selected = SelectedSlot();
  BeginRows();
  // Without a hook for statement texts the "Source" column gets empty strings.
  const auto text = hooks_.StatementText ? hooks_.StatementText : [](int, int) { return std::string(); };
  for (const debugger::BreakpointRow& row : dbg_.Breakpoints.Rows(text)) {
    QTreeWidgetItem* item = AddRow({Q(row.Line), Q(row.Source), Q(row.Condition), Q(row.Count)}, row.Slot, row.Enabled);
    if (row.Slot == selected) {
      List()->setCurrentItem(item);
      item->setSelected(true);
    }
  }
  EndRows();
}

bool TBreakpointsWindow::SlotEnabled(int slot) const { return slot > 0 && dbg_.Breakpoints[slot].Enabled; }

void TBreakpointsWindow::BoxChanged(QTreeWidgetItem*, int slot, bool enabled) {
  // Slot numbers start at 1; zero or less means that the row has no breakpoint.
  if (slot <= 0) return;
  dbg_.Breakpoints.At(slot).Enabled = enabled;
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::UpdateBreakpointRow(int slot) {
  for (int i = 0; i < List()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = List()->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toInt() != slot) continue;
    // No source text is asked for here, so column 2 is left alone below and keeps what
    // UpdateBreakpointList put there.
    const debugger::BreakpointRow row = dbg_.Breakpoints.RowOf(slot, std::string());
    updating_ = true;
    item->setText(1, Q(row.Line));
    item->setText(3, Q(row.Condition));
    item->setText(4, Q(row.Count));
    updating_ = false;
  }
}

int TBreakpointsWindow::ToggleBreakpoint(int line, int statement) {
  bool full = false;
  const int slot = dbg_.ToggleBreakpoint(line, statement, &full);
  // When no slot is free the user is told, and the list and the listing are still brought up to
  // date.
  if (full) Warn(debugger::kBreakpointsFull);
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
  return slot;
}

// The dialog is looked up by its form name at each use; callers give up quietly when it is not
// found.
TBPProperties* TBreakpointsWindow::Dialog() {
  return TApplication::Instance().FindAs<TBPProperties>(QStringLiteral("BPProperties"));
}

// The breakpoint is created before the dialog opens, because the dialog edits an existing slot. If
// the user cancels, a slot made here is freed again, while one that was already at the cursor is
// kept unchanged.
void TBreakpointsWindow::AddBreakpoint1Click(bool atCursor) {
  TBPProperties* props = Dialog();
  // Tested before any slot is taken, so a missing dialog leaves no half-made breakpoint behind.
  if (!props) return;
  CentreFormAt(props, QCursor::pos().x(), QCursor::pos().y());
  int slot = 0;
  bool created = false;
  if (atCursor) {
    const auto [line, statement] = hooks_.Cursor ? hooks_.Cursor() : std::pair<int, int>{0, 1};
    // An existing breakpoint at the cursor is opened for editing instead of adding a second one
    // for the same statement.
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
  props->LoadBreakpoint(slot);
  // The same dialog serves PropertiesSelected, so each caller sets its own title before showing
  // it.
  props->setWindowTitle(QStringLiteral("Add Breakpoint"));
  // Set here as well as in showEvent, so the answer also holds when a replaced ShowDialog never
  // shows the form.
  props->Cancelled = true;
  ShowDialog(*props);
  if (!props->Cancelled) {
    if (hooks_.DrawListing) hooks_.DrawListing();
  } else if (created) {
    // Needed only for a slot made above; skipping it would leave an unwanted breakpoint in the
    // list.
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
  TBPProperties* props = slot > 0 ? Dialog() : nullptr;
  if (!props) return;
  CentreFormAt(props, QCursor::pos().x(), QCursor::pos().y());
  props->LoadBreakpoint(slot);
  props->setWindowTitle(QStringLiteral("Breakpoint Properties"));
  // Cancelled is not looked at: the store changes only through Okay, so after a cancel the refresh
  // below shows the old values.
  ShowDialog(*props);
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::ViewSource() {
  const int slot = SelectedSlot();
  // Does nothing without a selected row or when no hook for moving the listing was given.
  if (slot <= 0 || !hooks_.GoToLine) return;
  hooks_.GoToLine(dbg_.Breakpoints[slot].Line, dbg_.Breakpoints[slot].Statement);
}

void TBreakpointsWindow::EnableAll(bool enabled) {
  dbg_.Breakpoints.EnableAll(enabled);
  // The rows and the listing both show the enabled state, so both are redrawn after the store has
  // changed.
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

void TBreakpointsWindow::DeleteAll() {
  // The store is emptied first, since the list is rebuilt from what it then holds.
  dbg_.Breakpoints.DeleteAll();
  UpdateBreakpointList();
  if (hooks_.DrawListing) hooks_.DrawListing();
}

}  // namespace talvoc::ui
