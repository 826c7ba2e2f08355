/*
 * Shows a heading and a right-aligned text report about the program in the machine. Both are
 * rebuilt from the machine and two replaceable callbacks just before the window appears, so
 * changes made while it is open show up only when BuildProgramInfo runs again.
 */
#include "debugger/ui/prog_info_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugger/program_info.h"
#include "debugger/ui/profile_form.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

TProgInfoForm::TProgInfoForm(Machine& m) : TForm("ProgInfoForm"), m_(m) {
  setWindowTitle(QStringLiteral("Information"));
  // Only a default: an owner may assign another source before the form is shown.
  ListingText = MainListingText;
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);
  heading_ = new QLabel(client);
  heading_->setObjectName("Label1");
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  column->addWidget(heading_);
  auto* bevel = new QFrame(client);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  column->addWidget(bevel);
  report_ = new QLabel(client);
  report_->setObjectName("Label2");
  report_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  column->addWidget(report_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  okay_ = new QPushButton(QStringLiteral("Okay"), client);
  okay_->setObjectName("Button1");
  okay_->setDefault(true);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  help->setObjectName("Button2");
  buttons->addWidget(okay_);
  buttons->addWidget(help);
  column->addLayout(buttons);
  connect(okay_, &QPushButton::clicked, this, &QWidget::close);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("program_information.html");
  });
  resize(340, 250);
}

void TProgInfoForm::BuildProgramInfo() {
  // Either callback may be unset; the heading or the report is then built from an empty string.
  heading_->setText(QString::fromStdString(debugger::ProgramInfoHeading(ProgramName ? ProgramName() : std::string())));
  report_->setText(FromEngineText(debugger::BuildProgramInfo(m_, ListingText ? ListingText() : std::string())));
}

void TProgInfoForm::showEvent(QShowEvent* e) {
  // Filled before the base class handles the event, so the old report is not what appears first.
  BuildProgramInfo();
  TForm::showEvent(e);
}

void TProgInfoForm::keyPressEvent(QKeyEvent* e) {
  // Okay is the default and the cancel button.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Returns without calling the base handler, so the key is not processed further. Keys arrive
    // here only when the focused child has not used them itself.
    close();
    return;
  }
  TForm::keyPressEvent(e);
}

}  // namespace talvoc::ui
