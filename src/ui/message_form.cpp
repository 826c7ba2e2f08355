/*
 * Shows and hides the busy notice. ShowBusy saves whether the machine runs, stops it and disables
 * the main window; HideBusy undoes both, so the calls go in pairs.
 */
#include "ui/message_form.h"

#include <QLabel>

namespace talvoc::ui {

namespace {
TForm* MainWindow() { return TApplication::Instance().Find(QStringLiteral("TalvoOutput")); }
}  // namespace

TMessageForm::TMessageForm() : TForm("MessageForm") {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  label_ = new QLabel(this);
  label_->setObjectName("Label1");
  label_->setAlignment(Qt::AlignCenter);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
  label_->setMinimumHeight(41);
  label_->setMargin(12);
  setCentralWidget(label_);
  resize(240, 90);
}

void TMessageForm::ShowBusy(const QString& caption, const QString& message) {
  setWindowTitle(caption);
  label_->setText(message);
  RunSwitch* runner = TApplication::Instance().Runner();
  // Read before the stop below, which would lose it; a second ShowBusy before HideBusy would save
  // the stopped state instead.
  WasRunning = runner && runner->Running();
  if (runner) runner->SetRunning(false);
  if (TForm* main = MainWindow()) main->setEnabled(false);
  CentreForm(this, nullptr);
  show();
  raise();
}

void TMessageForm::HideBusy() {
  // Enabled before the notice hides, so that the main window can take the focus back.
  if (TForm* main = MainWindow()) main->setEnabled(true);
  if (RunSwitch* runner = TApplication::Instance().Runner()) runner->SetRunning(WasRunning);
  hide();
}

}  // namespace talvoc::ui
