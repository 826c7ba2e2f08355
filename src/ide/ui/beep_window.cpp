/*
 * Puts a BEEP composer on screen: a score picture above a row of symbol buttons. The composer
 * object holds the state. The window hands it clicks and pointer moves, then copies its Down flags
 * to the buttons or repaints the score from its Picture. The score widget keeps no state of its
 * own besides a reference to the window, to which it forwards mouse and focus events.
 */
#include "ide/ui/beep_window.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>

#include "ide/ui/print_render.h"

namespace talvoc::ui {

namespace {

constexpr int kClientWidth = 609, kClientHeight = 297;
constexpr int kButtonY = 180, kButtonSize = 39;
// The buttons' left edges, by Tag.
constexpr std::array<int, ide::kBeepSymbolCount + 1> kButtonX = {0,   8,   47,  86,  125, 164, 203, 242,
                                                                 281, 325, 364, 408, 447, 486, 525, 564};
// Tags start at 1, so entry 0 is a filler; tag 9, for example, is "Flat".
const char* const kSymbolNames[] = {"",
                                    "Whole note",
                                    "Dotted half note",
                                    "Half note",
                                    "Dotted quarter note",
                                    "Quarter note",
                                    "Dotted eighth note",
                                    "Eighth note",
                                    "Sixteenth note",
                                    "Flat",
                                    "Sharp",
                                    "Whole rest",
                                    "Half rest",
                                    "Quarter rest",
                                    "Eighth rest",
                                    "Sixteenth rest"};

}  // namespace

// --- The score ----------------------------------------------------------------------------

TScoreImage::TScoreImage(TBEEPWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName("FastIMG1");
  // Qt need not clear the background first, as paintEvent draws the picture over it; this avoids
  // flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves would arrive only while a mouse button is held, and the symbol could
  // not follow the pointer.
  setMouseTracking(true);
  setFixedSize(ide::kScoreWidth, ide::kScoreHeight);
}

void TScoreImage::paintEvent(QPaintEvent*) {
  const platform::TFastDIB& pic = window_.Composer().Picture;
  QPainter p(this);
  // The image wraps the composer's own pixels without copying them, which is enough as it lives
  // just for this call. The row length is passed because rows may be padded.
  p.drawImage(0, 0, QImage(pic.Bits(), pic.Width(), pic.Height(), static_cast<qsizetype>(pic.BytesPerLine()),
                           QImage::Format_RGB32));
}

void TScoreImage::mouseMoveEvent(QMouseEvent* e) {
  window_.ScoreMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TScoreImage::leaveEvent(QEvent*) { window_.ScoreExit(); }

// Losing the focus is treated like the pointer leaving the score.
void TScoreImage::focusOutEvent(QFocusEvent*) { window_.ScoreExit(); }

// --- The window -----------------------------------------------------------------------------

TBEEPWindow::TBEEPWindow() : TForm("BEEPWindow") {
  setWindowTitle("BEEP Composer");
  auto* panel = new QWidget(this);
  panel->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(panel);
  QFont font = panel->font();
  font.setFamily("Tahoma");
  font.setPixelSize(11);
  panel->setFont(font);

  // The score lies over a box whose horizontal bar has nothing to scroll.
  auto* box = new QFrame(panel);
  box->setObjectName("ScoreBox");
  auto* bar = new QScrollBar(Qt::Horizontal, box);
  bar->setRange(0, 0);
  const int barHeight = bar->sizeHint().height();
  // The box is taller than the score by the bar's height, so the bar sits right below the picture.
  box->setGeometry(8, 8, ide::kScoreWidth, ide::kScoreHeight + barHeight);
  score_ = new TScoreImage(*this, box);
  score_->move(0, 0);
  bar->setGeometry(0, ide::kScoreHeight, ide::kScoreWidth, barHeight);

  auto* keyboard = new QLabel(panel);
  keyboard->setObjectName("FastIMG3");
  keyboard->setPixmap(QPixmap::fromImage(ToQImage(ide::PianoKeyboardPicture())));
  keyboard->setGeometry(308, 232, ide::kKeyboardWidth, ide::kKeyboardHeight);

  // Slot 0 of buttons_ stays null, so an index into it is the tag itself.
  for (int tag = 1; tag <= ide::kBeepSymbolCount; ++tag) {
    auto* b = new QToolButton(panel);
    b->setObjectName(QString("SpeedButton%1").arg(tag));
    b->setProperty("Tag", tag);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setToolTip(kSymbolNames[tag]);
    b->setIcon(QIcon(QPixmap::fromImage(ToQImage(composer_.Glyph(tag)))));
    b->setIconSize(QSize(ide::kGlyphSize, ide::kGlyphSize));
    b->setGeometry(kButtonX[tag], kButtonY, kButtonSize, kButtonSize);
    // The tag is captured by value, since the loop variable is gone by the time of a click.
    connect(b, &QToolButton::clicked, this, [this, tag] { ButtonClick(tag); });
    buttons_[tag] = b;
  }
  // The lines fall in the wider gaps of the row. Button 8 ends at 281 + 39 = 320 and button 9
  // starts at 325; button 10 ends at 403 and button 11 starts at 408. This parts notes,
  // accidentals and rests.
  for (int x : {321, 404}) {
    auto* bevel = new QFrame(panel);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(x, kButtonY, 2, kButtonSize);
  }
  setFixedSize(sizeHint());
}

void TBEEPWindow::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  composer_.Show();
  SyncButtons();
  // Must follow SyncButtons, which sets a cursor itself; the window thus starts with the inherited
  // pointer whatever PointerHidden says.
  score_->unsetCursor();
  score_->update();
}

// Makes the buttons and the cursor match the composer. Calling setChecked does not emit clicked,
// so this cannot loop back into ButtonClick.
void TBEEPWindow::SyncButtons() {
  for (int tag = 1; tag <= ide::kBeepSymbolCount; ++tag) buttons_[tag]->setChecked(composer_.Down[tag]);
  score_->setCursor(composer_.PointerHidden ? Qt::BlankCursor : Qt::ArrowCursor);
}

void TBEEPWindow::ButtonClick(int tag) {
  // Qt has already toggled the checkable button here. The composer decides which symbols are
  // really down, and SyncButtons corrects the button where they differ.
  composer_.ClickButton(tag);
  SyncButtons();
}

void TBEEPWindow::ScoreMouseMove(int x, int y) {
  composer_.MouseMove(x, y);
  score_->update();
}

void TBEEPWindow::ScoreExit() {
  composer_.LeaveScore();
  score_->update();
}

}  // namespace talvoc::ui
