/*
 * Shows the machine's memory as a block list, a ruler and a hex grid, kept together by the form's
 * own state. Showing the form loads a copy of memory into doc_, then refreshes the grid, the list
 * and the ruler in turn. The list is rebuilt from blocks_, and the ruler from the PROG and E_LINE
 * system variables. Mouse events on the ruler set mouseX_, redraw it and put an address in the
 * text box; with a button held, the grid's cursor follows that address.
 */
#include "ide/ui/mem_manager_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/machine.h"
#include "core/system_variables.h"
#include "debugger/ui/hex_grid.h"
#include "ide/editor_font.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

TMemManagerForm::TMemManagerForm(Machine& machine, const Settings& settings)
    : TForm(QStringLiteral("MemManagerForm")), m_(machine), s_(settings) {
  setWindowTitle(QStringLiteral("MemManagerForm"));
  setMinimumSize(570, 281);
  // Menus of an unfinished tool: none of their items does anything yet.
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (const char* item : {"Import binary from file...", "Grab current screen", "Grab from &memory...",
                           "Declare New Block...", "Save this management..."})
    file->addAction(QString::fromLatin1(item));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Toolbar", "Split Selected"})
    edit->addAction(QString::fromLatin1(item));

  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* row = new QHBoxLayout(client);
  auto* left = new QVBoxLayout;
  list_ = new QTreeWidget(client);
  list_->setObjectName("ListView1");
  list_->setColumnCount(6);
  list_->setHeaderLabels({QString(), QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Location"),
                          QStringLiteral("Length"), QStringLiteral("Status")});
  list_->header()->resizeSection(0, 20);
  list_->setRootIsDecorated(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  left->addWidget(list_, 1);
  image_ = new QLabel(client);
  image_->setObjectName("FastIMG1");
  image_->setFixedHeight(80);
  // Without tracking, Qt sends move events just while a button is down, and the address box would
  // not follow a plain hover. The filter on the next line catches these events for the label.
  image_->setMouseTracking(true);
  image_->installEventFilter(this);
  left->addWidget(image_);
  address_ = new QLineEdit(QStringLiteral("0"), client);
  address_->setObjectName("txtaddress");
  address_->setFrame(false);
  left->addWidget(address_);
  auto* buttons = new QHBoxLayout;
  auto* apply = new QPushButton(QStringLiteral("Apply"), client);
  apply->setObjectName("Apply");
  auto* samples = new QPushButton(QStringLiteral("Button2"), client);
  samples->setObjectName("Button2");
  buttons->addWidget(apply);
  buttons->addWidget(samples);
  buttons->addStretch(1);
  left->addLayout(buttons);
  row->addLayout(left, 1);
  grid_ = new THexGrid(doc_, client);
  grid_->setObjectName("MPHexEditor1");
  row->addWidget(grid_, 1);

  connect(apply, &QPushButton::clicked, this, &TMemManagerForm::Apply);
  connect(samples, &QPushButton::clicked, this, [this] {
    // The two sample blocks overlap: 16384 + 6912 and 22528 + 768 both end at 23296, so the second
    // covers the last 768 bytes of the first.
    blocks_->AddBlock("Gnome.scr", 16384, 6912, ide::MemBlockKind::Screen, 0, 0, true);
    blocks_->AddBlock("attribs.bin", 22528, 768, ide::MemBlockKind::Screen, 0, 0, true);
    RefreshBlockList();
  });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // RefreshBlockList sets texts and ticks itself, which also emits itemChanged; updating_ keeps
    // those from being written back. Column 0 is the one with the check box.
    if (updating_ || column != 0) return;
    // The table slot travels with the item, so a row's position in the list need not match its
    // index in MemBlocks.
    const int slot = item->data(0, Qt::UserRole).toInt();
    blocks_->MemBlocks[static_cast<size_t>(slot)].Checked = item->checkState(0) == Qt::Checked;
  });
  connect(list_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    const bool selected = !list_->selectedItems().isEmpty();
    for (const char* item : {"Insert into cursor", "Rewrite to same location"}) menu.addAction(QString::fromLatin1(item))->setEnabled(selected);
    QMenu* presets = menu.addMenu(QStringLiteral("Send to presets"));
    presets->setEnabled(selected);
    for (const char* item : {"CHARS", "SCREEN", "UDG", "0 REM"}) presets->addAction(QString::fromLatin1(item));
    menu.addAction(QStringLiteral("New Block from Current State"))->setEnabled(selected);
    QAction* del = menu.addAction(QStringLiteral("Delete"));
    del->setEnabled(selected);
    menu.addAction(QStringLiteral("Properties"))->setEnabled(selected);
    menu.addAction(QStringLiteral("Import..."))->setEnabled(!selected);
    menu.addAction(QStringLiteral("Deselect"));
    // exec blocks until the menu closes and gives null when it is dismissed, which matches no
    // action. Testing selected again guards the front() call below against an empty selection.
    if (menu.exec(list_->viewport()->mapToGlobal(at)) == del && selected) {
      blocks_->DeleteBlock(static_cast<uint8_t>(list_->selectedItems().front()->data(0, Qt::UserRole).toInt()));
      RefreshBlockList();
    }
  });
  resize(760, 420);
}

void TMemManagerForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // A spontaneous show comes from the window system, such as restoring a minimised window. Leaving
  // early there keeps the edits in the grid, while a show from the program reloads the copy and
  // drops them.
  if (e->spontaneous()) return;
  // A copy of memory up to 65534: edits stay in the grid.
  doc_.Load(std::span<const uint8_t>(m_.Memory.data(), 65535));
  grid_->Reload();
  RefreshBlockList();
  DrawRuler();
}

void TMemManagerForm::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  const int w = grid_->CharWidth();
  if (w > 0) {
    // Two characters are held back as margin and each byte is given five character widths. With a
    // 500 pixel viewport, a 60 pixel gutter and 8 pixel characters: (500 - 60 - 16) / 5 = 84, then
    // 84 / 8 = 10 bytes per row. A result of zero or less leaves the old count.
    const int perRow = ((grid_->viewport()->width() - grid_->GutterWidth() - 2 * w) / 5) / w;
    if (perRow > 0) grid_->SetBytesPerRow(perRow);
  }
  DrawRuler();
}

void TMemManagerForm::RefreshBlockList() {
  updating_ = true;
  list_->clear();
  for (const ide::MemBlockRow& r : blocks_->Rows()) {
    auto* item = new QTreeWidgetItem(list_);
    item->setData(0, Qt::UserRole, r.Slot);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, r.Checked ? Qt::Checked : Qt::Unchecked);
    // The order here must follow the header's columns 1 to 5; column 0 holds the tick, hence c + 1
    // below.
    const std::string* texts[] = {&r.Filename, &r.Type, &r.Location, &r.Length, &r.Status};
    for (int c = 0; c < 5; ++c) item->setText(c + 1, QString::fromStdString(*texts[c]));
  }
  updating_ = false;
}

void TMemManagerForm::DrawRuler() {
  const int width = std::max(image_->width(), 1);
  platform::TFastDIB dib(width, 80, 24);
  const uint16_t prog = m_.GetWord(sysvar::PROG), eLine = m_.GetWord(sysvar::E_LINE);
  ide::DrawRuler(dib, prog, eLine, s_.Opt_FontScale, mouseX_);
  // The QImage borrows the bitmap's pixels, and dib dies when the method returns. The copy gives
  // ruler_ its own memory, which the painter below then draws on.
  ruler_ = QImage(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()), QImage::Format_BGR888)
               .copy();
  // The regions' names, in the desktop's sans font at 8 points.
  QPainter p(&ruler_);
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(8);
  p.setFont(font);
  for (const ide::RulerBar& bar : ide::RulerBars(width, prog, eLine))
    if (bar.Width > 4) p.drawText(QRect(bar.X + 2, 14, bar.Width - 4, 50), Qt::AlignCenter | Qt::TextWrapAnywhere, QString::fromStdString(bar.Name));
  // The text from Apply is kept in a member because each redraw starts from a fresh bitmap. It
  // takes 8 pixels per character, so "99,41467" is 64 wide, and it is drawn from row 60.
  if (appliedText_) {
    IdeServices* services = Services();
    if (services) {
      platform::TFastDIB text(static_cast<int>(appliedText_->size()) * 8, 8, 32);
      DrawSpectrumText(text, 0, 1, appliedText_->toStdString(), 0, 7, 0, false, false, services->EditorFont(),
                       services->Colours(), nullptr);
      p.drawImage(100, 80 - 20, QImage(text.Bits(), text.Width(), 8, static_cast<qsizetype>(text.BytesPerLine()),
                                       QImage::Format_RGB32));
    }
  }
  p.end();
  if (const auto address = ide::RulerAddressAt(width, mouseX_.value_or(-1))) address_->setText(QString::number(*address));
  image_->setPixmap(QPixmap::fromImage(ruler_));
}

void TMemManagerForm::RulerMouse(int x, bool dragging) {
  mouseX_ = x;
  // DrawRuler must run before the box is read, since it writes the address under mouseX_ there. If
  // that x gives no address, the box keeps its earlier text, and a drag uses that.
  DrawRuler();
  if (!dragging) return;
  bool ok = false;
  const int address = address_->text().toInt(&ok);
  if (ok && address >= 0 && address <= 65535) {
    grid_->SetCursor(static_cast<size_t>(address));
    grid_->setFocus();
  }
}

void TMemManagerForm::Apply() {
  // The program and its variables lie from PROG up to E_LINE, and the 1 leaves out the end marker
  // byte. With PROG 23755 and E_LINE 23855 the length is 99. The second figure is the gap between
  // STKEND and RAMTOP.
  const int length = m_.GetWord(sysvar::E_LINE) - m_.GetWord(sysvar::PROG) - 1;
  const int free = m_.GetWord(sysvar::RAMTOP) - m_.GetWord(sysvar::STKEND);
  appliedText_ = QString::number(length) + QLatin1Char(',') + QString::number(free);
  DrawRuler();
}

bool TMemManagerForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == image_) {
    // The flag is set before RulerMouse runs, so the press itself already moves the grid's cursor,
    // not just the moves after it.
    if (e->type() == QEvent::MouseButtonPress) dragging_ = true;
    if (e->type() == QEvent::MouseButtonRelease) dragging_ = false;
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
      RulerMouse(static_cast<QMouseEvent*>(e)->position().toPoint().x(), dragging_);
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

}  // namespace talvoc::ui
