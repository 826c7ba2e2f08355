// The program information dialog: statement and line counts, the sizes of
// the program and its variables, free memory and 48K/128K compatibility,
// filled each time it shows.
#pragma once

#include <functional>
#include <string>

#include "ui/form.h"

class QLabel;
class QPushButton;

namespace talvoc {
class Machine;
}

namespace talvoc::ui {

class TProgInfoForm : public TForm {
  Q_OBJECT

 public:
  explicit TProgInfoForm(Machine& m);

  // The listing's text and the program's name; by default from the main
  // window's editor (no name).
  std::function<std::string()> ListingText;
  std::function<std::string()> ProgramName;

  void BuildProgramInfo();
  QLabel* Heading() const { return heading_; }
  QLabel* Report() const { return report_; }
  QPushButton* OkayButton() const { return okay_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Machine& m_;
  QLabel* heading_;
  QLabel* report_;
  QPushButton* okay_;
};

}  // namespace talvoc::ui
