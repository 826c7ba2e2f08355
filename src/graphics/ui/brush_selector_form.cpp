/*
 * Lets the user pick a pen when Mode is 0, and otherwise a fill pattern or gradient, from a
 * library of shapes and a set of sliders. FormShow rebuilds the library, marks the items that
 * match what paint_ now uses and, for a pen, loads the sliders while Loading keeps their handlers
 * from storing anything. After that the pen handlers update the form's own copies, and
 * UpdatePenPreview has paint_ build the shape and draws it. Library clicks use the pointer
 * position last recorded in lastPoint_. Okay clears Cancelled and copies the pen values to paint_;
 * the gradient settings are read straight from the controls.
 */
#include "graphics/ui/brush_selector_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "graphics/brush_shapes.h"
#include "graphics/scr_paint.h"
#include "graphics/ui/draw_text.h"
#include "graphics/udg_set.h"

namespace talvoc::ui {

namespace {

// The controls are placed by fixed coordinates within this size, so a change here means moving
// them too.
constexpr int kClientWidth = 301, kClientHeight = 334;
// Each side is used for the widget and again for the bitmap or level map drawn into it; the two
// must agree, as pictures are painted unscaled.
constexpr int kPreviewSide = 42, kGradientSide = 128;
// Built from the code point, so the sign does not depend on the encoding of the source text.
const QString kDegree = QString(QChar(0xB0));

// The order is significant: the list index is passed to the gradient builder as the dither method.
// The constructor starts with index 4, "16 Level Ordered".
const char* const kDitherMethods[] = {"Random Dot",       "Diagonal",         "Clustered", "Dispersed",
                                      "16 Level Ordered", "64 Level Ordered", "Floyd-Steinberg", "Jarvis",
                                      "Stucki",           "Burkes",           "Sierra-3",  "Sierra-2",
                                      "Sierra Filter Lite", "Atkinson",       "Stevenson-Arce"};

// The size is adjusted after the font is set, since bold text is wider. The labels are in no
// layout, so code that changes a text later has to call adjustSize again or the new text may be
// cut off.
QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, bool bold = false, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  l->move(x, y);
  l->adjustSize();
  return l;
}

// No value is set: setRange pulls the slider's default of 0 into the range, so a 1 to 32 slider
// starts at 1 and a 0 to 359 one at 0.
QSlider* MakeTrackBar(const char* name, QWidget* parent, int min, int max, int page, QRect where) {
  auto* t = new QSlider(Qt::Horizontal, parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setRange(min, max);
  t->setPageStep(page);
  t->setGeometry(where);
  return t;
}

QWidget* MakePanel(const char* name, QWidget* parent, QRect where) {
  auto* p = new QWidget(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setGeometry(where);
  return p;
}

// Hands the new picture back through image; the scroll area owns it from setWidget on. The picture
// is not resized with the box, so its own size decides how far the box scrolls. With the
// horizontal bar off, a picture wider than the viewport would be cut off, which is why
// BuildLibrary works out the width to build for.
QScrollArea* MakeScrollBox(const char* name, const char* imageName, QWidget* parent, QRect where,
                           TLibraryImage*& image) {
  auto* s = new QScrollArea(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setGeometry(where);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setWidgetResizable(false);
  image = new TLibraryImage;
  image->setObjectName(QString::fromLatin1(imageName));
  s->setWidget(image);
  return s;
}

// A 32-bit grey picture of a level map (row 0 the bottom row).
void ShowLevels(const graphics::LevelMap& map, platform::TFastDIB& bitmap) {
  bitmap.SetSize(map.Width, map.Height, 32);
  for (int y = 0; y < map.Height; ++y)
    for (int x = 0; x < map.Width; ++x) {
      // The map's rows run upwards and the bitmap's downwards: in a map 128 high, bitmap row 0
      // takes map row 127 and row 127 takes map row 0. Equal red, green and blue make the level a
      // grey.
      const uint8_t v = map.At(x, map.Height - 1 - y);
      bitmap.SetPixel(x, y, platform::Rgb(v, v, v));
    }
}

}  // namespace

// --- The library pictures -------------------------------------------------------------

TLibraryImage::TLibraryImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

// The QImage only wraps the bitmap's memory, which is enough as it is drawn at once. Its format
// needs four bytes a pixel, so bitmaps of another depth are not drawn. Painting at 0, 0 without
// scaling makes mouse positions on the widget equal to bitmap positions.
void TLibraryImage::paintEvent(QPaintEvent*) {
  if (Bitmap.Empty() || Bitmap.Bpp() != 32) return;
  QPainter p(this);
  p.drawImage(0, 0, QImage(Bitmap.Bits(), Bitmap.Width(), Bitmap.Height(), static_cast<qsizetype>(Bitmap.BytesPerLine()),
                           QImage::Format_RGB32));
}

void TLibraryImage::mouseMoveEvent(QMouseEvent* e) {
  if (OnMove) OnMove(e->position().toPoint().x(), e->position().toPoint().y());
}

// OnMove has to come before OnClick: the form's click handlers ignore the coordinates they are
// given and use the point OnMove stored. Without it, a press that followed no move would act on an
// old position.
void TLibraryImage::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The press is where the pointer last was.
  if (OnMove) OnMove(e->position().toPoint().x(), e->position().toPoint().y());
  if (OnClick) OnClick(e->position().toPoint().x(), e->position().toPoint().y());
}

// Qt delivers an ordinary press before the double click, so the item under the pointer has already
// been selected when this runs.
void TLibraryImage::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(e->position().toPoint().x(), e->position().toPoint().y());
}

// --- The window ---------------------------------------------------------------------------

TBrushSelectorForm::TBrushSelectorForm(graphics::ScrPaint& paint, std::span<const uint8_t> memory,
                                       std::span<const uint8_t> captionFont,
                                       std::function<const graphics::UdgSet*()> editor)
    : TForm(QStringLiteral("BrushSelectorForm")),
      paint_(paint),
      memory_(memory),
      captionFont_(captionFont),
      editor_(std::move(editor)) {
  setWindowTitle(QStringLiteral("Set Pen style"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  setFixedSize(kClientWidth, kClientHeight);

  // Fetched once and handed to each library build. The number of default pens also tells
  // FormShow's pattern search where the other items begin.
  DefaultPens = graphics::DefaultPens();
  DefaultFills = graphics::DefaultFills();

  // The pen pages.
  PageControl1 = new QTabWidget(client);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(4, 4, 293, 290);
  auto* page1 = new QWidget;
  page1->setObjectName(QStringLiteral("TabSheet1"));
  auto* page2 = new QWidget;
  page2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(page1, QStringLiteral("Pen style"));
  PageControl1->addTab(page2, QStringLiteral("Pen Fill Style"));

  MakeLabel(QStringLiteral("Pen style"), page1, 8, 8, true);
  ComboBox1 = new QComboBox(page1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({QStringLiteral("Round"), QStringLiteral("Square"), QStringLiteral("Graphical")});
  ComboBox1->setGeometry(8, 28, 120, 22);
  FastIMG2 = new TLibraryImage(page1);
  FastIMG2->setObjectName(QStringLiteral("FastIMG2"));
  FastIMG2->setGeometry(230, 6, kPreviewSide, kPreviewSide);

  // Panel1 and Panel2 fill the same rectangle; ComboBox1Change shows the sliders or the shape
  // library, never both.
  Panel1 = MakePanel("Panel1", page1, QRect(0, 54, 287, 150));
  MakeLabel(QStringLiteral("Pen Options"), Panel1, 8, 2, true);
  auto* bevel = new QFrame(Panel1);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setGeometry(8, 20, 271, 2);
  MakeLabel(QStringLiteral("Size"), Panel1, 8, 28);
  TrackBar1 = MakeTrackBar("TrackBar1", Panel1, 1, 32, 8, QRect(8, 46, 200, 22));
  TrackBar3 = MakeTrackBar("TrackBar3", Panel1, 1, 32, 8, QRect(8, 70, 200, 22));
  Label4 = MakeLabel(QStringLiteral("1x1"), Panel1, 216, 58, false, "Label4");
  MakeLabel(QStringLiteral("Rotation"), Panel1, 8, 98);
  // Stops at 359 because 360 degrees would be the same angle as 0.
  TrackBar2 = MakeTrackBar("TrackBar2", Panel1, 0, 359, 1, QRect(8, 116, 200, 26));
  TrackBar2->setTickPosition(QSlider::TicksBelow);
  TrackBar2->setTickInterval(10);
  Label6 = MakeLabel(QStringLiteral("0") + kDegree, Panel1, 216, 120, false, "Label6");

  Panel2 = MakePanel("Panel2", page1, QRect(0, 54, 287, 150));
  ScrollBox1 = MakeScrollBox("ScrollBox1", "FastIMG1", Panel2, QRect(4, 0, 279, 150), FastIMG1);

  MakeLabel(QStringLiteral("Density"), page1, 8, 212);
  TrackBar4 = MakeTrackBar("TrackBar4", page1, 0, 100, 10, QRect(8, 230, 200, 22));
  Label10 = MakeLabel(QStringLiteral("100%"), page1, 216, 232, false, "Label10");

  ScrollBox2 = MakeScrollBox("ScrollBox2", "FastIMG3", page2, QRect(4, 4, 279, 250), FastIMG3);

  CheckBox1 = new QCheckBox(QStringLiteral("Centre on mouse"), client);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(8, 302, 130, 22);

  // The fill page.
  Panel5 = MakePanel("Panel5", client, QRect(4, 4, 293, 290));
  MakeLabel(QStringLiteral("Fill Style"), Panel5, 8, 8, true);
  ComboBox2 = new QComboBox(Panel5);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->addItems({QStringLiteral("Pattern"), QStringLiteral("Gradient")});
  ComboBox2->setGeometry(100, 4, 120, 22);
  // Shares its rectangle with Panel6, and ComboBox2Change picks the visible one.
  Panel4 = MakePanel("Panel4", Panel5, QRect(0, 32, 293, 258));
  ScrollBox3 = MakeScrollBox("ScrollBox3", "FastIMG4", Panel4, QRect(4, 0, 285, 254), FastIMG4);
  Panel6 = MakePanel("Panel6", Panel5, QRect(0, 32, 293, 258));
  FastIMG5 = new TLibraryImage(Panel6);
  FastIMG5->setObjectName(QStringLiteral("FastIMG5"));
  FastIMG5->setGeometry(8, 4, kGradientSide, kGradientSide);
  RadioGroup1 = new QGroupBox(QStringLiteral(" Gradient Style "), Panel6);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(146, 0, 140, 112);
  auto* radios = new QVBoxLayout(RadioGroup1);
  // The order gives the style index, since GradientStyleIndex returns the position in styles_.
  // RadioGroup1Click relies on Circular being 2.
  for (const char* s : {"Linear", "Rectangular", "Circular", "Radial"}) {
    auto* r = new QRadioButton(QString::fromLatin1(s), RadioGroup1);
    radios->addWidget(r);
    styles_.push_back(r);
    // Only the user's clicks arrive here: setChecked does not emit clicked, so
    // SetGradientStyleIndex changes the style without redrawing the gradient.
    connect(r, &QRadioButton::clicked, this, [this] { RadioGroup1Click(); });
  }
  ComboBox3 = new QComboBox(Panel6);
  ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
  for (const char* m : kDitherMethods) ComboBox3->addItem(QString::fromLatin1(m));
  ComboBox3->setGeometry(146, 112, 140, 22);
  Label12 = MakeLabel(QStringLiteral("Rotation"), Panel6, 8, 140, false, "Label12");
  TrackBar5 = MakeTrackBar("TrackBar5", Panel6, 0, 359, 1, QRect(8, 158, 220, 22));
  Label13 = MakeLabel(QStringLiteral("0") + kDegree, Panel6, 236, 160, false, "Label13");
  MakeLabel(QStringLiteral("Repeats"), Panel6, 8, 188);
  TrackBar6 = MakeTrackBar("TrackBar6", Panel6, 0, 100, 10, QRect(8, 206, 220, 22));
  Label15 = MakeLabel(QStringLiteral("0"), Panel6, 236, 208, false, "Label15");

  Button2 = new QPushButton(QStringLiteral("Okay"), client);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(142, 302, 75, 25);
  Button1 = new QPushButton(QStringLiteral("Cancel"), client);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(222, 302, 75, 25);

  // The handlers.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
  connect(ComboBox3, &QComboBox::currentIndexChanged, this, [this] { RadioGroup1Click(); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(TrackBar3, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(TrackBar2, &QSlider::valueChanged, this, [this] { TrackBar2Change(); });
  connect(TrackBar4, &QSlider::valueChanged, this, [this] { TrackBar4Change(); });
  connect(TrackBar5, &QSlider::valueChanged, this, [this] { TrackBar5Change(); });
  connect(TrackBar6, &QSlider::valueChanged, this, [this] { TrackBar5Change(); });
  for (QSlider* t : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5, TrackBar6}) t->installEventFilter(this);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // The slot numbers 0, 1 and 2 must match the ones LibraryClick and LibraryDblClick work out from
  // the picture, or a click would be looked up at another picture's point.
  auto track = [this](TLibraryImage* image, int n) {
    image->OnMove = [this, n](int x, int y) { lastPoint_[n] = QPoint(x, y); };
  };
  track(FastIMG1, 0);
  track(FastIMG3, 1);
  track(FastIMG4, 2);
  // Each picture has its own selection, passed by reference so that the click changes the member
  // itself. The last argument is false for fills, as the pen preview does not depend on them.
  FastIMG1->OnClick = [this](int, int) { LibraryClick(FastIMG1, SelectedPen, true); };
  FastIMG3->OnClick = [this](int, int) { LibraryClick(FastIMG3, SelectedPenFill, true); };
  FastIMG4->OnClick = [this](int, int) { LibraryClick(FastIMG4, SelectedFill, false); };
  for (TLibraryImage* image : {FastIMG1, FastIMG3, FastIMG4})
    image->OnDblClick = [this, image](int, int) { LibraryDblClick(image); };

  // The starting state; Loading stays set until the end of the first show.
  Loading = true;
  // Filling the combo boxes has already made index 0 current, so these calls emit no signal; that
  // is why the change handlers are called directly below to set the panels. Loading makes
  // ComboBox1Change skip the preview, as the library is not built until FormShow.
  ComboBox1->setCurrentIndex(0);
  ComboBox2->setCurrentIndex(0);
  TrackBar5->setValue(0);
  TrackBar6->setValue(0);
  SetGradientStyleIndex(0);
  PageControl1->raise();
  ComboBox1Change();
  ComboBox2Change();
  // Moving from 0 to 4 does emit the signal, which runs RadioGroup1Click and so draws the first
  // gradient picture.
  ComboBox3->setCurrentIndex(4);
}

// Gives -1 when no button is checked. The constructor checks the first, and radio buttons in one
// group leave one checked from then on.
int TBrushSelectorForm::GradientStyleIndex() const {
  for (size_t i = 0; i < styles_.size(); ++i)
    if (styles_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TBrushSelectorForm::SetGradientStyleIndex(int index) {
  if (index >= 0 && index < static_cast<int>(styles_.size())) styles_[static_cast<size_t>(index)]->setChecked(true);
}

// An index outside the library, as before the first build, gives an empty string. The result is a
// copy, so it stays usable when the library is rebuilt.
std::string TBrushSelectorForm::ItemShape(int index) const {
  if (index < 0 || index >= static_cast<int>(Library.Items.size())) return {};
  return Library.Items[static_cast<size_t>(index)].Shape;
}

// Read from the palette at each build, so a changed desktop theme shows at the next opening. The
// colours are given by position and must stay in the order of the LibraryColours fields; the top
// byte is forced to full alpha.
graphics::LibraryColours TBrushSelectorForm::SystemColours() const {
  const QPalette& p = palette();
  auto c = [](const QColor& colour) { return 0xFF000000u | graphics::ColorToBitmapColor(colour); };
  return {c(p.color(QPalette::Window)), c(p.color(QPalette::Shadow)), c(p.color(QPalette::Text)),
          c(p.color(QPalette::Highlight)), c(p.color(QPalette::HighlightedText))};
}

// Gathered afresh for each build, because the editor's set and the current image can change
// between shows. The pointers refer to data owned elsewhere and are meant for that one build. A
// source that is not there, such as the image when CurrentTab is negative, is passed as null.
graphics::LibrarySources TBrushSelectorForm::Sources() const {
  graphics::LibrarySources s;
  s.Memory = memory_;
  s.Editor = editor_ ? editor_() : nullptr;
  s.Image = paint_.CurrentTab >= 0 ? &paint_.CurrentImage() : nullptr;
  s.History = &paint_.PenHistory;
  s.CaptionFont = captionFont_;
  return s;
}

// --- Showing ----------------------------------------------------------------------------------

void TBrushSelectorForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  FormShow();
}

void TBrushSelectorForm::FormShow() {
  // Assumed until Okay says otherwise, so closing by the title bar counts as a cancel.
  Cancelled = true;
  Gradient.InvalidatePattern();
  // Writes the wanted cells in the library's own string form, so a single comparison covers both
  // size and content. Gives the first match at or after from, or -1.
  auto findShape = [this](int width, int height, std::span<const uint8_t> cells, size_t from) {
    const std::string shape = graphics::MakeShapeString(width, height, cells);
    for (size_t i = from; i < Library.Items.size(); ++i)
      if (Library.Items[i].Shape == shape) return static_cast<int>(i);
    return -1;
  };
  // A pattern is looked for after the default pens first: the solid 8 x 8
  // fill is the solid block graphic, not the equal square pen. A pattern
  // found nowhere else may still be one of the pens.
  auto findPattern = [&](const graphics::CellRaster& pattern) {
    // With 10 default pens, for instance, the search starts at item 10; only if that fails does it
    // run again from 0, and a match then must be one of those 10.
    const int found = findShape(pattern.Width, pattern.Height, pattern.Cells, DefaultPens.size());
    return found >= 0 ? found : findShape(pattern.Width, pattern.Height, pattern.Cells, 0);
  };
  if (Mode == 0) {
    Panel5->hide();
    Panel5->lower();
    PageControl1->show();
    CheckBox1->show();
    // Reset before the build, which draws these items as selected: an index kept from the last
    // show could lie beyond the end of a shorter library. They stay at 0 if no match is found
    // below.
    SelectedPen = 0;
    SelectedPenFill = 0;
    BuildPenLibrary();
    if (paint_.PenKind == 2 || ComboBox1->currentIndex() == 2) {
      const int found = findShape(paint_.PenWidth, paint_.PenHeight, paint_.PenShape, 0);
      if (found >= 0) {
        Highlight(FastIMG1, SelectedPen, found);
        const int top = Library.Items[static_cast<size_t>(found)].Y;
        // Puts the item's top half a viewport down: with a viewport 150 high, a top of 200 scrolls
        // to 125, while a top of 40 gives -35 and is held at 0.
        ScrollBox1->verticalScrollBar()->setValue(std::max(0, top - ScrollBox1->viewport()->height() / 2));
      }
    }
    const graphics::CellRaster& fill = paint_.PenPattern;
    const int found = findPattern(fill);
    if (found >= 0) Highlight(FastIMG3, SelectedPenFill, found);
    setWindowTitle(QStringLiteral("Set Pen style"));
    // Must be set before the sliders move. Otherwise TrackBar1's signal would store both sliders,
    // overwriting PenSizeY with TrackBar3's old value: loading 5x7 over 1x1 would turn the 7 into
    // 1 before it reached TrackBar3.
    Loading = true;
    PenSizeX = paint_.PenSizeX;
    PenSizeY = paint_.PenSizeY;
    PenRotation = paint_.PenRotation;
    PenDensity = paint_.Density;
    TrackBar1->setValue(PenSizeX);
    TrackBar3->setValue(PenSizeY);
    TrackBar2->setValue(PenRotation);
    TrackBar4->setValue(PenDensity);
    // The labels are written here as well because a slider set to the value it already has emits
    // no signal.
    Label4->setText(QStringLiteral("%1x%2").arg(PenSizeX).arg(PenSizeY));
    Label10->setText(QStringLiteral("%1%").arg(PenDensity));
    Label6->setText(QString::number(PenRotation) + kDegree);
    for (QLabel* l : {Label4, Label6, Label10}) l->adjustSize();
    ComboBox1Change();
    // Called directly, since the handlers skip the preview while Loading is set; the pen is thus
    // built once and not for each slider.
    UpdatePenPreview();
    Loading = false;
    return;
  }
  // As with the pens, the selection is reset before the build marks it.
  SelectedFill = 0;
  BuildFillLibrary();
  CheckBox1->hide();
  const graphics::CellRaster& fill = paint_.FillPattern;
  const int found = findPattern(fill);
  if (found >= 0) Highlight(FastIMG4, SelectedFill, found);
  setWindowTitle(QStringLiteral("Set Fill style"));
  PageControl1->hide();
  Panel5->show();
  Panel5->raise();
  // Redraws the gradient from the rotation, repeats, style and dither still in the controls; these
  // are not reloaded from paint_.
  TrackBar5Change();
  Loading = false;
}

// --- The library --------------------------------------------------------------------------------

void TBrushSelectorForm::BuildLibrary(QScrollArea* scrollBox, std::initializer_list<TLibraryImage*> images) {
  const int frame = scrollBox->frameWidth();
  // Room for the vertical bar is set aside whether or not it appears, so it cannot cover items. A
  // box 279 wide with a frame of 1 and a bar of 16 leaves 279 - 2 - 16 = 261.
  const int width = scrollBox->width() - 2 * frame - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  Library.Build(Sources(), DefaultPens, DefaultFills, width, SystemColours());
  for (TLibraryImage* image : images) {
    image->Bitmap = Library.Image;
    // The scroll range follows the widget's size, so the picture has to be resized with each new
    // library image.
    image->resize(Library.Image.Width(), Library.Image.Height());
  }
  scrollBox->verticalScrollBar()->setValue(0);
}

void TBrushSelectorForm::BuildPenLibrary() {
  // One build serves both pages, measured on ScrollBox1; this fits because ScrollBox2 has the same
  // width. BuildLibrary rewinds just the box it is given, so the second is rewound here.
  BuildLibrary(ScrollBox1, {FastIMG1, FastIMG3});
  ScrollBox2->verticalScrollBar()->setValue(0);
  Library.DrawItem(FastIMG1->Bitmap, SelectedPen, true);
  Library.DrawItem(FastIMG3->Bitmap, SelectedPenFill, true);
  FastIMG1->update();
  FastIMG3->update();
}

void TBrushSelectorForm::BuildFillLibrary() {
  BuildLibrary(ScrollBox3, {FastIMG4});
  Library.DrawItem(FastIMG4->Bitmap, SelectedFill, true);
  FastIMG4->update();
}

// The old item is redrawn plain before the new one is marked. In this order, choosing the item
// that is already selected still leaves it marked.
void TBrushSelectorForm::Highlight(TLibraryImage* image, int& selected, int index) {
  Library.DrawItem(image->Bitmap, selected, false);
  selected = index;
  Library.DrawItem(image->Bitmap, selected, true);
  image->update();
}

void TBrushSelectorForm::LibraryClick(TLibraryImage* image, int& selected, bool updatePreview) {
  const QPoint p = lastPoint_[image == FastIMG1 ? 0 : image == FastIMG3 ? 1 : 2];
  const int hit = Library.ItemAt(p.x(), p.y());
  // A press between items keeps the present selection.
  if (hit < 0) return;
  Highlight(image, selected, hit);
  if (updatePreview) UpdatePenPreview();
}

// Double-clicking an item works like Okay; on an empty spot it does nothing.
void TBrushSelectorForm::LibraryDblClick(TLibraryImage* image) {
  const QPoint p = lastPoint_[image == FastIMG1 ? 0 : image == FastIMG3 ? 1 : 2];
  if (Library.ItemAt(p.x(), p.y()) >= 0) Button2Click();
}

// --- The pen ------------------------------------------------------------------------------------

void TBrushSelectorForm::UpdatePenPreview() {
  // Local copies, so PenSizeX and PenSizeY keep the slider values. The size after building goes to
  // PenWidth and PenHeight.
  int w = PenSizeX, h = PenSizeY;
  // Held in a named string because the span passed on points into it and must stay valid during
  // the call.
  const std::string source = ItemShape(SelectedPen);
  paint_.BuildPenShape(PenKind, w, {reinterpret_cast<const uint8_t*>(source.data()), source.size()}, PenRotation, h);
  PenWidth = w;
  PenHeight = h;
  const std::string fillShape = ItemShape(SelectedPenFill);
  graphics::CellRaster fill{graphics::ShapeWidth(fillShape), graphics::ShapeHeight(fillShape), {}};
  const auto cells = graphics::ShapeCells(fillShape);
  fill.Cells.assign(cells.begin(), cells.end());
  // A shape with fewer cells than its size calls for is replaced by an empty raster, so drawing
  // cannot read past the end: an 8x8 fill needs 64 cells, and one with 40 is dropped.
  if (fill.Cells.size() < static_cast<size_t>(fill.Width) * static_cast<size_t>(fill.Height)) fill = {};
  FastIMG2->Bitmap.SetSize(kPreviewSide, kPreviewSide, 32);
  // BuildPenShape leaves its result in paint_.BuiltShape, so it has to run before this. Each
  // preview replaces that shape, even if the window is cancelled later.
  graphics::DrawPenPreview(FastIMG2->Bitmap, {w, h, paint_.BuiltShape}, fill, paint_.Palette);
  FastIMG2->update();
}

void TBrushSelectorForm::ComboBox1Change() {
  // A combo box without a current item reports -1, which is taken as 0, the round pen. Kind 2
  // takes its shape from the library, so the size and rotation sliders give way to it.
  PenKind = std::max(ComboBox1->currentIndex(), 0);
  Panel1->setVisible(PenKind != 2);
  Panel2->setVisible(PenKind == 2);
  if (!Loading) UpdatePenPreview();
}

void TBrushSelectorForm::ComboBox2Change() {
  const bool gradient = ComboBox2->currentIndex() == 1;
  Panel4->setVisible(!gradient);
  Panel6->setVisible(gradient);
}

// Serves both size sliders. The label is updated even while loading, but the values are stored and
// the preview drawn only for a change by the user.
void TBrushSelectorForm::TrackBar1Change() {
  Label4->setText(QStringLiteral("%1x%2").arg(TrackBar1->value()).arg(TrackBar3->value()));
  Label4->adjustSize();
  if (Loading) return;
  PenSizeX = TrackBar1->value();
  PenSizeY = TrackBar3->value();
  UpdatePenPreview();
}

// Follows the same pattern as the size: label first, then nothing more while Loading is set.
void TBrushSelectorForm::TrackBar2Change() {
  Label6->setText(QString::number(TrackBar2->value()) + kDegree);
  Label6->adjustSize();
  if (Loading) return;
  PenRotation = TrackBar2->value();
  UpdatePenPreview();
}

void TBrushSelectorForm::TrackBar4Change() {
  Label10->setText(QStringLiteral("%1%").arg(TrackBar4->value()));
  Label10->adjustSize();
  if (Loading) return;
  PenDensity = TrackBar4->value();
  UpdatePenPreview();
}

// --- Gradients ------------------------------------------------------------------------------------

void TBrushSelectorForm::TrackBar5Change() {
  // Serves the rotation and repeats sliders. The values are read from the controls and not kept in
  // members, so there is nothing for Loading to protect and it is not tested.
  graphics::LevelMap map(kGradientSide, kGradientSide);
  Gradient.BuildGradient(map, GradientStyleIndex(), TrackBar5->value(), TrackBar6->value(), true,
                         ComboBox3->currentIndex());
  ShowLevels(map, FastIMG5->Bitmap);
  Label13->setText(QString::number(TrackBar5->value()) + kDegree);
  Label15->setText(QString::number(TrackBar6->value()));
  Label13->adjustSize();
  Label15->adjustSize();
  FastIMG5->update();
}

// Runs for the style buttons and also for the dither list. The old pattern is dropped before the
// redraw; slider moves go straight to TrackBar5Change and do not drop it.
void TBrushSelectorForm::RadioGroup1Click() {
  // Circular has no rotation.
  const bool rotates = GradientStyleIndex() != 2;
  // The list type is spelled out because a slider and labels have different pointer types, from
  // which none could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{TrackBar5, Label12, Label13}) w->setEnabled(rotates);
  Gradient.InvalidatePattern();
  TrackBar5Change();
}

void TBrushSelectorForm::BuildPaintGradient(std::vector<uint8_t>& levels, int width, int height, int style,
                                            bool dither) {
  // A size of zero or less returns with levels unchanged.
  if (width <= 0 || height <= 0) return;
  graphics::LevelMap map(width, height);
  // Rotation, repeats and dither method come from the controls, whereas style and whether to
  // dither are the caller's choice.
  const graphics::GradientSettings s = PaintGradientSettings();
  Gradient.BuildGradient(map, style, s.Rotation, s.Repeats, dither, s.Dither);
  levels = std::move(map.Levels);  // the paint program reads them in the map's row order
}

// The values are given by position: rotation, repeats, then dither index.
graphics::GradientSettings TBrushSelectorForm::PaintGradientSettings() const {
  return {TrackBar5->value(), TrackBar6->value(), ComboBox3->currentIndex()};
}

// --- Closing ------------------------------------------------------------------------------------

void TBrushSelectorForm::Button2Click() {
  Cancelled = false;
  // For a fill nothing is copied to paint_; the choice remains in SelectedFill and the gradient
  // controls. The chosen pen shape and pen fill likewise stay in the form's members.
  if (Mode == 0) {
    paint_.PenKind = PenKind;
    paint_.PenSizeX = PenSizeX;
    paint_.PenSizeY = PenSizeY;
    paint_.PenRotation = PenRotation;
    paint_.Density = PenDensity;
  }
  close();
}

void TBrushSelectorForm::Button1Click() {
  Cancelled = true;
  close();
}

// Gets the keys the focused control did not use: Escape cancels and either Enter key accepts.
void TBrushSelectorForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Button1Click();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    Button2Click();
    return;
  }
  TForm::keyPressEvent(e);
}

// Watches the track bars. The event is passed on rather than swallowed, so the slider still
// handles it, and mouse dragging works without the keyboard focus.
bool TBrushSelectorForm::eventFilter(QObject* watched, QEvent* e) {
  // The track bars are worked with the mouse: the keyboard focus moves on at
  // once (the pen's to Cancel, the gradient's to Okay).
  if (e->type() == QEvent::FocusIn) {
    if (watched == TrackBar5 || watched == TrackBar6)
      Button2->setFocus();
    else if (qobject_cast<QSlider*>(watched))
      Button1->setFocus();
  }
  return TForm::eventFilter(watched, e);
}

}  // namespace talvoc::ui
