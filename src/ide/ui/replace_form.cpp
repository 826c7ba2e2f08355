/*
 * Replaces text in the BASIC listing or in the assembler editor, whichever Target names. The
 * buttons, the Return key and outside callers all end in DoReplace, which resolves the two terms,
 * passes them to the chosen editor and reports by the count it gets back. One replacement closes
 * the dialog when it succeeds and keeps or brings it up when nothing matched. Replace All closes
 * the dialog first, shows a busy message during the work and ends with a report.
 */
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
    // Return would otherwise add the typed text to the list by itself.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(220);
  }
  terms->addRow(QStringLiteral("Text to find: "), term_);
  terms->addRow(QStringLiteral("Replace With:"), replacement_);
  column->addLayout(terms);

  choices_ = AddSearchChoices(client, column, "RadioGroup2", "RadioGroup1", QStringLiteral("Find Expression"),
                              QStringLiteral("Replace Expression"));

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
      // returnPressed comes even while the buttons are greyed, so an empty search term has to be
      // stopped here.
      if (replace_->isEnabled()) DoReplace(Started::Dialog);
    });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &QWidget::close);
  // Greys both buttons at the start, as no term has been typed yet.
  TermChanged();
}

// Only the search term must be filled in; an empty replacement is accepted and leaves the buttons
// enabled.
void TReplaceForm::TermChanged() {
  const bool any = !term_->currentText().isEmpty();
  replace_->setEnabled(any);
  replaceAll_->setEnabled(any);
}

void TReplaceForm::showEvent(QShowEvent* e) {
  TakePlaceOf(this, "FindForm");
  // Set at each showing, because Target can change between two uses of the same dialog.
  choices_.FromStart->setText(Target == 1 ? QStringLiteral("Start of Assembly") : QStringLiteral("Start of BASIC"));
  TermChanged();
  term_->setFocus();
  TForm::showEvent(e);
}

// The two terms are resolved before anything is changed, so a refused one ends the call with the
// text as it was.
void TReplaceForm::DoReplace(Started how) {
  IdeServices* services = Services();
  if (!services) return;
  // Both texts are taken from their boxes before either is resolved, so a mistake in one
  // expression does not keep the other from being remembered.
  const std::string withText = RememberBoxTerm(replacement_);
  const std::string termText = RememberBoxTerm(term_);
  const std::optional<std::string> term =
      ResolveTerm(termText, FindExpression()->isChecked(), ide::kSearchTermErrorCaption);
  if (!term) return;
  const std::optional<std::string> with =
      ResolveTerm(withText, ReplaceExpression()->isChecked(), ide::kReplaceTermErrorCaption);
  if (!with) return;
  // Keeps the resolved term, not the expression typed, and only once both terms are good.
  services->LastFindText() = *term;
  services->UpdateMenu();

  const bool all = how == Started::ReplaceAll;
  auto* busy = TApplication::Instance().FindAs<TMessageForm>(QStringLiteral("MessageForm"));
  if (all) {
    close();
    if (busy) busy->ShowBusy(QStringLiteral("Busy"), QStringLiteral("Searching\nPlease Wait..."));
    // The replacing below blocks the event loop; without this the closed dialog could stay on
    // screen and the busy message unpainted until the end.
    QApplication::processEvents();
  }
  int count = 0;
  if (Target == 0) {
    if (ide::ListingEditor* editor = services->Editor()) {
      ide::ReplaceRequest request{*term, *with, choices_.Forward->isChecked(), CaseSensitive()->isChecked(), all, {}};
      // The origin counts only for the dialog's own buttons. With "from start" ticked, Dialog and
      // ReplaceAll pass true, while Menu passes false and goes on from the cursor.
      count = ide::ReplaceInListing(*editor, request, how != Started::Menu && choices_.FromStart->isChecked());
    }
  } else if (auto* sources = TApplication::Instance().FindAs<TASMEditorWindow>(QStringLiteral("ASMEditorWindow"))) {
    // Without an assembler window the count stays 0 and is reported as not found.
    count = sources->ReplaceText(*term, *with, how != Started::Menu && choices_.FromStart->isChecked(),
                                 choices_.Forward->isChecked(), CaseSensitive()->isChecked(), all);
  }
  if (all) {
    // Taken down before the report, so the two messages are not up together.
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
    // A replacement started from the menu may run with the dialog hidden. It is opened here so the
    // term can be changed; one already visible just stays.
    if (!isVisible()) {
      CentreForm(this, TApplication::Instance().Find(QStringLiteral("TalvoOutput")));
      ShowForm(this, true);
    }
    return;
  }
  // One match was replaced, so the dialog has done its job.
  close();
}

}  // namespace talvoc::ui
