/*
 * Wraps a bitmap in a QPainter so text can be drawn on it with Qt, rows counted from the top.
 * DrawTextInRect builds a BitmapCanvas, selects the font, shortens the text and draws; the canvas
 * then goes out of scope, which completes the bitmap. An empty bitmap gives a canvas without a
 * painter, so Valid() comes before Painter().
 */
#include "graphics/ui/draw_text.h"

#include <QGuiApplication>
#include <cstring>

namespace talvoc::graphics {

namespace {

QImage::Format FormatOf(const platform::TFastDIB& bmp) {
  switch (bmp.Bpp()) {
    case 8: return QImage::Format_Indexed8;
    case 24: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32;
  }
}

}  // namespace

BitmapCanvas::BitmapCanvas(platform::TFastDIB& bmp) : bmp_(bmp) {
  if (bmp.Empty()) return;
  const auto stride = static_cast<qsizetype>(bmp.BytesPerLine());
  if (!bmp.BottomUp()) {
    // The image uses the bitmap's own memory here, so drawing lands in it directly.
    image_ = QImage(bmp.Bits(), bmp.Width(), bmp.Height(), stride, FormatOf(bmp));
  } else {
    // The system draws top row first: work on the rows turned over.
    image_ = QImage(bmp.Width(), bmp.Height(), FormatOf(bmp));
    for (int y = 0; y < bmp.Height(); ++y)
      std::memcpy(image_.scanLine(y), bmp.ScanLine(bmp.Height() - 1 - y), bmp.BytesPerLine());
    copied_ = true;
  }
  if (bmp.Bpp() == 8) {
    QList<QRgb> table(bmp.Colors().begin(), bmp.Colors().end());
    image_.setColorTable(table);
  }
  painter_ = std::make_unique<QPainter>(&image_);
}

BitmapCanvas::~BitmapCanvas() {
  if (!painter_) return;
  // Painting must be finished before the rows are read back.
  painter_->end();
  if (copied_)
    for (int y = 0; y < bmp_.Height(); ++y)
      std::memcpy(bmp_.ScanLine(bmp_.Height() - 1 - y), image_.constScanLine(y), bmp_.BytesPerLine());
}

void SelectBitmapFont(BitmapCanvas& canvas, const BitmapFont& font) {
  if (!canvas.Valid()) return;
  QPainter& p = canvas.Painter();
  p.setFont(font.Font);
  p.setPen(font.Colour);
  p.setBackgroundMode(Qt::TransparentMode);
}

QString PathEllipsis(const QString& text, const QFontMetrics& metrics, int width) {
  const qsizetype slash = text.lastIndexOf('\\');
  if (slash < 0 || metrics.horizontalAdvance(text) <= width) return text;
  const QString tail = text.mid(slash);
  static const QString kDots = QStringLiteral("...");
  // The tail keeps its backslash. For "C:\art\pics\cat.scr" slash is 11, and the start loses one
  // character per try until the whole fits. If nothing fits, the dots and tail come back even when
  // too wide.
  for (qsizetype keep = slash; keep > 0; --keep) {
    QString shortened = text.left(keep) + kDots + tail;
    if (metrics.horizontalAdvance(shortened) <= width) return shortened;
  }
  return kDots + tail;
}

void DrawTextInRect(platform::TFastDIB& bmp, const BitmapFont& font, int x1, int y1, int x2, int y2,
                    const QString& text) {
  BitmapCanvas canvas(bmp);
  if (!canvas.Valid()) return;
  SelectBitmapFont(canvas, font);
  QPainter& p = canvas.Painter();
  // QRect's corners are inclusive: x1 = 10, x2 = 110 gives a width of 100.
  const QRect rect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
  p.setClipRect(rect);
  p.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             PathEllipsis(text, p.fontMetrics(), rect.width()));
  p.setFont(QFont());
}

// The mask clears the alpha byte: opaque white 0xFFFFFFFF becomes 0x00FFFFFF.
uint32_t ColorToBitmapColor(const QColor& colour) { return colour.rgb() & 0xFFFFFFu; }

uint32_t ColorToBitmapColor(QPalette::ColorRole role) {
  return ColorToBitmapColor(QGuiApplication::palette().color(role));
}

}  // namespace talvoc::graphics
