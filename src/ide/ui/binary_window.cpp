/*
 * Lets the user set import options for a queue of binary objects and then runs the imports. The
 * selected row picks the object, while EditedIndex names the object whose options the fields hold;
 * StoreOptions writes the fields back to it before others are loaded. Options stay as typed text
 * until Okay, which hands the queue a way to evaluate them and a way to pass generated lines to
 * the Add Program Lines window. Whenever objects may shift in the queue, EditedIndex has to be -1
 * first, or the fields could be stored into the wrong object.
 */
#include "ide/ui/binary_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "basic/evaluator.h"
#include "core/machine.h"
#include "files/file_ui.h"
#include "ide/ui/add_code_window.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

namespace {

// The values are page numbers in panels_, so the pages must be added in this order.
enum Panel { pData = 0, pRem = 1, pMemory = 2, pMessage = 3 };

// Both DATA types share a page. A type with no case here gets the message page, which has no
// fields to store.
Panel PanelOf(BinaryImportType t) {
  switch (t) {
    case BinaryImportType::DataDecimal:
    case BinaryImportType::DataHex: return pData;
    case BinaryImportType::Rem: return pRem;
    case BinaryImportType::Memory: return pMemory;
    default: return pMessage;
  }
}

QLineEdit* Box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// The length is passed because a string_view need not end in a null character.
QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

TBinaryWindow::TBinaryWindow() : TForm(QStringLiteral("BinaryWindow")) {
  setWindowTitle(QStringLiteral("Import/Export Binary Object(s)"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setObjectName("ListView1");
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("Object Name"), QStringLiteral("Import As")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  column->addWidget(list_, 1);
  // A child of the viewport, so the row rectangles from visualItemRect can be used as its
  // coordinates directly.
  drop_ = new QToolButton(list_->viewport());
  drop_->setObjectName("Button4");
  drop_->setArrowType(Qt::DownArrow);
  drop_->hide();
  typeMenu_ = new QMenu(this);
  for (int t = 0; t < kBinaryImportTypeCount; ++t) {
    QAction* a = typeMenu_->addAction(Text(kImportTypeMenuItems[static_cast<size_t>(t)]));
    a->setCheckable(true);
    // The menu follows the order of the enum, and the type's number is kept with the action for
    // setting the tick later.
    a->setData(t);
    connect(a, &QAction::triggered, this, [this, t] { SetSelectedType(static_cast<BinaryImportType>(t)); });
  }
  typeMenu_->addSeparator();
  typeMenu_->addAction(QStringLiteral("Send To Manager"))->setEnabled(false);
  connect(drop_, &QToolButton::pressed, this, [this] {
    const int row = SelectedRow();
    if (row < 0) return;
    // The check marks are set afresh each time the menu opens. Entries that cannot be checked are
    // skipped: they carry no data, which would read as 0 and match the first type.
    for (QAction* a : typeMenu_->actions())
      if (a->isCheckable()) a->setChecked(a->data().toInt() == static_cast<int>(queue_.Objects[static_cast<size_t>(row)].Options.Type));
    typeMenu_->popup(QCursor::pos());
  });

  heading_ = new QLabel(QStringLiteral("Import options"), client);
  column->addWidget(heading_);
  panels_ = new QStackedWidget(client);
  column->addWidget(panels_);

  // The pages are created without a parent; the stacked widget takes ownership when they are
  // added.
  auto* data = new QWidget;
  data->setObjectName("Panel1");
  auto* d = new QGridLayout(data);
  perLine_ = Box(data, "EditBytesPerLine");
  start_ = Box(data, "EditStart");
  step_ = Box(data, "EditStep");
  pokes_ = new QCheckBox(QStringLiteral("Include POKEs"), data);
  pokes_->setObjectName("CheckBoxPokes");
  dataAddressLabel_ = new QLabel(QStringLiteral("Address"), data);
  dataAddress_ = Box(data, "EditDataAddress");
  d->addWidget(new QLabel(QStringLiteral("Bytes per line"), data), 0, 0);
  d->addWidget(perLine_, 0, 1);
  d->addWidget(new QLabel(QStringLiteral("Start"), data), 1, 0);
  d->addWidget(start_, 1, 1);
  d->addWidget(new QLabel(QStringLiteral("Step"), data), 2, 0);
  d->addWidget(step_, 2, 1);
  d->addWidget(pokes_, 3, 0);
  d->addWidget(dataAddressLabel_, 4, 0);
  d->addWidget(dataAddress_, 4, 1);
  panels_->addWidget(data);

  auto* rem = new QWidget;
  rem->setObjectName("Panel3");
  auto* r = new QGridLayout(rem);
  remLine_ = Box(rem, "EditLineNumber");
  stub_ = new QCheckBox(QStringLiteral("Add stub"), rem);
  stub_->setObjectName("CheckBoxStub");
  remAddressLabel_ = new QLabel(QStringLiteral("Address"), rem);
  remAddress_ = Box(rem, "EditRemAddress");
  jump_ = new QCheckBox(QStringLiteral("Force Jump"), rem);
  jump_->setObjectName("CheckBoxJump");
  r->addWidget(new QLabel(QStringLiteral("Line Number"), rem), 0, 0);
  r->addWidget(remLine_, 0, 1);
  r->addWidget(stub_, 1, 0);
  r->addWidget(remAddressLabel_, 2, 0);
  r->addWidget(remAddress_, 2, 1);
  r->addWidget(jump_, 3, 0);
  panels_->addWidget(rem);

  auto* memory = new QWidget;
  memory->setObjectName("Panel4");
  auto* m = new QGridLayout(memory);
  memAddress_ = Box(memory, "EditMemoryAddress");
  m->addWidget(new QLabel(QStringLiteral("Address"), memory), 0, 0);
  m->addWidget(memAddress_, 0, 1);
  m->setRowStretch(1, 1);
  panels_->addWidget(memory);

  message_ = new QLabel;
  message_->setObjectName("Panel5");
  message_->setAlignment(Qt::AlignCenter);
  panels_->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(QStringLiteral("Okay"), client);
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), client);
  delete_ = new QPushButton(QStringLiteral("Delete"), client);
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  column->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, &TBinaryWindow::Okay);
  connect(cancel, &QPushButton::clicked, this, &TBinaryWindow::close);
  CloseOnEscape(this, cancel);
  connect(delete_, &QPushButton::clicked, this, [this] {
    const int row = SelectedRow();
    if (row < 0) return;
    // The fields belong to the object about to go, so they are released before the later indices
    // move down.
    EditedIndex = -1;
    DeleteBinaryObject(static_cast<size_t>(row));
    RefreshObjectList();
  });
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("window_import_binary_file.html");
  });
  // The signal toggled also fires when code changes the box, so the address fields follow when
  // another object is loaded.
  connect(pokes_, &QCheckBox::toggled, this, [this] { Enabling(); });
  connect(stub_, &QCheckBox::toggled, this, [this] { Enabling(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TBinaryWindow::SelectionChanged);
  resize(460, 400);
}

// Gives the row, which is also the index into the queue, or -1 when nothing is selected.
int TBinaryWindow::SelectedRow() const {
  const auto items = list_->selectedItems();
  return items.isEmpty() ? -1 : list_->indexOfTopLevelItem(items.front());
}

void TBinaryWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // A spontaneous show comes from the window system, for instance on restoring a minimised window.
  // Rebuilding the list then would throw away typed options and move the selection.
  if (e->spontaneous()) return;
  EditedIndex = -1;
  RefreshObjectList();
}

// The type column fits its heading plus 32 pixels and the name column takes the rest, but at least
// 40. With a heading of 60 and a viewport of 440 that gives 92 and 348. The drop button is placed
// again because it sits at the right edge.
void TBinaryWindow::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  const int importAs = fontMetrics().horizontalAdvance(QStringLiteral("Import As")) + 32;
  list_->header()->resizeSection(1, importAs);
  list_->header()->resizeSection(0, std::max(40, list_->viewport()->width() - importAs));
  PlaceDropButton();
}

void TBinaryWindow::RefreshObjectList() {
  // Held until the method returns. Clearing and selecting would otherwise call SelectionChanged
  // while the list is half built; it is called once by hand at the end instead.
  const QSignalBlocker hold(list_);
  list_->clear();
  const int nameWidth = std::max(40, list_->header()->sectionSize(0) - 8);
  for (const BinaryObject& o : queue_.Objects) {
    auto* item = new QTreeWidgetItem(list_);
    const QString name = QString::fromStdString(o.Name);
    // Cut in the middle, so that both the start and the ending of a long name stay readable; the
    // tooltip has it in full.
    item->setText(0, list_->fontMetrics().elidedText(name, Qt::ElideMiddle, nameWidth));
    item->setToolTip(0, name);
    item->setText(1, Text(kImportTypeNames[static_cast<size_t>(o.Options.Type)]));
  }
  // With nothing queued, Okay and Delete are disabled and the method stops before it would touch
  // row 0.
  if (queue_.Objects.empty()) {
    delete_->setEnabled(false);
    ok_->setEnabled(false);
    drop_->hide();
    heading_->setEnabled(false);
    message_->setText(QStringLiteral("There are no more binaries to import."));
    panels_->setCurrentIndex(pMessage);
    return;
  }
  ok_->setEnabled(true);
  // Keeps SelectionChanged from storing old fields. If object 0 of A and B was deleted while being
  // edited, index 0 is now B, and A's options would overwrite B's.
  EditedIndex = -1;
  list_->topLevelItem(0)->setSelected(true);
  list_->setCurrentItem(list_->topLevelItem(0));
  list_->setFocus();
  SelectionChanged();
}

void TBinaryWindow::SelectionChanged() {
  const int row = SelectedRow();
  if (row < 0) {
    // The last edited object still owns the fields, so they are saved before the message page
    // replaces them.
    StoreOptions();
    EditedIndex = -1;
    delete_->setEnabled(false);
    drop_->hide();
    heading_->setEnabled(false);
    message_->setText(QStringLiteral("Select a binary object to set parameters."));
    panels_->setCurrentIndex(pMessage);
    return;
  }
  delete_->setEnabled(true);
  ShowImportOptions(queue_.Objects[static_cast<size_t>(row)].Options.Type);
  // Set only after ShowImportOptions, which first stores the fields into the object edited before;
  // setting it earlier would write that object's text into the new one.
  EditedIndex = row;
  PlaceDropButton();
}

void TBinaryWindow::PlaceDropButton() {
  const int row = SelectedRow();
  if (row < 0) {
    drop_->hide();
    return;
  }
  const QRect r = list_->visualItemRect(list_->topLevelItem(row));
  // The row may be scrolled out of view, and the button must not stay behind without it.
  if (r.bottom() < 0 || r.top() > list_->viewport()->height()) {
    drop_->hide();
    return;
  }
  // A square as high as the row, 12 pixels at least, against the right edge: a row of 17 in a
  // viewport of 400 puts it at x = 383.
  const int side = std::max(r.height(), 12);
  drop_->setGeometry(list_->viewport()->width() - side, r.top(), side, side);
  drop_->show();
}

void TBinaryWindow::StoreOptions() {
  // Does nothing when no object is being edited or the index lies past the end of the queue.
  if (EditedIndex < 0 || static_cast<size_t>(EditedIndex) >= queue_.Objects.size()) return;
  BinaryImportOptions& o = queue_.Objects[static_cast<size_t>(EditedIndex)].Options;
  // Reads just the page that matches the object's stored type. The DATA and REM pages share
  // StartLine, Address and Flag, so Flag means POKEs for one and the stub for the other.
  switch (PanelOf(o.Type)) {
    case pData:
      o.BytesPerLine = perLine_->text().toStdString();
      o.StartLine = start_->text().toStdString();
      o.Step = step_->text().toStdString();
      o.Address = dataAddress_->text().toStdString();
      o.Flag = pokes_->isChecked();
      break;
    case pRem:
      o.StartLine = remLine_->text().toStdString();
      o.Address = remAddress_->text().toStdString();
      o.Flag = stub_->isChecked();
      o.ForceJump = jump_->isChecked();
      break;
    case pMemory: o.Address = memAddress_->text().toStdString(); break;
    default: break;
  }
}

void TBinaryWindow::ShowImportOptions(BinaryImportType type) {
  // Comes before the options are read below, so that text just typed for the same object is loaded
  // back and not lost.
  StoreOptions();
  const int row = SelectedRow();
  if (row < 0) return;
  const BinaryImportOptions& o = queue_.Objects[static_cast<size_t>(row)].Options;
  heading_->setEnabled(true);
  const Panel panel = PanelOf(type);
  // The fields of the other pages are filled too, so shared values carry over on a change of type:
  // an address typed for DATA appears again as the memory address.
  perLine_->setText(QString::fromStdString(o.BytesPerLine));
  start_->setText(QString::fromStdString(o.StartLine));
  step_->setText(QString::fromStdString(o.Step));
  dataAddress_->setText(QString::fromStdString(o.Address));
  pokes_->setChecked(o.Flag);
  remLine_->setText(QString::fromStdString(o.StartLine));
  remAddress_->setText(QString::fromStdString(o.Address));
  stub_->setChecked(o.Flag);
  jump_->setChecked(o.ForceJump);
  memAddress_->setText(QString::fromStdString(o.Address));
  if (panel == pMessage) message_->setText(QStringLiteral("No options available for this import type."));
  panels_->setCurrentIndex(panel);
  // Called by hand as well, because setChecked emits no toggled when the value stays the same.
  Enabling();
}

void TBinaryWindow::Enabling() {
  dataAddress_->setEnabled(pokes_->isChecked());
  dataAddressLabel_->setEnabled(pokes_->isChecked());
  remAddress_->setEnabled(stub_->isChecked());
  remAddressLabel_->setEnabled(stub_->isChecked());
  jump_->setEnabled(stub_->isChecked());
}

void TBinaryWindow::SetSelectedType(BinaryImportType type) {
  const int row = SelectedRow();
  if (row < 0) return;
  // Must run before Type changes, since StoreOptions chooses the page by the stored type. Going
  // from DATA to memory the other way round, the DATA fields would not be saved.
  ShowImportOptions(type);
  queue_.Objects[static_cast<size_t>(row)].Options.Type = type;
  EditedIndex = row;
  list_->topLevelItem(row)->setText(1, Text(kImportTypeNames[static_cast<size_t>(type)]));
}

void TBinaryWindow::Okay() {
  IdeServices* services = Services();
  if (!services) return;
  const int row = SelectedRow();
  if (row >= 0) {
    // Saves what is still in the visible fields, as options are otherwise stored only when the
    // selection or type changes.
    EditedIndex = row;
    StoreOptions();
  }
  basic::ExpressionEvaluator* evaluator = services->Evaluator();
  Machine& m = services->M();
  // Yields -1 when there is no evaluator or the value is not finite. Other values are rounded to
  // whole numbers, halves away from zero, so 2.5 becomes 3.
  const NumberEvaluator evaluate = [&](std::string_view text) -> long double {
    if (!evaluator) return -1;
    const long double v = evaluator->EvaluateNumber(m, text, -1);
    return std::isfinite(v) ? std::round(v) : -1;
  };
  BasicBinaryGenerators generators(m.Memory);
  auto* add = TApplication::Instance().FindAs<TAddCodeWindow>(QStringLiteral("AddCodeWindow"));
  const auto addLines = [&](const std::vector<std::string>& lines) {
    if (!add) return;
    // AddLines appends to what the window holds, so it is emptied first to keep one object's lines
    // apart from another's.
    add->ClearLines();
    add->AddLines(lines);
    CentreForm(add, this);
    ShowForm(add, true);
    add->ClearLines();
  };
  // The options were stored above. The list may be rebuilt during Process, so the fields must no
  // longer be tied to an index.
  EditedIndex = -1;
  const BinaryQueue::ProcessResult result = queue_.Process(evaluate, generators, addLines, [this] { RefreshObjectList(); });
  if (result.Error) {
    // Selects the first object and loads its page, so the field focused below is one the user can
    // see.
    RefreshObjectList();
    services->Ui().ShowMessage(result.Error->Message, result.Error->Caption, MessageIcon::Warning);
    QLineEdit* box = nullptr;
    const BinaryImportType type = queue_.Objects.empty() ? BinaryImportType::DataDecimal : queue_.Objects[0].Options.Type;
    switch (result.Error->Field) {
      case BinaryOptionField::BytesPerLine: box = perLine_; break;
      case BinaryOptionField::Step: box = step_; break;
      // One option has a different box on each page, so the type of the first object decides which
      // is meant.
      case BinaryOptionField::StartLine: box = type == BinaryImportType::Rem ? remLine_ : start_; break;
      case BinaryOptionField::Address:
        box = type == BinaryImportType::Rem ? remAddress_ : type == BinaryImportType::Memory ? memAddress_ : dataAddress_;
        break;
    }
    // Done after the message, which would otherwise take the focus away again; box stays null when
    // no field is concerned.
    if (box) box->setFocus();
    return;
  }
  ClearBinaryObjects();
  close();
}

}  // namespace talvoc::ui
