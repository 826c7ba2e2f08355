/*
 * Shows a copy of the emulated memory, whole or one block, in a hex grid and carries edits back to
 * the machine. A change in the grid reaches the document, whose OnChange hands the offsets to the
 * viewer; the viewer in turn asks for a screen redraw through ScreenChanged. The grid's signals
 * lead to GridTouched, which sets ReadOnly for the cursor byte and renews the status line. Edits
 * to a block wait for Okay or for the question asked on closing.
 */
#include "debugger/ui/hex_window.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/machine.h"
#include "debugger/ui/hex_grid.h"
#include "files/file_ui.h"
#include "files/ui/qt_file_ui.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

// The address box's list is filled each time it opens; a heading line
// selects the entry below it.
class TGoComboBox : public QComboBox {
 public:
  TGoComboBox(Machine& m, QWidget* parent) : QComboBox(parent), m_(m) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
      // Picking a heading at index 4 selects index 5; a heading on the last line stays selected.
      // The activated signal comes from the user's choice and not from setCurrentIndex, so this
      // does not call itself again.
      if (itemText(i).startsWith(QLatin1Char('-')) && i + 1 < count()) setCurrentIndex(i + 1);
    });
  }
  void showPopup() override {
    // clear() and the first addItem also change the edit line, so the typed text is kept aside and
    // put back.
    const QString text = currentText();
    clear();
    for (const std::string& e : debugger::GoListEntries(m_)) addItem(QString::fromStdString(e));
    setEditText(text);
    QComboBox::showPopup();
  }

 private:
  Machine& m_;
};

}  // namespace

// viewer_ is constructed with doc_, so doc_ must stay declared before it in the class.
THexWindow::THexWindow(Machine& m) : TForm("HexWindow"), m_(m), viewer_(m, doc_) {
  setWindowTitle(QStringLiteral("Memory Viewer"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(6, 6, 6, 6);

  auto* top = new QHBoxLayout;
  address_ = new TGoComboBox(m, client);
  address_->setObjectName("ComboBox1");
  go_ = new QPushButton(QStringLiteral("Go"), client);
  go_->setDefault(true);
  find_ = new QPushButton(QStringLiteral("Find"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  top->addWidget(address_, 1);
  top->addWidget(go_);
  top->addWidget(find_);
  top->addWidget(help);
  column->addLayout(top);

  grid_ = new THexGrid(doc_, client);
  column->addWidget(grid_, 1);

  auto* bottom = new QHBoxLayout;
  auto* panel = new QFrame(client);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(4, 2, 4, 2);
  status_ = new QLabel(panel);
  status_->setObjectName("Label1");
  panelLayout->addWidget(status_);
  auto* okay = new QPushButton(QStringLiteral("Okay"), client);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), client);
  bottom->addWidget(panel, 1);
  bottom->addWidget(okay);
  bottom->addWidget(closeButton);
  column->addLayout(bottom);
  resize(640, 420);

  // Set once grid_ and status_ exist, because ShowStatus reads the cursor from the one and writes
  // to the other.
  doc_.OnChange = [this](std::span<const size_t> offsets) {
    viewer_.GridChanged(offsets);
    ShowStatus();
  };
  viewer_.ScreenChanged = [this] { RedrawScreen(); };
  connect(grid_, &THexGrid::KeyDown, this, &THexWindow::GridTouched);
  connect(grid_, &THexGrid::Scrolled, this, &THexWindow::GridTouched);
  connect(grid_, &THexGrid::CursorMoved, this, &THexWindow::GridTouched);
  connect(go_, &QPushButton::clicked, this, &THexWindow::Go);
  connect(address_->lineEdit(), &QLineEdit::returnPressed, this, &THexWindow::Go);
  connect(find_, &QPushButton::clicked, this, &THexWindow::Find);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_memory_viewer.html");
  });
  connect(okay, &QPushButton::clicked, this, &THexWindow::Okay);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  CloseOnEscape(this);
}

// The viewer loads the bytes before Reload sizes the grid for them. Reload sends no CursorMoved,
// so the closing GridTouched is what sets ReadOnly and the status for offset 0.
void THexWindow::ShowBlock(int32_t start, int32_t length, const QString& caption) {
  viewer_.ShowBlock(start, length);
  grid_->Reload();
  setWindowTitle(caption);
  const bool whole = viewer_.WholeMemory();
  address_->setVisible(whole);
  go_->setVisible(whole);
  find_->setVisible(whole);
  GridTouched();
}

void THexWindow::EditBlock(int32_t start, int32_t length, const QString& caption, QPoint centre) {
  CentreFormAt(this, centre.x(), centre.y());
  ShowBlock(start, length, caption);
  ShowForm(this, true);
}

void THexWindow::showEvent(QShowEvent* e) {
  // In whole-memory mode a fresh copy is taken at each showing, which also puts the cursor back to
  // 0. A block was loaded by the caller and is left alone.
  if (viewer_.WholeMemory()) ShowBlock(0, 65536, QStringLiteral("Memory Viewer"));
  ShowTopOffset();
  TForm::showEvent(e);
}

// Any key or scrolling: the grid is writable except over the ROM in whole
// mode. Nothing is written here: only the document's changes write.
void THexWindow::GridTouched() {
  doc_.ReadOnly = !viewer_.Writable(grid_->Cursor());
  ShowStatus();
}

void THexWindow::ShowStatus() {
  if (doc_.Size()) status_->setText(QString::fromStdString(viewer_.StatusText(grid_->Cursor())));
}

void THexWindow::ShowTopOffset() { address_->setEditText(QString::number(grid_->TopOffset())); }

void THexWindow::RedrawScreen() {
  m_.Host().RenderScreen(m_);
  m_.Host().PresentDisplay(m_);
}

void THexWindow::Go() {
  const int32_t address = debugger::ResolveGoAddress(m_, address_->currentText().toStdString());
  if (address < 0) return;
  // The address serves directly as a document offset, which holds because the box and its buttons
  // are hidden unless the whole memory is loaded. With 16 bytes a row, address 100 lies in row 6;
  // row 5 goes to the top and the box then reads 80.
  grid_->ShowAt(static_cast<size_t>(address));
  ShowTopOffset();
  grid_->setFocus();
}

void THexWindow::Find() {
  const std::string text = address_->currentText().toStdString();
  if (auto at = debugger::FindWrapping(doc_, text, grid_->Cursor())) {
    // The hit becomes the cursor, and so the starting point of the next Find.
    grid_->SetCursor(*at);
    grid_->setFocus();
    return;
  }
  CurrentFileUi().ShowMessage("Could not find any more instances of\r'" + text + "'", "Find Finished",
                              MessageIcon::Information);
}

// Storing comes before close(), since closeEvent asks about the changes that are still unstored.
void THexWindow::Okay() {
  // Whole-memory changes are written as they are typed; a block is copied now.
  if (!viewer_.WholeMemory()) viewer_.StoreChanges();
  close();
}

void THexWindow::closeEvent(QCloseEvent* e) {
  if (viewer_.HasUnstoredChanges()) {
    const MessageResult answer = CurrentFileUi().Ask(
        "You have made changes to the Memory.\rDo you want to store those changes?", "Memory Viewer",
        MessageButtons::YesNoCancel, MessageIcon::Warning);
    // Cancel keeps the window open with its edits; No goes on to close without storing them.
    if (answer == MessageResult::Cancel) {
      e->ignore();
      return;
    }
    if (answer == MessageResult::Yes) {
      viewer_.StoreChanges();
      RedrawScreen();
    }
  }
  TForm::closeEvent(e);
}

void THexWindow::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  FitBytesPerRow();
}

void THexWindow::FitBytesPerRow() {
  const int w = grid_->CharWidth();
  // A byte takes four character widths, three in the hex column and one in the text column, and
  // two more go to the gaps. A 640 pixel viewport with 8 pixel characters and a 56 pixel gutter
  // gives (640 - 56 - 16) / 4 / 8 = 17.
  const int n = ((grid_->viewport()->width() - grid_->GutterWidth() - 2 * w) / 4) / w;
  if (n > 0) grid_->SetBytesPerRow(n);
}

}  // namespace talvoc::ui
