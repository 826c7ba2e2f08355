#include "ide/ui/find_form.h"

#include "assembler/ui/asm_editor_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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
#include "ide/ui/find_terms.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

void TakePlaceOf(TForm* shown, const char* otherName) {
  TForm* other = TApplication::Instance().Find(QString::fromLatin1(otherName));
  if (!other || !other->isVisible()) return;
  shown->move(other->pos());
  other->close();
}

TFindForm::TFindForm() : TForm("FindForm") {
  setWindowTitle(QStringLiteral("Find..."));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);

  auto* termRow = new QHBoxLayout;
  termRow->addWidget(new QLabel(QStringLiteral("Text to find: "), client));
  term_ = new QComboBox(client);
  term_->setObjectName("ComboBox1");
  term_->setEditable(true);
  term_->setInsertPolicy(QComboBox::NoInsert);
  term_->setMinimumWidth(220);
  termRow->addWidget(term_, 1);
  column->addLayout(termRow);

  auto* groups = new QHBoxLayout;
  auto* direction = new QGroupBox(QStringLiteral(" Direction "), client);
  direction->setObjectName("RadioGroup1");
  auto* d = new QVBoxLayout(direction);
  forward_ = new QRadioButton(QStringLiteral("Forward"), direction);
  backward_ = new QRadioButton(QStringLiteral("Backward"), direction);
  forward_->setChecked(true);
  d->addWidget(forward_);
  d->addWidget(backward_);
  auto* origin = new QGroupBox(QStringLiteral(" Origin "), client);
  origin->setObjectName("RadioGroup2");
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
  expression_ = new QCheckBox(QStringLiteral("Expression"), options);
  expression_->setObjectName("CheckBox2");
  wholeWord_ = new QCheckBox(QStringLiteral("Whole word only"), options);
  wholeWord_->setObjectName("CheckBox3");
  opt->addWidget(caseSensitive_);
  opt->addWidget(expression_);
  opt->addWidget(wholeWord_);
  column->addWidget(options);

  auto* buttons = new QHBoxLayout;
  help_ = new QPushButton(QStringLiteral("Help"), client);
  find_ = new QPushButton(QStringLiteral("Find"), client);
  find_->setObjectName("Button1");
  find_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), client);
  cancel_->setObjectName("Button2");
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(find_);
  buttons->addSpacing(4);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);

  connect(find_, &QPushButton::clicked, this, [this] { FindNext(true); });
  connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
  connect(help_, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_find.html");
  });
  connect(term_, &QComboBox::editTextChanged, this, [this] { TermChanged(); });
  connect(term_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (find_->isEnabled()) FindNext(true);
  });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
  TermChanged();
}

void TFindForm::TermChanged() { find_->setEnabled(!term_->currentText().isEmpty()); }

void TFindForm::showEvent(QShowEvent* e) {
  TakePlaceOf(this, "ReplaceForm");
  fromStart_->setText(Target == 1 ? QStringLiteral("Start of Assembly") : QStringLiteral("Start of BASIC"));
  TermChanged();
  term_->setFocus();
  term_->lineEdit()->selectAll();
  TForm::showEvent(e);
}

void TFindForm::FindNext(bool fromDialog) {
  IdeServices* services = Services();
  if (!services) return;
  const std::optional<std::string> term =
      ResolveTerm(RememberBoxTerm(term_), expression_->isChecked(), ide::kFindErrorCaption);
  if (!term) return;
  services->LastFindText() = *term;
  bool found = false;
  if (Target == 0) {
    services->UpdateMenu();
    if (ide::ListingEditor* editor = services->Editor())
      found = ide::FindInListing(*editor, *term, fromDialog && fromStart_->isChecked(),
                                 forward_->isChecked(), caseSensitive_->isChecked(),
                                 wholeWord_->isChecked());
  } else if (auto* sources = TApplication::Instance().FindAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow"))) {
    found = sources->FindAndSelect(*term, fromDialog && fromStart_->isChecked(), forward_->isChecked(),
                                   caseSensitive_->isChecked());
  }
  if (found) {
    close();
    return;
  }
  services->Ui().ShowMessage(ide::NotFoundText(*term), ide::kFindFinishedCaption,
                             MessageIcon::Information);
}

}  // namespace talvoc::ui
