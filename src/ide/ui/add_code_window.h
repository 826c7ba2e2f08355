// The Add Program Lines window: BASIC lines made elsewhere, shown for the
// user to accept; Okay enters them into the program one by one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/add_code.h"
#include "ui/form.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace talvoc::ui {

class TAddCodeWindow : public TForm {
  Q_OBJECT

 public:
  TAddCodeWindow();

  void ClearLines();
  // Appends the texts as program lines (escaped text, statements without a
  // line number joined to the line before where it continues).
  void AddLines(const std::vector<std::string>& items);
  std::vector<std::string> Lines() const;
  bool HasLines() const { return !Lines().empty(); }
  // Enters the lines into the program; false when one was refused (it and
  // the later ones stay).
  bool MergeLines();

  // What merging works on (the listing editor); set by the main window.
  std::function<ide::MergeHost*()> Merger;
  // Overwrite protection (the questions are asked).
  std::function<bool()> AskOverwrite;
  // Help opens this window's page.
  std::function<void(const std::string& page)> ShowHelp;

  bool Accepted = false;
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void SetLines(const std::vector<std::string>& lines);
  void Okay();
  void Cancel();
  QLabel* label_;
  QPlainTextEdit* memo_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* help_;
};

}  // namespace talvoc::ui
