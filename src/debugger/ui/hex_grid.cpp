/*
 * Draws a document's bytes as rows of hex and text cells and turns keys and clicks into cursor
 * moves and byte edits. The cursor is a byte offset; keys and clicks move it through SetCursor,
 * which limits it, scrolls its row into view and reports the move. The scroll bar's value is the
 * number of the first row shown, so painting, hit testing and TopOffset all start from it. Typed
 * bytes go straight into the document, which also tells the painting what has changed.
 */
#include "debugger/ui/hex_grid.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace talvoc::ui {

THexGrid::THexGrid(debugger::THexDocument& doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), font_(QStringLiteral("Liberation Mono"), 10) {
  font_.setStyleHint(QFont::Monospace);
  setFocusPolicy(Qt::StrongFocus);
  // Its keys edit the bytes it shows, also while a program runs.
  setProperty("TakesTyping", true);
  viewport()->setFont(font_);
  // Keeps the viewport's width independent of the row count, so a bytes-per-row figure fitted to
  // that width does not shift as the bar comes and goes.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int THexGrid::CharWidth() const { return QFontMetrics(font_).horizontalAdvance(QLatin1Char('a')); }
int THexGrid::GutterWidth() const { return CharWidth() * 7; }
int THexGrid::LineHeight() const { return QFontMetrics(font_).height(); }
// Rounds up so that a part-filled last row counts: 17 bytes at 16 a row give (17 + 15) / 16 = 2.
int THexGrid::Rows() const { return static_cast<int>((doc_.Size() + bytesPerRow_ - 1) / bytesPerRow_); }
int THexGrid::VisibleRows() const { return std::max(1, viewport()->height() / LineHeight()); }
size_t THexGrid::TopOffset() const { return static_cast<size_t>(verticalScrollBar()->value()) * bytesPerRow_; }

// Sets the cursor without CursorMoved, so the caller refreshes what depends on it, as
// THexWindow::ShowBlock does.
void THexGrid::Reload() {
  cursor_ = 0;
  lowNibble_ = false;
  UpdateScrollBar();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void THexGrid::SetBytesPerRow(int n) {
  if (n <= 0 || n == bytesPerRow_) return;
  bytesPerRow_ = n;
  // The range comes before the cursor: the bar would otherwise limit the cursor's new row number
  // to the old range.
  UpdateScrollBar();
  SetCursor(cursor_);
}

void THexGrid::UpdateScrollBar() {
  verticalScrollBar()->setRange(0, std::max(0, Rows() - VisibleRows()));
  verticalScrollBar()->setPageStep(VisibleRows());
}

void THexGrid::SetCursor(size_t offset) {
  if (doc_.Size() == 0) return;
  cursor_ = std::min(offset, doc_.Size() - 1);
  lowNibble_ = false;
  const int row = static_cast<int>(cursor_ / bytesPerRow_);
  QScrollBar* bar = verticalScrollBar();
  // Scrolls no further than needed: with 20 rows in view from row 0, row 25 sets the bar to 25 -
  // 20 + 1 = 6, which makes it the last whole line.
  if (row < bar->value()) bar->setValue(row);
  else if (row >= bar->value() + VisibleRows()) bar->setValue(row - VisibleRows() + 1);
  viewport()->update();
  emit CursorMoved();
}

void THexGrid::ShowAt(size_t offset) {
  if (doc_.Size() == 0) return;
  const int row = static_cast<int>(std::min(offset, doc_.Size() - 1) / bytesPerRow_);
  verticalScrollBar()->setValue(std::max(0, row - 1));
  SetCursor(offset);
}

void THexGrid::Move(long delta) {
  // Signed, so that a step left from offset 0 gives -1 and is limited to 0 instead of wrapping to
  // a huge offset.
  const long target = static_cast<long>(cursor_) + delta;
  SetCursor(static_cast<size_t>(std::clamp(target, 0L, static_cast<long>(doc_.Size()) - 1)));
}

void THexGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font_);
  const QPalette& pal = palette();
  p.fillRect(viewport()->rect(), pal.base());
  const int w = CharWidth(), h = LineHeight(), ascent = QFontMetrics(font_).ascent();
  const int gutter = GutterWidth();
  p.fillRect(0, 0, gutter, viewport()->height(), pal.window());
  const int hexX = gutter + w, textX = hexX + bytesPerRow_ * 3 * w + w;
  const int first = verticalScrollBar()->value();
  // Goes one row past VisibleRows(), for the line cut off at the bottom edge.
  for (int r = 0; r <= VisibleRows() && first + r < Rows(); ++r) {
    const size_t rowStart = static_cast<size_t>(first + r) * bytesPerRow_;
    const int y = r * h;
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(0, y + ascent, QString::number(rowStart).rightJustified(6));
    for (int c = 0; c < bytesPerRow_ && rowStart + c < doc_.Size(); ++c) {
      const size_t at = rowStart + c;
      const uint8_t b = doc_.At(at);
      const QRect hexCell(hexX + c * 3 * w, y, 2 * w, h), textCell(textX + c * w, y, w, h);
      if (at == cursor_) {
        p.fillRect(textColumn_ ? textCell : hexCell, pal.highlight());
        p.fillRect(textColumn_ ? hexCell : textCell, pal.alternateBase());
      }
      const bool onCursor = at == cursor_;
      // Red wins over the highlight colour, so a changed byte stays recognisable under the cursor.
      p.setPen(doc_.Changed(at) ? QColor(Qt::red) : onCursor ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
      p.drawText(hexCell.x(), y + ascent, QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
      p.drawText(textCell.x(), y + ascent, b >= 32 && b < 127 ? QString(QLatin1Char(static_cast<char>(b))) : QStringLiteral("."));
    }
  }
}

void THexGrid::keyPressEvent(QKeyEvent* e) {
  // Comes before the key acts, so that a listener can set the document's ReadOnly for the cursor
  // byte before the typing code below tests it; THexWindow::GridTouched does so.
  emit KeyDown();
  const long row = bytesPerRow_;
  const long page = row * VisibleRows();
  switch (e->key()) {
    case Qt::Key_Left: Move(-1); return;
    case Qt::Key_Right: Move(1); return;
    case Qt::Key_Up: Move(-row); return;
    case Qt::Key_Down: Move(row); return;
    case Qt::Key_PageUp: Move(-page); return;
    case Qt::Key_PageDown: Move(page); return;
    case Qt::Key_Home: SetCursor(e->modifiers() & Qt::ControlModifier ? 0 : cursor_ - cursor_ % bytesPerRow_); return;
    case Qt::Key_End:
      SetCursor(e->modifiers() & Qt::ControlModifier ? doc_.Size() - 1 : cursor_ - cursor_ % bytesPerRow_ + bytesPerRow_ - 1);
      return;
    case Qt::Key_Tab:
      textColumn_ = !textColumn_;
      lowNibble_ = false;
      viewport()->update();
      return;
    default: break;
  }
  if (e->matches(QKeySequence::Undo)) {
    doc_.Undo();
    viewport()->update();
    return;
  }
  const QString text = e->text();
  if (text.size() != 1 || doc_.Size() == 0 || (e->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  const QChar ch = text.at(0);
  if (textColumn_) {
    if (ch.unicode() >= 32 && ch.unicode() < 127 && !doc_.ReadOnly) {
      doc_.SetByte(cursor_, static_cast<uint8_t>(ch.unicode()));
      Move(1);
    }
    return;
  }
  bool ok = false;
  const int nibble = QString(ch).toInt(&ok, 16);
  if (!ok || doc_.ReadOnly) return;
  const uint8_t old = doc_.At(cursor_);
  // The first digit replaces the high nibble and the second the low one: over 3C, typing A gives
  // AC and then 5 gives A5. The cursor stays put after the first digit; Move(1) after the second
  // clears lowNibble_ through SetCursor.
  const auto value = static_cast<uint8_t>(lowNibble_ ? (old & 0xF0) | nibble : (old & 0x0F) | nibble << 4);
  doc_.SetByte(cursor_, value);
  if (lowNibble_) {
    Move(1);
  } else {
    lowNibble_ = true;
    viewport()->update();
  }
}

void THexGrid::mousePressEvent(QMouseEvent* e) {
  setFocus();
  const int w = CharWidth();
  const int hexX = GutterWidth() + w, textX = hexX + bytesPerRow_ * 3 * w + w;
  const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
  int column = -1;
  if (x >= textX) {
    column = (x - textX) / w;
    textColumn_ = true;
  } else if (x >= hexX) {
    column = (x - hexX) / (3 * w);
    textColumn_ = false;
  }
  // A click in the gutter or past the last cell of a row leaves the cursor where it is.
  if (column < 0 || column >= bytesPerRow_) return;
  const size_t row = static_cast<size_t>(verticalScrollBar()->value() + y / LineHeight());
  SetCursor(row * bytesPerRow_ + static_cast<size_t>(column));
}

void THexGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBar();
}

void THexGrid::scrollContentsBy(int, int) {
  viewport()->update();
  emit Scrolled();
}

}  // namespace talvoc::ui
