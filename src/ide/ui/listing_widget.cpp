#include "ide/ui/listing_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "files/settings.h"

namespace talvoc::ui {

TListingWidget::TListingWidget(ide::ListingEditor& editor, Settings& settings,
                               ide::ListingEditorHost* outer, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor), settings_(settings),
      outer_(outer ? outer : &nullOuter_) {
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  editor_.SetHost(this);
  blink_.setInterval(320);
  connect(&blink_, &QTimer::timeout, this, [this] {
    editor_.BlinkTimer();
    // Without the focus the cursor stands still once drawn so: the timer
    // rests until the focus comes back.
    if (!editor_.WindowActive && editor_.InactiveRedrawn) blink_.stop();
  });
  blink_.start();
}

TListingWidget::~TListingWidget() { editor_.SetHost(outer_ == &nullOuter_ ? nullptr : outer_); }

int TListingWidget::EditorKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return ide::VkBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return ide::VkTab;
    case Qt::Key_Return: case Qt::Key_Enter: return ide::VkReturn;
    case Qt::Key_Shift: return ide::VkShift;
    case Qt::Key_Control: return ide::VkControl;
    case Qt::Key_Escape: return ide::VkEscape;
    case Qt::Key_PageUp: return ide::VkPrior;
    case Qt::Key_PageDown: return ide::VkNext;
    case Qt::Key_End: return ide::VkEnd;
    case Qt::Key_Home: return ide::VkHome;
    case Qt::Key_Left: return ide::VkLeft;
    case Qt::Key_Up: return ide::VkUp;
    case Qt::Key_Right: return ide::VkRight;
    case Qt::Key_Down: return ide::VkDown;
    case Qt::Key_Insert: return ide::VkInsert;
    case Qt::Key_Delete: return ide::VkDelete;
    case Qt::Key_NumLock: return ide::VkNumLock;
    case Qt::Key_ScrollLock: return ide::VkScroll;
    case Qt::Key_CapsLock: return ide::VkCapital;
    default: break;
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return ide::VkF1 + (qtKey - Qt::Key_F1);
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  return 0;  // another character key: the editor takes its character
}

int TListingWidget::EditorKeyOf(int qtKey, quint32 scanCode) {
  if (const int key = EditorKeyOf(qtKey)) return key;
  // Shift turns a digit key into its sign ("#" for 3); the editor wants the
  // key itself (Shift+digit graphics, Ctrl+Shift+digit markers). The digit
  // row's X11 key codes are 10 to 19 ("1" to "9", then "0"); without one,
  // the signs of a US keyboard.
  if (scanCode >= 10 && scanCode <= 19) return scanCode == 19 ? '0' : static_cast<int>('1' + (scanCode - 10));
  // Letters that Right Alt turned into other signs: by their X11 key codes.
  struct Row {
    quint32 first;
    std::string_view letters;
  };
  static constexpr Row kLetterRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
  for (const Row& row : kLetterRows)
    if (scanCode >= row.first && scanCode < row.first + row.letters.size()) return row.letters[scanCode - row.first];
  static constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
  if (qtKey > 0 && qtKey < 128)
    if (const size_t at = kShiftedDigits.find(static_cast<char>(qtKey)); at != std::string_view::npos)
      return static_cast<int>('0' + at);
  return 0;
}

void TListingWidget::Repaint() {
  viewport()->update();
  if (ruler_) ruler_->update();
}

void TListingWidget::RepaintArea(int x, int y, int width, int height, bool ruler) {
  viewport()->update(x, y, width, height);
  if (ruler && ruler_) ruler_->update();
}

void TListingWidget::ScrollPositionChanged(int x, int y) {
  settingScroll_ = true;
  UpdateScrollRanges();
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
  settingScroll_ = false;
}

void TListingWidget::UpdateScrollRanges() {
  const int step = 8 * std::max(1, settings_.Opt_FontScale);
  verticalScrollBar()->setRange(0, std::max(0, editor_.VerticalRange() - viewport()->height()));
  verticalScrollBar()->setSingleStep(step);
  verticalScrollBar()->setPageStep(std::max(step, viewport()->height()));
  horizontalScrollBar()->setRange(0, std::max(0, editor_.HorizontalRange() - viewport()->width()));
  horizontalScrollBar()->setSingleStep(step);
  horizontalScrollBar()->setPageStep(std::max(step, viewport()->width()));
}

void TListingWidget::scrollContentsBy(int, int) {
  if (settingScroll_) return;
  settingScroll_ = true;
  editor_.LeftColumn = horizontalScrollBar()->value() / (8 * std::max(1, settings_.Opt_FontScale));
  editor_.ScrollVertical(verticalScrollBar()->value());
  settingScroll_ = false;
}

void TListingWidget::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const platform::TFastDIB& dib = editor_.Image;
  if (dib.Empty()) {
    p.fillRect(viewport()->rect(), Qt::white);
    return;
  }
  const QImage image(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()),
                     QImage::Format_RGB32);
  const int scale = std::max(1, settings_.Opt_FontScale);
  p.drawImage(QRect(0, 0, dib.Width() * scale, dib.Height() * scale), image);
  // The ranges follow the listing; a value clamped here is not a scroll.
  const bool was = settingScroll_;
  settingScroll_ = true;
  UpdateScrollRanges();
  settingScroll_ = was;
}

void TListingWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  editor_.SetViewSize(viewport()->width(), viewport()->height());
  editor_.DrawListing(true);
  UpdateScrollRanges();
}

// Right Alt (AltGr, or the right Alt key by its X11 key code) is the
// graphics key: it reaches the editor as Ctrl with Right Alt held, as it
// does on the keyboards the editor's keys were laid out for.
bool TListingWidget::IsRightAlt(const QKeyEvent* e) {
  return e->key() == Qt::Key_AltGr || (e->key() == Qt::Key_Alt && e->nativeScanCode() == 108);
}

bool TListingWidget::RunTakes(const QKeyEvent& e) const {
  return e.key() != Qt::Key_Escape && editor_.RunHasTheKeys();
}

void TListingWidget::keyPressEvent(QKeyEvent* e) {
  if (IsRightAlt(e)) {
    rightAltHeld_ = true;
    ide::KeyModifiers mods;
    mods.Ctrl = mods.RightAlt = true;
    editor_.EditorKeyDown(ide::VkControl, mods, 0);
    e->accept();
    return;
  }
  // Caps Lock held is one press (the X server locks the PC's lock once).
  if (e->key() == Qt::Key_CapsLock && e->isAutoRepeat()) {
    e->accept();
    return;
  }
  // Alt combinations (the left Alt key) are menu shortcuts.
  if ((e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::GroupSwitchModifier) && !rightAltHeld_) {
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  // Typed while the machine runs, a key is the run's (TMachineKeys has
  // passed it on to the machine, or keeps it for the listing until a
  // command that reads no key has ended). Escape stays the editor's BREAK.
  if (RunTakes(*e)) {
    e->ignore();
    return;
  }
  ide::KeyModifiers mods;
  mods.Shift = e->modifiers() & Qt::ShiftModifier;
  mods.Ctrl = e->modifiers() & Qt::ControlModifier;
  mods.RightAlt = (e->modifiers() & Qt::GroupSwitchModifier) || rightAltHeld_;
  uint8_t ch = 0;
  const QString text = e->text();
  if (!text.isEmpty()) {
    const char16_t u = text.at(0).unicode();
    if (u >= 32 && u < 256 && u != 127) ch = static_cast<uint8_t>(u);
  }
  const int key = EditorKeyOf(e->key(), e->nativeScanCode());
  // Ctrl with a digit key works a source marker and types nothing.
  if (mods.Ctrl && key >= '0' && key <= '9') ch = 0;
  editor_.EditorKeyDown(key, mods, ch);
  e->accept();
}

void TListingWidget::keyReleaseEvent(QKeyEvent* e) {
  if (IsRightAlt(e)) {
    if (!e->isAutoRepeat()) {
      rightAltHeld_ = false;
      editor_.EditorKeyUp(ide::VkControl);
    }
    e->accept();
    return;
  }
  if (RunTakes(*e)) {
    e->ignore();
    return;
  }
  if (!e->isAutoRepeat()) editor_.EditorKeyUp(EditorKeyOf(e->key()));
  e->accept();
}

void TListingWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  editor_.MouseDown(p.x(), p.y(), e->button() == Qt::LeftButton, e->modifiers() & Qt::ShiftModifier);
}

void TListingWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  editor_.MouseMove(p.x(), p.y());
}

void TListingWidget::mouseReleaseEvent(QMouseEvent*) { editor_.MouseUp(); }

void TListingWidget::mouseDoubleClickEvent(QMouseEvent*) { editor_.DoubleClick(); }

void TListingWidget::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y() / 120;
  if (steps != 0) editor_.MouseWheel(-steps);
  e->accept();
}

void TListingWidget::focusInEvent(QFocusEvent*) {
  editor_.WindowActive = true;
  editor_.DrawListing(true);
  if (!blink_.isActive()) blink_.start();
}

void TListingWidget::focusOutEvent(QFocusEvent*) {
  rightAltHeld_ = false;  // its release goes elsewhere
  editor_.WindowActive = false;
  editor_.DrawListing(true);
}

// Tab is the editor's (three blanks), not focus navigation.
bool TListingWidget::focusNextPrevChild(bool) { return false; }

TRulerWidget::TRulerWidget(ide::ListingEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName("RulerIMG");
  setMouseTracking(true);
}

void TRulerWidget::paintEvent(QPaintEvent*) {
  const platform::TFastDIB& dib = editor_.Ruler;
  if (dib.Empty()) return;
  const QImage image(dib.Bits(), dib.Width(), dib.Height(), static_cast<qsizetype>(dib.BytesPerLine()),
                     QImage::Format_RGB32);
  QPainter(this).drawImage(0, 0, image);
}

void TRulerWidget::resizeEvent(QResizeEvent*) {
  editor_.SetRulerWidth(width(), height());
  editor_.DrawRuler();
}

// Over the ruler the point is taken 2 pixels further left.
void TRulerWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  editor_.MouseMove(p.x() - 2, p.y());
  update();
}

void TRulerWidget::mouseDoubleClickEvent(QMouseEvent*) { editor_.DoubleClick(); }

}  // namespace talvoc::ui
