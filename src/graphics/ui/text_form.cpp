/*
 * Edits the settings of the paint window's text tool and redraws the pending text after a change.
 * The handlers form a chain: a new font type refills the name list and calls FontNameChanged,
 * which stores the font and calls OptionsChanged, which copies the other controls into the tool
 * and renders. The tool holds the state, and filling_ stops the chain while the name list is being
 * rebuilt. Showing the window opens the tool's text; closing it by any route ends the text in
 * closeEvent, where TextPending tells Okay from Cancel.
 */
#include "graphics/ui/text_form.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "files/file_ui.h"
#include "files/settings.h"
#include "graphics/ui/scr_paint_form.h"

namespace talvoc::ui {


// Draws into a grey image of the raster's size and then sets a raster cell to 1 for each bright
// pixel. Cells under dark pixels are not written, so marks already in the raster stay. The point
// (x, y) is the top left of the first line, and text beyond the image is clipped.
void DrawDesktopText(const graphics::TextTool& text, graphics::TextRaster& raster, int x, int y) {
  QImage image(raster.Width, raster.Height, QImage::Format_Grayscale8);
  image.fill(0);
  QFont font(QString::fromStdString(text.WindowsFontName));
  // Qt refuses a pixel size of zero or less, hence the lower limit of 1.
  font.setPixelSize(std::max(text.Size, 1));
  font.setBold(text.Bold);
  font.setItalic(text.Italic);
  font.setUnderline(text.Underline);
  font.setStyleStrategy(QFont::NoAntialias);
  // Lines advance by the height the text measures at Size points.
  QFont measure = font;
  // Glyphs are sized in pixels but lines are spaced in points. At 96 dots per inch, size 12 draws
  // a 12 pixel font and advances by the line height of a 16 pixel one.
  measure.setPointSize(std::max(text.Size, 1));
  const QFontMetrics metrics(measure);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetrics drawn(font);
    for (const std::string& line : text.Lines) {
      // drawText places the baseline, so the ascent is added to keep y as the top of the line.
      p.drawText(x, y + drawn.ascent(), QString::fromStdString(line));
      y += metrics.height();
    }
  }
  for (int r = 0; r < raster.Height; ++r) {
    // Rows are fetched one by one because QImage pads them to four bytes: a 10 pixel wide grey row
    // takes 12.
    const uchar* row = image.constScanLine(r);
    for (int c = 0; c < raster.Width; ++c)
      if (row[c] > 127) raster.At(c, r) = 1;
  }
}

// The rotation dial: a line from the centre in the text's direction.
class TTextForm::RotationDial : public QWidget {
 public:
  RotationDial(TTextForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("FastIMG1"));
    setFixedSize(79, 79);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.setRenderHint(QPainter::Antialiasing);
    const double a = form_.paint_.Text().TextAngle * std::numbers::pi / 180.0;
    const int cx = width() / 2, cy = height() / 2;
    // The y part is subtracted because widget rows grow downwards, so angles turn anticlockwise.
    // With the 79 pixel dial the centre is 39: 0 degrees ends at (78, 39) and 90 degrees at (39,
    // 0).
    p.drawLine(cx, cy, cx + static_cast<int>(std::lround(std::cos(a) * (width() / 2))),
               cy - static_cast<int>(std::lround(std::sin(a) * (height() / 2))));
  }
  void mousePressEvent(QMouseEvent* e) override {
    dragging_ = true;
    Set(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_) Set(e);
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

 private:
  // The mouse is grabbed during a drag, so the point can lie outside the dial or be negative. The
  // angle is kept in the text tool, and the repaint reads it back from there.
  void Set(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    form_.paint_.Text().SetDialAngle(at.x(), at.y(), width(), height());
    update();
  }
  TTextForm& form_;
  bool dragging_ = false;  // DialDragging
};

TTextForm::TTextForm(TScrPaintForm& paint) : TForm(QStringLiteral("TextForm")), paint_(paint) {
  setWindowTitle(QStringLiteral("Create Text"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  fontType_ = new QComboBox(central);
  fontType_->setObjectName(QStringLiteral("ComboBox4"));
  fontType_->addItems({QStringLiteral("Windows"), QStringLiteral("Sinclair")});
  fontName_ = new QComboBox(central);
  fontName_->setObjectName(QStringLiteral("ComboBox1"));
  size_ = new QComboBox(central);
  size_->setObjectName(QStringLiteral("ComboBox2"));
  for (const char* s : {"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
    size_->addItem(QString::fromLatin1(s));
  size_->setCurrentText(QStringLiteral("8"));
  auto style = [central](const char* name, const QString& text) {
    auto* b = new QToolButton(central);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setCheckable(true);
    return b;
  };
  bold_ = style("SpeedButton1", QStringLiteral("B"));
  italic_ = style("SpeedButton2", QStringLiteral("I"));
  underline_ = style("SpeedButton3", QStringLiteral("U"));
  memo_ = new QPlainTextEdit(central);
  memo_->setObjectName(QStringLiteral("Memo1"));
  createAs_ = new QComboBox(central);
  createAs_->setObjectName(QStringLiteral("ComboBox3"));
  createAs_->addItems({QStringLiteral("Image"), QStringLiteral("New selection")});
  dial_ = new RotationDial(*this, central);
  auto* okay = new QPushButton(QStringLiteral("Okay"), central);
  okay->setObjectName(QStringLiteral("Button2"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), central);
  cancel->setObjectName(QStringLiteral("Button1"));
  sizeLabel_ = new QLabel(QStringLiteral("Size"), central);
  attrLabel_ = new QLabel(QStringLiteral("Attributes"), central);

  grid->addWidget(new QLabel(QStringLiteral("Font Type"), central), 0, 0);
  grid->addWidget(fontType_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Font Name"), central), 1, 0);
  grid->addWidget(fontName_, 1, 1, 1, 3);
  grid->addWidget(sizeLabel_, 2, 0);
  grid->addWidget(size_, 2, 1, 1, 3);
  grid->addWidget(attrLabel_, 3, 0);
  auto* styles = new QHBoxLayout;
  for (QToolButton* b : {bold_, italic_, underline_}) styles->addWidget(b);
  styles->addStretch(1);
  grid->addLayout(styles, 3, 1, 1, 3);
  grid->addWidget(memo_, 4, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Create text as: "), central), 5, 0);
  grid->addWidget(createAs_, 5, 1, 1, 3);
  grid->addWidget(dial_, 0, 4, 4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okay);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 6, 0, 1, 5);
  setCentralWidget(central);

  // Connected only after the lists and the size have their first values, so building the window
  // runs no handler. The font name list stays empty until the first showEvent.
  connect(fontType_, &QComboBox::currentIndexChanged, this, [this] { FontTypeChanged(); });
  connect(fontName_, &QComboBox::currentIndexChanged, this, [this] { FontNameChanged(); });
  connect(size_, &QComboBox::currentIndexChanged, this, [this] { OptionsChanged(); });
  connect(createAs_, &QComboBox::currentIndexChanged, this, [this] { OptionsChanged(); });
  for (QToolButton* b : {bold_, italic_, underline_}) connect(b, &QToolButton::toggled, this, [this] { OptionsChanged(); });
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] { OptionsChanged(); });
  connect(okay, &QPushButton::clicked, this, [this] { Okay(); });
  connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  CloseOnEscape(this, cancel);
}

void TTextForm::FontTypeChanged() {
  graphics::TextTool& text = paint_.Text();
  text.SinclairType = fontType_->currentIndex() == 1;
  // Clearing the list and adding the first item both change the current index. Without the flag
  // FontNameChanged would store those passing names over the saved one before findText looks for
  // it.
  filling_ = true;
  fontName_->clear();
  if (text.SinclairType) {
    std::string folder = paint_.Options().Opt_EditorFontFolder;
    // Works on a copy, so the setting keeps its backslashes.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    for (const std::string& name : text.GatherSinclairFonts(folder)) fontName_->addItem(QString::fromStdString(name));
    const int i = fontName_->findText(QString::fromStdString(text.SinclairFontName));
    // findText gives -1 for a font that is not in the list; the first entry is taken then.
    fontName_->setCurrentIndex(std::max(i, 0));
  } else {
    fontName_->addItems(QFontDatabase::families());
    const int i = fontName_->findText(QString::fromStdString(text.WindowsFontName));
    fontName_->setCurrentIndex(std::max(i, 0));
  }
  filling_ = false;
  for (QWidget* w : std::initializer_list<QWidget*>{size_, bold_, italic_, underline_, sizeLabel_, attrLabel_})
    w->setVisible(!text.SinclairType);
  // The signals were ignored during the refill, so the chosen name is applied here once.
  FontNameChanged();
}

void TTextForm::FontNameChanged() {
  if (filling_) return;
  graphics::TextTool& text = paint_.Text();
  const std::string name = fontName_->currentText().toStdString();
  if (text.SinclairType) {
    // A failed font file only brings up the message; the options are still read and the preview
    // still redrawn below.
    if (!text.ChooseSinclairFont(name))
      paint_.Ui().ShowMessage("Cannot open the font file \"" + name + "\".", "File Error", MessageIcon::Warning);
  } else {
    text.WindowsFontName = name;
  }
  OptionsChanged();
}

// Reads all the controls whichever one changed, so the size, style, memo and creation signals can
// share it.
void TTextForm::OptionsChanged() {
  if (filling_) return;
  graphics::TextTool& text = paint_.Text();
  text.Size = size_->currentText().toInt();
  text.Bold = bold_->isChecked();
  text.Italic = italic_->isChecked();
  text.Underline = underline_->isChecked();
  text.AsSelection = createAs_->currentIndex() == 1;
  text.Lines.clear();
  const QString all = memo_->toPlainText();
  // Splitting an empty string would give one empty line, so an empty memo is left with no lines at
  // all. A trailing line break does count: "AB" and a break give two lines, the second empty.
  if (!all.isEmpty())
    for (const QString& line : all.split(QLatin1Char('\n'))) text.Lines.push_back(line.toStdString());
  if (text.TextPending) text.RenderTextToImage();
}

void TTextForm::Okay() {
  // Cleared before close(), because closeEvent runs inside it and Close() must find no pending
  // text to take back.
  paint_.Text().TextPending = false;
  close();
}

void TTextForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // Spontaneous events come from the window system, such as restoring a minimized window, and must
  // not open the text a second time.
  if (e->spontaneous()) return;
  graphics::TextTool& text = paint_.Text();
  text.Open();
  // An empty name list means it has yet to be filled. Both branches end in OptionsChanged, so the
  // tool gets the controls' values either way.
  if (fontName_->count() == 0)
    FontTypeChanged();
  else
    OptionsChanged();
  // The keys go to the text at once: the window takes the keyboard from the
  // paint window that was clicked to open it.
  activateWindow();
  memo_->setFocus();
  dial_->update();
}

void TTextForm::closeEvent(QCloseEvent* e) {
  graphics::TextTool& text = paint_.Text();
  // The tool buttons come back before a tool is chosen below, whichever way the window was closed.
  paint_.EnableToolButtons(true);
  paint_.Tools().MouseIsDown = false;
  const bool select = text.Close();
  // When Close() reports a selection, the paint window switches to the Select1 item in the menu of
  // tool button 8. Nothing is chosen if that button or its menu does not exist.
  if (select)
    if (QToolButton* button = paint_.ToolButton(8); button && button->menu())
      for (QAction* a : button->menu()->actions())
        if (a->objectName() == QLatin1String("Select1")) paint_.ChooseToolItem(a);
  TForm::closeEvent(e);
}

}  // namespace talvoc::ui
