/*
 * Lists the command history and the GO SUB stack in two windows, and leads from a chosen row back
 * to the listing editor or the source line. Both windows follow the debugger's change events but
 * act on them only while visible, so showEvent brings them up to date again. The editor, the main
 * window, the stack state and the jump to a line are reached through callbacks, which may be unset
 * and are tested before use.
 */
#include "debugger/ui/history_windows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "basic/program_area.h"
#include "basic/spectrum_text.h"
#include "ide/listing_editor.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {


// --- Command history ------------------------------------------------------------------------------

TCommandWindow::TCommandWindow(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("CommandWindow")), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("Command History"));
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  list_ = new QListWidget(client);
  outer->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  send_ = new QPushButton(QStringLiteral("Send To Edit"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  closeButton->setDefault(true);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  buttons->addWidget(send_);
  buttons->addStretch();
  buttons->addWidget(closeButton);
  buttons->addWidget(help);
  outer->addLayout(buttons);
  connect(send_, &QPushButton::clicked, this, [this] { SendToEdit(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { SendToEdit(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateSendButton(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_command_history.html");
  });
  // Shown, the list follows the history and the button the ROM's edit line.
  Follow(dbg_.History.Changed.Subscribe([this] {
    if (isVisible()) UpdateHistoryList();
  }));
  Follow(dbg_.EditLineChanged.Subscribe([this] {
    if (isVisible()) UpdateSendButton();
  }));
}

void TCommandWindow::showEvent(QShowEvent* e) {
  UpdateHistoryList();
  UpdateSendButton();
  TForm::showEvent(e);
}

void TCommandWindow::changeEvent(QEvent* e) {
  // Whether an entry can be sent depends on the editor's state, which may change while the user
  // works in another window; the button is therefore checked again when this window gains or loses
  // activation.
  if (e->type() == QEvent::ActivationChange) UpdateSendButton();
  TForm::changeEvent(e);
}

// Rewrites the rows in place instead of clearing the list, so that the current row and its
// selection survive an update. They belong to a row number, not to a text. With 3 rows and 4
// entries, three texts are set and one row is added.
void TCommandWindow::UpdateHistoryList() {
  const auto& entries = dbg_.History.Entries();
  list_->setUpdatesEnabled(false);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<int>(i) < list_->count())
      list_->item(static_cast<int>(i))->setText(Q(entries[i]));
    else
      list_->addItem(Q(entries[i]));
  }
  list_->setUpdatesEnabled(true);
}

// Shared by the button's state (checkOnly true) and the sending itself (checkOnly false), so both
// follow the same conditions. Without an editor the answer is false.
bool TCommandWindow::Prepare(bool checkOnly) {
  ide::ListingEditor* editor = Editor ? Editor() : nullptr;
  if (!editor) return false;
  // A row can be current without being selected, so both are tested; the row test also comes first
  // because currentItem() is null when there is no current row.
  const bool selected = list_->currentRow() >= 0 && list_->currentItem()->isSelected();
  return debugger::PrepareEditorLine({editor->EditText, editor->CursorLineStart, editor->CursorPos, editor->LineEdited},
                                     basic::IsEditMode(m_), selected, checkOnly);
}

void TCommandWindow::UpdateSendButton() { send_->setEnabled(Prepare(true)); }

void TCommandWindow::SendToEdit() {
  const int row = list_->currentRow();
  // Prepare runs again here since a double click does not pass through the button, and the editor
  // may have changed since the button was set. Its true answer also means that Editor is set and
  // returns an editor, which the next line relies on.
  if (row < 0 || !Prepare(false)) return;
  ide::ListingEditor* editor = Editor();
  editor->InsertText(basic::UnescapeSpectrumText(list_->item(row)->text().toLatin1().toStdString()));
  editor->DrawListing(true);
  if (BringMainWindowToFront) BringMainWindowToFront();
}

// --- The GO SUB stack viewer -------------------------------------------------------------------------

TGOSUBWindow::TGOSUBWindow(debugger::BasicDebugger& dbg, Machine& m)
    : TForm(QStringLiteral("GOSUBWindow")), dbg_(dbg), m_(m) {
  setWindowTitle(QStringLiteral("GOSUB Stack Viewer"));
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Stack Size:"), client));
  count_ = new QLabel(QStringLiteral("0 Items"), client);
  top->addWidget(count_);
  top->addStretch();
  outer->addLayout(top);
  list_ = new QListWidget(client);
  outer->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  showSource_ = new QPushButton(QStringLiteral("Show Source"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  closeButton->setDefault(true);
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(showSource_);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_gosub_stack.html");
  });
  connect(showSource_, &QPushButton::clicked, this, [this] { ShowSource(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButton(); });
  // The rows change at every GO SUB and RETURN of a running program: the
  // list repaints at most once a frame.
  repaint_.setSingleShot(true);
  repaint_.setInterval(20);
  connect(&repaint_, &QTimer::timeout, this, [this] { Refresh(); });
  // A change starts the timer only when it is idle, so steady changes cannot keep putting the
  // repaint off: changes at 0, 5 and 15 ms lead to one Refresh at about 20 ms.
  Follow(dbg_.Gosub.Changed.Subscribe([this] {
    if (isVisible() && !repaint_.isActive()) repaint_.start();
  }));
  UpdateButton();
}

void TGOSUBWindow::showEvent(QShowEvent* e) {
  dbg_.GosubShown = true;
  ReadStackFromMemory();
  TForm::showEvent(e);
}

void TGOSUBWindow::hideEvent(QHideEvent* e) {
  dbg_.GosubShown = false;
  // A repaint still pending is dropped; the next showEvent reads the stack anew.
  repaint_.stop();
  TForm::hideEvent(e);
}

// Rebuilds the rows from the machine's memory, so that changes made while the window was hidden
// are covered. Without StackState, top and depth are passed as 0.
void TGOSUBWindow::ReadStackFromMemory() {
  const auto [top, depth] = StackState ? StackState() : std::pair<uint16_t, uint16_t>{0, 0};
  dbg_.Gosub.ReadStackFromMemory(m_, top, depth);
  Refresh();
}

void TGOSUBWindow::Refresh() {
  // An unchanged version leaves the list alone, and with it the user's selection. shownVersion_
  // starts as all ones so that the first call fills the list.
  if (dbg_.Gosub.Version() == shownVersion_) return;
  shownVersion_ = dbg_.Gosub.Version();
  list_->setUpdatesEnabled(false);
  list_->clear();
  for (const std::string& row : dbg_.Gosub.Rows()) list_->addItem(Q(row));
  list_->setUpdatesEnabled(true);
  count_->setText(Q(dbg_.Gosub.CountText()));
  // Clearing the list dropped the selection, so the button is set again.
  UpdateButton();
}

void TGOSUBWindow::UpdateButton() {
  showSource_->setEnabled(list_->currentItem() && list_->currentItem()->isSelected());
}

void TGOSUBWindow::ShowSource() {
  QListWidgetItem* item = list_->currentItem();
  int line = 0, statement = 0;
  if (!item || !item->isSelected() || !GoToLine) return;
  // The row's text is the sole link back to the source: the format of the rows and SplitGosubRow
  // must stay in step. A row that does not split does nothing.
  if (debugger::SplitGosubRow(item->text().toStdString(), line, statement)) GoToLine(line, statement);
}

}  // namespace talvoc::ui
