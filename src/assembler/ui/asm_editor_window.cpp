/*
 * Runs the assembler's editor window: several source texts in tabs, drawn in 8-pixel cells into a
 * bitmap that the view copies to the screen. The view hands its keys, mouse and wheel to the
 * window, which changes the current text and repaints through PaintEditor; menu commands arrive at
 * MenuItemClick by tag. The list of files and the tab bar share one index, current_, which is -1
 * when no text is open, so both must change together. Assembly works on copies of the texts in a
 * worker thread, and its result is then written to memory, a binary file, a tape block or BASIC
 * DATA lines.
 */
#include "assembler/ui/asm_editor_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QEventLoop>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "assembler/asm_text.h"
#include "core/machine.h"
#include "debugger/cpu_view.h"
#include "files/file_ui.h"
#include "files/tape.h"
#include "files/transfer.h"
#include "files/ui/qt_file_ui.h"
#include "ide/find_replace.h"
#include "ide/search_targets.h"
#include "platform/file_io.h"
#include "ui/ide_services.h"
#include "ui/latin1.h"

namespace talvoc::ui {

using asmedit::EditKey;
using asmedit::TAsmFile;
using asmedit::TextPos;

namespace {

constexpr const char* kCaption = "z80 Assembler - ";

// The Spectrum's colours, for a window that runs without the main window.
constexpr TSpectrumColours kPlainColours = {0xFF000000, 0xFF0000D7, 0xFFD70000, 0xFFD700D7, 0xFF00D700, 0xFF00D7D7,
                                            0xFFD7D700, 0xFFD7D7D7, 0xFF000000, 0xFF0000FF, 0xFFFF0000, 0xFFFF00FF,
                                            0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFFFFFFFF};


void Warn(const std::string& text, const char* caption) {
  CurrentFileUi().ShowMessage(text, caption, MessageIcon::Warning);
}

// Runs work on a thread of its own while the window goes on painting; user
// input waits until the work is done.
void RunAway(const std::function<void()>& work) {
  // The wait cursor goes on before the thread starts and comes off after the join, so the two
  // calls must stay paired: Qt keeps override cursors on a stack.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::atomic<bool> done = false;
  QEventLoop loop;
  std::thread worker([&] {
    work();
    done = true;
    // The quit is queued, not called directly. Should the worker finish between the test of done
    // and the start of the loop, the event is still waiting and ends the loop as soon as it runs.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  // Work that is already finished needs no loop at all. Excluding user input keeps keys and clicks
  // from reaching the windows while the caller is halfway through its job.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The worker refers to done, loop and work by reference, so it must have ended before this
  // function returns. After the join the caller can read what work has written.
  worker.join();
  QApplication::restoreOverrideCursor();
}

// Cells the characters before column take on screen (control codes and
// codes above 164 take none).
int CellsBefore(const std::string& line, int column) {
  // Column counts from 1. For the bytes 'A', 16, 'B' and column 4 the answer is 2, since code 16
  // takes no cell.
  int cells = 0;
  for (int i = 0; i < column - 1; ++i) {
    // Columns past the end count as blanks: "AB" and column 5 give 4, so a cursor beyond the text
    // still has a place on screen.
    const uint8_t c = i < static_cast<int>(line.size()) ? static_cast<uint8_t>(line[static_cast<size_t>(i)]) : ' ';
    if (c == ' ' || (c >= 33 && c <= 164)) ++cells;
  }
  return cells;
}

}  // namespace

// --- The text area ---------------------------------------------------------------------------

TASMEditorView::TASMEditorView(TASMEditorWindow& w) : w_(w) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the background first, so paintEvent has to cover the whole widget. It can,
  // because PaintEditor makes the bitmap larger than the view in both directions.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(64, 64);
}

// Drawing the text is not done here: this copies the finished bitmap, so a change to the text
// becomes visible only after PaintEditor has run.
void TASMEditorView::paintEvent(QPaintEvent*) {
  platform::TFastDIB& dib = w_.dib_;
  QPainter p(this);
  if (dib.Empty() || w_.current_ < 0) {
    p.fillRect(rect(), QColor(187, 189, 187));
    return;
  }
  // This QImage constructor wraps the bitmap's pixels without copying them. The image is used up
  // within the call, before the bitmap can be resized.
  p.drawImage(0, 0, QImage(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()),
                           QImage::Format_RGB32));
}

// The bitmap has to grow with the view before the next paint event, or the new area would have
// nothing to show.
void TASMEditorView::resizeEvent(QResizeEvent*) { w_.PaintEditor(true); }

void TASMEditorView::keyPressEvent(QKeyEvent* e) { w_.KeyDown(e->key(), e->modifiers(), e->text()); }

// Each button gives the text the focus, but the left one alone moves the cursor and starts a drag.
// With Shift held the selection is extended instead of being started anew.
void TASMEditorView::mousePressEvent(QMouseEvent* e) {
  setFocus();
  if (e->button() != Qt::LeftButton) return;
  w_.dragging_ = true;
  w_.MouseAt(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()),
             e->modifiers() & Qt::ShiftModifier);
}

// The press has set the start of the selection, so moves during a drag pass true to extend it.
void TASMEditorView::mouseMoveEvent(QMouseEvent* e) {
  if (w_.dragging_) w_.MouseAt(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()), true);
}

void TASMEditorView::mouseReleaseEvent(QMouseEvent*) { w_.dragging_ = false; }

void TASMEditorView::wheelEvent(QWheelEvent* e) { w_.Wheel(e->angleDelta().y() < 0); }

// --- The window ------------------------------------------------------------------------------

TASMEditorWindow::TASMEditorWindow(Machine& m, Settings& options)
    : TForm(QStringLiteral("ASMEditorWindow")), m_(m), options_(options) {
  resize(720, 480);
  QMenuBar* bar = menuBar();
  QMenu* file = AddMenu(bar, QStringLiteral("File1"), QStringLiteral("&File"));
  // The object names given here are the keys by which UpdateMenuStates finds the entries, and the
  // tags are the cases of MenuItemClick. A name or tag changed here must be changed there too.
  AddCommand(file, QStringLiteral("New1"), QStringLiteral("New"), tagNew);
  AddCommand(file, QStringLiteral("Open1"), QStringLiteral("Open..."), tagOpen, QStringLiteral("Ctrl+O"));
  AddCommand(file, QStringLiteral("Save1"), QStringLiteral("Save"), tagSave, QStringLiteral("Ctrl+S"));
  AddCommand(file, QStringLiteral("SaveAs1"), QStringLiteral("Save As..."), tagSaveAs);
  AddCommand(file, QStringLiteral("Close1"), QStringLiteral("Close"), tagClose);
  file->addSeparator();
  QMenu* assemble = AddMenu(file, QStringLiteral("Assemble1"), QStringLiteral("Assemble"));
  // Ctrl+A assembles to memory in this window; it does not select all.
  AddCommand(assemble, QStringLiteral("ToMemory1"), QStringLiteral("To Memory"), tagToMemory, QStringLiteral("Ctrl+A"));
  AddCommand(assemble, QStringLiteral("AsDATA1"), QStringLiteral("As DATA Statements..."), tagAsData);
  AddCommand(assemble, QStringLiteral("ToBinary1"), QStringLiteral("To Binary File..."), tagToBinary);
  AddCommand(assemble, QStringLiteral("ToTape1"), QStringLiteral("To Tape blocks"), tagToTape);
  AddCommand(file, QStringLiteral("Compile1"), QStringLiteral("Compiler"), tagCompile);
  file->addSeparator();
  AddCommand(file, QStringLiteral("Quit1"), QStringLiteral("Quit"), tagQuit);
  QMenu* edit = AddMenu(bar, QStringLiteral("Edit1"), QStringLiteral("&Edit"));
  AddCommand(edit, QStringLiteral("Cut1"), QStringLiteral("Cut"), tagCut, QStringLiteral("Ctrl+X"));
  AddCommand(edit, QStringLiteral("Copy1"), QStringLiteral("Copy"), tagCopy, QStringLiteral("Ctrl+C"));
  AddCommand(edit, QStringLiteral("Paste1"), QStringLiteral("Paste"), tagPaste, QStringLiteral("Ctrl+V"));
  edit->addSeparator();
  AddCommand(edit, QStringLiteral("Find1"), QStringLiteral("Find..."), tagFind, QStringLiteral("Ctrl+F"));
  AddCommand(edit, QStringLiteral("FindNext1"), QStringLiteral("Find Next"), tagFindNext, QStringLiteral("F3"));
  AddCommand(edit, QStringLiteral("Replace1"), QStringLiteral("Replace..."), tagReplace, QStringLiteral("Ctrl+R"));
  QMenu* view = AddMenu(bar, QStringLiteral("View1"), QStringLiteral("&View"));
  AddCommand(view, QStringLiteral("StatusBar1"), QStringLiteral("Status Bar"), tagStatusBar)->setCheckable(true);
  AddCommand(view, QStringLiteral("SymbolBrowser1"), QStringLiteral("Symbol Browser"), tagSymbolBrowser)
      ->setCheckable(true);
  view->addAction(QStringLiteral("Syntax Highlighting Options..."))->setEnabled(false);
  QMenu* help = AddMenu(bar, QStringLiteral("Help1"), QStringLiteral("&Help"));
  AddCommand(help, QStringLiteral("Contents1"), QStringLiteral("Contents"), tagHelp, QStringLiteral("F1"))
      ->setEnabled(false);
  // Entries are enabled and ticked just before a menu opens, so code that changes the text or the
  // selection does not have to keep the menus up to date.
  connect(file, &QMenu::aboutToShow, this, &TASMEditorWindow::UpdateMenuStates);
  connect(edit, &QMenu::aboutToShow, this, &TASMEditorWindow::UpdateMenuStates);
  connect(view, &QMenu::aboutToShow, this, &TASMEditorWindow::UpdateMenuStates);

  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  splitter_ = new QSplitter(Qt::Horizontal);
  browser_ = new QListWidget;
  browser_->setStyleSheet(QStringLiteral("QListWidget { background: rgb(187,189,187); }"));
  // Every row one line of the same font: a long list is laid out at once.
  browser_->setUniformItemSizes(true);
  // The row number serves as the label's index, which holds because FillSymbolBrowser keeps the
  // rows in the order of LabelNames.
  connect(browser_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (TAsmFile* f = Current()) GotoSourceLine(f->LabelLine(browser_->row(item)), 1, {});
    view_->setFocus();
  });
  auto* area = new QWidget;
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(2, 2, 0, 0);
  grid->setSpacing(0);
  view_ = new TASMEditorView(*this);
  vbar_ = new QScrollBar(Qt::Vertical);
  hbar_ = new QScrollBar(Qt::Horizontal);
  grid->addWidget(view_, 0, 0);
  grid->addWidget(vbar_, 0, 1);
  grid->addWidget(hbar_, 1, 0);
  // PaintEditor moves the bars itself, which also raises this signal; Scrolled tells the two cases
  // apart by updatingScroll_.
  connect(vbar_, &QScrollBar::valueChanged, this, [this] { Scrolled(); });
  connect(hbar_, &QScrollBar::valueChanged, this, [this] { Scrolled(); });
  splitter_->addWidget(browser_);
  splitter_->addWidget(area);
  splitter_->setHandleWidth(3);
  // Index 1 is the text area, added second. It takes the extra width when the window grows, while
  // the symbol list keeps its own.
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({120, 600});
  column->addWidget(splitter_, 1);
  tabs_ = new QTabBar;
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  // Reacts to the user's clicks. The code that changes tabs itself blocks this signal, and the
  // comparison with current_ drops a repeated selection.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index < TabCount() && index != current_) SelectTab(index);
  });
  column->addWidget(tabs_);
  setCentralWidget(central);
  status_ = new QLabel;
  statusBar()->addPermanentWidget(status_);
  blink_ = new QTimer(this);
  blink_->setInterval(320);
  // The phase goes on changing in an inactive window, but the cursor is drawn just in the active
  // one.
  connect(blink_, &QTimer::timeout, this, [this] {
    if (current_ < 0) return;
    blinkPhase_ = !blinkPhase_;
    if (isActiveWindow()) ShowCursor();
  });
  // The cursor blinks while the window shows (showEvent, hideEvent): a
  // hidden window never wakes the program.

  // The ROM's character set until the main window's font is there.
  fallbackFont_ = BuildDefaultEditorFont(std::span<const uint8_t>(m_.Memory.data() + 0x3D00, 768));
  fallbackColours_ = kPlainColours;
  // Opening the first tab fills the list, lays out the window and paints, so it must come after
  // the widgets, the fallback font and the fallback colours exist.
  NewAsmFile();
  LayOut();
}

TASMEditorWindow::~TASMEditorWindow() = default;

// Asked anew at each drawing, as Colours is, so the window goes over to the main window's font as
// soon as the services are there.
const TEditorFont& TASMEditorWindow::Font() {
  if (IdeServices* s = Services()) return s->EditorFont();
  return fallbackFont_;
}

const TSpectrumColours& TASMEditorWindow::Colours() {
  if (IdeServices* s = Services()) return s->Colours();
  return fallbackColours_;
}

void TASMEditorWindow::LayOut() {
  statusBar()->setVisible(options_.Opt_AsmStatusBar);
  // With no text open the list is hidden even when its option is on. The option itself is not
  // changed, so the list returns with the next text.
  browser_->setVisible(options_.Opt_AsmLabelList && current_ >= 0);
  view_->setVisible(current_ >= 0);
  PaintEditor(true);
}

void TASMEditorWindow::SetCaption() {
  if (current_ < 0) {
    setWindowTitle(QStringLiteral("z80 Assembler - No file in memory"));
    return;
  }
  // Setting the title drops any star, and ShowModified puts it back if the text is still modified.
  // This is how the star goes away after a save.
  setWindowTitle(Q(kCaption + Current()->FileName));
  ShowModified();
}

void TASMEditorWindow::ShowModified() {
  // Called after each edit, so it looks for the star first; otherwise the title would gain one
  // with every key.
  if (TAsmFile* f = Current(); f && f->Modified && !windowTitle().endsWith(QLatin1Char('*')))
    setWindowTitle(windowTitle() + QLatin1Char('*'));
}

int TASMEditorWindow::AddTab(std::unique_ptr<TAsmFile> file) {
  // The callback keeps a plain pointer to the text. That works because the text lives on the heap:
  // its address stays the same when files_ grows or other tabs close. Changes in a tab that is not
  // in front are ignored, as SelectTab refills the list anyway.
  file->SymbolsChanged = [this, f = file.get()] {
    if (f == Current()) FillSymbolBrowser();
  };
  const std::string caption = asmedit::StripFolderAndExtension(file->FileName);
  files_.push_back(std::move(file));
  const int index = TabCount() - 1;
  // A tab bar selects the first tab it is given and signals that. The signal is blocked so that
  // SelectTab does the work once.
  tabs_->blockSignals(true);
  tabs_->addTab(Q(caption));
  tabs_->blockSignals(false);
  SelectTab(index);
  return index;
}

void TASMEditorWindow::SelectTab(int index) {
  if (index < 0 || index >= TabCount()) return;
  // Must be set first, since the caption, the symbol list and the layout below all read Current().
  current_ = index;
  tabs_->blockSignals(true);
  tabs_->setCurrentIndex(index);
  tabs_->blockSignals(false);
  SetCaption();
  FillSymbolBrowser();
  LayOut();
  view_->setFocus();
}

void TASMEditorWindow::NewAsmFile(const std::string& name) {
  auto file = std::make_unique<TAsmFile>();
  if (!name.empty()) {
    // A given name counts as a real file name, so Save writes to it without asking. An untitled
    // text must first be given one.
    file->FileName = name;
    file->Named = true;
  } else {
    // The names already in use go to UntitledName, which chooses the new one from them.
    std::vector<std::string> names;
    for (const auto& f : files_) names.push_back(f->FileName);
    file->FileName = asmedit::UntitledName(names);
  }
  AddTab(std::move(file));
}

bool TASMEditorWindow::OpenAsmFile(const std::string& given) {
  std::string name = given;
  if (name.empty()) {
    // An empty name from the dialog means that the user cancelled.
    name = FileDialog(CurrentFileUi(), "Load Assembly Source", ftAsm, ".", false, false);
    if (name.empty()) return false;
  }
  // Two tabs of one file would each write over the other's saves.
  for (int i = 0; i < TabCount(); ++i) {
    std::error_code ec;
    // The same file can be reached by two spellings of its path, so the names are not compared as
    // text. The error code keeps equivalent from throwing when a named file is not on disk; the
    // answer is then false.
    if (IsRecordedFile(File(i).Disk, name) || (File(i).Named && std::filesystem::equivalent(File(i).FileName, name, ec))) {
      SelectTab(i);
      return true;
    }
  }
  // A source over the size limit is refused with its size and the limit.
  platform::FileIdentity identity;
  // The identity is taken with the read and goes to RecordFile below, so f.Disk stands for the
  // file as it was read. SaveAsmFile hands it to ConfirmWriteOverChanges before writing.
  const auto bytes = ReadFileChecked(CurrentFileUi(), name, kMaxSourceBytes, &identity);
  if (!bytes) return false;
  // The lines and what they define are worked out on a thread of their own:
  // a source near the limit takes a moment, in which the window goes on
  // painting (its keys and clicks wait until the text is there).
  std::unique_ptr<TAsmFile> loaded;
  // The lambda fills loaded by reference, and it is read after RunAway has joined the thread. It
  // stays null when the source cannot be parsed, and then the tabs are left as they were.
  RunAway([&] {
    auto source = asmedit::ParseAsmSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!source) return;
    loaded = std::make_unique<TAsmFile>();
    loaded->SetText(std::move(source->Lines));
    loaded->Ending = source->Ending;
  });
  if (!loaded) return false;
  // The first tab without text is reused, so the untitled tab made at the start does not linger
  // beside the opened file. Failing that a new tab is added, which NewAsmFile leaves as the
  // current one.
  int index = -1;
  for (int i = 0; i < TabCount() && index < 0; ++i)
    if (!File(i).HasText()) index = i;
  if (index < 0) {
    NewAsmFile(name);
    index = current_;
  }
  TAsmFile& f = File(index);
  // The move replaces all members of the text, its callback included. The callback is put aside
  // and restored, as it holds the address of this tab's object, which stays the same.
  auto watch = std::move(f.SymbolsChanged);
  f = std::move(*loaded);
  f.SymbolsChanged = std::move(watch);
  f.FileName = name;
  f.Named = true;
  f.Modified = false;
  f.Disk = RecordFile(name, identity);
  tabs_->setTabText(index, Q(asmedit::StripFolderAndExtension(name)));
  // Comes after the name and the Modified flag are set, because it builds the caption from them.
  SelectTab(index);
  PaintEditor(true);
  return true;
}

void TASMEditorWindow::OpenAsmText(const std::string& name, const AsmText& text, bool named) {
  auto file = std::make_unique<TAsmFile>();
  file->FileName = name;
  file->Named = named;
  // The text goes in before AddTab attaches the callback, so the symbol list is filled once, by
  // SelectTab.
  file->SetText(text);
  AddTab(std::move(file));
}

void TASMEditorWindow::ShowCompiledText(const std::string& name, const AsmText& text) {
  for (int i = 0; i < TabCount(); ++i) {
    TAsmFile& f = File(i);
    // An earlier compiled text is replaced only if it has the same name, was not saved under a
    // file name and was not edited. An edited one keeps its tab, and the new text opens beside it.
    if (f.Named || f.Modified || f.FileName != name) continue;
    // The view is reset first because its positions belong to the old text, and the new one may be
    // shorter.
    f.ResetView();
    f.SetText(text);
    SelectTab(i);
    PaintEditor(true);
    return;
  }
  OpenAsmText(name, text);
}

// True means that the text was written. A cancelled dialog, a refused overwrite and a failed write
// all return false, which the closing code takes as a reason to keep the tab.
bool TASMEditorWindow::SaveAsmFile(int index, bool askName) {
  if (index < 0 || index >= TabCount()) return false;
  TAsmFile& f = File(index);
  std::string name = f.FileName;
  // An untitled text is asked for a name even on a plain Save.
  if (askName || !f.Named) {
    name = FileDialog(CurrentFileUi(), "Save Assembly Text", ftAsm, ".", true, false, asmedit::StripFolder(f.FileName));
    if (name.empty()) return false;
  }
  // Asked after the name is known and before anything is written, since the chosen file may have
  // been changed by someone else in the meantime.
  if (!ConfirmWriteOverChanges(CurrentFileUi(), f.Disk, name)) return false;
  std::string error;
  if (!f.SaveTo(name, &error)) {
    Warn("Could not overwrite your file '" + asmedit::StripFolder(name) + "'.\r" + error, "Save Error");
    return false;
  }
  tabs_->setTabText(index, Q(asmedit::StripFolderAndExtension(name)));
  SetCaption();
  return true;
}

// True means that the caller may drop the text. "No" gives true without saving, "Cancel" gives
// false, and "Yes" gives the outcome of the save.
bool TASMEditorWindow::QuerySaveAsmFile(int index) {
  TAsmFile& f = File(index);
  const std::string name = asmedit::StripFolderAndExtension(f.FileName);
  bool result = true;
  if (f.Modified) {
    switch (CurrentFileUi().Ask("Save changes to assembly text \r'" + name + "'?", "Save changes?",
                                MessageButtons::YesNoCancel, MessageIcon::Question)) {
      case MessageResult::Cancel: return false;
      case MessageResult::Yes: result = SaveAsmFile(index, false); break;
      default: return true;
    }
  }
  // Only a modified text whose save was cancelled is asked about again.
  if (f.Modified && !f.Named && f.HasText()) {
    switch (CurrentFileUi().Ask("Your assembly text \r'" + name + "' has not been saved.\rSave now?",
                                "Save Assembly text", MessageButtons::YesNoCancel, MessageIcon::Question)) {
      case MessageResult::Yes: return SaveAsmFile(index, false);
      case MessageResult::No: return true;
      default: return false;
    }
  }
  // Reached by an unmodified text, by a successful save, and by a failed save of a named text,
  // which returns false.
  return result;
}

bool TASMEditorWindow::CloseAsmFile() {
  if (current_ < 0 || !QuerySaveAsmFile(current_)) return false;
  const int index = current_;
  // The text and its tab must go together, or the indexes of the two lists would no longer match.
  files_.erase(files_.begin() + index);
  // Removing the current tab makes the bar choose another and signal it while current_ still holds
  // the old index, so the signal is blocked.
  tabs_->blockSignals(true);
  tabs_->removeTab(index);
  tabs_->blockSignals(false);
  current_ = -1;
  if (TabCount() > 0) {
    // The tab that moves into the gap is selected: closing tab 0 of three shows the former tab 1,
    // and closing tab 2 shows tab 1.
    SelectTab(std::min(index, TabCount() - 1));
  } else {
    SetCaption();
    FillSymbolBrowser();
    LayOut();
  }
  return true;
}

// Stops at the first text whose question is cancelled or whose save fails. Texts saved before that
// stay saved, and no tab is closed here.
bool TASMEditorWindow::AskSaveAllAsmFiles() {
  for (int i = 0; i < TabCount(); ++i)
    if (!QuerySaveAsmFile(i)) return false;
  return true;
}

// --- Find and Replace services ----------------------------------------------------------------

std::optional<TextPos> TASMEditorWindow::FindForward(const std::string& text, TextPos from, bool caseSensitive) {
  if (!Current()) return std::nullopt;
  auto r = Current()->FindForward(text, from, caseSensitive);
  // A hit brings the keyboard back to the text, but not in a hidden window.
  if (r && isVisible()) view_->setFocus();
  return r;
}

std::optional<TextPos> TASMEditorWindow::FindBackward(const std::string& text, TextPos from, bool caseSensitive) {
  if (!Current()) return std::nullopt;
  auto r = Current()->FindBackward(text, from, caseSensitive);
  if (r && isVisible()) view_->setFocus();
  return r;
}

// Line and column count from 1. An empty file name means the current tab; otherwise the file's tab
// is brought to the front, or the file is opened when no tab has it.
void TASMEditorWindow::GotoSourceLine(int line, int column, const std::string& fileName) {
  if (!fileName.empty()) {
    int found = -1;
    // Names are compared without regard to case, and the first match wins.
    for (int i = 0; i < TabCount() && found < 0; ++i)
      if (asmtext::UpperCopy(File(i).FileName) == asmtext::UpperCopy(fileName)) found = i;
    if (found >= 0) SelectTab(found);
    else if (!OpenAsmFile(fileName)) return;
  }
  TAsmFile* f = Current();
  if (!f) return;
  f->SetCursorPos({column, line}, false);
  const int rows = ViewRows();
  if (f->CursorLine - 1 < f->TopLine || f->CursorLine - 1 > f->TopLine + rows)
    f->TopLine = std::max(0, f->CursorLine - 1 - rows / 2);
  PaintEditor(true);
}

void TASMEditorWindow::SetCursorPos(TextPos p, bool extend) {
  if (TAsmFile* f = Current()) f->SetCursorPos(p, extend);
}

void TASMEditorWindow::ScrollToCursor() {
  if (TAsmFile* f = Current()) f->ScrollToCursor(ViewRows(), ViewColumns());
  PaintEditor(true);
}

void TASMEditorWindow::UpdateLineSymbol(int index) {
  if (TAsmFile* f = Current()) f->UpdateLineSymbol(index);
}

// browserNames_ mirrors the rows of the list widget, so each change below is made to both, over
// the same range.
void TASMEditorWindow::FillSymbolBrowser() {
  const TAsmFile* f = Current();
  const std::vector<std::string_view> names = f ? f->LabelNames() : std::vector<std::string_view>();
  // Only the rows between the labels that stayed the same at the top and at
  // the bottom change: a keystroke in a label changes one row, whatever the
  // size of the source.
  size_t head = 0, tail = 0;
  while (head < names.size() && head < browserNames_.size() && names[head] == browserNames_[head]) ++head;
  // The tail may not reach into the head. Going from A, A to A the head is 1 and the tail is
  // limited to 0, which leaves one row to remove. Going from A, B, C, D to A, X, C, D gives head 1
  // and tail 2, so one row is replaced.
  while (tail < names.size() - head && tail < browserNames_.size() - head &&
         names[names.size() - 1 - tail] == browserNames_[browserNames_.size() - 1 - tail])
    ++tail;
  const size_t removed = browserNames_.size() - head - tail, added = names.size() - head - tail;
  if (removed == 0 && added == 0) return;
  // Clearing the list loses the selected row. It is restored by number, not by label, and only if
  // the new list is long enough.
  const int selected = browser_->currentRow();
  browser_->setUpdatesEnabled(false);
  // Rows come and go one by one in the list's own order: a change of more
  // than a few rows refills the list, in time that grows with its length.
  constexpr size_t kFewRows = 64;
  const bool refill = removed + added > kFewRows;
  // A refill inserts all the names from row 0; otherwise only the new ones between head and tail
  // go in, at row head.
  const size_t from = refill ? 0 : head, to = refill ? names.size() : head + added;
  if (refill) browser_->clear();
  else browser_->model()->removeRows(static_cast<int>(head), static_cast<int>(removed));
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(to - from));
  for (size_t i = from; i < to; ++i) rows.push_back(Q(names[i]));
  browser_->insertItems(static_cast<int>(from), rows);
  // Drops the names whose rows have just gone: all of them in a refill, otherwise those between
  // head and tail.
  browserNames_.erase(browserNames_.begin() + static_cast<std::ptrdiff_t>(refill ? 0 : head),
                      browserNames_.end() - static_cast<std::ptrdiff_t>(refill ? 0 : tail));
  browserNames_.insert(browserNames_.begin() + static_cast<std::ptrdiff_t>(from), names.begin() + static_cast<std::ptrdiff_t>(from),
                       names.begin() + static_cast<std::ptrdiff_t>(to));
  if (refill && selected >= 0 && selected < browser_->count()) browser_->setCurrentRow(selected);
  browser_->setUpdatesEnabled(true);
}

bool TASMEditorWindow::FindAndSelect(const std::string& term, bool fromStart, bool forward, bool caseSensitive) {
  TAsmFile* f = Current();
  if (!f || term.empty()) return false;
  const int count = static_cast<int>(f->Lines.size());
  TextPos from;
  if (fromStart) {
    // A backward search starts just after the last character of the last line, so a hit at the
    // very end is found.
    from = forward ? TextPos{1, 1} : TextPos{static_cast<int32_t>(f->Lines.back().size()) + 1, count};
  } else {
    // The selection may have been made in either direction, so the cursor can be its first or its
    // last end. Going forward needs the later end: with the cursor first that is the anchor. Going
    // backward needs the earlier one.
    const bool cursorFirst = asmedit::Before(f->SelectionCursor, f->Anchor);
    // Going on: forward after the selection, backward before it.
    from = forward == cursorFirst ? f->Anchor : f->SelectionCursor;
  }
  const auto found = forward ? FindForward(term, from, caseSensitive) : FindBackward(term, from, caseSensitive);
  if (!found) return false;
  // The first call sets the cursor and the second extends from it, which selects the hit: a term
  // of 4 characters found at column 5 leaves the cursor at column 9.
  f->SetCursorPos(*found, false);
  f->SetCursorPos({found->Column + static_cast<int32_t>(term.size()), found->Line}, true);
  ScrollToCursor();
  return true;
}

int TASMEditorWindow::ReplaceText(const std::string& term, const std::string& with, bool fromStart, bool forward,
                                  bool caseSensitive, bool all) {
  TAsmFile* f = Current();
  if (!f || term.empty()) return 0;
  // The target refers to the text's own lines, so the replacement changes them directly. The
  // symbols, the Modified flag and the cursor are brought up to date afterwards.
  ide::SourceLinesTarget target(f->Lines);
  ide::ReplaceRequest request{term, with, forward, caseSensitive, all, {}};
  const int count = static_cast<int>(f->Lines.size());
  if (fromStart || all) {
    // TextPoint takes the line first, while TextPos takes the column first; the order is turned
    // round here and again when the cursor is set below.
    request.From = forward ? ide::TextPoint{1, 1} : ide::TextPoint{count, static_cast<int>(f->Lines.back().size()) + 1};
  } else {
    // Starts at the earlier end of the selection, so that going forward a hit that was just
    // selected is not passed over.
    const TextPos start = asmedit::Before(f->SelectionCursor, f->Anchor) ? f->SelectionCursor : f->Anchor;
    request.From = {start.Line, start.Column};
  }
  const int replaced = ide::RunReplace(target, request);
  {
    // The symbol browser follows once, however many lines changed.
    TAsmFile::SymbolsBatch batch(*f);
    // ChangedLines counts from 1 and UpdateLineSymbol from 0.
    for (int line : target.ChangedLines) f->UpdateLineSymbol(line - 1);
  }
  if (replaced > 0) {
    f->Modified = true;
    f->SetCursorPos({target.Cursor.Column, target.Cursor.Line}, false);
    ScrollToCursor();
    ShowModified();
  }
  return replaced;
}

// --- Painting ---------------------------------------------------------------------------------

void TASMEditorWindow::DrawWord(const asmedit::LineWord& w, asmedit::WordClass cls, int y,
                                std::pair<int, int> selected) {
  asmedit::WordStyle style = asmedit::StyleOf(cls);
  // Without highlighting, each class of word is drawn in the default style.
  if (!options_.Opt_SyntaxHightlight) style = {};
  const bool machineSet = w.InString || cls == asmedit::WordClass::String;
  const TEditorFont& font = Font();
  const TSpectrumColours& colours = Colours();
  const TAsmFile& f = *Current();
  // Up to three pieces: before, inside and after the selected columns.
  const int n = static_cast<int>(w.Text.size());
  // The word is cut wherever the selection begins or ends. A five-letter word at column 3 with
  // columns 5 and 6 selected gives pieces of two, two and one letters.
  int from = 0;
  while (from < n) {
    const int column = w.Column + from;
    const bool inside = column >= selected.first && column < selected.second;
    int to = from + 1;
    while (to < n && ((w.Column + to >= selected.first && w.Column + to < selected.second) == inside)) ++to;
    // Negative for the part of a word that is scrolled off at the left.
    const int x = (w.Cell + from - f.LeftColumn) * 8;
    const std::string_view piece = std::string_view(w.Text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    if (inside) {
      DrawSpectrumText(dib_, x, y + 1, piece, 7, 0, 0, false, machineSet, font, colours, &m_);
    } else {
      DrawSpectrumText(dib_, x, y + 1, piece, style.Ink, -1, 0, style.Italic, machineSet, font, colours, &m_);
      // Bold is made by drawing the piece again one pixel further right.
      if (style.Bold)
        DrawSpectrumText(dib_, x + 1, y + 1, piece, style.Ink, -1, 0, style.Italic, machineSet, font, colours, &m_);
    }
    from = to;
  }
}

// With draw false the bitmap is left alone: the pass only works out the cursor's place and
// character and writes the status text.
void TASMEditorWindow::PaintEditor(bool draw) {
  TAsmFile* f = Current();
  if (!f) {
    view_->update();
    status_->clear();
    return;
  }
  if (draw) {
    // Rounded to whole cells with some to spare, so that a cell cut by the edge can be drawn in
    // full: a view 605 wide gives (613 / 8) * 8 = 608. The bitmap is remade only when the rounded
    // size changes.
    const int w = std::max(8, ((view_->width() + 8) / 8) * 8);
    const int h = std::max(8, ((view_->height() + 16) / 8) * 8);
    if (dib_.Width() != w || dib_.Height() != h) dib_.SetSize(w, h, 32);
    const uint32_t paper = Colours()[7];
    for (int y = 0; y < dib_.Height(); ++y) std::fill_n(dib_.ScanLine32(y), dib_.Width(), paper);
  }
  const int count = static_cast<int>(f->Lines.size());
  // Cleared on each pass and set again when the cursor's line is among the rows below, so
  // ShowCursor does not draw a cursor that has been scrolled away.
  cursorVisible_ = false;
  if (!f->HasText() && count <= 1 && f->Lines[0].empty()) {
    cursorX_ = cursorY_ = 0;
    cursorVisible_ = true;
    cursorChar_ = ' ';
  }
  const int rows = (dib_.Height() + 16) / 8;
  const int last = std::min(count - 1, f->TopLine + rows);
  // The index i runs over the source lines from the first one shown, and k counts the rows on
  // screen from 0.
  for (int i = f->TopLine, k = 0; i <= last; ++i, ++k) {
    const std::string& line = f->Lines[static_cast<size_t>(i)];
    const int y = 8 * k;
    if (i + 1 == f->CursorLine) {
      const int col = f->CursorColumn;
      // Past the end of the line the cursor stands on a blank.
      cursorChar_ = col >= 1 && col <= static_cast<int>(line.size()) ? static_cast<uint8_t>(line[static_cast<size_t>(col - 1)]) : ' ';
      // Measured in cells, not columns, so that control codes before the cursor do not push it to
      // the right.
      cursorX_ = (CellsBefore(line, col) - f->LeftColumn) * 8;
      cursorY_ = y;
      cursorVisible_ = cursorX_ >= 0 && cursorX_ < dib_.Width() - 8;
    }
    if (!draw) continue;
    const std::pair<int, int> selected = f->SelectedColumns(i + 1);
    if (selected.first < selected.second) {
      // The selected cells, blanks too, on black.
      const int x0 = std::max(0, (CellsBefore(line, selected.first) - f->LeftColumn) * 8);
      // Both ends are clamped to the bitmap, since a selection may begin left of the view or run
      // past its right edge.
      const int x1 = std::min(dib_.Width(), (CellsBefore(line, selected.second) - f->LeftColumn) * 8);
      for (int r = y; r < y + 8 && r < dib_.Height(); ++r)
        if (x1 > x0) std::fill(dib_.ScanLine32(r) + x0, dib_.ScanLine32(r) + x1, Colours()[0]);
    }
    for (const asmedit::LineWord& w : asmedit::SplitLineWords(line)) {
      // Words are classified in the order of the line, with conditionAllowed_ handed along, before
      // the tests that skip those off screen.
      const asmedit::WordClass cls = asmedit::ClassifyWord(w, *f, conditionAllowed_);
      if ((w.Cell + static_cast<int>(w.Text.size()) - f->LeftColumn) * 8 < 0) continue;
      if ((w.Cell - f->LeftColumn) * 8 >= dib_.Width()) continue;
      DrawWord(w, cls, y, selected);
    }
  }
  if (draw) {
    if (cursorVisible_ && isActiveWindow()) ShowCursor();
    // Setting the ranges and values makes the bars signal. Without the flag, Scrolled would read
    // bars that are half set, write them back to the text and start another paint.
    updatingScroll_ = true;
    // The two extra rows let the view scroll a little past the end: 100 lines in a view of 40 rows
    // give a highest position of 62.
    vbar_->setRange(0, std::max(0, count + 2 - ViewRows()));
    vbar_->setPageStep(ViewRows());
    vbar_->setValue(f->TopLine);
    hbar_->setRange(0, std::max(0, f->LongestLine + 2 - ViewColumns()));
    hbar_->setPageStep(ViewColumns());
    hbar_->setValue(f->LeftColumn);
    updatingScroll_ = false;
    view_->update();
  }
  status_->setText(QStringLiteral(" Ln: %1 Col: %2").arg(std::max(1, f->CursorLine)).arg(f->CursorColumn));
}

void TASMEditorWindow::ShowCursor() {
  if (!cursorVisible_ || !Current() || dib_.Empty()) return;
  // The two phases swap ink and paper, so the character under the cursor stays readable in both.
  const int ink = blinkPhase_ ? 1 : 7, paper = blinkPhase_ ? 7 : 1;
  std::string glyph(1, static_cast<char>(cursorChar_ >= 32 && cursorChar_ <= 164 ? cursorChar_ : ' '));
  DrawSpectrumText(dib_, cursorX_, cursorY_ + 1, glyph, ink, paper, 1, false, false, Font(), Colours(), &m_);
  // Only the cursor's cell is repainted, which keeps the blinking cheap.
  view_->update(cursorX_, cursorY_, 8, 8);
}

void TASMEditorWindow::Scrolled() {
  TAsmFile* f = Current();
  // Changes made by PaintEditor are ignored here; they already come from the text's own position.
  if (!f || updatingScroll_) return;
  f->TopLine = vbar_->value();
  f->LeftColumn = hbar_->value();
  PaintEditor(true);
}

// --- Input ------------------------------------------------------------------------------------

void TASMEditorWindow::KeyDown(int key, Qt::KeyboardModifiers mods, const QString& text) {
  TAsmFile* f = Current();
  if (!f) return;
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  EditKey k;
  char typed = 0;
  switch (key) {
    case Qt::Key_Backspace: k = EditKey::Backspace; break;
    case Qt::Key_Tab: k = EditKey::Tab; break;
    case Qt::Key_Return: case Qt::Key_Enter: k = EditKey::Enter; break;
    case Qt::Key_PageUp: k = EditKey::PageUp; break;
    case Qt::Key_PageDown: k = EditKey::PageDown; break;
    case Qt::Key_End: k = EditKey::End; break;
    case Qt::Key_Home: k = EditKey::Home; break;
    case Qt::Key_Left: k = EditKey::Left; break;
    case Qt::Key_Right: k = EditKey::Right; break;
    case Qt::Key_Up: k = EditKey::Up; break;
    case Qt::Key_Down: k = EditKey::Down; break;
    case Qt::Key_Delete: k = EditKey::Delete; break;
    default: {
      // Combinations with Ctrl that are not editing keys are not typed, and keys without text,
      // such as Shift alone, do nothing.
      if (ctrl || text.isEmpty()) return;
      const QChar c = text.at(0);
      // The text holds one byte for each character, so codes above 255 cannot be stored. Control
      // codes and 127 are refused too.
      if (c.unicode() < 32 || c.unicode() > 255 || c.unicode() == 127) return;
      k = EditKey::Char;
      typed = static_cast<char>(c.unicode());
    }
  }
  if (PlayClick) PlayClick(1);
  f->PerformKey(k, ctrl, shift, typed, ViewRows());
  f->ScrollToCursor(ViewRows(), ViewColumns());
  // The cursor returns to the same phase after each key, so it does not vanish from sight while
  // moving quickly.
  blinkPhase_ = false;
  PaintEditor(true);
  ShowModified();
}

void TASMEditorWindow::MouseAt(int x, int y, bool extend) {
  TAsmFile* f = Current();
  if (!f) return;
  // Rounds up to a count from 1, as lines and columns have it: with nothing scrolled, y = 12 gives
  // 19 / 8 = 2, the second line, and x = 20 gives column 3. Positions above or left of the view,
  // which a drag can reach, count as 0.
  const int r = (std::max(0, y) + 7) / 8, c = (std::max(0, x) + 7) / 8;
  const int line = r + f->TopLine;
  const int column = c + f->LeftColumn - (f->LeftColumn > 0 ? 1 : 0);
  f->SetCursorPos({std::max(1, column), std::max(1, line)}, extend);
  // A drag that reaches a line outside the view scrolls it in.
  f->ScrollToCursor(ViewRows(), ViewColumns());
  PaintEditor(true);
}

void TASMEditorWindow::Wheel(bool down) {
  TAsmFile* f = Current();
  if (!f) return;
  const int count = static_cast<int>(f->Lines.size());
  // Going down stops with a blank row after the last line: 100 lines in 40 rows allow a TopLine of
  // 61. A text shorter than the view stays at 0.
  if (down) f->TopLine = std::max(0, std::min(count + 1 - ViewRows(), f->TopLine + 3));
  else f->TopLine = f->TopLine < 4 ? 0 : f->TopLine - 3;
  PaintEditor(true);
}

// --- Menus ------------------------------------------------------------------------------------

void TASMEditorWindow::UpdateMenuStates() {
  TAsmFile* f = Current();
  const bool text = f && f->HasText();
  const QString clip = QApplication::clipboard()->text();
  // A name that no entry has is passed over.
  const auto set = [this](const char* name, bool on) {
    if (QAction* a = Item(QString::fromLatin1(name))) a->setEnabled(on);
  };
  set("Cut1", f && f->HasSelection());
  set("Copy1", f && f->HasSelection());
  set("Paste1", f && !clip.isEmpty());
  set("Find1", text);
  set("FindNext1", text);
  set("Replace1", text);
  set("Close1", f);
  set("SaveAs1", f);
  set("SymbolBrowser1", f);
  set("Save1", f && f->Modified);
  for (const char* a : {"ToMemory1", "AsDATA1", "ToBinary1", "ToTape1"}) set(a, text);
  if (QMenu* m = Menu(QStringLiteral("Assemble1"))) m->setEnabled(text);
  set("Compile1", static_cast<bool>(CompileRequested));
  // The tick follows what is really on screen, whereas the symbol browser's follows its option, as
  // that list can be hidden merely because no text is open.
  if (QAction* a = Item(QStringLiteral("StatusBar1"))) a->setChecked(statusBar()->isVisible());
  if (QAction* a = Item(QStringLiteral("SymbolBrowser1"))) a->setChecked(options_.Opt_AsmLabelList);
}

void TASMEditorWindow::MenuItemClick(int tag, QObject*) {
  // The boxes and dialogs of the window's commands are the window's own: it
  // stays in front of the main window, with an error's line in view.
  FileUiOwnerScope owner(this);
  TAsmFile* f = Current();
  switch (tag) {
    case tagNew: NewAsmFile(); return;
    case tagOpen: OpenAsmFile(); return;
    case tagSave: if (f) SaveAsmFile(current_, false); return;
    case tagSaveAs: if (f) SaveAsmFile(current_, true); return;
    case tagClose: CloseAsmFile(); return;
    case tagToMemory: AssembleToMemory(); return;
    case tagAsData: AssembleAsData(); return;
    case tagToBinary: AssembleToBinaryFile(); return;
    case tagToTape: AssembleToTape(); return;
    case tagCompile: if (CompileRequested) CompileRequested(); return;
    case tagQuit: close(); return;
    case tagCut: case tagCopy:
      if (f && f->HasSelection()) {
        // Cut is a copy followed by a deletion, so the clipboard is filled before the selected
        // text goes.
        QApplication::clipboard()->setText(Q(f->GetSelectedText()));
        if (tag == tagCut) f->DeleteSelection();
      }
      PaintEditor(true);
      ShowModified();
      view_->setFocus();
      return;
    case tagPaste:
      if (f) {
        // The clipboard is read before the selection is deleted, and the pasted lines then take
        // the selection's place.
        const QString clip = QApplication::clipboard()->text();
        f->DeleteSelection();
        if (!clip.isEmpty()) f->PasteLines(S(clip));
        f->Modified = true;
        PaintEditor(true);
        ShowModified();
        view_->setFocus();
      }
      return;
    case tagFind: case tagFindNext: case tagReplace:
      // The tag tells the dialog which of the three commands was chosen. Without a text or a
      // handler nothing happens.
      if (f && OpenFindReplace) OpenFindReplace(tag);
      return;
    case tagStatusBar:
      options_.Opt_AsmStatusBar = !statusBar()->isVisible();
      LayOut();
      return;
    case tagSymbolBrowser:
      options_.Opt_AsmLabelList = !options_.Opt_AsmLabelList;
      LayOut();
      return;
    default: return;
  }
}

void TASMEditorWindow::closeEvent(QCloseEvent* e) { TForm::closeEvent(e); }

void TASMEditorWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  blink_->start();
  // The view gets its real size when the window is shown, so the layout and the bitmap are worked
  // out again.
  LayOut();
  view_->setFocus();
}

void TASMEditorWindow::hideEvent(QHideEvent* e) {
  TForm::hideEvent(e);
  blink_->stop();
}

// --- Output commands --------------------------------------------------------------------------

std::optional<asmedit::AssemblyResult> TASMEditorWindow::RunAssembly(bool withMemory) {
  TAsmFile* f = Current();
  // The event loop below lets commands through until the notice is up, so a second assembly could
  // be started during the first; running_ refuses it.
  if (!f || !f->HasText() || running_) return std::nullopt;
  std::vector<asmedit::AsmSourceCopy> tabs;
  // The worker gets copies of all tabs, because the window goes on handling events while it runs.
  // The other tabs are there so that a source can draw on them by name.
  for (const auto& file : files_) tabs.push_back({file->FileName, file->Lines});
  std::vector<uint8_t> memory;
  // The copy starts at 0x4000, after the 16K ROM. Without withMemory the worker is given an empty
  // vector.
  if (withMemory) memory.assign(m_.Memory.begin() + 0x4000, m_.Memory.end());
  // Reset before the thread starts; a stop left over from the last run would otherwise end this
  // one.
  StopRequested = false;
  running_ = true;
  asmedit::AssemblyResult result;
  std::atomic<bool> done = false;
  QEventLoop loop;
  std::thread worker([&] {
    result = asmedit::AssembleTab(tabs, static_cast<size_t>(current_), memory, &StopRequested);
    done = true;
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  // The busy notice comes up only when the assembly takes a while.
  QDialog busy(this);
  busy.setWindowTitle(QStringLiteral("Busy"));
  busy.setObjectName(QStringLiteral("AssemblingNotice"));
  busy.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&busy);
  layout->addWidget(new QLabel(QStringLiteral("Assembling\nPlease Wait...")));
  auto* stop = new QPushButton(QStringLiteral("Stop"));
  layout->addWidget(stop);
  // Stop only raises the flag that the worker was given. The loop still ends through the worker's
  // own quit, so the thread is joined in the same way in each case.
  connect(stop, &QPushButton::clicked, &busy, [this] { StopRequested = true; });
  QTimer showBusy;
  showBusy.setSingleShot(true);
  // The timer may fire when the worker has finished but its quit has not yet been handled, so done
  // is tested before the notice is shown.
  connect(&showBusy, &QTimer::timeout, &busy, [&] {
    if (!done) busy.show();
  });
  showBusy.start(300);
  if (!done) loop.exec();
  // The result is written by the worker and may be read from here on.
  worker.join();
  busy.hide();
  running_ = false;
  // A stopped assembly returns nothing and shows no message, since the user asked for it.
  if (result.Stopped) return std::nullopt;
  if (!result.Ok) {
    Warn(asmedit::FailedText(result.ErrorLine, result.ErrorMessage), "Assembly Error");
    // Comes after the message is closed. An error in a file that has no tab opens that file, so
    // the current tab may have changed on return.
    GotoSourceLine(result.ErrorLine, 1, result.ErrorFile);
    return std::nullopt;
  }
  return result;
}

void TASMEditorWindow::AssembleToMemory() {
  auto r = RunAssembly(true);
  if (!r) return;
  // The machine's memory is written here, after the whole assembly has succeeded, so an error or a
  // stop leaves it as it was.
  asmedit::CopyRunsToMemory(*r, m_.Memory.data());
  std::vector<std::string> names;
  // Names and lists run in parallel, one pair for each tab in the same order. The pointers refer
  // to the texts' own symbol lists, so no tab may be closed before DistributeSymbols returns.
  std::vector<std::vector<std::string>*> lists;
  for (auto& file : files_) {
    names.push_back(file->FileName);
    lists.push_back(&file->AsmSymbols);
  }
  asmSymbolList_ = asmedit::DistributeSymbols(*r, names, lists);
  if (Symbols) Symbols->TakeAssembly(asmSymbolList_);
  CurrentFileUi().ShowMessage(asmedit::SucceededText(r->EmittedByteCount), "Assembly Completed",
                              MessageIcon::Information);
}

void TASMEditorWindow::AssembleToBinaryFile() {
  auto r = RunAssembly(false);
  if (!r) return;
  // Asked after the assembly, so a source with errors does not bring up the file dialog first.
  const std::string name = FileDialog(CurrentFileUi(), "Save Binary File", ftBinary, ".", true, false);
  if (name.empty()) return;
  const std::vector<uint8_t> bytes = r->WrittenRange();
  std::string error;
  if (!platform::WriteFileAtomic(name, std::span<const uint8_t>(bytes), &error))
    Warn("Could not overwrite your file '" + asmedit::StripFolder(name) + "'.\r" + error, "Save Error");
}

void TASMEditorWindow::AssembleToTape() {
  auto r = RunAssembly(false);
  if (!r) return;
  const std::vector<uint8_t> bytes = r->WrittenRange();
  // A source that puts out no bytes makes no tape block.
  if (bytes.empty()) return;
  TapeList* tapes = Tapes ? Tapes() : nullptr;
  if (!tapes) return;
  // The lowest address written is where the block's first byte belongs, so it becomes the block's
  // start address.
  auto entry = MakeCodeTapeEntry("Assembly", static_cast<uint16_t>(r->LowestWritten), bytes);
  if (!entry) return;
  tapes->AddTapeEntry(std::move(*entry));
  tapes->ListChanged.Notify();
  if (TForm* window = TApplication::Instance().Find(QStringLiteral("TapeWindow"))) ShowForm(window, false);
}

void TASMEditorWindow::AssembleAsData() {
  auto r = RunAssembly(false);
  if (!r) return;
  auto* form = TApplication::Instance().FindAs<TAssembleForm>(QStringLiteral("AssembleForm"));
  if (!form) return;
  // The dialog comes back until the numbering fits or the user cancels. The last line number
  // depends on the length of the code as well as on the options, so the form cannot judge it by
  // its own fields.
  for (;;) {
    CentreForm(form, this);
    ShowForm(form, true);
    if (form->Cancelled) return;
    if (asmedit::LastDataLine(r->Runs, dataOptions_) <= 9999) break;
    Warn("Your Line numbering parameters will\rresult in a line number greater than\r9999.\r\rPlease review your settings.",
         "Could not generate BASIC");
  }
  // Reached with line numbers of at most 9999, the highest that Sinclair BASIC accepts.
  if (AddProgramLines) AddProgramLines(asmedit::MakeDataLines(r->Runs, dataOptions_));
}

// --- "Assemble as DATA Options" ---------------------------------------------------------------

TAssembleForm::TAssembleForm(Machine& m, asmedit::DataLineOptions& options, const debugger::TAddressSymbols& symbols)
    : TForm(QStringLiteral("AssembleForm")), m_(m), options_(options), symbols_(symbols) {
  setWindowTitle(QStringLiteral("Assemble as DATA Options"));
  auto* central = new QWidget;
  auto* grid = new QGridLayout(central);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  const auto edit = [&](const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text));
    e->setFont(mono);
    return e;
  };
  grid->addWidget(new QLabel(QStringLiteral("<b>Options</b>")), 0, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Bytes per line")), 1, 0);
  grid->addWidget(bytes_ = edit("4"), 1, 1);
  grid->addWidget(poke_ = new QCheckBox(QStringLiteral("Include POKE code")), 2, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("<b>Line Numbering</b>")), 3, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Start at")), 4, 0);
  grid->addWidget(start_ = edit("9000"), 4, 1);
  grid->addWidget(new QLabel(QStringLiteral("Step")), 5, 0);
  grid->addWidget(step_ = edit("10"), 5, 1);
  auto* ok = new QPushButton(QStringLiteral("Okay"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  ok->setDefault(true);
  grid->addWidget(ok, 6, 0);
  grid->addWidget(cancel, 6, 1);
  setCentralWidget(central);
  // The window manager cuts a caption its title bar cannot hold: room for
  // the caption in the title bar's bold letters and for the frame's buttons.
  QFont bold = font();
  bold.setBold(true);
  setMinimumWidth(QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140);
  connect(ok, &QPushButton::clicked, this, [this] { Okay(); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    Cancelled = true;
    close();
  });
  // Escape goes the way of the Cancel button, so the caller sees Cancelled set.
  CloseOnEscape(this, cancel);
}

void TAssembleForm::showEvent(QShowEvent* e) {
  // Assumed from the start, so that closing the window by its title bar counts as a cancel. Okay
  // clears it again.
  Cancelled = true;
  TForm::showEvent(e);
}

void TAssembleForm::Okay() {
  FileUiOwnerScope owner(this);
  Cancelled = false;
  // The rows stand in the order of values below. Zero is refused for the bytes per line, which
  // would hold no data, and for the step, which would give all lines the same number; a start of 0
  // is let through.
  const struct {
    QLineEdit* edit;
    int32_t maximum;
    const char* what;
    bool zeroRefused;
  } fields[] = {{bytes_, 128, "Bytes per line", true}, {start_, 9000, "Starting Line", false}, {step_, 100, "Step", true}};
  int32_t values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const debugger::TEditValue v = debugger::GetEditValue(m_, symbols_, S(fields[i].edit->text()), fields[i].maximum, fields[i].what);
    // A negative value marks an entry that could not be used, and its message says why.
    if (v.Value < 0) CurrentFileUi().ShowMessage(v.Message, "Value Error", MessageIcon::Warning);
    if (v.Value < 0 || (v.Value == 0 && fields[i].zeroRefused)) {
      fields[i].edit->setFocus();
      // The form stays open with the cursor in the refused field, so the flag goes back to
      // cancelled in case the window is closed next.
      Cancelled = true;
      return;
    }
    values[i] = v.Value;
  }
  // The options are written after all three fields have passed, so a refused entry leaves the
  // earlier settings whole.
  options_.BytesPerLine = values[0];
  options_.StartLine = values[1];
  options_.LineStep = values[2];
  options_.IncludePoke = poke_->isChecked();
  close();
}

}  // namespace talvoc::ui
