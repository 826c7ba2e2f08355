/*
 * Shows message boxes, questions and file dialogs as blocking Qt windows, and keeps the pointer
 * through which callers reach the interface in use. SetFileUi sets that pointer and CurrentFileUi
 * reads it; FileUiOwnerScope goes through it to swap the owner of a QtFileUi for as long as the
 * scope lives. Boxes and dialogs ask Owner for their parent as they open. Nested scopes must end
 * in reverse order, since each puts back the owner it found.
 */
#include "files/ui/qt_file_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "ui/form.h"

namespace talvoc::ui {

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// A box as wide as its caption needs: the window manager cuts a title that
// is wider than the window (room is left for the frame's buttons).
void FitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
  // The spacer takes a new row across all columns, so its minimum width widens the whole box and
  // leaves the other items where they are.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

QWidget* QtFileUi::Owner() const {
  // owner_ is a QPointer and turns null when its widget is destroyed, so the active window then
  // takes over.
  if (owner_) return owner_;
  return QApplication::activeWindow();
}

// ui_ is a plain pointer fixed here: the interface must outlive the scope, even if SetFileUi
// installs another meanwhile.
FileUiOwnerScope::FileUiOwnerScope(QWidget* owner) : ui_(dynamic_cast<QtFileUi*>(&CurrentFileUi())) {
  if (ui_) previous_ = ui_->SetOwner(owner);
}

FileUiOwnerScope::~FileUiOwnerScope() {
  if (ui_) ui_->SetOwner(previous_);
}

void QtFileUi::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
  ModalScope hold;
  QMessageBox box(IconOf(icon), FromEngineText(caption), FromEngineText(text), QMessageBox::Ok, Owner());
  box.setObjectName("MessageBox");
  FitCaption(box);
  box.exec();
}

MessageResult QtFileUi::Ask(std::string_view text, std::string_view caption, MessageButtons buttons,
                            MessageIcon icon) {
  ModalScope hold;
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  if (buttons == MessageButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
  if (buttons == MessageButtons::YesNoCancel) set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(IconOf(icon), FromEngineText(caption), FromEngineText(text), set, Owner());
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setObjectName("MessageBox");
  FitCaption(box);
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Ok: return MessageResult::Ok;
    // A result without a case counts as No where the question has no Cancel button to stand for
    // it.
    default: return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Cancel;
  }
}

QStringList QtFileUi::QtFilters(const FileDialogRequest& request) {
  QStringList filters;
  for (const FileFilter& f : request.Filters) {
    QString patterns = QString::fromStdString(f.Patterns);
    // Qt separates patterns by spaces: "*.bmp;*.png" becomes "*.bmp *.png".
    patterns.replace(';', ' ');
    patterns = patterns.trimmed();
    // As a wildcard, "*.*" would match only names with a dot in them.
    if (patterns == "*.*") patterns = "*";
    filters << QString::fromStdString(f.Description) + " (" + patterns + ")";
  }
  return filters;
}

FileDialogAnswer QtFileUi::ShowFileDialog(const FileDialogRequest& request) {
  ModalScope hold;
  // The display window does not jump in front of the dialog or after it.
  if (TApplication::Instance().ClearRaiseRequest) TApplication::Instance().ClearRaiseRequest();
  QFileDialog dialog(Owner(), QString::fromStdString(request.Title), QString::fromStdString(request.StartFolder));
  const QStringList filters = QtFilters(request);
  dialog.setNameFilters(filters);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // The overwrite question is the file code's own.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (request.Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
  FileDialogAnswer answer;
  if (dialog.exec() != QDialog::Accepted) return answer;
  for (const QString& f : dialog.selectedFiles()) answer.Files.push_back(f.toStdString());
  answer.Accepted = !answer.Files.empty();
  // QtFilters keeps the request's order, so this also indexes request.Filters; indexOf gives -1
  // for an unknown filter, which becomes 0.
  answer.FilterIndex = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
  return answer;
}

}  // namespace talvoc::ui

namespace talvoc {
namespace {
FileUi g_defaultUi;
// Never null, so CurrentFileUi needs no check; an installed interface must stay alive until
// another replaces it.
FileUi* g_ui = &g_defaultUi;
}  // namespace

FileUi& CurrentFileUi() { return *g_ui; }
void SetFileUi(FileUi* ui) { g_ui = ui ? ui : &g_defaultUi; }

}  // namespace talvoc
