/*
 * Wraps a plain text editor that holds the notes, and lets a caller jump to the note for a given
 * statement. AddNote hands the whole text to the engine and shows what comes back.
 */
#include "ide/ui/notes_window.h"

#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>

#include "ide/commands.h"

namespace talvoc::ui {

TNotesWindow::TNotesWindow() : TForm("NotesWindow") {
  setWindowTitle(QStringLiteral("My Notes"));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QStringLiteral("Courier New"));
  mono.setPixelSize(16);
  memo_->setFont(mono);
  setCentralWidget(memo_);
  auto* close = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Z")), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  resize(420, 320);
}

QString TNotesWindow::Text() const { return memo_->toPlainText(); }

void TNotesWindow::SetText(const QString& text) { memo_->setPlainText(text); }

void TNotesWindow::AddNote(int line, int statement, const QString& keywordCaption) {
  const ide::NoteEdit edit =
      ide::AddNoteKey(Text().toStdString(), line, statement, keywordCaption.toStdString());
  const QString text = QString::fromStdString(edit.Text);
  // setPlainText drops the undo history, so an existing key is selected without replacing the
  // text.
  if (text != Text()) SetText(text);
  // Positions count characters, not the bytes of the engine's UTF-8.
  const int start = QString::fromStdString(edit.Text.substr(0, edit.SelectionStart)).size();
  const int length =
      QString::fromStdString(edit.Text.substr(edit.SelectionStart, edit.SelectionLength)).size();
  QTextCursor c = memo_->textCursor();
  // The first call sets the anchor and the second moves the caret to the end. A zero length leaves
  // a bare caret.
  c.setPosition(start);
  c.setPosition(start + length, QTextCursor::KeepAnchor);
  memo_->setTextCursor(c);
  ShowForm(this, false);
}

}  // namespace talvoc::ui
