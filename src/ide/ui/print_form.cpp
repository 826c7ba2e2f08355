/*
 * Turns a picture source into a page layout, draws one page of it as a small preview and sends a
 * range of pages to the printer. The controls' handlers update the state and call Refresh(), which
 * builds a new printer from the settings, lays out the current page and writes the resulting
 * scaling, page count and page number back to the members and the controls. While updating_ is
 * set, these write-backs do not start another refresh. The settings carry the page setup from one
 * printer object to the next, so what a dialog changed must be stored before the next Refresh(). A
 * timer, started on show and stopped on hide, redraws when the printer's page has changed.
 */
#include "ide/ui/print_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "files/settings.h"
#include "ide/ui/print_render.h"

namespace talvoc::ui {

namespace {

constexpr int kPreviewSide = 300;  // the page's longer side in the preview
constexpr int kShadow = 8;
// A scaling too large for any page and source, so that the next page drawn
// reduces it to the largest that fits (30000 % can fit a narrow source on a
// large page at the printer's resolution).
constexpr int kLargestThatFits = 1000000;

}  // namespace

// --- The preview ------------------------------------------------------------------------------

TPrintPreview::TPrintPreview(QWidget* parent) : QWidget(parent) {
  setObjectName("FastIMG1");
  setFixedSize(kPreviewSide + kShadow, kPreviewSide + kShadow);
}

void TPrintPreview::SetPage(const QImage& page) {
  page_ = page;
  // Only the height follows the page; the width stays fixed, so a narrow page does not shift the
  // controls beside it.
  setFixedSize(kPreviewSide + kShadow, page.height() + kShadow);
  update();
}

void TPrintPreview::paintEvent(QPaintEvent*) {
  if (page_.isNull()) return;
  QPainter p(this);
  // A page narrower than the preview is centred: 212 pixels wide gives left = 44. The shadow goes
  // first, 8 pixels right and down, so that the page covers all but its right and bottom strips.
  const int left = (kPreviewSide - page_.width()) / 2;
  p.fillRect(left + kShadow, kShadow, page_.width(), page_.height(), Qt::black);  // Shape1
  p.drawImage(left, 0, page_);
}

// --- The dialog ------------------------------------------------------------------------------

TPrintForm::TPrintForm(Settings& settings) : TForm("PrintForm"), settings_(settings) {
  setWindowTitle("Print");
  auto* panel = new QWidget(this);
  setCentralWidget(panel);
  auto* outer = new QHBoxLayout(panel);
  outer->setContentsMargins(8, 8, 8, 8);
  preview_ = new TPrintPreview(panel);
  outer->addWidget(preview_, 0, Qt::AlignTop);

  auto* controls = new QGridLayout;
  outer->addLayout(controls);
  int row = 0;
  controls->addWidget(new QLabel("Data Source", panel), row, 0);
  source_ = new QComboBox(panel);
  source_->setObjectName("ComboBox1");
  source_->addItems({"ZX Printer", "Current Program", "Screen"});
  controls->addWidget(source_, row++, 1);
  controls->addWidget(new QLabel("Scaling (%)", panel), row, 0);
  scaling_ = new QSpinBox(panel);
  scaling_->setObjectName("MaskEdit1");
  scaling_->setRange(1, 99999);
  scaling_->setKeyboardTracking(false);  // a typed value counts at Enter
  controls->addWidget(scaling_, row++, 1);
  columns_ = new QCheckBox("Multiple columns", panel);
  columns_->setObjectName("CheckBox1");
  controls->addWidget(columns_, row++, 0, 1, 2);
  breakLabel_ = new QLabel("Break at Column", panel);
  controls->addWidget(breakLabel_, row, 0);
  breakColumn_ = new QSpinBox(panel);
  breakColumn_->setObjectName("MaskEdit2");
  breakColumn_->setRange(32, 9999);
  breakColumn_->setKeyboardTracking(false);
  controls->addWidget(breakColumn_, row++, 1);
  asIs_ = new QCheckBox("Display as-is", panel);
  asIs_->setObjectName("CheckBox2");
  controls->addWidget(asIs_, row++, 0, 1, 2);

  auto* pages = new QHBoxLayout;
  previous_ = new QToolButton(panel);
  previous_->setObjectName("SpeedButton1");
  previous_->setArrowType(Qt::LeftArrow);
  next_ = new QToolButton(panel);
  next_->setObjectName("SpeedButton2");
  next_->setArrowType(Qt::RightArrow);
  pageLabel_ = new QLabel(panel);
  pageLabel_->setObjectName("Label4");
  pages->addWidget(previous_);
  pages->addWidget(pageLabel_, 1, Qt::AlignCenter);
  pages->addWidget(next_);
  controls->addLayout(pages, row++, 0, 1, 2);
  controls->setRowStretch(row++, 1);

  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* print = button("PrintButton", "Print");
  QPushButton* close = button("CloseButton", "Close");
  QPushButton* setup = button("SettingsButton", "Printer Settings...");
  QPushButton* help = button("HelpButton", "Help");
  controls->addWidget(print, row, 0);
  controls->addWidget(close, row++, 1);
  controls->addWidget(setup, row, 0);
  controls->addWidget(help, row++, 1);

  // SetSource() changes the index without this signal, so it draws nothing by itself; ShowFor()
  // relies on showEvent() for that.
  connect(source_, &QComboBox::activated, this, [this] {  // changed by the user
    Scaling = kLargestThatFits;
    Refresh();
  });
  connect(scaling_, &QSpinBox::valueChanged, this, [this](int v) {
    if (updating_) return;
    Scaling = v;
    Refresh();
  });
  connect(columns_, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    MultipleColumns = on;
    Refresh();
  });
  connect(breakColumn_, &QSpinBox::valueChanged, this, [this](int v) {
    if (updating_) return;
    BreakColumn = std::max(v, 32);
    Refresh();
  });
  connect(asIs_, &QCheckBox::toggled, this, [this] {
    if (!updating_) Refresh();
  });
  connect(previous_, &QToolButton::clicked, this, [this] { PreviousPage(); });
  connect(next_, &QToolButton::clicked, this, [this] { NextPage(); });
  connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  CloseOnEscape(this, close);
  connect(setup, &QPushButton::clicked, this, [this] { PrinterSettingsClick(); });
  connect(help, &QPushButton::clicked, this, [this] {
    if (ShowHelp) ShowHelp("window_print_preview.html");
  });
  timer_.setInterval(2000);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });

  updating_ = true;
  SetControls();
  updating_ = false;
  MakePrinter();
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
TPrintForm::~TPrintForm() = default;

// The index is cast straight to the enum and back in Source(), so the order of the combo box items
// must match the enum's values.
void TPrintForm::SetSource(ide::PrintSource source) { source_->setCurrentIndex(static_cast<int>(source)); }

ide::PrintSource TPrintForm::Source() const { return static_cast<ide::PrintSource>(source_->currentIndex()); }

// The source is set before the form is shown, because showEvent() already draws the preview from
// it.
void TPrintForm::ShowFor(ide::PrintSource source) {
  SetSource(source);
  CentreForm(this, nullptr);
  ShowForm(this, true);
}

// Copies the members into the controls without running their handlers' work. The earlier value of
// updating_ is put back rather than false, so a caller that has set it keeps its guard. Scaling
// itself is not clamped here: 1000000 shows as 99999 in the box while the member keeps its value.
void TPrintForm::SetControls() {
  const bool was = updating_;
  updating_ = true;
  scaling_->setValue(std::clamp(Scaling, scaling_->minimum(), scaling_->maximum()));
  breakColumn_->setValue(BreakColumn);
  columns_->setChecked(MultipleColumns);
  updating_ = was;
}

void TPrintForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  if (SilenceSound) SilenceSound();
  CurrentPage = 1;
  SetControls();
  PageCount = 1;
  // Each showing starts again at the largest scaling that fits; this must come before Refresh(),
  // whose layout replaces it with the real percentage.
  Scaling = kLargestThatFits;
  Refresh();
  timer_.start();
}

void TPrintForm::hideEvent(QHideEvent* e) {
  timer_.stop();
  TForm::hideEvent(e);
}

void TPrintForm::MakePrinter() {
  // A new printer object each time, so that a changed default printer and
  // its page setup are used.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  ApplyPageSetup(*printer_, settings_);
  // TimerTick() compares against this page to notice a changed printer.
  page_ = PrintPageOf(*printer_);
}

QImage TPrintForm::SourceImage() {
  switch (Source()) {
    case ide::PrintSource::ZXPrinter:
      return PaperSource ? PaperSource() : QImage();
    case ide::PrintSource::CurrentProgram:
      return ListingSource ? ListingSource(BreakColumn) : QImage();
    case ide::PrintSource::Screen: {
      const QImage screen = ScreenSource ? ScreenSource(asIs_->isChecked()) : QImage();
      // The integer division drops a partial cell at the right: 325 pixels give 40 cells, so 320
      // are kept.
      return screen.copy(0, 0, screen.width() / 8 * 8, screen.height());  // whole character cells
    }
  }
  return {};
}

// Columns are switched off for the screen whatever the check box says. An empty listing with a
// break column of 32 is laid out as 256 pixels wide. PrintTo() uses the same rule for columns, so
// that the printed pages agree with the preview.
ide::PageLayout TPrintForm::LayOut(const QImage& source, int page) {
  const bool screen = Source() == ide::PrintSource::Screen;
  // An empty program has no width to fit: it is fitted as lines of the
  // break column would be.
  const int width = source.width() == 0 && Source() == ide::PrintSource::CurrentProgram ? BreakColumn * 8 : source.width();
  return ide::LayOutPage(page_, width, source.height(), MultipleColumns && !screen, screen, Scaling, page);
}

// The old QPrinter is destroyed here, so a reference taken from Printer() before this call must
// not be used after it.
void TPrintForm::Refresh() {
  if (updating_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  MakePrinter();
  breakLabel_->setEnabled(Source() == ide::PrintSource::CurrentProgram);
  breakColumn_->setEnabled(Source() == ide::PrintSource::CurrentProgram);
  asIs_->setEnabled(Source() == ide::PrintSource::Screen);
  DrawPreview();
  QApplication::restoreOverrideCursor();
}

void TPrintForm::DrawPreview() {
  const QImage source = SourceImage();
  const ide::PageLayout layout = LayOut(source, CurrentPage);
  // The layout's answers replace the requested values: a scaling of kLargestThatFits becomes the
  // one in use, and the page number becomes the one actually laid out.
  Scaling = layout.Scaling;
  PageCount = layout.PageCount;
  CurrentPage = layout.Page;
  SetControls();

  // The longer side of the page is 300 pixels.
  const int w = std::max(page_.Width, 1), h = std::max(page_.Height, 1);
  // A page of 2100 x 2970 units gives 212 x 300 pixels; a square one gives 300 x 300.
  const int pw = w >= h ? kPreviewSide : static_cast<int>(std::lround(kPreviewSide * double(w) / h));
  const int ph = h > w ? kPreviewSide : static_cast<int>(std::lround(kPreviewSide * double(h) / w));
  // At least 3 pixels a side leaves one inside the frame, which keeps the scale below above zero.
  QImage page(std::max(pw, 3), std::max(ph, 3), QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    p.setPen(Qt::black);
    p.drawRect(0, 0, page.width() - 1, page.height() - 1);
    // The frame takes one pixel on each side, so the origin moves inside it and the scale uses the
    // width less 2: (212 - 2) / 2100 = 0.1 pixel per page unit.
    p.translate(1, 1);
    PaintPage(p, source, layout, (page.width() - 2.0) / w, true);
  }
  preview_->SetPage(page);
  // The dialog follows the preview's height.
  centralWidget()->adjustSize();
  resize(width(), centralWidget()->sizeHint().height());
  pageLabel_->setText(QString("Page %1/%2").arg(CurrentPage).arg(PageCount));
  next_->setEnabled(CurrentPage != PageCount);
  previous_->setEnabled(CurrentPage != 1);
}

// There is no upper check here: the button is disabled on the last page, and DrawPreview() takes
// over the page number the layout returns.
void TPrintForm::NextPage() {
  ++CurrentPage;
  Refresh();
}

void TPrintForm::PreviousPage() {
  CurrentPage = std::max(CurrentPage - 1, 1);
  Refresh();
}

// The picture is fetched anew, so the print shows the source as it is now, not as last previewed.
// Scaling is the value DrawPreview() left, already reduced to what the layout used.
int TPrintForm::PrintTo(QPrinter& printer, int from, int to, int copies) {
  PrintJob job;
  job.Source = SourceImage();
  job.Columns = MultipleColumns && Source() != ide::PrintSource::Screen;
  job.FitHeight = Source() == ide::PrintSource::Screen;
  job.Scaling = Scaling;
  job.FromPage = from;
  job.ToPage = to;
  job.Copies = copies;
  return PrintPages(printer, job);
}

void TPrintForm::PrintClick() {
  QPrintDialog dialog(printer_.get(), this);
  dialog.setMinMax(1, PageCount);
  dialog.setFromTo(1, PageCount);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, PageCount >= 2);  // the page shown
  int result;
  {
    const ModalScope hold;
    result = dialog.exec();
  }
  if (result != QDialog::Accepted) return;
  // Kept for the next printer object, which is set up from the settings. The preview is not
  // redrawn here; if the page has changed, a later TimerTick() sees the difference and refreshes.
  StorePageSetup(*printer_, settings_);
  int from = 1, to = PageCount;
  if (dialog.printRange() == QAbstractPrintDialog::Selection) {
    // Selection stands for the single page in the preview.
    from = to = CurrentPage;
  } else if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
    from = printer_->fromPage();
    to = printer_->toPage();
  }
  // A printer that makes copies itself gets the pages once, as it already knows the count;
  // otherwise PrintTo() repeats them. For 3 copies this is 1 or 3.
  const int copies = printer_->supportsMultipleCopies() ? 1 : printer_->copyCount();
  PrintTo(*printer_, from, to, copies);
}

void TPrintForm::PrinterSettingsClick() {
  // A tick could call Refresh() and replace printer_ while the dialog still holds its pointer.
  timer_.stop();
  QPageSetupDialog dialog(printer_.get(), this);
  int result;
  {
    const ModalScope hold;
    result = dialog.exec();
  }
  if (result == QDialog::Accepted) StorePageSetup(*printer_, settings_);
  // Runs after a cancel too: the new printer is then set up from the unchanged settings, dropping
  // anything the dialog left in the old one.
  Refresh();
  // If the form was hidden meanwhile, the timer stays off until the next showEvent().
  if (isVisible()) timer_.start();
}

// Builds a throwaway printer with the same setup and compares its page with the one last drawn, so
// a new default printer with another page redraws the preview within about two seconds. Changes in
// the source picture are not noticed here.
void TPrintForm::TimerTick() {
  QPrinter probe(QPrinter::HighResolution);
  ApplyPageSetup(probe, settings_);
  if (!(PrintPageOf(probe) == page_)) Refresh();
}

}  // namespace talvoc::ui
