// Stand-ins for windows and commands whose own code comes later: a window
// that says so, and a message for a command.
#pragma once

#include <QString>

#include "ui/form.h"

namespace talvoc::ui {

// A window of the start-up order whose real class is not written yet.
class TStandInForm : public TForm {
  Q_OBJECT

 public:
  TStandInForm(const QString& name, const QString& caption);
};

// Says that a command is not available yet.
void CommandComesLater(QWidget* owner, const QString& command);

}  // namespace talvoc::ui
