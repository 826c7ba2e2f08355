#include "ide/ui/replace_form.h"

#include "assembler/ui/asm_editor_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "files/file_ui.h"
#include "ide/find_replace.h"
#include "ide/search_targets.h"
#include "ide/ui/find_form.h"
#include "ide/ui/find_terms.h"
#include "ui/ide_services.h"
#include "ui/message_form.h"

namespace talvoc::ui {

TReplaceForm::TReplaceForm() : TForm("ReplaceForm") {
  setWindowTitle(QStringLiteral("Replace..."));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);

  auto* terms = new QFormLayout;
  term_ = new QComboBox(client);
  term_->setObjectName("ComboBox1");
  replacement_ = new QComboBox(client);
  replacement_->setObjectName("ComboBox2");
  for (QComboBox* box : {term_, replacement_}) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(220);
  }
  terms->addRow(QStringLiteral("Text to find: "), term_);
  terms->addRow(QStringLiteral("Replace With:"), replacement_);
  column->addLayout(terms);

  auto* groups = new QHBoxLayout;
  auto* direction = new QGroupBox(QStringLiteral(" Direction "), client);
  direction->setObjectName("RadioGroup2");
  auto* d = new QVBoxLayout(direction);
  forward_ = new QRadioButton(QStringLiteral("Forward"), direction);
  backward_ = new QRadioButton(QStringLiteral("Backward"), direction);
  forward_->setChecked(true);
  d->addWidget(forward_);
  d->addWidget(backward_);
  auto* origin = new QGroupBox(QStringLiteral(" Origin "), client);
  origin->setObjectName("RadioGroup1");
  auto* o = new QVBoxLayout(origin);
  fromStart_ = new QRadioButton(QStringLiteral("Start of BASIC"), origin);
  fromCursor_ = new QRadioButton(QStringLiteral("Current Program Cursor"), origin);
  fromCursor_->setChecked(true);
  o->addWidget(fromStart_);
  o->addWidget(fromCursor_);
  groups->addWidget(direction);
  groups->addWidget(origin);
  column->addLayout(groups);

  auto* options = new QGroupBox(QStringLiteral(" Options "), client);
  auto* opt = new QHBoxLayout(options);
  caseSensitive_ = new QCheckBox(QStringLiteral("Case Sensitive"), options);
  caseSensitive_->setObjectName("CheckBox1");
  findExpression_ = new QCheckBox(QStringLiteral("Find Expression"), options);
  findExpression_->setObjectName("CheckBox2");
  replaceExpression_ = new QCheckBox(QStringLiteral("Replace Expression"), options);
  replaceExpression_->setObjectName("CheckBox3");
  opt->addWidget(caseSensitive_);
  opt->addWidget(findExpression_);
  opt->addWidget(replaceExpression_);
  column->addWidget(options);

  auto* buttons = new QHBoxLayout;
  help_ = new QPushButton(QStringLiteral("Help"), client);
  replace_ = new QPushButton(QStringLiteral("Replace"), client);
  replaceAll_ = new QPushButton(QStringLiteral("Replace All"), client);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), client);
  cancel_->setDefault(true);
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(replace_);
  buttons->addWidget(replaceAll_);
  buttons->addSpacing(4);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);

  connect(replace_, &QPushButton::clicked, this, [this] { DoReplace(Started::Dialog); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { DoReplace(Started::ReplaceAll); });
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
  connect(help_, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_replace.html");
  });
  connect(term_, &QComboBox::editTextChanged, this, [this] { TermChanged(); });
  for (QComboBox* box : {term_, replacement_})
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] {
      if (replace_->isEnabled()) DoReplace(Started::Dialog);
    });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
  TermChanged();
}

void TReplaceForm::TermChanged() {
  const bool any = !term_->currentText().isEmpty();
  replace_->setEnabled(any);
  replaceAll_->setEnabled(any);
}

void TReplaceForm::showEvent(QShowEvent* e) {
  TakePlaceOf(this, "FindForm");
  fromStart_->setText(Target == 1 ? QStringLiteral("Start of Assembly") : QStringLiteral("Start of BASIC"));
  TermChanged();
  term_->setFocus();
  TForm::showEvent(e);
}

void TReplaceForm::DoReplace(Started how) {
  IdeServices* services = Services();
  if (!services) return;
  const std::string withText = RememberBoxTerm(replacement_);
  const std::string termText = RememberBoxTerm(term_);
  const std::optional<std::string> term =
      ResolveTerm(termText, findExpression_->isChecked(), ide::kSearchTermErrorCaption);
  if (!term) return;
  const std::optional<std::string> with =
      ResolveTerm(withText, replaceExpression_->isChecked(), ide::kReplaceTermErrorCaption);
  if (!with) return;
  services->LastFindText() = *term;
  services->UpdateMenu();

  const bool all = how == Started::ReplaceAll;
  auto* busy = TApplication::Instance().FindAs<TMessageForm>(QStringLiteral("MessageForm"));
  if (all) {
    close();
    if (busy) busy->ShowBusy(QStringLiteral("Busy"), QStringLiteral("Searching\nPlease Wait..."));
    QApplication::processEvents();
  }
  int count = 0;
  if (Target == 0) {
    if (ide::ListingEditor* editor = services->Editor()) {
      ide::ReplaceRequest request{*term, *with, forward_->isChecked(), caseSensitive_->isChecked(), all, {}};
      count = ide::ReplaceInListing(*editor, request, how != Started::Menu && fromStart_->isChecked());
    }
  } else if (auto* sources = TApplication::Instance().FindAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow"))) {
    count = sources->ReplaceText(*term, *with, how != Started::Menu && fromStart_->isChecked(), forward_->isChecked(),
                                 caseSensitive_->isChecked(), all);
  }
  if (all) {
    if (busy) busy->HideBusy();
    if (count < 1)
      services->Ui().ShowMessage(ide::NotFoundText(*term), ide::kReplaceFinishedCaption, MessageIcon::Information);
    else
      services->Ui().ShowMessage(ide::ReplacedText(count, *term), ide::kReplaceFinishedCaption,
                                 MessageIcon::Information);
    return;
  }
  if (count < 1) {
    services->Ui().ShowMessage(ide::NotFoundText(*term), ide::kReplaceFinishedCaption, MessageIcon::Information);
    if (!isVisible()) {
      CentreForm(this, TApplication::Instance().Find(QStringLiteral("TalvoOutput")));
      ShowForm(this, true);
    }
    return;
  }
  close();
}

}  // namespace talvoc::ui
