/*
 * Shows the machine's processor state in a window: a disassembly view, register edits, flag boxes
 * and the run and step buttons. User actions go to monitor_, which does the work, and PaintView,
 * RefreshRegisters and SetButtons then bring the widgets up to date from the monitor and the
 * machine. The machine reports back through the debug hooks BreakHit, RunningChanged and
 * CommandStarted, for which the window registers itself on construction. While it is hidden most
 * refreshing is skipped, because showEvent runs FormShow and redraws everything.
 */
#include "debugger/ui/cpu_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "files/settings.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

// The disassembly view: the monitor's bitmap, keys, wheel and mouse.
class TCPUView : public QWidget {
 public:
  explicit TCPUView(TCPUWindow& w) : QWidget(&w), w_(w) {
    setObjectName("FastIMG1");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only with a button held, and the cursor would not change
    // over links.
    setMouseTracking(true);
    setMinimumSize(200, 160);
  }

 protected:
  // Only copies the finished bitmap to the screen; the text is drawn in TCPUWindow::PaintView. The
  // QImage wraps the bitmap's own memory without copying it, so it must not outlive this call.
  void paintEvent(QPaintEvent*) override {
    platform::TFastDIB& dib = w_.monitor_->View.Bitmap();
    if (dib.Empty()) return;
    QPainter p(this);
    p.drawImage(0, 0, QImage(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()),
                             QImage::Format_RGB32));
  }
  // The bitmap takes the widget's new size and has to be drawn again, as paintEvent does not scale
  // it.
  void resizeEvent(QResizeEvent*) override {
    w_.monitor_->View.SetSize(width(), height());
    w_.PaintView();
  }
  void keyPressEvent(QKeyEvent* e) override {
    debugger::ViewKey key;
    switch (e->key()) {
      case Qt::Key_PageUp: key = debugger::ViewKey::PageUp; break;
      case Qt::Key_PageDown: key = debugger::ViewKey::PageDown; break;
      case Qt::Key_Up: key = debugger::ViewKey::Up; break;
      case Qt::Key_Down: key = debugger::ViewKey::Down; break;
      // Other keys go to the base class, which lets them travel on to the window, and nothing is
      // redrawn.
      default: QWidget::keyPressEvent(e); return;
    }
    w_.monitor_->View.Key(key);
    w_.PaintView();
  }
  void wheelEvent(QWheelEvent* e) override {
    // An angle delta of -120, the wheel turned towards the user, passes true; +120 passes false.
    w_.monitor_->View.Wheel(e->angleDelta().y() < 0);
    w_.PaintView();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    setCursor(w_.monitor_->View.LinkAt(at.x(), at.y()) != -1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mousePressEvent(QMouseEvent* e) override {
    setFocus();
    const QPoint at = e->position().toPoint();
    w_.monitor_->View.Click(at.x(), at.y());
    w_.PaintView();
  }
  // No position is needed here: the first press of the double click has already gone through
  // mousePressEvent and Click.
  void mouseDoubleClickEvent(QMouseEvent*) override {
    w_.monitor_->View.ToggleBreakpoint();
    w_.PaintView();
  }

 private:
  TCPUWindow& w_;
};

TCPUWindow::TCPUWindow(Machine& m, Settings& options, debugger::TAddressSymbols& symbols)
    : TForm("CPUWindow"), m_(m), options_(options), monitor_(std::make_unique<debugger::TCPUMonitor>(m, symbols)) {
  setWindowTitle(QStringLiteral("CPU Monitor"));
  CloseOnEscape(this);
  // Paired with RemoveDebugHooks in the destructor. The hooks stay registered while the window is
  // merely closed, so a stop can still bring it up.
  m.AddDebugHooks(this);
  // Names an assembly gave show at once.
  Follow(symbols.Changed.Subscribe([this] {
    if (isVisible()) PaintView();
  }));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* outer = new QVBoxLayout(client);
  auto* middle = new QHBoxLayout;
  outer->addLayout(middle, 1);

  auto* left = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Disassembly of memory at:"), client));
  address_ = new QLineEdit(client);
  address_->setObjectName("Edit1");
  auto* back = new QPushButton(QStringLiteral("<-"), client);
  back->setObjectName("Button8");
  top->addWidget(address_, 1);
  top->addWidget(back);
  left->addLayout(top);
  auto* viewRow = new QHBoxLayout;
  view_ = new TCPUView(*this);
  scroll_ = new QScrollBar(Qt::Vertical, client);
  scroll_->setObjectName("ScrollBar1");
  // One scroll step is one address of the 64K space.
  scroll_->setRange(0, 65535);
  viewRow->addWidget(view_, 1);
  viewRow->addWidget(scroll_);
  left->addLayout(viewRow, 1);
  middle->addLayout(left, 1);

  auto* regs = new QGridLayout;
  for (int i = 0; i < debugger::kRegisterEdits; ++i) {
    auto* label = new QLabel(QString::fromLatin1(debugger::RegisterLabel(i)), client);
    edits_[static_cast<size_t>(i)] = new QLineEdit(client);
    // The name table has 14 entries, so it must grow along with kRegisterEdits. The numbers do not
    // follow the index: edit 7 is "Edit14" and edit 12 is "Edit9".
    edits_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Edit%1").arg(
        std::array<int, 14>{2, 3, 4, 5, 6, 7, 8, 14, 10, 11, 12, 13, 9, 15}[static_cast<size_t>(i)]));
    regs->addWidget(label, i, 0);
    regs->addWidget(edits_[static_cast<size_t>(i)], i, 1);
    connect(edits_[static_cast<size_t>(i)], &QLineEdit::returnPressed, this, &TCPUWindow::ApplyRegisterEdits);
    // Only the first twelve labels act as links. The registerIndex property is how eventFilter
    // recognises them and knows which register to follow.
    if (i < 12) {
      label->setCursor(Qt::PointingHandCursor);
      label->installEventFilter(this);
      label->setProperty("registerIndex", i);
    }
  }
  auto* right = new QVBoxLayout;
  right->addLayout(regs);
  auto* flagGrid = new QGridLayout;
  const char* flagNames[8] = {"S", "Z", "5", "H", "3", "V", "N", "C"};
  for (int i = 0; i < 8; ++i) {
    flagLabels_[static_cast<size_t>(i)] = new QLabel(QString::fromLatin1(flagNames[i]), client);
    flags_[static_cast<size_t>(i)] = new QCheckBox(client);
    flags_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 2));
    flagGrid->addWidget(flagLabels_[static_cast<size_t>(i)], 0, i, Qt::AlignHCenter);
    flagGrid->addWidget(flags_[static_cast<size_t>(i)], 1, i, Qt::AlignHCenter);
    connect(flags_[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this] {
      if (updating_) return;
      std::array<bool, 8> bits{};
      // bits[0] is S and bits[7] is C, the same order in which RefreshRegisters reads F from its
      // top bit down.
      for (size_t k = 0; k < 8; ++k) bits[k] = flags_[k]->isChecked();
      monitor_->SetFlags(bits);
      RefreshRegisters();
    });
  }
  right->addLayout(flagGrid);
  interrupts_ = new QCheckBox(QStringLiteral("Interrupts Enabled"), client);
  interrupts_->setObjectName("CheckBox1");
  connect(interrupts_, &QCheckBox::clicked, this, &TCPUWindow::ApplyRegisterEdits);
  right->addWidget(interrupts_);
  // A key in any flag box or in "Interrupts Enabled" applies the edits too.
  for (QCheckBox* box : flags_) box->installEventFilter(this);
  interrupts_->installEventFilter(this);
  right->addWidget(new QLabel(QStringLiteral("Paged Banks"), client));
  banks_ = new QLineEdit(client);
  banks_->setObjectName("Edit17");
  banks_->setReadOnly(true);
  connect(banks_, &QLineEdit::returnPressed, this, &TCPUWindow::ApplyRegisterEdits);
  right->addWidget(banks_);
  right->addStretch(1);
  middle->addLayout(right);

  auto* buttons = new QHBoxLayout;
  auto* viewButton = new QPushButton(QStringLiteral("View..."), client);
  run_ = new QPushButton(QStringLiteral("Run"), client);
  runTo_ = new QPushButton(QStringLiteral("Run To"), client);
  step_ = new QPushButton(QStringLiteral("Step"), client);
  stepOver_ = new QPushButton(QStringLiteral("Step Over"), client);
  exitFunc_ = new QPushButton(QStringLiteral("Exit Func"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  int minimumWidth = 120 + edits_[0]->sizeHint().width() + edits_[7]->sizeHint().width();
  for (QPushButton* b : {viewButton, run_, runTo_, step_, stepOver_, exitFunc_, help}) {
    buttons->addWidget(b);
    minimumWidth += b->sizeHint().width();
  }
  outer->addLayout(buttons);
  // The button row, the PC and SP edits and room for the view.
  client->setMinimumWidth(minimumWidth);

  auto* viewMenu = new QMenu(this);
  QAction* hex = viewMenu->addAction(QStringLiteral("Hex Values"));
  QAction* decimal = viewMenu->addAction(QStringLiteral("Decimal Values"));
  QAction* ascii = viewMenu->addAction(QStringLiteral("ASCII Bytes"));
  for (QAction* a : {hex, decimal, ascii}) a->setCheckable(true);
  // Hex and Decimal are two faces of one option, and the items are not in an exclusive group.
  // Choosing a ticked Hex item unticks it though the option stays true, so the ticks are set from
  // the options at each opening.
  connect(viewMenu, &QMenu::aboutToShow, this, [this, hex, decimal, ascii] {
    hex->setChecked(options_.Opt_AsmHexValues);
    decimal->setChecked(!options_.Opt_AsmHexValues);
    ascii->setChecked(options_.Opt_AsmAsciiBytes);
  });
  auto refresh = [this] {
    PaintView();
    RefreshRegisters();
  };
  connect(hex, &QAction::triggered, this, [this, refresh] { options_.Opt_AsmHexValues = true; refresh(); });
  connect(decimal, &QAction::triggered, this, [this, refresh] { options_.Opt_AsmHexValues = false; refresh(); });
  connect(ascii, &QAction::triggered, this, [this, refresh] { options_.Opt_AsmAsciiBytes = !options_.Opt_AsmAsciiBytes; refresh(); });
  connect(viewButton, &QPushButton::clicked, this, [viewMenu, viewButton] {
    viewMenu->popup(viewButton->mapToGlobal(viewButton->rect().center()));
  });

  connect(address_, &QLineEdit::returnPressed, this, &TCPUWindow::GoToAddressBox);
  connect(back, &QPushButton::clicked, this, [this] {
    monitor_->View.Back();
    PaintView();
  });
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    // Nothing is redrawn when the view already starts at this address.
    if (monitor_->View.TopAddress == v) return;
    monitor_->View.TopAddress = static_cast<uint16_t>(v);
    PaintView();
  });
  // Each command changes the run state; the buttons follow at once (and
  // again when the machine stops, BreakHit).
  auto command = [this](void (debugger::TCPUMonitor::*what)()) {
    return [this, what] {
      (monitor_.get()->*what)();
      SetButtons();
      RefreshRegisters();
    };
  };
  connect(run_, &QPushButton::clicked, this, command(&debugger::TCPUMonitor::RunOrStop));
  connect(runTo_, &QPushButton::clicked, this, command(&debugger::TCPUMonitor::RunTo));
  // Step has its own handler because the monitor's Step takes a callback, which does not fit the
  // signature that command accepts.
  connect(step_, &QPushButton::clicked, this, &TCPUWindow::Step);
  connect(stepOver_, &QPushButton::clicked, this, command(&debugger::TCPUMonitor::StepOver));
  connect(exitFunc_, &QPushButton::clicked, this, command(&debugger::TCPUMonitor::ExitFunc));
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_cpu.html");
  });
  resize(760, 520);
}

// Unregisters the window so that the machine does not call a destroyed object. The machine must
// therefore outlive the window.
TCPUWindow::~TCPUWindow() {
  m_.CPUWindowLive = 0;
  m_.RemoveDebugHooks(this);
}

QWidget* TCPUWindow::View() const { return view_; }

void TCPUWindow::BreakHit(bool wasRunning) {
  // Set before the window is refreshed, because the monitor's FormShow and the button states are
  // asked for after it.
  monitor_->WasRunning = wasRunning ? 1 : 0;
  // On show it comes to the front, as the stop is what the user watches.
  if (isVisible()) {
    // A window already on show gets no new showEvent from being raised, so the refresh is done by
    // hand. In the other branch showEvent does it once the window appears.
    FormShow();
    ShowForm(this, false);
  } else {
    ShowFormUnasked(this);
  }
}

void TCPUWindow::RunningChanged() {
  // A hidden window needs no update here, as FormShow sets the buttons at the next show.
  if (isVisible()) SetButtons();
}

void TCPUWindow::CommandStarted() {
  // Recorded even while the window is hidden; only the refresh depends on its being visible.
  monitor_->WasRunning = 1;
  if (isVisible()) FormShow();
}

void TCPUWindow::showEvent(QShowEvent* e) {
  FormShow();
  TForm::showEvent(e);
}

// The monitor goes first, since the three calls after it read its state: the buttons its run
// state, the view its addresses and the registers its snapshot.
void TCPUWindow::FormShow() {
  monitor_->FormShow();
  SetButtons();
  PaintView();
  RefreshRegisters();
}

void TCPUWindow::closeEvent(QCloseEvent* e) {
  monitor_->FormClose();
  TForm::closeEvent(e);
}

void TCPUWindow::UpdateCPUWindowAtPC(Machine& m) {
  monitor_->View.CentreOnPC();
  PaintView();
  RefreshRegisters();
}

void TCPUWindow::SetButtons() {
  // One button serves both commands, and its text follows the monitor's state at each call.
  run_->setText(monitor_->RunReadsStop() ? QStringLiteral("Stop") : QStringLiteral("Run"));
  run_->setEnabled(monitor_->RunEnabled());
  for (QPushButton* b : {step_, stepOver_, runTo_, exitFunc_}) b->setEnabled(monitor_->SteppingEnabled());
}

// The one place where the disassembly is drawn. The options are copied in on every call, so a
// change of number format needs no more than a repaint. Drawing goes into the bitmap first, and
// update() then asks Qt for the paintEvent that shows it.
void TCPUWindow::PaintView() {
  debugger::TCPUView& v = monitor_->View;
  v.Dis.HexValues = options_.Opt_AsmHexValues;
  v.Dis.AsciiBytes = options_.Opt_AsmAsciiBytes;
  // Covers a paint that comes before any resizeEvent has given the bitmap a size.
  if (v.Bitmap().Empty()) v.SetSize(view_->width(), view_->height());
  IdeServices* s = Services();
  // Without IDE services the view is given null for both font and colours.
  v.PaintView(s ? &s->EditorFont() : nullptr, s ? &s->Colours() : nullptr);
  // Signals are blocked so that following the view's position is not taken for the user scrolling.
  scroll_->blockSignals(true);
  scroll_->setPageStep(v.Rows());
  scroll_->setValue(v.TopAddress);
  scroll_->blockSignals(false);
  ShowAddressBox();
  view_->update();
}

// Hex is padded to four capital digits: address 255 reads $00FF, or 255 in decimal.
void TCPUWindow::ShowAddressBox() {
  const int32_t c = monitor_->View.CursorAddress;
  address_->setText(options_.Opt_AsmHexValues ? QStringLiteral("$%1").arg(c & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper()
                                              : QString::number(c));
}

void TCPUWindow::GoToAddressBox() {
  const debugger::TEditValue v =
      debugger::GetEditValue(m_, monitor_->Symbols, address_->text().toStdString(), 65535, "Display Address");
  // A negative value means the text was refused. The box then takes the text handed back, and the
  // view stays where it was.
  if (v.Value < 0) {
    CurrentFileUi().ShowMessage(v.Message, "Value Error", MessageIcon::Warning);
    address_->setText(QString::fromStdString(v.EditText));
    return;
  }
  // After the jump PaintView rewrites the box from the cursor address, so a typed expression or
  // symbol gives way to a plain number.
  monitor_->View.JumpTo(v.Value);
  PaintView();
}

void TCPUWindow::RefreshRegisters() {
  TCPUState snap;
  // Unpacks the monitor's saved 64-byte register record, so that RegisterValue can read old and
  // new values in the same way for the comparison below.
  ReadRegsRecord(snap, std::span<const uint8_t, 64>(monitor_->RegSnapshot));
  for (int i = 0; i < debugger::kRegisterEdits; ++i) {
    const int32_t value = debugger::RegisterValue(m_, i);
    QLineEdit* e = edits_[static_cast<size_t>(i)];
    // What the last command changed shows in the highlight colours.
    QPalette colours = palette();
    if (value != debugger::RegisterValue(snap, i)) {
      colours.setColor(QPalette::Base, colours.color(QPalette::Highlight));
      colours.setColor(QPalette::Text, colours.color(QPalette::HighlightedText));
    }
    e->setPalette(colours);
    // The last edit is not padded: a value of 1 reads $1, where the others would show $0001.
    if (i == debugger::kRegisterEdits - 1)
      e->setText(options_.Opt_AsmHexValues ? QStringLiteral("$%1").arg(value) : QString::number(value));
    else
      e->setText(options_.Opt_AsmHexValues ? QStringLiteral("$%1").arg(value, 4, 16, QLatin1Char('0')).toUpper()
                                           : QString::number(value));
  }
  updating_ = true;
  // Box i stands for the bit 0x80 >> i. With F at 0x41, boxes 1 (Z, 0x40) and 7 (C, 0x01) are
  // ticked.
  for (size_t i = 0; i < 8; ++i) flags_[i]->setChecked(m_.CPU.F & (0x80 >> i));
  interrupts_->setChecked(m_.CPU.IFF != 0);
  banks_->setText(QStringLiteral("Rom: %1 - Bank: %2").arg(m_.Rom1Selected).arg(m_.CPU.RamBank));
  updating_ = false;
  for (size_t i = 0; i < 8; ++i) {
    // XOR leaves just the differing bits: F going from 0x40 to 0x41 gives 0x01, so only C turns
    // bold and blue.
    const bool changed = ((m_.CPU.F ^ snap.F) & (0x80 >> i)) != 0;
    QFont f = flagLabels_[i]->font();
    f.setBold(changed);
    flagLabels_[i]->setFont(f);
    flagLabels_[i]->setStyleSheet(changed ? QStringLiteral("color: blue") : QString());
  }
}

// Hands all edits to the monitor in one call, whichever of them was changed. A result of 0 or more
// is the index of the refused edit; a negative one means success, and the refresh then rewrites
// the edits from the machine.
void TCPUWindow::ApplyRegisterEdits() {
  std::array<std::string, debugger::kRegisterEdits> texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = edits_[i]->text().toStdString();
  std::string message;
  std::array<std::string, debugger::kRegisterEdits> shown;
  const int bad = monitor_->ApplyRegisterEdits(texts, interrupts_->isChecked(), &message, &shown);
  if (bad >= 0) {
    CurrentFileUi().ShowMessage(message, "Value Error", MessageIcon::Warning);
    // Only the refused edit is replaced. Returning without a refresh keeps what the user typed in
    // the others.
    edits_[static_cast<size_t>(bad)]->setText(QString::fromStdString(shown[static_cast<size_t>(bad)]));
    edits_[static_cast<size_t>(bad)]->setFocus();
    return;
  }
  PaintView();
  RefreshRegisters();
}

bool TCPUWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && qobject_cast<QCheckBox*>(watched)) {
    // Moving on with Tab is no edit; the key itself goes on (Space still
    // ticks the box).
    const int key = static_cast<QKeyEvent*>(e)->key();
    // A filter runs before the box sees the key, so the edits are applied with the box still in
    // its old state. When Space then ticks it, the clicked handler passes on the new state.
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) ApplyRegisterEdits();
    return false;
  }
  const QVariant index = watched->property("registerIndex");
  if (index.isValid()) {
    // The cast relies on registerIndex being set on labels only, so a watched widget of another
    // type must not get that property.
    auto* label = static_cast<QLabel*>(watched);
    if (e->type() == QEvent::Enter) label->setStyleSheet(QStringLiteral("color: blue"));
    if (e->type() == QEvent::Leave) label->setStyleSheet(QString());
    if (e->type() == QEvent::MouseButtonPress) {
      // Jumps to the register's value in the machine, not to text typed in the edit and not yet
      // applied. Returning true ends the press here, while Enter and Leave go on to the base
      // class.
      monitor_->View.JumpTo(debugger::RegisterValue(m_, index.toInt()));
      PaintView();
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

void TCPUWindow::Step() {
  // The monitor gets the means to run a frame as a callback. The view is repainted as well, which
  // the handlers made by command leave out.
  monitor_->Step([this] { m_.RunFrame(); });
  SetButtons();
  PaintView();
  RefreshRegisters();
}

}  // namespace talvoc::ui
