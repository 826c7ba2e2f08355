/*
 * Asks one question in a small fixed-size window that is used again for each question. Ask fills
 * in the texts, picks the edit box or the combo box, lays the window out and shows it modally; the
 * caller then reads Answer. Okay, Cancel and closeEvent each settle Answer, and answered_ tells
 * closeEvent whether a button has done so already.
 */
#include "ide/ui/query_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace talvoc::ui {

TQueryWindow::TQueryWindow() : TForm("QueryWindow") {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  label_ = new QLabel(client);
  label_->setObjectName("Label1");
  edit_ = new QLineEdit(client);
  edit_->setObjectName("Edit1");
  QFont mono(QStringLiteral("Courier New"));
  mono.setPixelSize(11);
  edit_->setFont(mono);
  combo_ = new QComboBox(client);
  combo_->setObjectName("ComboBox1");
  // Must come before lineEdit() is used below, which is null for a combo box that is not editable.
  combo_->setEditable(true);
  combo_->hide();
  ok_ = new QPushButton(QStringLiteral("Okay"), client);
  ok_->setObjectName("Button1");
  cancel_ = new QPushButton(QStringLiteral("Cancel"), client);
  cancel_->setObjectName("Button2");
  connect(ok_, &QPushButton::clicked, this, &TQueryWindow::Okay);
  connect(cancel_, &QPushButton::clicked, this, &TQueryWindow::Cancel);
  connect(edit_, &QLineEdit::returnPressed, this, &TQueryWindow::Okay);
  connect(combo_->lineEdit(), &QLineEdit::returnPressed, this, &TQueryWindow::Okay);
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &TQueryWindow::Cancel);
  Layout();
}

// Places everything by hand from the current texts, so it has to run again after they change. The
// two input boxes share one rectangle, since one at most is shown. A prompt 150 pixels wide gives
// 174, raised to 200; one of 300 gives 324. With buttons 75 wide in a width of 200, Cancel starts
// at 117 and Okay at 38.
void TQueryWindow::Layout() {
  const int width = std::max(label_->fontMetrics().horizontalAdvance(label_->text()) + 24, 200);
  label_->adjustSize();
  label_->move(8, 8);
  const int boxTop = 8 + label_->height() + 4;
  const int boxHeight = std::max(edit_->sizeHint().height(), combo_->sizeHint().height());
  edit_->setGeometry(8, boxTop, width - 16, boxHeight);
  combo_->setGeometry(8, boxTop, width - 16, boxHeight);
  const QSize button = cancel_->sizeHint().expandedTo(ok_->sizeHint());
  const int buttonTop = boxTop + boxHeight + 8;
  const int height = buttonTop + button.height() + 8;
  cancel_->setGeometry(width - 8 - button.width(), buttonTop, button.width(), button.height());
  ok_->setGeometry(cancel_->x() - 4 - button.width(), buttonTop, button.width(), button.height());
  setFixedSize(width, height);
}

void TQueryWindow::Ask(const QString& caption, const QString& prompt, const QString& okCaption,
                       const QString& cancelCaption, const QStringList& items) {
  setWindowTitle(caption);
  label_->setText(prompt);
  ok_->setVisible(!okCaption.isEmpty());
  if (!okCaption.isEmpty()) ok_->setText(okCaption);
  cancel_->setText(cancelCaption);
  QWidget* input = edit_;
  if (items.size() > 1) {
    edit_->hide();
    combo_->show();
    combo_->clear();
    combo_->addItems(items.mid(1));
    // Set after addItems, because filling an empty combo box selects its first entry and changes
    // the text. Items "b", "a", "b" give the list a, b with b in the box.
    combo_->setEditText(items.first());
    combo_->lineEdit()->selectAll();
    input = combo_;
  } else if (items.size() == 1) {
    combo_->hide();
    edit_->show();
    edit_->setText(items.first());
    edit_->selectAll();
    input = edit_;
  } else {
    combo_->hide();
  }
  setTabOrder(input, ok_);
  setTabOrder(ok_, cancel_);
  // After the texts are set, as the size depends on them, and before centring, which needs the
  // final size.
  Layout();
  const QPoint mouse = QCursor::pos();
  CentreFormAt(this, mouse.x(), mouse.y());
  // Reset for each question, or closeEvent would take this one as answered already.
  answered_ = false;
  input->setFocus();
  ShowForm(this, true);
}

void TQueryWindow::Okay() {
  // The hidden state of the edit box tells which box this question used.
  Answer = edit_->isHidden() ? combo_->currentText() : edit_->text();
  answered_ = true;
  // hide() sends no close event, so closeEvent does not run here.
  hide();
}

void TQueryWindow::Cancel() {
  Answer.clear();
  answered_ = true;
  hide();
}

void TQueryWindow::closeEvent(QCloseEvent* e) {
  // The close box is Cancel: the answer never stays from an earlier question.
  if (!answered_) Answer.clear();
  answered_ = true;
  TForm::closeEvent(e);
}

}  // namespace talvoc::ui
