/*
 * Shows the debug log in a read-only memo and, in a second window, evaluates expressions against
 * the state of the emulated machine. The log window compares the log's version on a timer while it
 * is visible and normally adds just the new lines. The Evaluate window copies the live state into
 * a private machine and runs the evaluator there on a worker thread, while a timer in the window's
 * own thread watches for the end. Finish or Stop then joins the thread, lets the emulation go on
 * and restores the button.
 */
#include "debugger/ui/log_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/machine.h"
#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {

namespace {


// Without IDE services a Help button does nothing.
void OpenHelp(const char* page) {
  if (IdeServices* s = Services()) s->ShowHelp(page);
}

}  // namespace

// --- The log window -------------------------------------------------------------------------

TLogWindow::TLogWindow(debugger::DebugLog& log) : TForm(QStringLiteral("LogWindow")), log_(log) {
  setWindowTitle(QStringLiteral("Log Window"));
  CloseOnEscape(this);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  memo_ = new QPlainTextEdit(client);
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setMaximumBlockCount(static_cast<int>(debugger::DebugLog::kMaxLines));
  outer->addWidget(memo_);
  auto* buttons = new QHBoxLayout;
  auto* clear = new QPushButton(QStringLiteral("Clear"), client);
  auto* save = new QPushButton(QStringLiteral("Save As..."), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  buttons->addWidget(clear);
  buttons->addWidget(save);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);
  connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveAs(); });
  connect(help, &QPushButton::clicked, this, [] { OpenHelp("window_log.html"); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  repaint_.setInterval(20);
  // The timer stops itself at the first tick after the window is hidden, and showEvent starts it
  // again.
  connect(&repaint_, &QTimer::timeout, this, [this] {
    if (!isVisible()) repaint_.stop();
    else Refresh();
  });
}

void TLogWindow::showEvent(QShowEvent* e) {
  Refresh();
  repaint_.start();
  TForm::showEvent(e);
}

void TLogWindow::Refresh() {
  // Leaving early also keeps the scroll position, so the user can read back while nothing is
  // logged; a change jumps to the newest line.
  if (log_.Version() == shownVersion_) return;
  shownVersion_ = log_.Version();
  const auto& lines = log_.Lines();
  // Lines only ever join at the end, and the oldest leave the front (the
  // memo drops its first rows by itself past the same count). After a
  // Clear, and for a large batch (a long .bas), the memo is filled anew:
  // quicker than adding the batch and dropping as many rows from the top.
  const uint64_t total = log_.Dropped() + lines.size();
  // Counts the lines not yet shown. With 100 dropped and 900 held, total is 1000; if 990 were
  // shown before, 10 are fresh and adding starts at index 890. The inner min keeps the unsigned
  // subtraction from wrapping when total has fallen below shownTotal_, and the outer one limits
  // the count to the lines still held.
  const size_t fresh = static_cast<size_t>(std::min<uint64_t>(total - std::min(total, shownTotal_), lines.size()));
  const bool anew = total < shownTotal_ || fresh > debugger::DebugLog::kMaxLines / 4;
  if (anew || fresh > 0) {
    // All the lines in one text: the memo takes them in at once.
    QString text;
    const size_t first = anew ? 0 : lines.size() - fresh;
    for (size_t i = first; i < lines.size(); ++i) {
      // The break goes between lines and not after the last, because appendPlainText starts a new
      // paragraph by itself.
      if (i > first) text += QLatin1Char('\n');
      text += Q(lines[i]);
    }
    if (anew) memo_->setPlainText(text);
    else memo_->appendPlainText(text);
  }
  shownTotal_ = total;
  memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
}

// The memo is left to Refresh, so that shownVersion_ and shownTotal_ keep matching what it holds.
void TLogWindow::Clear() {
  log_.Clear();
  Refresh();
}

void TLogWindow::SaveAs() {
  FileDialogRequest request;
  request.Title = "Save Log text as...";
  request.Filters = {{"Log Textfile (*.log)", "*.log"}};
  request.StartFolder = ".";
  request.Save = true;
  const FileDialogAnswer answer = CurrentFileUi().ShowFileDialog(request);
  // A cancelled dialog, or one without a file, writes nothing and shows no message.
  if (!answer.Accepted || answer.Files.empty()) return;
  std::string error;
  if (!log_.SaveAs(answer.Files[0], &error)) CurrentFileUi().ShowMessage(error, "File Error", MessageIcon::Error);
}

// --- The Evaluate window -------------------------------------------------------------------------

TEvaluationWindow::TEvaluationWindow(debugger::BasicDebugger& dbg, Machine& m, std::span<const uint8_t> rom)
    : TForm(QStringLiteral("EvaluationWindow")),
      dbg_(dbg),
      m_(m),
      evaluator_(std::make_unique<basic::ExpressionEvaluator>(rom)),
      copy_(std::make_unique<Machine>()) {
  setWindowTitle(QStringLiteral("Evaluate Expression"));
  CloseOnEscape(this);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  outer->addWidget(new QLabel(QStringLiteral("Expression :"), client));
  box_ = new QComboBox(client);
  box_->setEditable(true);
  box_->setInsertPolicy(QComboBox::NoInsert);
  // The combo box has the keyboard and hands keys to its line edit past
  // that edit's filters: Enter is caught at the box.
  box_->installEventFilter(this);
  box_->lineEdit()->installEventFilter(this);
  outer->addWidget(box_);
  outer->addWidget(new QLabel(QStringLiteral("Result :"), client));
  result_ = new QPlainTextEdit(client);
  result_->setReadOnly(true);
  outer->addWidget(result_);
  auto* buttons = new QHBoxLayout;
  evaluate_ = new QPushButton(QStringLiteral("Evaluate"), client);
  evaluate_->setDefault(true);
  addWatch_ = new QPushButton(QStringLiteral("Add as Watch"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  buttons->addWidget(evaluate_);
  buttons->addWidget(addWatch_);
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(closeButton);
  outer->addLayout(buttons);
  connect(evaluate_, &QPushButton::clicked, this, [this] {
    EvaluateClicked();
    // The next expression is typed where the last one was.
    box_->setFocus();
  });
  connect(addWatch_, &QPushButton::clicked, this, [this] { AddAsWatch(); });
  connect(help, &QPushButton::clicked, this, [] { OpenHelp("window_evaluator.html"); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(box_, &QComboBox::editTextChanged, this, [this] { TextChanged(); });
  // The worker touches no widgets, which belong to the GUI thread; it raises done_, and this timer
  // picks that up within about 5 ms.
  poll_.setInterval(5);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (done_.load()) Finish();
  });
}

// The stop request comes first, or join() would wait for the whole evaluation. The join itself is
// needed because destroying a std::thread that is still joinable ends the program.
TEvaluationWindow::~TEvaluationWindow() {
  evaluator_->RequestStop();
  if (worker_.joinable()) worker_.join();
}

void TEvaluationWindow::showEvent(QShowEvent* e) {
  box_->setEditText(QString());
  result_->clear();
  // Set by hand as well, because clearing a box that is already empty sends no editTextChanged.
  evaluate_->setEnabled(false);
  addWatch_->setEnabled(false);
  TForm::showEvent(e);
  // Each opening, a new one too, is ready for an expression to be typed.
  activateWindow();
  box_->setFocus();
}

void TEvaluationWindow::closeEvent(QCloseEvent* e) {
  if (Running()) Stop();
  TForm::closeEvent(e);
}

void TEvaluationWindow::TextChanged() {
  // During an evaluation the button reads Stop and must stay usable, even when the box is emptied.
  if (Running()) return;
  // The result shown belongs to the expression shown.
  result_->clear();
  const bool any = !box_->currentText().isEmpty();
  evaluate_->setEnabled(any);
  addWatch_->setEnabled(any);
}

bool TEvaluationWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && (watched == box_ || watched == box_->lineEdit())) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (!Running()) EvaluateClicked();
      // Enter is consumed during an evaluation too, so unlike a click on the button it does not
      // stop one.
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

// One button both starts and stops: during an evaluation a click ends it and starts nothing new.
void TEvaluationWindow::EvaluateClicked() {
  if (Running()) {
    Stop();
    return;
  }
  result_->clear();
  const std::string text = box_->currentText().toLatin1().toStdString();
  if (text.empty()) return;
  debugger::AddToEvaluateHistory(history_, text);
  // Refilling the box changes its text several times; with its signals blocked, TextChanged does
  // not run for those steps. The expression was copied to text beforehand, since clear() wipes the
  // edit line.
  box_->blockSignals(true);
  box_->clear();
  for (const std::string& h : history_) box_->addItem(Q(h));
  box_->setEditText(Q(text));
  box_->blockSignals(false);
  Start(text);
}

// Needs the previous worker to have been joined, since assigning to a std::thread that is still
// joinable ends the program. Finish and Stop both see to that.
void TEvaluationWindow::Start(const std::string& text) {
  evaluate_->setText(QStringLiteral("Stop"));
  addWatch_->setEnabled(false);
  // The live state is copied here; the private machine runs on a worker
  // thread while the emulation waits.
  copy_->Memory = m_.Memory;
  copy_->CPU = m_.CPU;
  copy_->Rom128Paged = m_.Rom128Paged;
  // A member and not a local, because the worker fills it in after this method has returned. Until
  // the thread is joined, it and copy_ belong to the worker.
  expression_ = basic::TExpression(text);
  // Cleared before the thread starts: a true left by the last run would send the next poll into
  // Finish, whose join() would freeze the window until the evaluation ended.
  done_.store(false);
  // Each hold taken here is released in Finish or Stop, whichever ends the run.
  if (HoldPump) HoldPump(true);
  worker_ = std::thread([this] {
    finished_.store(evaluator_->EvaluateExpression(*copy_, expression_));
    // Raised last, so that the outcome is already stored when the poll sees it and Finish has next
    // to nothing to wait for.
    done_.store(true);
  });
  poll_.start();
}

void TEvaluationWindow::Finish() {
  poll_.stop();
  // After the join the worker's writes to expression_ and copy_ can be read here.
  if (worker_.joinable()) worker_.join();
  if (HoldPump) HoldPump(false);
  evaluate_->setText(QStringLiteral("Evaluate"));
  addWatch_->setEnabled(!box_->currentText().isEmpty());
  evaluate_->setEnabled(!box_->currentText().isEmpty());
  if (!finished_.load()) return;  // stopped
  // RND moved the private machine's seed on: the live one follows.
  m_.PutWord(23670, copy_->GetWord(23670));
  switch (expression_.ResultKind) {
    case basic::rkString: result_->setPlainText(QLatin1Char('"') + Q(expression_.ResultText) + QLatin1Char('"')); break;
    case basic::rkNumber: result_->setPlainText(Q(FloatToStrDot(static_cast<double>(expression_.Value)))); break;
    default:
      // Other kinds show their text without its first two characters, so "ABCD" would appear as
      // "CD". The length test matters because substr(2) throws on a shorter text.
      result_->setPlainText(Q(expression_.ResultText.size() >= 2 ? expression_.ResultText.substr(2) : ""));
      break;
  }
  // Selects the expression so that typing replaces it.
  box_->lineEdit()->selectAll();
}

// Waits in the GUI thread until the evaluator has heeded the request. done_ is cleared after the
// join because the worker raises it even when stopped. No result is shown and the live machine is
// not written to.
void TEvaluationWindow::Stop() {
  evaluator_->RequestStop();
  if (worker_.joinable()) worker_.join();
  poll_.stop();
  if (HoldPump) HoldPump(false);
  done_.store(false);
  evaluate_->setText(QStringLiteral("Evaluate"));
  addWatch_->setEnabled(!box_->currentText().isEmpty());
}

void TEvaluationWindow::AddAsWatch() {
  const std::string text = box_->currentText().toLatin1().toStdString();
  // A false answer is reported to the user as a full watch list.
  if (!dbg_.AddWatch(debugger::wtExpression, 0, text, ""))
    CurrentFileUi().ShowMessage(debugger::kWatchesFull, "Watch List", MessageIcon::Warning);
}

}  // namespace talvoc::ui
