/*
 * Two small forms that a caller shows modally: one edits the name and numbers of an entry on a
 * tape, the other asks for the start and length of a block of memory. Each validates only when
 * Okay is pressed; a refused value brings a message and leaves the form open with the text
 * selected. The properties form works directly on the caller's tape and must be filled by Edit
 * before it is shown. The memory form clears itself at each showing and leaves its answer in
 * public fields, which the caller reads after it closes.
 */
#include "ide/ui/tape_block_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <string>

#include "basic/evaluator.h"
#include "core/machine.h"
#include "files/file_ui.h"
#include "files/tape_edit.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

QLineEdit* CodeBox(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setFont(QFont(QStringLiteral("Courier New")));
  return e;
}

// Okay, Cancel and Help in a row; Help opens page.
QHBoxLayout* Buttons(TForm* form, QWidget* parent, const char* page, QPushButton** ok) {
  auto* row = new QHBoxLayout;
  *ok = new QPushButton(QStringLiteral("Okay"), parent);
  (*ok)->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), parent);
  auto* help = new QPushButton(QStringLiteral("Help"), parent);
  row->addStretch(1);
  row->addWidget(*ok);
  row->addWidget(cancel);
  row->addWidget(help);
  // Cancel and Esc both go through close(), so a form's closeEvent sees them just as it sees the
  // frame's close button.
  QObject::connect(cancel, &QPushButton::clicked, form, &TForm::close);
  // The handler keeps the pointer, not the text: page must live as long as the form, as the string
  // literals passed by the constructors do.
  QObject::connect(help, &QPushButton::clicked, form, [page] {
    if (IdeServices* s = Services()) s->ShowHelp(page);
  });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), form);
  QObject::connect(esc, &QShortcut::activated, form, &TForm::close);
  return row;
}

// A value refused: the message box says what is allowed, and the box
// concerned takes the focus with its text selected for retyping.
void Refuse(std::string_view text, std::string_view caption, QLineEdit* box) {
  if (IdeServices* s = Services()) s->Ui().ShowMessage(text, caption, MessageIcon::Warning);
  box->setFocus();
  box->selectAll();
}

}  // namespace

// --- Block properties -------------------------------------------------------------------------

TBlockProperties::TBlockProperties() : TForm(QStringLiteral("BlockProperties")) {
  setWindowTitle(QStringLiteral("Tape Block Properties"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  heading_ = new QLabel(client);
  heading_->setObjectName("Label1");
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  column->addWidget(heading_);
  pages_ = new QStackedWidget(client);
  column->addWidget(pages_);

  auto* program = new QWidget;
  auto* p = new QGridLayout(program);
  p->addWidget(new QLabel(QStringLiteral("Program Name"), program), 0, 0);
  programName_ = CodeBox(program, "Edit1");
  p->addWidget(programName_, 1, 0);
  auto* autoStart = new QLabel(QStringLiteral("Auto-start"), program);
  autoStart->setFont(bold);
  p->addWidget(autoStart, 2, 0);
  enabled_ = new QCheckBox(QStringLiteral("Enabled"), program);
  enabled_->setObjectName("CheckBox1");
  p->addWidget(enabled_, 3, 0);
  lineLabel_ = new QLabel(QStringLiteral("Line number"), program);
  p->addWidget(lineLabel_, 4, 0);
  line_ = CodeBox(program, "Edit2");
  p->addWidget(line_, 5, 0);
  pages_->addWidget(program);

  auto* code = new QWidget;
  auto* c = new QGridLayout(code);
  c->addWidget(new QLabel(QStringLiteral("Block Name"), code), 0, 0);
  codeName_ = CodeBox(code, "Edit3");
  c->addWidget(codeName_, 1, 0);
  auto* parameters = new QLabel(QStringLiteral("Parameters"), code);
  parameters->setFont(bold);
  c->addWidget(parameters, 2, 0);
  c->addWidget(new QLabel(QStringLiteral("Start Address"), code), 3, 0);
  start_ = CodeBox(code, "Edit7");
  c->addWidget(start_, 4, 0);
  c->addWidget(new QLabel(QStringLiteral("Length (Read Only)"), code), 5, 0);
  length_ = CodeBox(code, "Edit8");
  length_->setReadOnly(true);
  c->addWidget(length_, 6, 0);
  pages_->addWidget(code);

  auto* variable = new QWidget;
  auto* v = new QGridLayout(variable);
  v->addWidget(new QLabel(QStringLiteral("Block Name"), variable), 0, 0);
  varName_ = CodeBox(variable, "Edit4");
  v->addWidget(varName_, 1, 0);
  v->setRowStretch(2, 1);
  pages_->addWidget(variable);

  // A tape header has room for ten characters of name, so the boxes take no more.
  for (QLineEdit* e : {programName_, codeName_, varName_}) e->setMaxLength(10);
  QPushButton* ok = nullptr;
  column->addLayout(Buttons(this, client, "window_tape_block_properties.html", &ok));
  connect(ok, &QPushButton::clicked, this, &TBlockProperties::Okay);
  // The clicked signal comes from the user only, not from setChecked, which is why Edit calls
  // EnabledClick itself after setting the box.
  connect(enabled_, &QCheckBox::clicked, this, &TBlockProperties::EnabledClick);
}

// Fills the form from the entry. The tape is kept by pointer, so it must outlive the showing.
// Cancelled starts true and only a successful Okay clears it, so every other way of closing counts
// as a cancel. An index past the end shows a default view instead of reading outside the list.
void TBlockProperties::Edit(TapeList& tape, size_t index) {
  tape_ = &tape;
  Cancelled = true;
  EntryIndex = static_cast<int>(index);
  const BlockPropertiesView v =
      index < tape.TapeEntries.size() ? ViewBlockProperties(tape.TapeEntries[index]) : BlockPropertiesView{};
  heading_->setText(QString::fromStdString(v.heading));
  // Latin-1 maps each byte to one character and Okay converts back the same way, so name bytes
  // from 128 to 255 survive the round trip; UTF-8 would not keep them.
  const QString name = QString::fromLatin1(v.name.data(), static_cast<int>(v.name.size()));
  // The page numbers follow the order in which the constructor added the pages: 0 program, 1 code,
  // 2 the rest. Okay picks its name box by the same numbers, so the three places must change
  // together.
  switch (v.page) {
    case BlockPropertiesView::Page::Default:
      pages_->setCurrentIndex(0);
      programName_->setText(name);
      enabled_->setChecked(v.autostartEnabled);
      break;
    case BlockPropertiesView::Page::Code:
      pages_->setCurrentIndex(1);
      codeName_->setText(name);
      start_->setText(QString::fromStdString(v.start));
      length_->setText(QString::fromStdString(v.length));
      break;
    default:
      pages_->setCurrentIndex(2);
      varName_->setText(name);
      break;
  }
  EnabledClick();
}

// Brings the line box into step with the tick. The number comes from the entry on the tape, not
// from what was typed, so unticking and ticking again drops an edit that was not stored. Without a
// tape, a valid index or a header-and-data pair there is no parameter to read, and the box is left
// empty.
void TBlockProperties::EnabledClick() {
  const bool on = enabled_->isChecked();
  if (on && tape_ && EntryIndex >= 0 && static_cast<size_t>(EntryIndex) < tape_->TapeEntries.size() &&
      EntryKind(tape_->TapeEntries[static_cast<size_t>(EntryIndex)]) == TapeEntryKind::Pair) {
    const TTapeEntry& e = tape_->TapeEntries[static_cast<size_t>(EntryIndex)];
    // The mask drops the top bit and leaves 0 to 32767: a stored 0x800A is shown as 10.
    line_->setText(QString::number(GetWord(&e[tape_entry::Param1]) & 0x7FFF));
  } else {
    line_->clear();
  }
  line_->setEnabled(on);
  lineLabel_->setEnabled(on);
}

// Collects the name from the page on show and passes on all the number boxes as text;
// ApplyBlockProperties checks and stores them. A refusal keeps the form open and goes to the line
// box or the start box, as the result says.
void TBlockProperties::Okay() {
  if (!tape_ || EntryIndex < 0) return;
  QLineEdit* name = pages_->currentIndex() == 0 ? programName_ : pages_->currentIndex() == 1 ? codeName_ : varName_;
  const BlockPropertiesEdit edit{name->text().toLatin1().toStdString(), enabled_->isChecked(),
                                 line_->text().toStdString(), start_->text().toStdString()};
  // The name is stored even when a number keeps the dialog open.
  const BlockPropertiesResult result = ApplyBlockProperties(*tape_, static_cast<size_t>(EntryIndex), edit);
  if (!result.Stored) {
    Refuse(result.Text, result.Caption, result.LineRefused ? line_ : start_);
    return;
  }
  // Set before close(), so that it already holds when the modal showing ends.
  Cancelled = false;
  close();
}

void TBlockProperties::closeEvent(QCloseEvent* e) { TForm::closeEvent(e); }

// --- Add memory block -------------------------------------------------------------------------

TMemBlockWindow::TMemBlockWindow() : TForm(QStringLiteral("MemBlockWindow")) {
  setWindowTitle(QStringLiteral("Add Memory Block"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel(QStringLiteral("StartAddress: "), client), 0, 0);
  start_ = new QLineEdit(client);
  start_->setObjectName("Edit1");
  g->addWidget(start_, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Length:"), client), 1, 0);
  length_ = new QLineEdit(client);
  length_->setObjectName("Edit2");
  g->addWidget(length_, 1, 1);
  column->addLayout(g);
  QPushButton* ok = nullptr;
  column->addLayout(Buttons(this, client, "window_add_memory_block.html", &ok));
  connect(ok, &QPushButton::clicked, this, &TMemBlockWindow::Okay);
  connect(start_, &QLineEdit::returnPressed, this, &TMemBlockWindow::Okay);
  connect(length_, &QLineEdit::returnPressed, this, &TMemBlockWindow::Okay);
}

// A spontaneous show comes from the window system, for instance after the window was minimised,
// and must not wipe what is being typed. A showing by the program starts with empty boxes and
// nothing accepted.
void TMemBlockWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  if (e->spontaneous()) return;
  accepted_ = false;
  start_->clear();
  length_->clear();
  start_->setFocus();
}

void TMemBlockWindow::Okay() {
  IdeServices* services = Services();
  basic::ExpressionEvaluator* evaluator = services ? services->Evaluator() : nullptr;
  // -1 lies below both ranges, so a box that could not be evaluated, for want of an evaluator or a
  // finite result, is refused by the range check below.
  long values[2] = {-1, -1};
  QLineEdit* boxes[2] = {start_, length_};
  // A block holds at least one byte and at most what one tape block holds.
  const struct {
    long lo, hi;
    const char *text, *caption;
  } ranges[2] = {{0, 65535, "Valid Start Addresses range from 0 to 65535", "Invalid Address"},
                 {1, static_cast<long>(kMaxTapeBlockData), "Valid Block Lengths range from 1 to 65533 bytes",
                  "Invalid Length"}};
  // The start is checked before the length, and the first wrong box ends the attempt, so only one
  // message appears at a time.
  for (int i = 0; i < 2; ++i) {
    if (evaluator) {
      const long double v = evaluator->EvaluateNumber(services->M(), boxes[i]->text().toStdString(), -1);
      // The boxes take expressions, whose results may be fractions; halves round away from zero,
      // so 100.5 becomes 101.
      if (std::isfinite(v)) values[i] = std::lround(v);
    }
    if (values[i] < ranges[i].lo || values[i] > ranges[i].hi) {
      Refuse(ranges[i].text, ranges[i].caption, boxes[i]);
      return;
    }
  }
  // The block ends within the 64 KB of memory: the length is refused with
  // the range that fits from the start address.
  if (values[0] + values[1] > 0x10000) {
    // With start 65000 the room left is 65536 - 65000 = 536 bytes: a length of 536 passes, 537 is
    // refused and the text offers 1 to 536.
    const std::string text = "Valid Block Lengths at address " + std::to_string(values[0]) +
                             " range from 1 to " + std::to_string(0x10000 - values[0]) + " bytes";
    Refuse(text, ranges[1].caption, length_);
    return;
  }
  BlockStart = static_cast<uint16_t>(values[0]);
  BlockLength = static_cast<uint16_t>(values[1]);
  // Must come before close(), which runs closeEvent; that would otherwise set both values back to
  // 0.
  accepted_ = true;
  close();
}

// Both fields at 0 tell the caller that there is no block. An accepted block has a length of at
// least 1, so one starting at address 0 cannot be mistaken for a cancel.
void TMemBlockWindow::closeEvent(QCloseEvent* e) {
  // Cancel, Esc and the frame's close all mean no block.
  if (!accepted_) BlockStart = BlockLength = 0;
  TForm::closeEvent(e);
}

}  // namespace talvoc::ui
