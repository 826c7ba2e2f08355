// The notes window: free text notes kept with the program (".bas" files
// store them as "#Note" lines).
#pragma once

#include <QString>

#include "ui/form.h"

class QPlainTextEdit;

namespace talvoc::ui {

class TNotesWindow : public TForm {
  Q_OBJECT

 public:
  TNotesWindow();
  QPlainTextEdit* Memo() const { return memo_; }
  QString Text() const;
  void SetText(const QString& text);
  void Clear() { SetText({}); }
  // The popup's Add Note: the line's key is found and selected, or added as
  // a new line with the caret after it; the window is shown.
  void AddNote(int line, int statement, const QString& keywordCaption);

 private:
  QPlainTextEdit* memo_;
};

}  // namespace talvoc::ui
