/*
 * Shows a console device's input line and log, and passes the user's typing, clearing and trim
 * choice back to it. Device changes only set bits in pending_ and post one queued call;
 * UpdateFromDevice later copies the marked parts into the widgets. The form is the device's view
 * from the end of its constructor until its destructor.
 */
#include "core/ui/console_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace talvoc::ui {

namespace {

// Spectrum characters as the widgets show them, one to one.
QString ToQt(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
// Taking the size from the byte array keeps any zero characters inside the text.
std::string FromQt(const QString& s) {
  const QByteArray bytes = s.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

TConsoleOutForm::TConsoleOutForm(ConsoleDevice& console) : TForm("ConsoleOutForm"), console_(console) {
  setWindowTitle("ViveviDAZ I/O Window");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  auto* panel = new QWidget(this);
  setCentralWidget(panel);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(8, 8, 8, 8);

  edit_ = new QLineEdit(panel);
  edit_->setObjectName("Edit1");
  edit_->setMaxLength(255);
  auto* clear = new QPushButton("Clear", panel);
  clear->setObjectName("Clear");
  memo_ = new QPlainTextEdit(panel);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  trim_ = new QCheckBox("Trim", panel);
  trim_->setObjectName("CheckBox1");
  trim_->setChecked(console_.Trim);
  auto* clearLog = new QPushButton("Clear Log", panel);
  clearLog->setObjectName("Button1");

  grid->addWidget(edit_, 0, 0, 1, 2);
  grid->addWidget(clear, 0, 2);
  grid->addWidget(memo_, 1, 0, 1, 3);
  grid->addWidget(trim_, 2, 0);
  grid->addWidget(clearLog, 2, 2);
  grid->setColumnStretch(1, 1);
  resize(360, 240);

  // Only the user's edits go into the buffer; the device's own updates of
  // the box do not come back to it.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { console_.SetInputText(FromQt(text)); });
  // The buttons' own changes show at once.
  connect(clear, &QPushButton::clicked, this, [this] {
    console_.ClearInput();
    UpdateFromDevice();
  });
  connect(clearLog, &QPushButton::clicked, this, [this] {
    console_.ClearLog();
    UpdateFromDevice();
  });
  connect(trim_, &QCheckBox::toggled, this, [this](bool on) { console_.Trim = on; });
  // Registered only now that the widgets exist, since a notification leads to an update that uses
  // them.
  console_.SetView(this);
  // The line and the log written before the window was made.
  pending_ = kInput | kLog;
  UpdateFromDevice();
}

// Unhooks the view so that the device does not call a destroyed window.
TConsoleOutForm::~TConsoleOutForm() { console_.SetView(nullptr); }

// A nonzero pending_ means a call is already posted. An input change followed by a log change
// gives 1, then 3, and still one update.
void TConsoleOutForm::Queue(int what) {
  const bool queued = pending_ != 0;
  pending_ |= what;
  if (!queued) QMetaObject::invokeMethod(this, [this] { UpdateFromDevice(); }, Qt::QueuedConnection);
}

void TConsoleOutForm::UpdateFromDevice() {
  // Taken and cleared first, so a change arriving during the update posts a new one. After a
  // direct call, the posted one finds 0 and does nothing.
  const int what = pending_;
  pending_ = 0;
  if (what & kInput) {
    const QString text = ToQt(console_.InputText);
    // Skipping equal text leaves the cursor where the user has it while typing.
    if (edit_->text() != text) edit_->setText(text);
  }
  if (what & kLog) {
    // logShown_ counts the entries already in the memo. A log shorter than that was cleared, so
    // the memo starts afresh; otherwise only new entries are appended.
    if (console_.Log.size() < logShown_) {
      memo_->clear();
      logShown_ = 0;
    }
    for (; logShown_ < console_.Log.size(); ++logShown_) memo_->appendPlainText(ToQt(console_.Log[logShown_]));
  }
}

void TConsoleOutForm::ShowFromMenu(bool addonOn) {
  setWindowTitle(addonOn ? "ViveviDAZ i/o window - Active" : "ViveviDAZ i/o window - INACTIVE");
  // Changes the box alone: setText does not emit textEdited, so the notice never reaches the
  // device's input buffer.
  if (!addonOn) edit_->setText("[Interface Disabled]");
  ShowForm(this, false);
}

}  // namespace talvoc::ui
