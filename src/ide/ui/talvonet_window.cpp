/*
 * Lays out a login group, a list with its column of buttons, and a read-only message box, one
 * below the other, all in the constructor. Only the two login fields are kept as members, so that
 * the accessors can hand them out; the other widgets are reached through their Qt parents, which
 * also delete them.
 */
#include "ide/ui/talvonet_window.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvoc::ui {

TTalvonetWindow::TTalvonetWindow() : TForm("TalvonetWindow") {
  setWindowTitle(QStringLiteral("TalvoC Labs"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);

  auto* login = new QGroupBox(QStringLiteral("Login"), client);
  auto* form = new QFormLayout(login);
  user_ = new QLineEdit(QStringLiteral("TalvonetUser"), login);
  user_->setObjectName("TalvonetUser");
  password_ = new QLineEdit(QStringLiteral("TalvonetPwd"), login);
  password_->setObjectName("TalvonetPwd");
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Username (Email)"), user_);
  form->addRow(QStringLiteral("Password"), password_);
  form->addRow(new QPushButton(QStringLiteral("Login"), login));
  column->addWidget(login);

  // This row has no parent until it is added to the column. Stretch 1 gives the list the spare
  // width and the row the spare height.
  auto* files = new QHBoxLayout;
  files->addWidget(new QListWidget(client), 1);
  auto* buttons = new QVBoxLayout;
  for (const char* caption : {"Save", "Load", "Delete", "Share"})
    buttons->addWidget(new QPushButton(QString::fromLatin1(caption), client));
  buttons->addStretch(1);
  buttons->addWidget(new QPushButton(QStringLiteral("Close"), client));
  files->addLayout(buttons);
  column->addLayout(files, 1);

  auto* memo = new QPlainTextEdit(QStringLiteral("Please login"), client);
  memo->setReadOnly(true);
  memo->setMaximumHeight(60);
  column->addWidget(memo);
  resize(420, 360);
}

}  // namespace talvoc::ui
