/*
 * Collects the numbers for a renumbering, checks them and carries it out as the window closes.
 * Prepare must run before the dialog is shown: it enters pending edits into memory and fills the
 * boxes. Okay turns the texts into numbers and, if they pass, stores them in the public fields,
 * sets Accepted and closes. closeEvent then does the work from those fields, and Accepted is what
 * tells it apart from a cancelled dialog.
 */
#include "ide/ui/renumber_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "basic/evaluator.h"
#include "basic/program_area.h"
#include "basic/renumber.h"
#include "core/system_variables.h"
#include "core/machine.h"
#include "files/file_ui.h"
#include "ide/listing_editor.h"
#include "ide/renumber_dialog.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

TRenumberForm::TRenumberForm() : TForm("RenumberForm") {
  setWindowTitle(QStringLiteral("Renumber"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);

  auto* range = new QGroupBox(QStringLiteral("Renumber..."), client);
  auto* r = new QGridLayout(range);
  whole_ = new QCheckBox(QStringLiteral("The Whole Program"), range);
  whole_->setObjectName("CheckBox1");
  whole_->setChecked(true);
  fromLabel_ = new QLabel(QStringLiteral("From Start:"), range);
  toLabel_ = new QLabel(QStringLiteral("To End:"), range);
  from_ = new QLineEdit(QStringLiteral("1"), range);
  from_->setObjectName("Edit3");
  to_ = new QLineEdit(QStringLiteral("9999"), range);
  to_->setObjectName("Edit4");
  r->addWidget(whole_, 0, 0, 1, 2);
  r->addWidget(fromLabel_, 1, 0);
  r->addWidget(from_, 1, 1);
  r->addWidget(toLabel_, 2, 0);
  r->addWidget(to_, 2, 1);
  column->addWidget(range);

  auto* lines = new QGroupBox(QStringLiteral("Using Lines..."), client);
  auto* l = new QGridLayout(lines);
  startLabel_ = new QLabel(QStringLiteral("Starting at Line:"), lines);
  stepLabel_ = new QLabel(QStringLiteral("Increment in Steps of:"), lines);
  start_ = new QLineEdit(QStringLiteral("10"), lines);
  start_->setObjectName("Edit1");
  step_ = new QLineEdit(QStringLiteral("10"), lines);
  step_->setObjectName("Edit2");
  l->addWidget(startLabel_, 0, 0);
  l->addWidget(start_, 0, 1);
  l->addWidget(stepLabel_, 1, 0);
  l->addWidget(step_, 1, 1);
  column->addWidget(lines);

  auto* buttons = new QHBoxLayout;
  help_ = new QPushButton(QStringLiteral("Help"), client);
  ok_ = new QPushButton(QStringLiteral("Okay"), client);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), client);
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);

  connect(whole_, &QCheckBox::toggled, this, [this] { FollowWholeProgram(); });
  connect(ok_, &QPushButton::clicked, this, &TRenumberForm::Okay);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Cleared before close(), because closeEvent runs inside that call and would renumber if it
    // found it set.
    Accepted = false;
    close();
  });
  connect(help_, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_renumber.html");
  });
  for (QLineEdit* box : {from_, to_, start_, step_})
    connect(box, &QLineEdit::returnPressed, this, &TRenumberForm::Okay);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, [this] {
    Accepted = false;
    close();
  });
  // The box was ticked before its signal was connected, so the range boxes are greyed here by
  // hand.
  FollowWholeProgram();
}

// The range can be typed only when there is a program and the whole of it is not chosen.
void TRenumberForm::FollowWholeProgram() {
  const bool range = !empty_ && !whole_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{from_, to_, fromLabel_, toLabel_}) w->setEnabled(range);
}

// Returns false when there is no editor or the pending text is refused. An empty program still
// returns true, with the fields blank and Okay greyed.
bool TRenumberForm::Prepare() {
  Accepted = false;
  IdeServices* services = Services();
  ide::ListingEditor* editor = services ? services->Editor() : nullptr;
  if (!editor) return false;
  {
    // Rows typed and not entered go into memory first: a step of their own.
    ide::UndoStep step(*editor);
    if (!editor->TokeniseEditText(true)) return false;
  }
  const Machine& m = services->M();
  // The variables follow the program in memory, so equal addresses mean a program of zero bytes.
  empty_ = m.GetWord(sysvar::PROG) == m.GetWord(sysvar::VARS);
  for (QWidget* w : std::initializer_list<QWidget*>{whole_, start_, step_, startLabel_, stepLabel_, ok_})
    w->setEnabled(!empty_);
  if (empty_) {
    start_->clear();
    step_->clear();
  } else {
    // Shows the start and step last accepted, 10 and 10 at first. The range boxes are not touched
    // and keep what was typed.
    start_->setText(QString::number(StartLine));
    step_->setText(QString::number(Step));
  }
  FollowWholeProgram();
  return true;
}

void TRenumberForm::showEvent(QShowEvent* e) {
  // The close box does not touch Accepted, so a value left over from before would make closeEvent
  // renumber again.
  Accepted = false;
  start_->setFocus();
  TForm::showEvent(e);
}

// Reached from the button and from Return in the four boxes, hence its own test for an empty
// program. A beep or a message leaves the dialog open for another try; only accepted values close
// it.
void TRenumberForm::Okay() {
  IdeServices* services = Services();
  if (!services || empty_) return;
  basic::ExpressionEvaluator* evaluator = services->Evaluator();
  ide::RenumberEntries entries;
  entries.Start = start_->text().toStdString();
  entries.Step = step_->text().toStdString();
  entries.From = from_->text().toStdString();
  entries.To = to_->text().toStdString();
  entries.WholeProgram = whole_->isChecked();
  entries.LineCount = basic::CountProgramLines(services->M());
  // The entries may be expressions, so the check calls back here for their values. Without an
  // evaluator each one counts as -1.
  const ide::RenumberCheck check = ide::CheckRenumber(entries, [&](std::string_view text) -> long double {
    return evaluator ? evaluator->EvaluateNumber(services->M(), text, -1) : -1;
  });
  switch (check.Result) {
    case ide::RenumberCheck::Beep: {
      QApplication::beep();
      // The order must match the numbering of check.Box: 0 is the start, 1 the step, 2 the first
      // line and 3 the last.
      QLineEdit* boxes[] = {start_, step_, from_, to_};
      boxes[check.Box]->setFocus();
      return;
    }
    case ide::RenumberCheck::Message:
      services->Ui().ShowMessage(check.Text, ide::kInvalidRenumberCaption, MessageIcon::Warning);
      return;
    case ide::RenumberCheck::Accepted:
      // All the fields are set before close(), since closeEvent reads them before that call
      // returns.
      StartLine = check.StartLine;
      Step = check.Step;
      FromLine = check.FromLine;
      ToLine = check.ToLine;
      LineCount = entries.LineCount;
      Accepted = true;
      close();
      return;
  }
}

// The renumbering happens here and not in Okay, so the dialog's own closing is handled first.
// Without Accepted or an editor, nothing in the program changes.
void TRenumberForm::closeEvent(QCloseEvent* e) {
  TForm::closeEvent(e);
  if (!Accepted) return;
  IdeServices* services = Services();
  ide::ListingEditor* editor = services ? services->Editor() : nullptr;
  if (!editor) return;
  // Undone in one step, to the program and listing as they were before.
  ide::UndoStep step(*editor);
  const basic::RenumberOutcome outcome =
      basic::RenumberProgram(services->M(), FromLine, ToLine, StartLine, Step);
  // The log window comes up only when the renumberer had something to report.
  for (const std::string& line : outcome.log) services->AddLogLine(line);
  if (!outcome.log.empty()) services->ShowLogWindow();
  // The program in memory was renumbered: the listing follows it.
  editor->RebuildListing();
  editor->UpdateCursorPos(1, false);
  editor->DrawListing(true);
  // Laid out again, the cursor's statement is the one the helper describes.
  editor->UpdateParseText();
}

}  // namespace talvoc::ui
