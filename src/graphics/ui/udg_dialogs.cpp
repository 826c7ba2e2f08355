/*
 * Asks for numbers in four small dialogs and leaves the checked results in their fields for the
 * caller. Each showEvent first marks the dialog as not accepted. Okay then passes the box texts
 * and an evaluator to a check function in graphics, which names the failing box by index or gives
 * a negative index for success. A failure keeps the dialog open with that box focused; success
 * stores the values, marks the outcome and closes. A caller therefore sets Mode and the starting
 * values before showing, and reads Accepted or Cancelled before using the results.
 */
#include "graphics/ui/udg_dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "basic/evaluator.h"
#include "files/file_ui.h"
#include "ui/controls.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

QLabel* BoldHeading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Starts from the label's own font, so only the weight changes and not the family or size.
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QLineEdit* NumberBox(const QString& name, const QString& text, QWidget* parent) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  box->setFont(QFont(QStringLiteral("Courier New")));
  return box;
}

// Okay, Cancel (also Esc) and Help along the bottom.
void AddButtons(TForm* form, QVBoxLayout* column, bool helpFirst, const std::function<void()>& okay,
                const std::function<std::string()>& helpPage, QPushButton** cancelOut = nullptr) {
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("Okay"), form);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), form);
  cancel->setObjectName("Button2");
  auto* help = new QPushButton(QStringLiteral("Help"), form);
  help->setObjectName("Button3");
  if (helpFirst) row->addWidget(help);
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  if (!helpFirst) row->addWidget(help);
  column->addLayout(row);
  QObject::connect(ok, &QPushButton::clicked, form, okay);
  QObject::connect(cancel, &QPushButton::clicked, form, [form] { form->close(); });
  // The page is asked for at the click, not when the row is built, so it follows the heading or
  // mode of that moment. An empty page name shows nothing.
  QObject::connect(help, &QPushButton::clicked, form, [helpPage] {
    const std::string page = helpPage();
    if (IdeServices* s = Services(); s && !page.empty()) s->ShowHelp(page);
  });
  // Esc goes through close() like Cancel, so the outcome set in showEvent stays as it was.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), form);
  QObject::connect(esc, &QShortcut::activated, form, [form] { form->close(); });
  if (cancelOut) *cancelOut = cancel;
}

// Without the IDE services there is no message, but the callers still move the focus to the
// failing box.
void Warn(std::string_view text, std::string_view caption) {
  if (IdeServices* s = Services()) s->Ui().ShowMessage(text, caption, MessageIcon::Warning);
}

}  // namespace

// An evaluator set on the dialog wins. Otherwise the returned function looks up the services at
// each call instead of holding on to them, and gives the default value when there are no services
// or no evaluator.
graphics::NumberEvaluator DialogEvaluator(const graphics::NumberEvaluator& injected) {
  if (injected) return injected;
  return [](std::string_view text, int def) -> long double {
    IdeServices* s = Services();
    basic::ExpressionEvaluator* evaluator = s ? s->Evaluator() : nullptr;
    return evaluator ? evaluator->EvaluateNumber(s->M(), text, def) : def;
  };
}

// --- New graphic set ------------------------------------------------------------------------

TUDGNew::TUDGNew() : TForm(QStringLiteral("UDGNew")) {
  setWindowTitle(QStringLiteral("New..."));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->addWidget(BoldHeading(QStringLiteral("Create new Graphic Set"), client));
  column->addWidget(NewSunkenLine(client));
  // The starting values describe 21 graphics, one byte (8 pixels) wide and 8 rows high, so 1 x 8 =
  // 8 bytes of pixels for a graphic.
  edit4_ = NumberBox(QStringLiteral("Edit4"), QStringLiteral("21"), client);
  edit2_ = NumberBox(QStringLiteral("Edit2"), QStringLiteral("1"), client);
  edit1_ = NumberBox(QStringLiteral("Edit1"), QStringLiteral("8"), client);
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"No. of graphics", edit4_}, {"Graphic width (Bytes)", edit2_}, {"Graphic Height (Pixels)", edit1_}};
  for (const auto& [text, box] : rows) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QString::fromLatin1(text), client), 1);
    line->addWidget(box);
    column->addLayout(line);
    connect(box, &QLineEdit::returnPressed, this, &TUDGNew::Okay);
  }
  AddButtons(this, column, false, [this] { Okay(); }, [] { return std::string("window_udg_create_new.html"); });
}

void TUDGNew::showEvent(QShowEvent* e) {
  // Reset at each showing, so an earlier Okay on the same window does not count again.
  Accepted = 0;
  edit4_->setFocus();
  TForm::showEvent(e);
}

// A negative FailedBox means that all three values passed; 0, 1 and 2 stand for count, width and
// height, the order in which they are handed over.
void TUDGNew::Okay() {
  const graphics::NewSetCheck c = graphics::CheckNewSet(DialogEvaluator(Evaluate), edit4_->text().toStdString(),
                                                       edit2_->text().toStdString(), edit1_->text().toStdString());
  // The values checked before the failing box are kept.
  if (c.FailedBox != 0) GraphicCount = c.GraphicCount;
  // With a bad width (box 1) only the count is stored; with a bad height (box 2) the count and the
  // width are. Success passes both tests too, and the height follows below.
  if (c.FailedBox != 0 && c.FailedBox != 1) GraphicWidthBytes = c.GraphicWidthBytes;
  if (c.FailedBox < 0) {
    GraphicHeightRows = c.GraphicHeightRows;
    // Must be set before close(), because closeEvent runs inside it and would otherwise zero the
    // count.
    Accepted = 1;
    close();
    return;
  }
  QApplication::beep();
  // In the order of FailedBox, not of the object names.
  QLineEdit* boxes[] = {edit4_, edit2_, edit1_};
  boxes[c.FailedBox]->setFocus();
  boxes[c.FailedBox]->selectAll();
}

void TUDGNew::closeEvent(QCloseEvent* e) {
  // Covers Cancel, Esc and the title bar alike: a count of 0 means there is nothing to create. The
  // width is not reset, so it can keep a value from a failed Okay.
  if (!Accepted) GraphicCount = 0;
  TForm::closeEvent(e);
}

// --- Graphics grab ------------------------------------------------------------------------------

TUDGGrabWindow::TUDGGrabWindow() : TForm(QStringLiteral("UDGGrabWindow")) {
  setWindowTitle(QStringLiteral("Sprite/Graphic Editor"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  // Ties the client area to its layout's size hint, so it shrinks when Arrange hides a group of
  // rows.
  column->setSizeConstraint(QLayout::SetFixedSize);
  label1_ = BoldHeading(QStringLiteral("Grab graphics From..."), client);
  label1_->setObjectName("Label1");
  bevel1_ = NewSunkenLine(client);
  formatHeading_ = BoldHeading(QStringLiteral("Data Format Settings"), client);
  bevel2_ = NewSunkenLine(client);
  // The index is shared by the names, labels, boxes and rows, and by the FailedBox that Okay gets
  // back: 0 address, 1 count, 2 width, 3 height.
  const char* names[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
  const char* texts[] = {"Address", "Number of graphics", "Width (Bytes)", "Height (Pixels)"};
  QHBoxLayout* rows[4];
  for (int i = 0; i < 4; ++i) {
    boxes_[i] = NumberBox(QString::fromLatin1(names[i]), QStringLiteral("0"), client);
    labels_[i] = new QLabel(QString::fromLatin1(texts[i]), client);
    rows[i] = new QHBoxLayout;
    rows[i]->addWidget(labels_[i], 1);
    rows[i]->addWidget(boxes_[i]);
    connect(boxes_[i], &QLineEdit::returnPressed, this, &TUDGGrabWindow::Okay);
  }
  column->addWidget(label1_);
  column->addWidget(bevel1_);
  column->addLayout(rows[0]);
  column->addLayout(rows[1]);
  column->addWidget(formatHeading_);
  column->addWidget(bevel2_);
  column->addLayout(rows[2]);
  column->addLayout(rows[3]);
  AddButtons(this, column, true, [this] { Okay(); },
             [this] {
               // The heading picks the help page: one that starts with "Grab" opens the grab page,
               // any other the send page. Rewording it through SetHeading can therefore change the
               // help as well.
               return std::string(label1_->text().startsWith(QStringLiteral("Grab")) ? "window_udg_grab.html"
                                                                                     : "window_udg_send.html");
             },
             &cancel_);
}

void TUDGGrabWindow::SetHeading(const QString& text) { label1_->setText(text); }

// A null string leaves its box as it is, while an empty string that is not null clears it. A
// caller can so preset the address and count and pass QString() for the other two.
void TUDGGrabWindow::SetBoxes(const QString& address, const QString& count, const QString& width,
                              const QString& height) {
  const QString texts[] = {address, count, width, height};
  for (int i = 0; i < 4; ++i)
    if (!texts[i].isNull()) boxes_[i]->setText(texts[i]);
}

// Group 1 (address, count) and group 2 (the data format) by the mode.
void TUDGGrabWindow::Arrange() {
  // Mode 0 shows both groups, 1 only the address and count, 2 only the width and height. Any other
  // value leaves the rows as they were.
  if (Mode < 0 || Mode > 2) return;
  const bool group1 = Mode != 2, group2 = Mode != 1;
  for (QWidget* w : {static_cast<QWidget*>(label1_), static_cast<QWidget*>(bevel1_), static_cast<QWidget*>(labels_[0]),
                     static_cast<QWidget*>(boxes_[0]), static_cast<QWidget*>(labels_[1]), static_cast<QWidget*>(boxes_[1])})
    w->setVisible(group1);
  for (QWidget* w : {static_cast<QWidget*>(formatHeading_), static_cast<QWidget*>(bevel2_), static_cast<QWidget*>(labels_[2]),
                     static_cast<QWidget*>(boxes_[2]), static_cast<QWidget*>(labels_[3]), static_cast<QWidget*>(boxes_[3])})
    w->setVisible(group2);
  adjustSize();
}

void TUDGGrabWindow::showEvent(QShowEvent* e) {
  Cancelled = 1;
  // Arranged before the focus is set, so the first box of the mode is already visible when it gets
  // the keyboard.
  Arrange();
  (Mode == 2 ? boxes_[2] : boxes_[0])->setFocus();
  TForm::showEvent(e);
}

void TUDGGrabWindow::Okay() {
  // The clamp keeps the cast within 0 to 2 whatever Mode holds.
  const auto mode = static_cast<graphics::GrabMode>(std::clamp(Mode, 0, 2));
  const graphics::GrabCheck c =
      graphics::CheckGrab(DialogEvaluator(Evaluate), mode, boxes_[0]->text().toStdString(),
                          boxes_[1]->text().toStdString(), boxes_[2]->text().toStdString(), boxes_[3]->text().toStdString());
  // These are stored even when the check fails, so they count only once Cancelled is 0. All four
  // boxes are passed to the check, the hidden ones included.
  Address = c.Address;
  Count = c.Count;
  GraphicWidth = c.GraphicWidth;
  GraphicHeight = c.GraphicHeight;
  if (c.FailedBox >= 0) {
    Warn(c.Text, c.Caption);
    boxes_[c.FailedBox]->setFocus();
    return;
  }
  Cancelled = 0;
  close();
}

// --- Memory block grabber ------------------------------------------------------------------

TBinaryGrabWindow::TBinaryGrabWindow() : TForm(QStringLiteral("BinaryGrabWindow")) {
  setWindowTitle(QStringLiteral("Memory block grabber"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->addWidget(BoldHeading(QStringLiteral("Memory block parameters"), client));
  column->addWidget(NewSunkenLine(client));
  edit4_ = NumberBox(QStringLiteral("Edit4"), QStringLiteral("0"), client);
  edit2_ = NumberBox(QStringLiteral("Edit2"), QStringLiteral("0"), client);
  // Address first and size second, matching FailedBox 0 and 1 in Okay.
  const std::pair<const char*, QLineEdit*> rows[] = {{"Address", edit4_}, {"Block size (bytes)", edit2_}};
  for (const auto& [text, box] : rows) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QString::fromLatin1(text), client), 1);
    line->addWidget(box);
    column->addLayout(line);
  }
  // Enter in either box presses Okay.
  for (QLineEdit* box : {edit4_, edit2_}) connect(box, &QLineEdit::returnPressed, this, &TBinaryGrabWindow::Okay);
  AddButtons(this, column, true, [this] { Okay(); }, [] { return std::string("window_block_grabber.html"); });
}

void TBinaryGrabWindow::showEvent(QShowEvent* e) {
  // Stays 1 unless Okay succeeds, so closing the window in any other way reads as a cancel.
  Cancelled = 1;
  edit4_->setFocus();
  TForm::showEvent(e);
}

void TBinaryGrabWindow::Okay() {
  const graphics::BlockGrabCheck c =
      graphics::CheckBlockGrab(DialogEvaluator(Evaluate), edit4_->text().toStdString(), edit2_->text().toStdString());
  // A failure returns before anything is stored, so Address and Size keep their earlier values.
  if (c.FailedBox >= 0) {
    Warn(c.Text, c.Caption);
    (c.FailedBox == 0 ? edit4_ : edit2_)->setFocus();
    return;
  }
  Address = c.Address;
  Size = c.Size;
  Cancelled = 0;
  close();
}

// --- Grid setup ------------------------------------------------------------------------------

TGridSetUpWindow::TGridSetUpWindow() : TForm(QStringLiteral("GridSetUpWindow")) {
  setWindowTitle(QStringLiteral("Set Grid Size"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  // Lets the client area follow its visible rows, which differ from mode to mode.
  column->setSizeConstraint(QLayout::SetFixedSize);
  heading_ = BoldHeading(QStringLiteral("Grid Size Options"), client);
  heading_->setObjectName(QStringLiteral("Label5"));
  column->addWidget(heading_);
  column->addWidget(NewSunkenLine(client));
  // Left and Top on the left, Width and Height on the right; the character
  // set's two fields take the same rows in their own mode.
  const char* boxNames[] = {"Edit1", "Edit3", "Edit4", "Edit2", "Edit5", "Edit6"};
  const char* labelNames[] = {"Label1", "Label3", "Label6", "Label2", "Label7", "Label8"};
  const char* texts[] = {"Left", "Top", "Width", "Height", "Character Count", "Start Address"};
  const char* initial[] = {"4", "4", "4", "4", "21", "60000"};
  auto* grid = new QGridLayout;
  // The arrays share the order of the kBox indices, which is not the order of the object names:
  // the fourth box, the height, is "Edit2".
  for (int i = 0; i < 6; ++i) {
    labels_[i] = new QLabel(QString::fromLatin1(texts[i]), client);
    labels_[i]->setObjectName(QString::fromLatin1(labelNames[i]));
    boxes_[i] = NumberBox(QString::fromLatin1(boxNames[i]), QString::fromLatin1(initial[i]), client);
    connect(boxes_[i], &QLineEdit::returnPressed, this, &TGridSetUpWindow::Okay);
    // Boxes 0 and 1 go to rows 0 and 1 at column 0, boxes 2 and 3 to the same rows at column 2,
    // and boxes 4 and 5 to rows 2 and 3 at column 0. For i = 5, row is 1 and the box lands in row
    // 3, column 1.
    const int row = i % 2, col = i < 2 ? 0 : i < 4 ? 2 : 0;
    grid->addWidget(labels_[i], i < 4 ? row : row + 2, col);
    grid->addWidget(boxes_[i], i < 4 ? row : row + 2, col + 1);
  }
  // A QLabel has no clicked signal, so a press on it is caught in eventFilter.
  labels_[graphics::kBoxLeft]->installEventFilter(this);
  mergeLabel_ = new QLabel(QStringLiteral("Merging "), client);
  mergeLabel_->setObjectName(QStringLiteral("Label4"));
  combo_ = new QComboBox(client);
  combo_->setObjectName(QStringLiteral("ComboBox1"));
  // The order is part of the result, since MergeMode returns the bare index: 0 replaces, 1 adds, 2
  // is xor and 3 subtracts.
  combo_->addItems({QStringLiteral("Replace current"), QStringLiteral("Add to current"),
                    QStringLiteral("Xor with current"), QStringLiteral("Subtract from current")});
  combo_->setCurrentIndex(0);
  grid->addWidget(mergeLabel_, 4, 0, 1, 2, Qt::AlignRight);
  grid->addWidget(combo_, 4, 2, 1, 2);
  column->addLayout(grid);
  // Puts the merge list right after the height. By order of creation the count and address boxes
  // would come between them.
  setTabOrder(boxes_[graphics::kBoxLeft], boxes_[graphics::kBoxTop]);
  setTabOrder(boxes_[graphics::kBoxTop], boxes_[graphics::kBoxWidth]);
  setTabOrder(boxes_[graphics::kBoxWidth], boxes_[graphics::kBoxHeight]);
  setTabOrder(boxes_[graphics::kBoxHeight], combo_);
  AddButtons(this, column, true, [this] { Okay(); },
             [this] {
               // Only the two grid modes have a topic.
               return std::string(Mode == graphics::kGridEditing ? "window_udg_editor.html#gridsetup"
                                  : Mode == graphics::kGridPaint ? "window_paint.html#gridsetup"
                                                                 : "");
             });
}

int TGridSetUpWindow::MergeMode() const { return combo_->currentIndex(); }

// Fits the one window to its mode: the title, the rows shown, the box texts and the first box. The
// fields are copied into the boxes at each showing, so text typed before a cancel is gone the next
// time.
void TGridSetUpWindow::showEvent(QShowEvent* e) {
  using namespace graphics;
  const int mode = std::clamp(Mode, 0, 3);
  setWindowTitle(QString::fromLatin1(GridSetupTitle(mode)));
  heading_->setText(QString::fromLatin1(GridSetupHeading(mode)));
  // In these two modes the size comes from the editor's grid and replaces what SizeX and SizeY
  // held; in the others the values already in the fields are shown.
  if (mode == kGridEditing || mode == kGridCharacters) {
    SizeX = EditorGridWidth;
    SizeY = EditorGridHeight;
  }
  // In box order: left, top, width, height, count, address. The <= tests rely on the numbering of
  // the modes, with kGridCharacters above kGridSelection.
  const bool shown[6] = {mode == kGridSelection, mode == kGridSelection, mode <= kGridSelection,
                         mode <= kGridSelection, mode == kGridCharacters, mode == kGridCharacters};
  for (int i = 0; i < 6; ++i) {
    labels_[i]->setVisible(shown[i]);
    boxes_[i]->setVisible(shown[i]);
  }
  mergeLabel_->setVisible(mode == kGridSelection);
  combo_->setVisible(mode == kGridSelection);
  // Hidden boxes are filled too, because Okay hands all six texts to the check.
  boxes_[kBoxLeft]->setText(QString::number(OffsetX));
  boxes_[kBoxTop]->setText(QString::number(OffsetY));
  boxes_[kBoxWidth]->setText(QString::number(SizeX));
  boxes_[kBoxHeight]->setText(QString::number(SizeY));
  boxes_[kBoxCount]->setText(QString::number(CharCount));
  boxes_[kBoxAddress]->setText(QString::number(StartAddress));
  // The window fits the rows of the mode.
  centralWidget()->layout()->activate();
  resize(centralWidget()->sizeHint());
  adjustSize();
  QLineEdit* first = mode == kGridSelection ? boxes_[kBoxLeft] : mode == kGridCharacters ? boxes_[kBoxCount]
                                                                                         : boxes_[kBoxWidth];
  first->setFocus();
  first->selectAll();
  // The results count only when Okay has set this back to 0.
  Cancelled = 1;
  TForm::showEvent(e);
}

// A press on the "Left" label works like Okay. The label shows only in selection mode, so this can
// happen only there. Returning true keeps the press from the label itself.
bool TGridSetUpWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == labels_[graphics::kBoxLeft] && e->type() == QEvent::MouseButtonPress) {
    Okay();
    return true;
  }
  return TForm::eventFilter(watched, e);
}

// The texts go over in kBox order, so the FailedBox that comes back can index boxes_ directly.
void TGridSetUpWindow::Okay() {
  const graphics::GridSetupTexts texts{boxes_[0]->text().toStdString(), boxes_[1]->text().toStdString(),
                                       boxes_[2]->text().toStdString(), boxes_[3]->text().toStdString(),
                                       boxes_[4]->text().toStdString(), boxes_[5]->text().toStdString()};
  const graphics::GridSetupCheck c = graphics::CheckGridSetup(DialogEvaluator(Evaluate), std::clamp(Mode, 0, 3), texts);
  if (c.FailedBox >= 0) {
    // A message service set on this dialog is used first; without one the warning goes through the
    // IDE services.
    if (Ui)
      Ui->ShowMessage(c.Text, c.Caption, MessageIcon::Warning);
    else
      Warn(c.Text, c.Caption);
    boxes_[c.FailedBox]->setFocus();
    return;
  }
  // Only the fields of the current mode are written. The character mode leaves the size alone, and
  // the offsets change only in selection mode, so typing in one mode does not disturb the values
  // of another.
  if (Mode == graphics::kGridCharacters) {
    CharCount = c.CharCount;
    StartAddress = c.StartAddress;
  } else {
    SizeX = c.SizeX;
    SizeY = c.SizeY;
    if (Mode == graphics::kGridSelection) {
      OffsetX = c.OffsetX;
      OffsetY = c.OffsetY;
    }
  }
  Cancelled = 0;
  close();
}

}  // namespace talvoc::ui
