// The stand-in for a window of the start-up order that cannot be made: the
// Evaluate window without a 48K ROM, and every window made at the first
// showing when there is no main window to work with.
#pragma once

#include <QString>

#include "ui/form.h"

namespace talvoc::ui {

// A window that says it is not available.
class TStandInForm : public TForm {
  Q_OBJECT

 public:
  TStandInForm(const QString& name, const QString& caption);
};

}  // namespace talvoc::ui
