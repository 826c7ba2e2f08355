// The file code's user interface on Qt: message boxes with the system's
// captions and icons, questions, and the open/save file dialog.
#pragma once

#include <QPointer>
#include <QWidget>

#include "files/file_ui.h"

namespace talvoc::ui {

class QtFileUi : public FileUi {
 public:
  // owner: the window the boxes belong to (normally the main window).
  explicit QtFileUi(QWidget* owner = nullptr) : owner_(owner) {}
  // Returns the owner before.
  QWidget* SetOwner(QWidget* owner) {
    QWidget* previous = owner_;
    owner_ = owner;
    return previous;
  }
  // The window the next box or dialog belongs to.
  QWidget* Owner() const;

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  MessageResult Ask(std::string_view text, std::string_view caption, MessageButtons buttons,
                    MessageIcon icon) override;
  FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;

  // The dialog's filter strings for a request (the patterns follow each
  // entry's own text, hidden in the list).
  static QStringList QtFilters(const FileDialogRequest& request);

 private:
  QPointer<QWidget> owner_;
};

// While it lives, the boxes and file dialogs of the Qt interface belong to
// owner, so that a tool window's own messages keep that window in front
// (a box belonging to the main window raises the main window over it).
// Does nothing when the interface in use is not the Qt one.
class FileUiOwnerScope {
 public:
  explicit FileUiOwnerScope(QWidget* owner);
  ~FileUiOwnerScope();
  FileUiOwnerScope(const FileUiOwnerScope&) = delete;
  FileUiOwnerScope& operator=(const FileUiOwnerScope&) = delete;

 private:
  QtFileUi* ui_;
  QPointer<QWidget> previous_;
};

}  // namespace talvoc::ui

namespace talvoc {

// The interface the windows use (a do-nothing one until start-up installs
// the Qt one).
FileUi& CurrentFileUi();
// Installs ui (nullptr restores the do-nothing default). Not owned.
void SetFileUi(FileUi* ui);

}  // namespace talvoc
