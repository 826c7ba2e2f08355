/*
 * Shows BASIC lines in an editable box and merges them into the program once accepted. The box
 * itself is the store: adding and merging read its text into a vector, change that and write it
 * back, so the user's own edits are kept. Okay and Cancel just set Accepted and close; closeEvent
 * then does the merge or the clearing. Closing from the title bar therefore counts as Cancel.
 */
#include "ide/ui/add_code_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace talvoc::ui {

TAddCodeWindow::TAddCodeWindow() : TForm("AddCodeWindow") {
  setWindowTitle(QStringLiteral("Add Program Lines"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QGridLayout(client);
  layout->setContentsMargins(8, 8, 8, 8);
  label_ = new QLabel(QStringLiteral("Add the following code to the current program?"), client);
  label_->setObjectName("Label1");
  memo_ = new QPlainTextEdit(client);
  memo_->setObjectName("Memo1");
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  help_ = new QPushButton(QStringLiteral("Help"), client);
  help_->setObjectName("Button3");
  ok_ = new QPushButton(QStringLiteral("Okay"), client);
  ok_->setObjectName("Button1");
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), client);
  cancel_->setObjectName("Button2");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addSpacing(8);
  buttons->addWidget(cancel_);
  layout->addWidget(label_, 0, 0);
  layout->addWidget(memo_, 1, 0);
  layout->setRowMinimumHeight(2, 8);
  layout->addLayout(buttons, 3, 0);
  connect(ok_, &QPushButton::clicked, this, &TAddCodeWindow::Okay);
  connect(cancel_, &QPushButton::clicked, this, &TAddCodeWindow::Cancel);
  connect(help_, &QPushButton::clicked, this, [this] {
    if (ShowHelp) ShowHelp("window_add_code.html");
  });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &TAddCodeWindow::Cancel);
  resize(480, 300);
}

// Splits the text at line breaks and drops empty lines, so "10 CLS", a blank line and "20 STOP"
// give two entries. A line of spaces is kept.
std::vector<std::string> TAddCodeWindow::Lines() const {
  std::vector<std::string> lines;
  const QStringList texts = memo_->toPlainText().split('\n');
  for (const QString& t : texts)
    if (!t.isEmpty()) lines.push_back(t.toStdString());
  return lines;
}

void TAddCodeWindow::SetLines(const std::vector<std::string>& lines) {
  QStringList texts;
  for (const std::string& l : lines) texts << QString::fromStdString(l);
  memo_->setPlainText(texts.join('\n'));
}

void TAddCodeWindow::ClearLines() { memo_->clear(); }

void TAddCodeWindow::AddLines(const std::vector<std::string>& items) {
  std::vector<std::string> lines = Lines();
  ide::AddProgramLines(lines, items);
  SetLines(lines);
}

bool TAddCodeWindow::MergeLines() {
  // With no merger set, or no host to merge into, the text stays untouched and the merge counts as
  // refused.
  ide::MergeHost* host = Merger ? Merger() : nullptr;
  if (!host) return false;
  std::vector<std::string> lines = Lines();
  // An unset AskOverwrite counts as no protection.
  const bool ok = ide::MergeProgramLines(lines, *host, AskOverwrite && AskOverwrite());
  // Written back on failure too, so the box shows what the merge left in the vector.
  SetLines(lines);
  return ok;
}

void TAddCodeWindow::showEvent(QShowEvent* e) {
  // Each showing starts as not accepted, so a close without Okay discards the lines.
  Accepted = false;
  TForm::showEvent(e);
}

void TAddCodeWindow::Okay() {
  Accepted = true;
  close();
}

void TAddCodeWindow::Cancel() {
  Accepted = false;
  close();
}

void TAddCodeWindow::closeEvent(QCloseEvent* e) {
  if (Accepted) {
    // Reset before merging: if a line is refused the window stays open, and a later close from the
    // title bar must then cancel, not merge again.
    Accepted = false;
    if (!MergeLines()) {
      e->ignore();  // the refused line and the rest stay on show
      return;
    }
  } else {
    ClearLines();
  }
  TForm::closeEvent(e);
}

}  // namespace talvoc::ui
