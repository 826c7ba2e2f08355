/*
 * Shows and edits the list of blocks on the emulated machine's tape. The window keeps no copy: the
 * tree widget is rebuilt from the tape after a change, whether made here or announced by the
 * tape's own ListChanged. Menu items and most buttons carry a tag, and MenuItemClick turns it into
 * a call on the tape, followed by a rebuild or just a refresh of what is enabled. The selection is
 * a row number that matches an index into the tape's entries, so the rows must stay in the tape's
 * order.
 */
#include "ide/ui/tape_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QShowEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "basic/bas_format.h"
#include "core/machine.h"
#include "files/file_ui.h"
#include "files/save_files.h"
#include "files/tape_edit.h"
#include "files/tape_image.h"
#include "ide/emulation.h"
#include "ide/ui/main_commands.h"
#include "ide/ui/talvo_output.h"
#include "ide/ui/tape_block_dialogs.h"

namespace talvoc::ui {

namespace {
// Any file is added (as CODE when of no known type), so raw binaries are
// offered among the supported types too.
constexpr uint32_t kInsertTypes = ftBasic | ftSnapshot | ftCode | ftData | ftScreen | ftTape | ftBinary | ftAll;
}

TTapeWindow::TTapeWindow(TTalvoOutput& main) : TForm(QStringLiteral("TapeWindow")), main_(main) {
  setWindowTitle(QStringLiteral("Tape Image Builder"));
  setAcceptDrops(true);
  QMenuBar* bar = menuBar();
  QMenu* file = AddMenu(bar, QStringLiteral("File1"), QStringLiteral("&File"));
  AddCommand(file, QStringLiteral("OpenTapeImage1"), QStringLiteral("Open Tape Image..."), tOpenImage);
  AddCommand(file, QStringLiteral("AddFromImage1"), QStringLiteral("Add From Image..."), tAddFromImage);
  file->addSeparator();
  AddCommand(file, QStringLiteral("SaveImage1"), QStringLiteral("Save Image"), tSaveImage);
  AddCommand(file, QStringLiteral("SaveImageAs1"), QStringLiteral("Save Image As..."), tSaveImageAs);
  file->addSeparator();
  AddCommand(file, QStringLiteral("Exit1"), QStringLiteral("Exit"), tExit, QStringLiteral("Ctrl+Alt+X"));
  QMenu* edit = AddMenu(bar, QStringLiteral("Edit1"), QStringLiteral("&Edit"));
  AddCommand(edit, QStringLiteral("CutBlock1"), QStringLiteral("Cut Block"), tCut);
  AddCommand(edit, QStringLiteral("CopyBlock1"), QStringLiteral("Copy Block"), tCopy);
  AddCommand(edit, QStringLiteral("PasteBlock1"), QStringLiteral("Paste Block"), tPaste);
  AddCommand(edit, QStringLiteral("DeleteBlock1"), QStringLiteral("Delete Block"), tDelete);
  QMenu* block = AddMenu(bar, QStringLiteral("Block1"), QStringLiteral("&Block"));
  AddCommand(block, QStringLiteral("AddFromFile1"), QStringLiteral("Add From File"), tAddFromFile);
  QMenu* current = AddMenu(block, QStringLiteral("AddFromCurrent1"), QStringLiteral("Add From Current..."));
  AddCommand(current, QStringLiteral("Program1"), QStringLiteral("Program"), tAddProgram);
  AddCommand(current, QStringLiteral("Screen1"), QStringLiteral("Screen"), tAddScreen);
  AddCommand(current, QStringLiteral("MemoryBlock1"), QStringLiteral("Memory Block"), tAddMemory);
  block->addSeparator();
  AddCommand(block, QStringLiteral("SaveAs1"), QStringLiteral("Save As..."), tSaveBlockAs);
  AddCommand(block, QStringLiteral("MoveUp1"), QStringLiteral("Move Up"), tMoveUp);
  AddCommand(block, QStringLiteral("MoveDown1"), QStringLiteral("Move Down"), tMoveDown);
  AddCommand(block, QStringLiteral("Properties1"), QStringLiteral("Properties"), tProperties);
  QMenu* streaming = AddMenu(bar, QStringLiteral("Streaming1"), QStringLiteral("&Streaming"));
  AddCommand(streaming, QStringLiteral("LOADMERGEVERIFYCommands1"), QStringLiteral("LOAD/MERGE/VERIFY Commands"),
             tStreamLoad, QStringLiteral("Ctrl+L"))->setCheckable(true);
  AddCommand(streaming, QStringLiteral("SAVECommands1"), QStringLiteral("SAVE Commands"), tStreamSave,
             QStringLiteral("Ctrl+E"))->setCheckable(true);
  QMenu* help = AddMenu(bar, QStringLiteral("Help1"), QStringLiteral("&Help"));
  AddCommand(help, QStringLiteral("TapeCreatorHelp1"), QStringLiteral("Tape Creator Help"), tHelp);
  // The clipboard and the streaming flags live in the tape and can change without a change of
  // selection, so the states are worked out afresh whenever one of these menus opens.
  for (QMenu* m : {file, edit, block, streaming}) connect(m, &QMenu::aboutToShow, this, &TTapeWindow::UpdateEnabling);

  // The Add button's menu offers the same sources under object names of its own. The entries for
  // current content share their tags with the Block menu, but From File has a separate tag because
  // it always asks for a name.
  addMenu_ = new QMenu(this);
  AddCommand(addMenu_, QStringLiteral("FromFile1"), QStringLiteral("From File..."), tFromFile);
  QMenu* fromCurrent = AddMenu(addMenu_, QStringLiteral("FromCurrent1"), QStringLiteral("From Current..."));
  AddCommand(fromCurrent, QStringLiteral("Program2"), QStringLiteral("Program"), tAddProgram);
  AddCommand(fromCurrent, QStringLiteral("Screen2"), QStringLiteral("Screen"), tAddScreen);
  AddCommand(fromCurrent, QStringLiteral("MemoryBlock2"), QStringLiteral("Memory Block"), tAddMemory);

  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* row = new QHBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setObjectName("ListView1");
  list_->setColumnCount(2);
  list_->setHeaderLabels({QString(), QStringLiteral("Type")});
  list_->setRootIsDecorated(false);
  list_->setFont(QFont(QStringLiteral("Courier New")));
  list_->header()->resizeSection(0, 23);
  list_->header()->setStretchLastSection(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  row->addWidget(list_, 1);
  auto* buttons = new QVBoxLayout;
  // This helper borrows the constructor's locals by reference and is used only while the
  // constructor runs. The click handler lives on after it, so it captures the tag and the button
  // by value.
  const auto button = [&](const char* name, const QString& caption, int tag) {
    auto* b = new QPushButton(caption, client);
    b->setObjectName(name);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, tag, b] { MenuItemClick(tag, b); });
    return b;
  };
  clear_ = button("Button3", QStringLiteral("Clear"), tClear);
  add_ = new QPushButton(QStringLiteral("Add..."), client);
  add_->setObjectName("Button1");
  buttons->addWidget(add_);
  connect(add_, &QPushButton::clicked, this, [this] { addMenu_->popup(add_->mapToGlobal(add_->rect().center())); });
  delete_ = button("Button2", QStringLiteral("Delete"), tDelete);
  properties_ = button("Button4", QStringLiteral("Properties"), tProperties);
  load_ = button("Button5", QStringLiteral("Load"), tLoad);
  up_ = button("BitBtn1", QString(), tMoveUp);
  up_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  down_ = button("BitBtn2", QString(), tMoveDown);
  down_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  buttons->addStretch(1);
  row->addLayout(buttons);
  // During a rebuild the selection vanishes and returns while the rows are incomplete;
  // UpdateTapeList refreshes the states once at its end instead.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!rebuilding_) UpdateEnabling();
  });
  // Double-clicking winds the tape to that block, which moves the play icon. The row is read
  // first, because the rebuild deletes the item.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    Tape().WindTo(static_cast<uint32_t>(list_->indexOfTopLevelItem(item)));
    UpdateTapeList();
  });
  resize(420, 300);
  // Comes after the menus, the list and the buttons are made, since it uses them all.
  UpdateEnabling();
  // The list follows the tape, whoever changed it.
  Follow(Tape().ListChanged.Subscribe([this] { UpdateTapeList(); }));
  // Clearing needs a notice of its own, because a rebuild by itself puts the selection back.
  Follow(Tape().SelectionCleared.Subscribe([this] { ClearSelection(); }));
}

// The program's own autostart line, else the options'.
uint16_t TTapeWindow::ProgramAutostart() {
  return ProgramSaveAutostart(main_.Emu().Zx().Transfer, main_.Options());
}

TapeList& TTapeWindow::Tape() { return main_.Emu().Zx().Tapes; }

FileContext TTapeWindow::Files() { return main_.Commands->Files(); }

// The list allows a single selection, so the first item is the only one. No selection gives
// nullopt, which callers must test before using the row.
std::optional<size_t> TTapeWindow::Selected() const {
  const auto items = list_->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return static_cast<size_t>(list_->indexOfTopLevelItem(items.front()));
}

// A row past the end has no item, and the call then does nothing.
void TTapeWindow::Select(size_t row) {
  if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(row))) {
    list_->setCurrentItem(item);
    item->setSelected(true);
  }
}

void TTapeWindow::ClearSelection() { list_->clearSelection(); }

// Rebuilds every row and keeps the selection by row number, not by block. If row 1 of 4 is cut,
// row 1 is selected again and now shows the block that followed; if row 3, the last, is cut, 3 is
// no longer below the new size of 3 and nothing is selected. Callers that want another outcome
// clear the selection first.
void TTapeWindow::UpdateTapeList() {
  const std::optional<size_t> selected = Selected();
  rebuilding_ = true;
  list_->clear();
  const TapeList& tape = Tape();
  for (size_t i = 0; i < tape.TapeEntries.size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    // The icon marks the block at the tape's position; when the position is past the last entry,
    // no row carries it.
    if (i == tape.TapePosition) item->setIcon(0, style()->standardIcon(QStyle::SP_MediaPlay));
    item->setText(1, QString::fromStdString(TapeEntryText(tape.TapeEntries[i])));
  }
  if (selected && *selected < tape.TapeEntries.size()) Select(*selected);
  rebuilding_ = false;
  UpdateEnabling();
  // Takes the keyboard focus only while the window is on show, as changes to the tape also arrive
  // when it is hidden.
  if (isVisible()) list_->setFocus();
}

// Derives every state from the selection and the tape, so it can be called at any time once the
// window is built. Without a selection, first and last are both false, hence the extra test of sel
// for the moves. With a single block, row 0 is first and last at once and both moves are off.
void TTapeWindow::UpdateEnabling() {
  const std::optional<size_t> sel = Selected();
  const size_t count = Tape().TapeEntries.size();
  const bool first = sel && *sel == 0, last = sel && *sel + 1 >= count;
  delete_->setEnabled(sel.has_value());
  properties_->setEnabled(sel.has_value());
  up_->setEnabled(sel && !first);
  down_->setEnabled(sel && !last);
  Item(QStringLiteral("SaveImage1"))->setEnabled(count > 0);
  Item(QStringLiteral("SaveImageAs1"))->setEnabled(count > 0);
  for (const char* name : {"CutBlock1", "CopyBlock1", "DeleteBlock1", "Properties1", "SaveAs1"})
    Item(QString::fromLatin1(name))->setEnabled(sel.has_value());
  Item(QStringLiteral("MoveUp1"))->setEnabled(sel && !first);
  Item(QStringLiteral("MoveDown1"))->setEnabled(sel && !last);
  Item(QStringLiteral("PasteBlock1"))->setEnabled(!Tape().TapeClipboard.empty());
  // The check marks are set from the tape's flags, which are the real state; an action's own
  // toggling on a click is overridden here.
  Item(QStringLiteral("LOADMERGEVERIFYCommands1"))->setChecked(Tape().RedirectLoad);
  Item(QStringLiteral("SAVECommands1"))->setChecked(Tape().RedirectSave);
}

// Reads a file into the tape, in place of its entries when replace is set. With askAlways false a
// transfer file name already known is used without a dialog. An empty name after the dialog means
// it was cancelled, and the tape is left alone.
void TTapeWindow::Import(const std::string& title, uint32_t mask, bool replace, bool askAlways) {
  FileContext c = Files();
  std::string name = c.transfer.TransferFileName;
  if (askAlways || name.empty()) name = FileDialog(c.ui, title, mask, c.settings.SessionProjectFileName, false, false);
  if (name.empty()) return;
  ImportFileToTape(c, name, replace);
  UpdateTapeList();
}

// The entry makers may return nothing; then the tape and the list stay as they are.
void TTapeWindow::AddEntry(std::optional<TTapeEntry> entry) {
  if (!entry) return;
  Tape().AddTapeEntry(std::move(*entry));
  UpdateTapeList();
}

// The single entry point for menu items and tagged buttons. The selected row is read before the
// action, because the action may rebuild the list; the cases that need a row test it themselves,
// not relying on the item being disabled.
void TTapeWindow::MenuItemClick(int tag, QObject* sender) {
  TapeList& tape = Tape();
  const std::optional<size_t> sel = Selected();
  Machine& m = main_.Emu().M();
  switch (tag) {
    case tOpenImage: Import("Open Tape File", ftTape, true, true); return;
    case tAddFromImage: Import("Insert From Tape File", ftTape, false, true); return;
    case tFromFile: Import("Insert From File", kInsertTypes, false, true); return;
    case tAddFromFile: Import("Insert From File", kInsertTypes, false, false); return;
    case tSaveImage:
    case tSaveImageAs: {
      FileContext c = Files();
      const std::string name = FileDialog(c.ui, "Save Tape Image", ftTape, c.settings.SessionProjectFileName, true, false);
      // The blocks are marked as saved only after a successful write, so a cancelled dialog or a
      // failed save leaves them due for the question that Clear asks.
      if (!name.empty() && SaveTapeImage(c.ui, name, tape.TapeEntries)) tape.MarkSaved();
      return;
    }
    case tExit: close(); return;
    case tClear: {
      // Blocks not saved are offered for saving first, as Exit does.
      FileContext c = Files();
      if (!AskSaveTapeBlocks(c.ui, tape, c.settings.SessionProjectFileName)) return;
      ClearTape(tape);
      UpdateTapeList();
      return;
    }
    case tCut:
      if (sel) CutTapeEntry(tape, *sel);
      UpdateTapeList();
      return;
    case tCopy:
      if (sel) CopyTapeEntry(tape, *sel);
      // Copying leaves the entries as they were; only Paste may become available, so no rebuild is
      // needed.
      UpdateEnabling();
      return;
    case tPaste: PasteTapeEntry(tape, sel); UpdateTapeList(); return;
    case tDelete:
      if (sel) {
        DeleteTapeEntry(tape, *sel);
        // Unlike Cut, Delete leaves nothing selected: without this the rebuild would select the
        // block that moved up into the row.
        ClearSelection();
        UpdateTapeList();
      }
      return;
    case tAddProgram: AddEntry(CurrentProgramEntry(m, main_.Project.ProjectName, ProgramAutostart())); return;
    case tAddScreen: AddEntry(ScreenEntry(m.Memory)); return;
    case tAddMemory: AddMemoryBlock(); return;
    case tSaveBlockAs: SaveBlockAs(); return;
    case tMoveUp:
    case tMoveDown:
      if (sel) {
        const size_t moved = MoveTapeEntry(tape, *sel, tag == tMoveUp);
        // The old row now holds a different block, so its selection is dropped before the rebuild
        // and the block's new row is selected after it.
        ClearSelection();
        UpdateTapeList();
        Select(moved);
      }
      return;
    case tProperties: Properties(); return;
    case tStreamLoad: tape.RedirectLoad = !tape.RedirectLoad; UpdateEnabling(); return;
    case tStreamSave: tape.RedirectSave = !tape.RedirectSave; UpdateEnabling(); return;
    case tHelp: main_.Commands->ShowHelp("window_tape_creator.html"); return;
    // Turns on loading from the tape, provided there is something on it. The main window is asked
    // to open a program only when the machine is not running, so a running one simply goes on with
    // the flag set.
    case tLoad:
      if (tape.TapeEntries.empty()) return;
      tape.RedirectLoad = true;
      UpdateEnabling();
      if (!m.CPU.Running) main_.OpenFile("");
      return;
    default: return;
  }
}

// The dialog is looked up by its form name and nothing happens if it is not there. Edit has to
// fill it before it is shown.
void TTapeWindow::Properties() {
  const std::optional<size_t> sel = Selected();
  auto* dialog = TApplication::Instance().FindAs<TBlockProperties>(QStringLiteral("BlockProperties"));
  if (!sel || !dialog) return;
  dialog->Edit(Tape(), *sel);
  CentreFormAt(dialog, x() + frameGeometry().width(), y() + frameGeometry().height());
  ShowForm(dialog, true);
  // Done even after a cancel: Okay may already have stored a new name before a refused number kept
  // the dialog open.
  UpdateTapeList();
}

void TTapeWindow::AddMemoryBlock() {
  auto* dialog = TApplication::Instance().FindAs<TMemBlockWindow>(QStringLiteral("MemBlockWindow"));
  if (!dialog) return;
  CentreForm(dialog, this);
  ShowForm(dialog, true);
  // Only both values at 0 mean a cancel; start 0 with length 100 is a proper block and goes on.
  if (dialog->BlockStart == 0 && dialog->BlockLength == 0) return;
  AddEntry(MemoryBlockEntry(main_.Emu().M().Memory, dialog->BlockStart, dialog->BlockLength));
}

// Writes the selected block to a file of its own. Only a header-and-data pair has the type byte
// that the switch reads; other entries, and types above 3, are passed over.
void TTapeWindow::SaveBlockAs() {
  const std::optional<size_t> sel = Selected();
  if (!sel || *sel >= Tape().TapeEntries.size()) return;
  const TTapeEntry entry = Tape().TapeEntries[*sel];
  if (EntryKind(entry) != TapeEntryKind::Pair) return;
  FileContext c = Files();
  switch (entry[tape_entry::Type]) {
    case 0: SaveProgramBlock(c, entry); break;
    // In tape headers 1 is a number array and 2 a character array; both are saved the same way.
    case 1:
    case 2: SaveDataBlock(c, entry); break;
    case 3: SaveCodeBlock(c, entry); break;
    default: break;
  }
}

// Always asks for the image, and its blocks replace those on the tape.
void TTapeWindow::AttachTapeImage() {
  Tape().RedirectLoad = true;
  Import("Open Tape File", ftTape, true, true);
}

// Saves the current program as a tape image, using the machine's own tape as the work area: it is
// emptied, given the program, written out and emptied again. That is why blocks already there
// bring a warning first, and any answer but Yes ends the export before they are touched.
void TTapeWindow::ExportTap() {
  TapeList& tape = Tape();
  FileContext c = Files();
  if (!tape.TapeEntries.empty() &&
      c.ui.Ask("Image file already stored in Tape Creator will be lost.\rPlease use Tools>Tape Creator for exporting "
               "tapes.\r\rContinue?",
               "Warning", MessageButtons::YesNoCancel, MessageIcon::Warning) != MessageResult::Yes)
    return;
  ClearTape(tape);
  if (auto entry = CurrentProgramEntry(main_.Emu().M(), main_.Project.ProjectName, ProgramAutostart()))
    tape.AddTapeEntry(std::move(*entry));
  const std::string name = FileDialog(c.ui, "Save Tape Image", ftTape, c.settings.SessionProjectFileName, true, false);
  if (!name.empty()) SaveTapeImage(c.ui, name, tape.TapeEntries);
  // Reached after a cancelled file dialog too, so the temporary program block does not stay on the
  // tape.
  ClearTape(tape);
  UpdateTapeList();
}

// A showing by the program starts without a selection; a restore by the window system keeps the
// one the user had.
void TTapeWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  if (e->spontaneous()) return;
  ClearSelection();
  UpdateTapeList();
}

void TTapeWindow::dragEnterEvent(QDragEnterEvent* e) {
  // Whether the URL is a local file is only looked at when it is dropped.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// Takes the first file of the drop and adds it to the blocks already there; further files are
// ignored, and so is a drop whose first URL is not local.
void TTapeWindow::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  FileContext c = Files();
  c.transfer.TransferFileName = urls.front().toLocalFile().toStdString();
  ImportFileToTape(c, c.transfer.TransferFileName, false);
  UpdateTapeList();
  e->acceptProposedAction();
}

}  // namespace talvoc::ui
