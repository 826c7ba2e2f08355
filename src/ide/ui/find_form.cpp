/*
 * Runs a text search, either from its dialog or as a repeat from the cursor. FindNext takes the
 * text from the term box, has it remembered and if asked evaluated, stores the result as the last
 * term searched for, and passes it to the listing or the assembler editor according to Target. A
 * hit closes the dialog, and a miss leaves it open behind a message. Target has to be set before
 * the dialog is shown, because showEvent words the origin choice by it.
 */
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

// Does nothing unless the other window is on the screen. Find may make that window on the spot,
// and a window just made is not visible, so it ends at the same test. The position is read before
// the other window closes, and only Left and Top are taken over.
void TakePlaceOf(TForm* shown, const char* otherName) {
  TForm* other = TApplication::Instance().Find(QString::fromLatin1(otherName));
  if (!other || !other->isVisible()) return;
  TRect r = shown->Bounds();
  const TRect there = other->Bounds();
  r.Left = there.Left;
  r.Top = there.Top;
  shown->SetBounds(r);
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
  // The box must not add entries by itself on Enter: RememberBoxTerm rebuilds the list at each
  // search and decides the order.
  term_->setInsertPolicy(QComboBox::NoInsert);
  term_->setMinimumWidth(220);
  termRow->addWidget(term_, 1);
  column->addLayout(termRow);

  choices_ = AddSearchChoices(client, column, "RadioGroup1", "RadioGroup2", QStringLiteral("Expression"),
                              QStringLiteral("Whole word only"));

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
  // Enter in the box bypasses the button, so its enabled state is tested here; otherwise an empty
  // term could start a search.
  connect(term_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (find_->isEnabled()) FindNext(true);
  });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
  // No text has changed yet, so the button's first state is set by hand: an empty box leaves Find
  // disabled.
  TermChanged();
}

void TFindForm::TermChanged() { find_->setEnabled(!term_->currentText().isEmpty()); }

void TFindForm::showEvent(QShowEvent* e) {
  TakePlaceOf(this, "ReplaceForm");
  // AddSearchChoices words this choice for BASIC, and Target may differ from one showing to the
  // next, so the caption is set each time.
  choices_.FromStart->setText(Target == 1 ? QStringLiteral("Start of Assembly") : QStringLiteral("Start of BASIC"));
  TermChanged();
  term_->setFocus();
  term_->lineEdit()->selectAll();
  TForm::showEvent(e);
}

void TFindForm::FindNext(bool fromDialog) {
  IdeServices* services = Services();
  if (!services) return;
  // The typed text enters the list before it is evaluated, so an expression that fails can still
  // be picked again. With Expression ticked, typing 2+3 keeps 2+3 in the list, while LastFindText
  // below receives its value.
  const std::optional<std::string> term =
      ResolveTerm(RememberBoxTerm(term_), Expression()->isChecked(), ide::kFindErrorCaption);
  if (!term) return;
  services->LastFindText() = *term;
  // Stays false when there is no editor to search, which then ends in the same message as a term
  // that does not occur.
  bool found = false;
  if (Target == 0) {
    services->UpdateMenu();
    if (ide::ListingEditor* editor = services->Editor())
      found = ide::FindInListing(*editor, *term, fromDialog && choices_.FromStart->isChecked(),
                                 choices_.Forward->isChecked(), CaseSensitive()->isChecked(),
                                 WholeWord()->isChecked());
  } else if (auto* sources = TApplication::Instance().FindAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow"))) {
    found = sources->FindAndSelect(*term, fromDialog && choices_.FromStart->isChecked(), choices_.Forward->isChecked(),
                                   CaseSensitive()->isChecked());
  }
  if (found) {
    close();
    return;
  }
  services->Ui().ShowMessage(ide::NotFoundText(*term), ide::kFindFinishedCaption,
                             MessageIcon::Information);
}

}  // namespace talvoc::ui
