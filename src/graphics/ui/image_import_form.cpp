/*
 * Runs the image import window: it builds the controls, passes their values and the mouse to an
 * ImageImporter, and repaints what the importer has produced. The importer does the picture work;
 * the form reads all controls into it before a control's handler runs, and calls Refresh
 * afterwards. Pictures arrive by the Open button, a drop or PasteBitmap, and all three go through
 * Button1Click. Okay writes the result into the ScrPaint stored by Prepare and reports it through
 * the done hook; closing the window releases the importer's picture.
 */
#include "graphics/ui/image_import_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include "files/file_ui.h"
#include "graphics/scr_paint.h"
#include "ui/ide_services.h"

namespace talvoc::ui {

using graphics::ImageImporter;

// --- The bitmap view ------------------------------------------------------------------------

TBitmapView::TBitmapView(const platform::TFastDIB& bitmap, QWidget* parent) : QWidget(parent), bitmap_(bitmap) {
  // The size is taken once, so the bitmap must already have its dimensions when the view is made;
  // a later change of the bitmap's size does not resize the view.
  setFixedSize(bitmap.Width(), bitmap.Height());
  // Without tracking Qt sends moves only while a button is held, and Moved would miss plain
  // hovering.
  setMouseTracking(true);
}

QSize TBitmapView::sizeHint() const { return {bitmap_.Width(), bitmap_.Height()}; }

void TBitmapView::paintEvent(QPaintEvent*) {
  if (bitmap_.Empty()) return;
  // QImage takes the first row in memory as the top one, so a bottom-up bitmap is mirrored before
  // it is drawn. Any depth other than 24 is read as 32 bits.
  const QImage image(bitmap_.Bits(), bitmap_.Width(), bitmap_.Height(), static_cast<qsizetype>(bitmap_.BytesPerLine()),
                     bitmap_.Bpp() == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap_.BottomUp() ? image.mirrored() : image);
}

void TBitmapView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && Pressed) Pressed(e->position().toPoint().x(), e->position().toPoint().y());
}

void TBitmapView::mouseMoveEvent(QMouseEvent* e) {
  // There is no button test here: Moved runs for hovering as well as dragging, and its receiver
  // has to tell them apart.
  if (Moved) Moved(e->position().toPoint().x(), e->position().toPoint().y());
}

void TBitmapView::mouseReleaseEvent(QMouseEvent* e) {
  // Only the left button counts, to match mousePressEvent; letting go of another button in
  // mid-drag does not end the drag.
  if (e->button() == Qt::LeftButton && Released) Released();
}

void TBitmapView::leaveEvent(QEvent*) {
  if (Left) Left();
}

// --- The window --------------------------------------------------------------------------------

namespace {

QSlider* TrackBar(const char* name, int low, int high, int value, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::fromLatin1(name));
  // The range comes before the value because QSlider clamps to its current range, 0 to 99 by
  // default: a saturation of 256 set first would end up as 99.
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

QLabel* ValueLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setMinimumWidth(32);
  return l;
}

QCheckBox* CheckBox(const char* name, const char* caption, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QComboBox* Combo(const char* name, std::initializer_list<const char*> items, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  // An item's position is its meaning: ReadControls uses the index, not the text, so items must
  // keep their order.
  for (const char* item : items) c->addItem(QString::fromLatin1(item));
  return c;
}

}  // namespace

TBMPImportForm::TBMPImportForm() : TForm(QStringLiteral("BMPImportForm")) {
  setWindowTitle(QStringLiteral("Import Image File"));
  setAcceptDrops(true);
  auto* central = new QWidget(this);
  setCentralWidget(central);

  // Each view is given one of the importer's bitmaps here; Refresh later only asks for a repaint
  // and hands nothing over.
  sourceView_ = new TBitmapView(Importer.SourceView, central);
  sourceView_->setObjectName(QStringLiteral("FastIMG1"));
  convertedView_ = new TBitmapView(Importer.ConvertedView, central);
  convertedView_->setObjectName(QStringLiteral("FastIMG2"));
  swatch_ = new TBitmapView(Importer.Swatch, central);
  swatch_->setObjectName(QStringLiteral("FastIMG3"));

  open_ = Button("Button1", "Open...", central);
  reset_ = Button("Button2", "Reset", central);
  ok_ = Button("Button4", "Okay", central);
  cancel_ = Button("Button3", "Cancel", central);
  // The sliders hold the importer's raw units. Saturation is neutral at 256 and gamma is in
  // hundredths, so 100 is a gamma of 1; SetTrackBars converts both for the labels.
  brightness_ = TrackBar("TrackBar5", -255, 255, 0, central);
  contrast_ = TrackBar("TrackBar1", -128, 255, 0, central);
  saturation_ = TrackBar("TrackBar2", 0, 512, 256, central);
  gamma_ = TrackBar("TrackBar3", 0, 300, 100, central);
  brightnessValue_ = ValueLabel("Label9", central);
  contrastValue_ = ValueLabel("Label10", central);
  saturationValue_ = ValueLabel("Label11", central);
  gammaValue_ = ValueLabel("Label12", central);
  matching_ = Combo("ComboBox3", {"RGB", "HSV", "Threshold", "Back+Colour"}, central);
  dithering_ = new QComboBox(central);
  dithering_->setObjectName(QStringLiteral("ComboBox2"));
  // The list is filled from the importer's own names, so the index chosen is the dither number
  // passed back to it.
  for (const char* name : graphics::kDitherNames) dithering_->addItem(QString::fromLatin1(name));
  scaling_ = Combo("ComboBox1", {"Point sampling", "Bilinear filtering"}, central);
  scaleUp_ = CheckBox("CheckBox1", "Scale up", central);
  superSaturate_ = CheckBox("CheckBox5", "Super-saturate", central);
  allowBright_ = CheckBox("CheckBox2", "Allow BRIGHT", central);
  greyscale_ = CheckBox("CheckBox3", "Greyscale", central);
  makeSelection_ = CheckBox("CheckBox4", "Make selection", central);
  status_ = new QLabel(central);
  status_->setObjectName(QStringLiteral("Label7"));

  // Layout: the two views side by side, the adjustments under the source
  // view, the conversion options under the converted one.
  auto* grid = new QGridLayout(central);
  grid->addWidget(new QLabel(QStringLiteral("Original Image"), central), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Converted Image"), central), 0, 1);
  grid->addWidget(sourceView_, 1, 0);
  grid->addWidget(convertedView_, 1, 1);
  auto* adjust = new QGridLayout;
  const std::pair<const char*, std::pair<QSlider*, QLabel*>> bars[] = {
      {"Brightness", {brightness_, brightnessValue_}},
      {"Contrast", {contrast_, contrastValue_}},
      {"Saturation", {saturation_, saturationValue_}},
      {"Gamma", {gamma_, gammaValue_}}};
  int row = 0;
  for (const auto& [caption, controls] : bars) {
    adjust->addWidget(new QLabel(QString::fromLatin1(caption), central), row, 0);
    adjust->addWidget(controls.first, row, 1);
    adjust->addWidget(controls.second, row, 2);
    ++row;
  }
  auto* leftButtons = new QHBoxLayout;
  leftButtons->addWidget(open_);
  leftButtons->addWidget(reset_);
  leftButtons->addStretch();
  // After the four bars row is 4, so the buttons take the next free row, across all three columns.
  adjust->addLayout(leftButtons, row, 0, 1, 3);
  grid->addLayout(adjust, 2, 0);
  auto* options = new QGridLayout;
  options->addWidget(new QLabel(QStringLiteral("Colour matching:"), central), 0, 0);
  options->addWidget(matching_, 0, 1);
  options->addWidget(new QLabel(QStringLiteral("Dithering: "), central), 1, 0);
  options->addWidget(dithering_, 1, 1);
  options->addWidget(new QLabel(QStringLiteral("Scaling: "), central), 2, 0);
  options->addWidget(scaling_, 2, 1);
  auto* boxes = new QHBoxLayout;
  for (QCheckBox* c : {scaleUp_, superSaturate_, allowBright_, greyscale_}) boxes->addWidget(c);
  options->addLayout(boxes, 3, 0, 1, 2);
  grid->addLayout(options, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Background colour"), central), 3, 0);
  grid->addWidget(swatch_, 4, 0);
  grid->addWidget(makeSelection_, 4, 1);
  auto* bottom = new QHBoxLayout;
  // The stretch of 1 gives the status text the spare width and keeps the buttons at the right.
  bottom->addWidget(status_, 1);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  grid->addLayout(bottom, 5, 0, 1, 2);

  // Events. Both views map a control point to the view point (x - 2, y - 2).
  using Press = void (ImageImporter::*)(int, int);
  using Release = void (ImageImporter::*)();
  // The importer's handlers come in as member pointers, so both views share this wiring. A press
  // at (10, 7) reaches the importer as (8, 5), and one at (0, 1) as (-2, -1). Qt keeps sending
  // moves to the pressed view during a drag, so points beyond its edges arrive too.
  const auto bindView = [this](TBitmapView* view, Press down, Press move, Release up) {
    view->Pressed = [this, down](int x, int y) {
      (Importer.*down)(x - 2, y - 2);
      Refresh();
    };
    view->Moved = [this, move](int x, int y) {
      (Importer.*move)(x - 2, y - 2);
      Refresh();
    };
    view->Released = [this, up] {
      (Importer.*up)();
      Refresh();
    };
  };
  bindView(sourceView_, &ImageImporter::CropMouseDown, &ImageImporter::CropMouseMove, &ImageImporter::CropMouseUp);
  bindView(convertedView_, &ImageImporter::PlaceMouseDown, &ImageImporter::PlaceMouseMove,
           &ImageImporter::PlaceMouseUp);
  for (TBitmapView* view : {sourceView_, convertedView_})
    view->Left = [this] {
      Importer.LeaveView();
      Refresh();
    };
  // The swatch passes its points on unshifted, unlike the two large views.
  swatch_->Pressed = [this](int x, int y) {
    ReadControls();
    Importer.SwatchClick(x, y, MenuColour());
    Refresh();
  };
  connect(open_, &QPushButton::clicked, this, [this] { Button1Click(true); });
  connect(reset_, &QPushButton::clicked, this, [this] { Reset(); });
  connect(ok_, &QPushButton::clicked, this, [this] { Okay(); });
  // Cancel only closes: the done hook is not called, and nothing is written to the paint program.
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
  // Escape is Cancel, whichever control has the focus.
  CloseOnEscape(this);
  for (QSlider* s : {brightness_, contrast_, saturation_, gamma_}) {
    // valueChanged also fires when code moves a slider; settingControls_ lets TrackBarChanged
    // ignore those changes.
    connect(s, &QSlider::valueChanged, this, [this] { TrackBarChanged(); });
    s->installEventFilter(this);
  }
  // A control change: the controls read into the importer, its handler, the views.
  const auto forward = [this](void (ImageImporter::*handler)()) {
    // The returned lambda holds its own copy of handler, so it stays usable after forward has
    // returned.
    return [this, handler] {
      ReadControls();
      (Importer.*handler)();
      Refresh();
    };
  };
  connect(scaling_, &QComboBox::currentIndexChanged, this, forward(&ImageImporter::ScalingChanged));
  for (QComboBox* c : {matching_, dithering_})
    connect(c, &QComboBox::currentIndexChanged, this, forward(&ImageImporter::ConversionChanged));
  for (QCheckBox* c : {allowBright_, greyscale_})
    connect(c, &QCheckBox::toggled, this, forward(&ImageImporter::ConversionChanged));
  for (QCheckBox* c : {scaleUp_, superSaturate_})
    connect(c, &QCheckBox::toggled, this, forward(&ImageImporter::ScaleOptionChanged));
  connect(makeSelection_, &QCheckBox::toggled, this, [this] {
    ReadControls();
    // The importer gets the current picture only when a paint program is set and a tab is open;
    // otherwise it gets null.
    Importer.MakeSelectionChanged(paint_ && paint_->CurrentTab >= 0 ? &paint_->CurrentImage() : nullptr);
    Refresh();
  });
  // The value labels are still empty at this point; this call fills them along with the sliders.
  SetTrackBars({});
  Importer.DrawBackgroundSwatch(MenuColour());
}

// A Ui set on the form wins over the shared services. The result can be null, which Button1Click
// checks.
FileUi* TBMPImportForm::FileUiToUse() const {
  if (Ui) return Ui;
  return Services() ? &Services()->Ui() : nullptr;
}

uint32_t TBMPImportForm::MenuColour() const { return palette().color(QPalette::Window).rgb() & 0xFFFFFF; }

void TBMPImportForm::ReadControls() {
  // The amounts go in by position: saturation, contrast, brightness, gamma. This differs from the
  // order on screen, and a swap would still compile.
  Importer.Effects = {saturation_->value(), contrast_->value(), brightness_->value(), gamma_->value()};
  Importer.Bilinear = scaling_->currentIndex() == 1;
  Importer.ScaleUp = scaleUp_->isChecked();
  Importer.SuperSaturate = superSaturate_->isChecked();
  Importer.AllowBright = allowBright_->isChecked();
  Importer.Greyscale = greyscale_->isChecked();
  Importer.MakeSelection = makeSelection_->isChecked();
  // currentIndex() is -1 when nothing is chosen; max turns that into the first entry.
  Importer.Matching = static_cast<graphics::ColourMatching>(std::max(matching_->currentIndex(), 0));
  Importer.Dither = std::max(dithering_->currentIndex(), 0);
}

void TBMPImportForm::SetTrackBars(const graphics::EffectAmounts& a) {
  // The flag must cover all four setValue calls. The argument is often Importer.Effects itself,
  // and a handler running after the first call would read the half-set sliders back into it,
  // replacing the amounts not yet applied with the old ones.
  settingControls_ = true;
  saturation_->setValue(a.Saturation);
  contrast_->setValue(a.Contrast);
  brightness_->setValue(a.Lightness);
  gamma_->setValue(a.Gamma);
  settingControls_ = false;
  brightnessValue_->setText(QString::number(a.Lightness));
  contrastValue_->setText(QString::number(a.Contrast));
  // Shown relative to neutral: 256 reads as 0, and 0 as -256.
  saturationValue_->setText(QString::number(a.Saturation - 256));
  // A slider at 150 reads as 1.5.
  gammaValue_->setText(QString::number(a.Gamma / 100.0));
}

void TBMPImportForm::TrackBarChanged() {
  if (settingControls_) return;
  ReadControls();
  // The sliders already hold these values, so this only brings the labels up to date.
  SetTrackBars(Importer.Effects);
  Importer.EffectsChanged();
  Refresh();
}

void TBMPImportForm::Refresh() {
  status_->setText(QString::fromStdString(Importer.Status));
  // update() merely queues a paint, so several calls in one handler cost a single repaint.
  sourceView_->update();
  convertedView_->update();
  swatch_->update();
}

// With ask false the name must already be in TransferFileName, as PasteBitmap and dropEvent
// arrange.
void TBMPImportForm::Button1Click(bool ask) {
  FileUi* ui = FileUiToUse();
  if (!ui) return;
  if (ask) {
    TransferFileName = FileDialog(*ui, "Import image", ftImage | ftAll, TransferFileName, false, false);
    // An empty name ends the step before the importer is touched, so the picture on show stays.
    if (TransferFileName.empty()) return;
  }
  ReadControls();
  // The sliders follow the importer's amounts only after a successful opening. Refresh runs either
  // way, so the status text is also current after a failure.
  if (Importer.OpenPicture(*ui, TransferFileName)) SetTrackBars(Importer.Effects);
  Refresh();
}

void TBMPImportForm::Reset() {
  // The sliders go first: ReadControls then carries the default amounts into the importer, where
  // the opposite order would carry the old ones.
  SetTrackBars({});
  ReadControls();
  Importer.Reset();
  Refresh();
}

void TBMPImportForm::Prepare(graphics::ScrPaint& paint, UndoHook pushUndo, DoneHook done) {
  // Only the address is kept, so paint must outlive its use by this window.
  paint_ = &paint;
  pushUndo_ = std::move(pushUndo);
  done_ = std::move(done);
}

void TBMPImportForm::ImportInto(graphics::ScrPaint& paint, UndoHook pushUndo, DoneHook done, QWidget* owner) {
  // The target and hooks are stored before the window shows, because showEvent can run the
  // selection box's handler, which uses paint_.
  Prepare(paint, std::move(pushUndo), std::move(done));
  CentreForm(this, owner);
  ShowForm(this, true);
}

void TBMPImportForm::PasteBitmap(const platform::TFastDIB& bitmap, graphics::ScrPaint& paint, UndoHook pushUndo,
                                 DoneHook done, QWidget* owner) {
  Prepare(paint, std::move(pushUndo), std::move(done));
  // The bitmap has to be in place before Button1Click(false), which hands the importer only the
  // name.
  Importer.SourceImage = bitmap;
  TransferFileName = graphics::kPastedPictureName;
  Button1Click(false);
  CentreForm(this, owner);
  ShowForm(this, true);
}

void TBMPImportForm::Okay() {
  ReadControls();
  ImageImporter::Written written = ImageImporter::Written::Nothing;
  if (paint_) written = Importer.ImportInto(*paint_, pushUndo_);
  // The hook runs even without a paint program, and is then told that nothing was written.
  if (done_) done_(written);
  // Closing comes last because hideEvent releases the picture that ImportInto reads.
  close();
}

void TBMPImportForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // The importer needs the current control values before Show runs.
  ReadControls();
  if (Importer.Show(MenuColour())) {
    // Unticking runs the box's handler, as a click would.
    makeSelection_->setChecked(false);
  }
  Refresh();
}

// Closed (Okay, Cancel, Escape): the window gives back its picture.
void TBMPImportForm::hideEvent(QHideEvent* e) {
  TForm::hideEvent(e);
  // A spontaneous hide comes from the window system, for example on minimising; the picture must
  // survive that.
  if (!e->spontaneous()) Importer.Release();
}

void TBMPImportForm::dragEnterEvent(QDragEnterEvent* e) {
  // Any URL is let in here; dropEvent does the closer checks.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TBMPImportForm::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  // Only the first of several dropped files is considered, and it must be a local one.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  e->acceptProposedAction();
  const std::string name = urls.front().toLocalFile().toStdString();
  // A refused file leaves TransferFileName as it was, so the next Open dialog still starts from
  // the earlier name.
  if (!Importer.AcceptsDrop(name)) return;
  TransferFileName = name;
  Button1Click(false);
}

bool TBMPImportForm::eventFilter(QObject* watched, QEvent* e) {
  // A track bar taking the focus hands it to Okay, so Enter still confirms.
  if (e->type() == QEvent::FocusIn && qobject_cast<QSlider*>(watched)) ok_->setFocus();
  // The focus event is not swallowed here; the base class decides whether it goes on to the
  // slider.
  return TForm::eventFilter(watched, e);
}

}  // namespace talvoc::ui
