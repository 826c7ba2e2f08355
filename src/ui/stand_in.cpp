#include "ui/stand_in.h"

#include <QLabel>
#include <QMessageBox>

namespace talvoc::ui {

TStandInForm::TStandInForm(const QString& name, const QString& caption) : TForm(name) {
  setWindowTitle(caption);
  auto* label = new QLabel(QStringLiteral("This window is not available yet."), this);
  label->setAlignment(Qt::AlignCenter);
  label->setMargin(24);
  setCentralWidget(label);
}

void CommandComesLater(QWidget* owner, const QString& command) {
  ModalScope hold;
  QString what = command;
  what.remove('&');
  QMessageBox::information(owner, QStringLiteral("TalvoC"), QStringLiteral("\"%1\" is not available yet.").arg(what));
}

}  // namespace talvoc::ui
