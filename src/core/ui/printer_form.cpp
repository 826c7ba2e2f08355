/*
 * Shows the printer's paper in a scrollable window and lets the user feed, clear, save or copy
 * onto it. The printer owns the paper. The form keeps just view_, a picture of the rows from the
 * scroll bar's value downwards, and the paper widget draws that picture. Changes arrive through
 * PaperChanged, which queues RepaintPaper; that adjusts the scroll range before it paints, since
 * painting starts at the bar's value. Scrolling goes straight to PaintPaper, while a resize goes
 * through ViewResized, which rebuilds the picture at the new height first.
 */
#include "core/ui/printer_form.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "core/machine.h"
#include "files/file_ui.h"
#include "files/ui/picture_file.h"
#include "platform/bmp_file.h"
#include "platform/file_io.h"

namespace talvoc::ui {

namespace {
// Width in pixels of both the paper widget and view_, so the picture is drawn at 1:1 with no
// horizontal scaling.
constexpr int kViewWidth = 320;
}  // namespace

// --- The paper view -----------------------------------------------------------------------

TPaperImage::TPaperImage(TPrinterForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName("FastIMG1");
  // Qt does not erase the background before a paint, so paintEvent has to fill the widget itself.
  // That holds because ViewResized keeps view_ at the widget's height.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedWidth(kViewWidth);
  setMinimumHeight(64);
}

QSize TPaperImage::sizeHint() const { return {kViewWidth, 300}; }

void TPaperImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const platform::TFastDIB& v = form_.View();
  if (v.Empty()) return;
  // This QImage wraps the bitmap's memory without copying it, so it must not outlive view_'s
  // buffer; here it lasts for the one draw call.
  p.drawImage(0, 0, QImage(v.Bits(), v.Width(), v.Height(), static_cast<qsizetype>(v.BytesPerLine()),
                           QImage::Format_RGB32));
}

void TPaperImage::resizeEvent(QResizeEvent*) { form_.ViewResized(height()); }

void TPaperImage::wheelEvent(QWheelEvent* e) {
  QScrollBar* bar = form_.ScrollBar();
  // A usual wheel notch is 120 units. Turning it away from the user gives 120 / 120 * 8 * 3 = 24
  // rows towards the start of the paper; setValue clamps the result to the bar's range.
  bar->setValue(bar->value() - e->angleDelta().y() / 120 * bar->singleStep() * 3);
}

// --- The window -----------------------------------------------------------------------------

TPrinterForm::TPrinterForm(ZXPrinter& printer, const Machine& m, const std::array<uint32_t, 16>& palette,
                           FileUi& ui)
    : TForm("PrinterForm"), printer_(printer), m_(m), palette_(palette), ui_(ui) {
  setWindowTitle("ZX Printer Output");
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  setCentralWidget(panel);
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(8, 8, 8, 8);

  auto* paper = new QHBoxLayout;
  paper->setSpacing(0);
  image_ = new TPaperImage(*this, panel);
  scrollBar_ = new QScrollBar(Qt::Vertical, panel);
  scrollBar_->setObjectName("PaperScrollBar");
  // Empty until the paper's rows are known: the view opens at the paper's end.
  scrollBar_->setRange(0, 0);
  paper->addWidget(image_);
  paper->addWidget(scrollBar_);
  outer->addLayout(paper, 1);

  auto* buttons = new QHBoxLayout;
  // Compact buttons, so that they fit under the paper.
  auto button = [&](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(panel);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(b);
    return b;
  };
  QToolButton* print = button("BitBtn1", "Print...", "Print the paper");
  QToolButton* clear = button("BitBtn2", "Clear", "Clear the paper");
  QToolButton* feed = button("BitBtn4", "Feed", "Feed one row");
  QToolButton* copy = button("BitBtn3", "Copy", "Copy the Spectrum screen onto the paper");
  buttons->addStretch(1);
  QToolButton* help = button("Button2", "Help", "");
  QToolButton* close = button("Button1", "Close", "");
  outer->addLayout(buttons);

  copyMenu_ = new QMenu(this);
  copyMenu_->setObjectName("PopupMenu1");
  // The doubled ampersand shows as a single one; Qt would take a lone one as a shortcut marker.
  QAction* bw = copyMenu_->addAction("Display Area (B&&W)");
  bw->setObjectName("DisplayAreaBW1");
  QAction* colour = copyMenu_->addAction("Display And Attrs (Colour)");
  colour->setObjectName("DisplayAndAttrsColour1");

  connect(print, &QToolButton::clicked, this, [this] { PrintClick(); });
  connect(clear, &QToolButton::clicked, this, [this] { ClearClick(); });
  connect(feed, &QToolButton::clicked, this, [this] { FeedClick(); });
  // Opens the menu at the button's bottom-left corner. The button pointer is captured by value
  // because the local variable is gone by the time of the click.
  connect(copy, &QToolButton::clicked, this,
          [this, copy] { copyMenu_->popup(copy->mapToGlobal(QPoint(0, copy->height()))); });
  connect(bw, &QAction::triggered, this, [this] { DisplayAreaBWClick(); });
  connect(colour, &QAction::triggered, this, [this] { DisplayAndAttrsColourClick(); });
  connect(help, &QToolButton::clicked, this, [this] {
    if (ShowHelp) ShowHelp("window_zx_printer_output.html");
  });
  connect(close, &QToolButton::clicked, this, &QWidget::close);
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { PaintPaper(); });

  // A fixed width; the height is the user's.
  const int width = panel->sizeHint().width();
  setMinimumWidth(width);
  setMaximumWidth(width);
  resize(width, 420);

  // The paper as the printer holds it (kept from the last run, and what was
  // printed before this window was made).
  printer_.TakePaperChanged();
  // The pending change is taken first because ViewResized below paints the whole view anyway. From
  // here on the printer may call PaperChanged.
  printer_.SetView(this);
  ViewResized(image_->height());
}

// Detaches the view so that the printer keeps no pointer to a destroyed window. The printer must
// therefore outlive this form.
TPrinterForm::~TPrinterForm() { printer_.SetView(nullptr); }

int TPrinterForm::ScrollPosition() const { return scrollBar_->value(); }

void TPrinterForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  printer_.Attached = true;
}

void TPrinterForm::hideEvent(QHideEvent* e) {
  printer_.Attached = false;
  TForm::hideEvent(e);
}

void TPrinterForm::PaperChanged() {
  // Inside the frame loop: only note it; the repaint runs when control is
  // back in the event loop, after the frame.
  if (repaintQueued_) return;
  // Further changes before the queued call runs are folded into that one repaint. With this form
  // as the call's context, Qt drops the call if the form is destroyed first.
  repaintQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { RepaintPaper(); }, Qt::QueuedConnection);
}

void TPrinterForm::RepaintPaper() {
  // Cleared before the early return below, as otherwise PaperChanged would never queue again. The
  // button handlers also call this directly, so a queued call may find the change already taken.
  repaintQueued_ = false;
  if (!printer_.TakePaperChanged()) return;
  UpdateScrollRange();
  PaintPaper();
}

void TPrinterForm::UpdateScrollRange() {
  const int rows = static_cast<int>(printer_.Rows());
  const int height = std::max(view_.Height(), 1);
  // The highest first row that still fills the view: 500 rows in a view 300 high give 200, and
  // paper shorter than the view gives 0.
  const int last = std::max(rows - height, 0);
  // A view at the end of the paper follows new rows.
  const bool atEnd = scrollBar_->value() >= scrollBar_->maximum() - 1;
  // Keeps the changes below from emitting valueChanged, which would paint midway through the
  // update; the callers paint afterwards.
  const QSignalBlocker quiet(scrollBar_);
  // The end test above has to come before this, as it compares with the old maximum. With a
  // maximum of 200, a bar at 199 or 200 follows when 8 new rows raise it to 208, while one at 150
  // stays there.
  scrollBar_->setRange(0, last);
  scrollBar_->setPageStep(height);
  scrollBar_->setSingleStep(8);
  scrollBar_->setEnabled(rows > height);
  if (atEnd) scrollBar_->setValue(last);
}

void TPrinterForm::ViewResized(int height) {
  // The height is kept to at least 1 for a collapsed widget, and 32 bits per pixel matches the
  // Format_RGB32 used in paintEvent. The scroll range is worked out from this height, so the order
  // of these calls matters.
  view_.SetSize(kViewWidth, std::max(height, 1), 32);
  UpdateScrollRange();
  PaintPaper();
}

void TPrinterForm::PaintPaper() {
  // Renders into view_ at once; update() then just schedules the paintEvent that puts it on the
  // screen.
  printer_.PaintPaper(view_, scrollBar_->value(), palette_);
  image_->update();
}

void TPrinterForm::PrintClick() {
  // The hook is optional, and calling an empty std::function would throw.
  if (ShowPrintDialog) ShowPrintDialog();
}

// The paper is reset only after the user declines to save or the file is written. Cancelling the
// question, leaving the file dialog without a name, getting no usable file or failing to write all
// return with the paper untouched.
void TPrinterForm::ClearClick() {
  if (!printer_.PaperEmpty()) {
    const MessageResult answer = ui_.Ask("Would you like to save the\rPrinted output as a bitmap file?",
                                         "ZX Printer Output", MessageButtons::YesNoCancel, MessageIcon::Warning);
    if (answer == MessageResult::Cancel) return;
    if (answer == MessageResult::Yes) {
      const std::string chosen = FileDialog(ui_, "Save Printer Output", ftBmp, "", true, false);
      if (chosen.empty()) return;
      const std::optional<PictureFile> file = PictureFileFor(ui_, chosen);
      if (!file) return;
      // Holds the whole paper, not just the visible rows, and must stay alive while the QImage
      // below reads its bits.
      const platform::TFastDIB paper = printer_.PaperPicture(palette_);
      const std::vector<uint8_t> bytes =
          file->Format.empty()
              ? platform::EncodeBmp24(paper)
              : EncodePicture(QImage(paper.Bits(), paper.Width(), paper.Height(),
                                     static_cast<qsizetype>(paper.BytesPerLine()), QImage::Format_RGB32),
                              file->Format);
      std::string why;
      // No bytes means the encoding failed; the write is then skipped and the message carries no
      // reason text.
      if (bytes.empty() || !platform::WriteFileAtomic(file->Name, bytes, &why)) {
        ui_.ShowMessage("Could not save the file\r" + file->Name + "\r" + why, "Save Error", MessageIcon::Warning);
        return;
      }
    }
  }
  printer_.ResetPaper(false);
  // Takes the change here because ViewResized repaints regardless, so a repaint still queued has
  // nothing left to do.
  printer_.TakePaperChanged();
  scrollBar_->setValue(0);
  ViewResized(image_->height());
}

void TPrinterForm::FeedClick() {
  printer_.NewPaperRow();
  // Repaints at once instead of waiting for a queued call; a view at the end of the paper scrolls
  // along with the new row.
  RepaintPaper();
}

void TPrinterForm::DisplayAreaBWClick() {
  if (SilenceSound) SilenceSound();
  printer_.CopyScreenBW(m_.DisplayedScreen());
  RepaintPaper();
}

void TPrinterForm::DisplayAndAttrsColourClick() {
  if (SilenceSound) SilenceSound();
  printer_.CopyScreenColour(m_.DisplayedScreen());
  RepaintPaper();
}

}  // namespace talvoc::ui
