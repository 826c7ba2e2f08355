/*
 * Edits the colour and style of the items in a check list, writing each change straight to the
 * settings, so there is nothing to confirm or undo on closing. Handlers store the change and call
 * Changed, which leads to DrawPalette; that one method refreshes the palette picture, the style
 * boxes and the program listing. Rows below kHighlightClassCountItems are syntax classes that can
 * be switched off, while later rows are editor colours that stay on. The loading_ flag marks ticks
 * set by code, so they are not taken for the user's.
 */
#include "ide/ui/colours_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ide/listing_editor.h"
#include "ide/syntax_colours.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

TColoursWindow::TColoursWindow(Settings& settings) : TForm(QStringLiteral("ColoursWindow")), s_(settings) {
  Tag = 1;
  setWindowTitle(QStringLiteral("Colours"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 4, 8, 8);
  column->addWidget(new QLabel(QStringLiteral("Syntax Highlight Options"), client));
  auto* bevel = new QFrame(client);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  column->addWidget(bevel);
  list_ = new QListWidget(client);
  list_->setObjectName("CheckListBox1");
  // Rows are added in the order of the names, and the row number serves as the item index in the
  // settings calls.
  for (std::string_view name : ide::kColourItemNames) {
    auto* item = new QListWidgetItem(QString::fromUtf8(name.data(), static_cast<int>(name.size())), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
  column->addWidget(list_);
  column->addWidget(new QLabel(QStringLiteral("Colour"), client));
  image_ = new QLabel(client);
  image_->setObjectName("FastIMG1");
  image_->setFixedSize(ide::kPaletteWidth, ide::kPaletteHeight);
  // A plain label has no click signal, so its mouse presses are caught in eventFilter.
  image_->installEventFilter(this);
  column->addWidget(image_);
  auto* checks = new QVBoxLayout;
  bold_ = new QCheckBox(QStringLiteral("Boldface"), client);
  bold_->setObjectName("CheckBox1");
  italic_ = new QCheckBox(QStringLiteral("Italics"), client);
  italic_->setObjectName("CheckBox2");
  checks->addWidget(bold_);
  checks->addWidget(italic_);
  auto* row = new QHBoxLayout;
  auto* close = new QPushButton(QStringLiteral("Close"), client);
  close->setObjectName("Button1");
  auto* help = new QPushButton(QStringLiteral("Help"), client);
  help->setObjectName("Button2");
  row->addWidget(close, 0, Qt::AlignBottom);
  row->addWidget(help, 0, Qt::AlignBottom);
  row->addStretch(1);
  row->addLayout(checks);
  column->addLayout(row);
  connect(close, &QPushButton::clicked, this, &TColoursWindow::close);
  CloseOnEscape(this, close);
  connect(help, &QPushButton::clicked, this, [] {
    if (IdeServices* s = Services()) s->ShowHelp("options_editor_fonts.html#syntax");
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { DrawPalette(); });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The signal itemChanged also fires for ticks set by LoadChecks, which must not be written
    // back.
    if (loading_) return;
    const int row = list_->row(item);
    if (row >= ide::kHighlightClassCountItems) {
      // Restoring the tick emits itemChanged again; the flag makes that nested call return at
      // once.
      loading_ = true;
      item->setCheckState(Qt::Checked);  // the editor's colours cannot be switched off
      loading_ = false;
    } else {
      ide::SetItemOn(s_, row, item->checkState() == Qt::Checked);
    }
    Changed(false);
  });
  // Uses clicked, not toggled, as DrawPalette sets these boxes from code and that must not store
  // anything. DrawPalette also disables them unless a ticked syntax class is chosen, so the
  // current row is valid here.
  connect(bold_, &QCheckBox::clicked, this, [this] {
    ide::SetItemBold(s_, list_->currentRow(), bold_->isChecked());
    Changed(false);
  });
  connect(italic_, &QCheckBox::clicked, this, [this] {
    ide::SetItemItalic(s_, list_->currentRow(), italic_->isChecked());
    Changed(false);
  });
  setFixedWidth(275);
}

void TColoursWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // A show from the window system, such as a restore, needs no reload.
  if (e->spontaneous()) return;
  LoadChecks();
  DrawPalette();
}

void TColoursWindow::LoadChecks() {
  loading_ = true;
  for (int i = 0; i < ide::kColourItemCount; ++i)
    list_->item(i)->setCheckState(ide::ItemOn(s_, i) ? Qt::Checked : Qt::Unchecked);
  loading_ = false;
}

void TColoursWindow::DrawPalette() {
  IdeServices* services = Services();
  // Falls back to default colours while no services are available.
  const TSpectrumColours colours = services ? services->Colours() : TSpectrumColours{};
  const QColor menu = palette().color(QPalette::Window);
  const int item = list_->currentRow();
  // The current row is -1 when nothing is chosen; the palette is then drawn without a colour to
  // mark, as it is for an unticked item.
  const bool chosen = item >= 0 && item < ide::kColourItemCount;
  const bool on = chosen && list_->item(item)->checkState() == Qt::Checked;
  platform::TFastDIB dib;
  ide::DrawColourPalette(dib, colours, platform::Rgb(static_cast<uint8_t>(menu.red()), static_cast<uint8_t>(menu.green()),
                                                      static_cast<uint8_t>(menu.blue())),
                         on ? std::optional<int>(ide::ItemColour(s_, item)) : std::nullopt, !on);
  // Bold and italic apply to syntax classes alone, and only while the class is switched on.
  const bool styled = on && item < ide::kHighlightClassCountItems;
  bold_->setEnabled(styled);
  italic_->setEnabled(styled);
  bold_->setChecked(chosen && ide::ItemBold(s_, item));
  italic_->setChecked(chosen && ide::ItemItalic(s_, item));
  // The image merely wraps the pixels of dib, which ends with this method, so palette_ needs a
  // copy of its own.
  palette_ = QImage(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()),
                    QImage::Format_BGR888)
                 .copy();
  image_->setPixmap(QPixmap::fromImage(palette_));
  if (services)
    if (ide::ListingEditor* editor = services->Editor()) editor->DrawListing(true);
}

// Takes a point in the picture's own pixels and stores the colour found there for the chosen item.
// With no item chosen it only redraws.
void TColoursWindow::PaletteClick(int x, int y) {
  const int item = list_->currentRow();
  if (item >= 0 && item < ide::kColourItemCount) {
    ide::SetItemColour(s_, item, ide::PaletteColourAt(x, y, ide::kPaletteHeight));
    Changed(item >= ide::kHighlightClassCountItems);
    return;
  }
  DrawPalette();
}

void TColoursWindow::Changed(bool editorColours) {
  // The editor takes over its new colours before DrawPalette redraws the listing, so the redraw
  // already shows them.
  if (editorColours)
    if (IdeServices* services = Services())
      if (ide::ListingEditor* editor = services->Editor()) editor->UpdateEditorColours();
  DrawPalette();
}

bool TColoursWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == image_ && e->type() == QEvent::MouseButtonPress) {
    const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
    PaletteClick(p.x(), p.y());
    // Reports the press as handled; other events go on to the base class.
    return true;
  }
  return TForm::eventFilter(watched, e);
}

}  // namespace talvoc::ui
