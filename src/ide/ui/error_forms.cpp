#include "ide/ui/error_forms.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "core/machine.h"
#include "emulation/traps.h"
#include "ide/help_pages.h"
#include "ide/listing_editor.h"
#include "ui/key_repeats.h"

namespace talvoc::ui {
namespace {
// The width the report's text is wrapped to.
constexpr int kTextWidth = 360;
}  // namespace

TErrorForm::TErrorForm(Machine& m, RomTraps& traps, ide::ListingEditor& editor, Settings& settings,
                       QWidget* parent)
    : TForm("ErrorForm", parent), m_(m), traps_(traps), editor_(editor), settings_(settings) {
  // The main window's box: the window manager keeps it with the main window
  // and gives the main window the keyboard back as it goes, wherever the
  // keyboard was before it came (the display window, for a run).
  setWindowFlag(Qt::Dialog);
  setWindowTitle("Error Report");
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* grid = new QGridLayout(central);
  grid->setContentsMargins(8, 8, 8, 8);
  icon_ = new QLabel(central);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  icon_->setFixedSize(32, 32);
  label_ = new QLabel(central);
  label_->setObjectName("Label1");
  label_->setWordWrap(true);
  label_->setFixedWidth(kTextWidth);
  notify_ = new QCheckBox("Notify this error", central);
  notify_->setObjectName("CheckBox1");
  help_ = new QPushButton("Help", central);
  help_->setObjectName("Button3");
  continue_ = new QPushButton("Continue", central);
  continue_->setObjectName("Button1");
  okay_ = new QPushButton("Okay", central);
  okay_->setObjectName("Button2");
  okay_->setDefault(true);
  grid->addWidget(icon_, 0, 0, Qt::AlignTop);
  grid->addWidget(label_, 0, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(notify_);
  buttons->addStretch(1);
  buttons->addWidget(help_);
  buttons->addWidget(continue_);
  buttons->addWidget(okay_);
  grid->addLayout(buttons, 1, 0, 1, 2);
  connect(continue_, &QPushButton::clicked, this, [this] { ContinueClick(); });
  connect(okay_, &QPushButton::clicked, this, [this] { OkayClick(); });
  connect(help_, &QPushButton::clicked, this, [this] {
    // The page of the report shown; it links to the page of this window.
    if (OpenHelp) OpenHelp(ide::ReportHelpPage(view_.ReportIndex));
  });
  // Esc answers both Continue and Okay: it closes the window.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, [this] { close(); });
  // The window often comes up while the key that stopped the program (Escape
  // held as BREAK, Enter) is still down: its repeats answer nothing, only a
  // fresh press does.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TErrorForm::eventFilter(QObject* watched, QEvent* e) {
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
      IsKeyRepeat(*static_cast<QKeyEvent*>(e))) {
    e->accept();  // an accepted override keeps the shortcuts from the key
    return true;
  }
  // Return answers the button that has the keyboard, else Okay, the box's
  // default (the tick box clicked just before, say).
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      auto* button = qobject_cast<QPushButton*>(watched);
      (button ? button : okay_)->click();
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

void TErrorForm::Prepare(bool canContinue) {
  // The report's line is shown as 0 when there was none; the trap's value
  // stays as it is.
  const int code = traps_.LastReportCode > 42 ? 43 : traps_.LastReportCode;
  view_ = ide::PrepareErrorReport(settings_.Opt_Language, code, traps_.LastReportLine,
                                  traps_.LastReportStatement,
                                  settings_.ErrorNotify[static_cast<size_t>(code)], canContinue);
  setWindowTitle(QString::fromStdString(view_.Caption));  // UTF-8: a language's own letters
  ensurePolished();  // the label's font as it will be shown
  label_->setText(FromEngineText(view_.Text));
  // The wrapped text's height at the label's one width, so that the window's
  // size comes from this text as laid out, every time (not held at the last
  // report's height: the label's own answer takes in its least size).
  label_->setMinimumHeight(0);
  label_->setMaximumHeight(QWIDGETSIZE_MAX);
  label_->setFixedHeight(label_->heightForWidth(kTextWidth));
  notify_->setChecked(view_.Notify);
  m_.Host().SetRunning(m_, false);
  editor_.ErrorSession.Begin(canContinue);
  traps_.ErrorResumed = false;
  continue_->setEnabled(view_.ContinueEnabled);
  // The layouts take in the new text now, not at their next pass after the
  // window is on the screen: sized from stale layouts, the reused window
  // would show at the last report's size and grow a moment later.
  centralWidget()->layout()->activate();
  layout()->activate();
  // The layout's own size: adjustSize() would keep a window at least 100
  // pixels tall, a blank band under a short report.
  resize(sizeHint());
}

void TErrorForm::ShowError(bool canContinue) {
  Prepare(canContinue);
  if (parentWidget()) CentreForm(this, parentWidget()->window());
  ShowForm(this, true);
}

void TErrorForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  editor_.ErrorSession.Continued = false;
  okay_->setFocus();
}

void TErrorForm::ContinueClick() {
  editor_.ErrorSession.Continue(m_, editor_.EditText);
  traps_.ErrorResumed = editor_.ErrorSession.Resumed;
  close();
}

void TErrorForm::OkayClick() {
  editor_.ErrorSession.Okay(m_, editor_.EditText);
  traps_.ErrorResumed = editor_.ErrorSession.Resumed;
  close();
}

void TErrorForm::closeEvent(QCloseEvent* e) {
  settings_.ErrorNotify[static_cast<size_t>(view_.ReportIndex)] = notify_->isChecked();
  editor_.ErrorSession.Close(m_, editor_.EditText);
  traps_.ErrorResumed = editor_.ErrorSession.Resumed;
  TForm::closeEvent(e);
}

TErrorDescriptions::TErrorDescriptions(RomTraps& traps, QWidget* parent)
    : TForm("ErrorDescriptions", parent), traps_(traps) {
  setWindowTitle("Error Help");
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(8, 8, 8, 8);
  auto* top = new QHBoxLayout;
  auto* caption = new QLabel("Get Description for", central);
  caption->setObjectName("Label1");
  combo_ = new QComboBox(central);
  combo_->setObjectName("ComboBox1");
  for (int i = 0; i < kUnknownReport; ++i)
    combo_->addItem(QString::fromUtf8(SpectrumErrors[static_cast<size_t>(i)].Title.data(),
                                      static_cast<int>(SpectrumErrors[static_cast<size_t>(i)].Title.size())));
  top->addWidget(caption);
  top->addStretch(1);
  top->addWidget(combo_);
  v->addLayout(top);
  text_ = new QLabel(central);
  text_->setObjectName("Label2");
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  text_->setMinimumSize(360, 160);
  v->addWidget(text_, 1);
  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton("Help", central);
  auto* closeButton = new QPushButton("Close", central);
  closeButton->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(help);
  buttons->addWidget(closeButton);
  v->addLayout(buttons);
  connect(combo_, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(help, &QPushButton::clicked, this, [this] {
    if (OpenHelp) OpenHelp("window_error_help.html");
  });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, [this] { close(); });
}

void TErrorDescriptions::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  const int index = traps_.LastReportCode;
  combo_->setCurrentIndex(index < combo_->count() ? index : -1);
  ComboBox1Change();
}

void TErrorDescriptions::ComboBox1Change() {
  text_->setText(FromEngineText(ide::ErrorHelpText(combo_->currentIndex())));
}

}  // namespace talvoc::ui
