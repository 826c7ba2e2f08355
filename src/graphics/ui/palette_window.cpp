/*
 * Builds the window in which the emulation's 64 ULAplus colours are viewed, changed and exported.
 * One bitmap, dib_, holds both the entries and the colours on offer: DrawPalette paints it from
 * the display's palette and hands it to the picture widget, whose presses come back to
 * PaletteClicked and are told apart by HitPalette. The window keeps no palette of its own, so a
 * change goes to the display first and the picture is drawn again afterwards. SelectedEntry links
 * the two halves: a press on an entry sets it, a press on a colour writes to it.
 */
#include "graphics/ui/palette_window.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/machine.h"
#include "core/render.h"
#include "graphics/ula_palette.h"
#include "ui/controls.h"

namespace talvoc::ui {

namespace {

constexpr const char* kCaption = "Ula64 Palette Editor";

}  // namespace

TPalettePicture::TPalettePicture(QWidget* parent) : QWidget(parent) {
  setObjectName("PresetPalette");
  setFixedSize(graphics::kPalettePictureWidth, graphics::kPalettePictureHeight);
}

// The QImage built on the DIB's memory only borrows it; mirrored() puts the top row first and
// gives image_ pixels of its own, so the DIB may be drawn again after the call.
void TPalettePicture::SetPicture(const platform::TFastDIB& dib) {
  // 24-bit rows stored bottom first, blue green red.
  image_ = QImage(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()),
                  QImage::Format_BGR888)
               .mirrored();
  update();
}

QSize TPalettePicture::sizeHint() const {
  return {graphics::kPalettePictureWidth, graphics::kPalettePictureHeight};
}

void TPalettePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

// The picture is drawn unscaled at 0, 0, so the widget coordinates passed on are also the bitmap's
// and HitPalette can use them directly.
void TPalettePicture::mousePressEvent(QMouseEvent* e) {
  // Any button, as the picture has no other use for them.
  if (Pressed) Pressed(e->position().toPoint().x(), e->position().toPoint().y());
}

TUlaColoursWindow::TUlaColoursWindow(Machine& m, Display& screen)
    : TForm("UlaColoursWindow"), m_(m), screen_(screen) {
  setWindowTitle(QString::fromLatin1(kCaption));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(10, 8, 10, 8);

  auto* headings = new QGridLayout;
  auto* mine = new QLabel(QStringLiteral("My Ula64 Palette"), client);
  mine->setObjectName("Label2");
  auto* available = new QLabel(QStringLiteral("Available Colours"), client);
  available->setObjectName("Label1");
  headings->addWidget(mine, 0, 0);
  headings->addWidget(available, 0, 1);
  headings->addWidget(NewSunkenLine(client), 1, 0);
  headings->addWidget(NewSunkenLine(client), 1, 1);
  headings->setColumnMinimumWidth(0, 290);
  column->addLayout(headings);

  picture_ = new TPalettePicture(client);
  picture_->Pressed = [this](int x, int y) { PaletteClicked(x, y); };
  column->addWidget(picture_);

  // Preset names: built, never shown.
  auto* presetRow = new QHBoxLayout;
  presets_ = new QComboBox(client);
  presets_->setObjectName("ComboBox1");
  presets_->setEditable(true);
  presets_->setEditText(QStringLiteral("Untitled Preset"));
  addPreset_ = new QPushButton(QStringLiteral("Add"), client);
  addPreset_->setObjectName("Button4");
  deletePreset_ = new QPushButton(QStringLiteral("Delete"), client);
  deletePreset_->setObjectName("Button3");
  for (QWidget* w : {static_cast<QWidget*>(presets_), static_cast<QWidget*>(addPreset_),
                     static_cast<QWidget*>(deletePreset_)}) {
    presetRow->addWidget(w);
    w->hide();
  }
  column->addLayout(presetRow);
  connect(addPreset_, &QPushButton::clicked, this, &TUlaColoursWindow::AddPreset);
  connect(deletePreset_, &QPushButton::clicked, this, &TUlaColoursWindow::DeletePreset);
  connect(presets_, &QComboBox::currentIndexChanged, this, [this] { ResetPalette(); });

  auto* panel = new QFrame(client);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* panelRow = new QHBoxLayout(panel);
  panelRow->setContentsMargins(2, 2, 2, 2);
  status_ = new QLineEdit(QStringLiteral("Entry: 0 = 122  OUT 48955, 0: OUT 65339, 122"), panel);
  status_->setObjectName("Edit2");
  status_->setReadOnly(true);
  panelRow->addWidget(status_);
  column->addWidget(panel);

  auto* buttons = new QHBoxLayout;
  auto* startLabel = new QLabel(QStringLiteral("Start Line:"), client);
  startLabel->setObjectName("Label3");
  startLine_ = new QLineEdit(QStringLiteral("9990"), client);
  startLine_->setObjectName("Edit1");
  startLine_->setMaximumWidth(70);
  export_ = new QPushButton(QStringLiteral("Export to Basic"), client);
  export_->setObjectName("Button2");
  close_ = new QPushButton(QStringLiteral("Close"), client);
  close_->setObjectName("Button1");
  buttons->addWidget(startLabel);
  buttons->addWidget(startLine_);
  buttons->addWidget(export_);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  column->addLayout(buttons);
  connect(export_, &QPushButton::clicked, this, &TUlaColoursWindow::ExportToBasic);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  CloseOnEscape(this, close_);
  DrawPalette();
}

void TUlaColoursWindow::showEvent(QShowEvent* e) {
  // Entry 0 selected, and the status line tells of it, as a click on it does.
  SelectedEntry = 0;
  DescribeSelectedEntry();
  DrawPalette();
  TForm::showEvent(e);
}

void TUlaColoursWindow::DescribeSelectedEntry() {
  // The display holds finished colours, so FindColour has to turn the entry's colour back into the
  // number that EntryText prints. SelectedEntry must stay within 0 to 63, as it indexes the
  // palette directly.
  const int colour = graphics::FindColour(screen_.UlaPlusPalette[static_cast<size_t>(SelectedEntry)]);
  status_->setText(QString::fromStdString(graphics::EntryText(SelectedEntry, colour)));
}

void TUlaColoursWindow::DrawPalette() {
  const QColor face = palette().color(QPalette::Button);
  // The fixed-size span ties this to a palette of exactly 64 entries. The mask drops the alpha
  // byte that QColor::rgb() sets, so 0xFFF0F0F0 becomes 0xF0F0F0.
  graphics::DrawPalette(dib_, std::span<const uint32_t, 64>(screen_.UlaPlusPalette), SelectedEntry,
                        face.rgb() & 0xFFFFFF);
  picture_->SetPicture(dib_);
}

void TUlaColoursWindow::PaletteClicked(int x, int y) {
  const graphics::PaletteHit hit = graphics::HitPalette(x, y);
  if (hit.What == graphics::PaletteHit::Colour) {
    status_->setText(QString::fromStdString(graphics::ColourSetText(SelectedEntry, hit.Index)));
    // The byte, the palette entry, the filters' tables and the picture together.
    screen_.SetUlaPlusColour(m_, SelectedEntry, static_cast<uint8_t>(hit.Index));
  } else if (hit.What == graphics::PaletteHit::Entry) {
    SelectedEntry = hit.Index;
    DescribeSelectedEntry();
  } else {
    // A press on neither an entry nor a colour changes nothing, so the redraw is skipped.
    return;
  }
  DrawPalette();
}

void TUlaColoursWindow::ExportToBasic() {
  // An empty result means the text was not accepted as a line number; the user is told and nothing
  // is exported.
  const std::optional<int> line = graphics::ParseStartLine(startLine_->text().toStdString());
  if (!line) {
    QMessageBox::warning(this, QString::fromLatin1(kCaption),
                         QStringLiteral("The start line must be a whole number from 1 to 9999."));
    return;
  }
  const std::string text =
      graphics::PaletteBasicLine(*line, std::span<const uint32_t, 64>(screen_.UlaPlusPalette));
  // The one line travels as a list of one, the form ExportLines takes. With no receiver set,
  // nothing happens.
  if (ExportLines) ExportLines({text});
}

// A ULAplus byte has green in bits 7 to 5, red in 4 to 2 and blue in 1 to 0, so 4 * i puts the low
// three bits of i into red and the next three into green. Entry 10 gets 40, which is red 2 and
// green 1; the last entry, 63, gets 252 and still fits the byte.
void TUlaColoursWindow::ResetPalette() {
  // Entry i gets red i mod 8, green i div 8, blue 0.
  for (int i = 0; i < graphics::kUlaPlusEntries; ++i)
    screen_.SetUlaPlusColour(m_, i, static_cast<uint8_t>(4 * i));
  DrawPalette();
}

void TUlaColoursWindow::AddPreset() {
  ResetPalette();
  const QString name = presets_->currentText();
  if (presets_->findText(name) >= 0) {
    QMessageBox::information(this, QString::fromLatin1(kCaption),
                             QStringLiteral("Preset already exists in the list. Please use a different name."));
  } else {
    presets_->addItem(name);
  }
}

void TUlaColoursWindow::DeletePreset() {
  const int at = presets_->findText(presets_->currentText());
  if (at >= 0) {
    presets_->removeItem(at);
  } else {
    QMessageBox::information(this, QString::fromLatin1(kCaption), QStringLiteral("Preset not found in the list."));
  }
}

}  // namespace talvoc::ui
