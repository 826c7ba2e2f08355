/*
 * Passes the caller's name to TForm and fills the window with one centred label, whatever window
 * it replaces.
 */
#include "ui/stand_in.h"

#include <QLabel>

namespace talvoc::ui {

TStandInForm::TStandInForm(const QString& name, const QString& caption) : TForm(name) {
  setWindowTitle(caption);
  auto* label = new QLabel(QStringLiteral("This window is not available yet."), this);
  label->setAlignment(Qt::AlignCenter);
  label->setMargin(24);
  setCentralWidget(label);
}

}  // namespace talvoc::ui
