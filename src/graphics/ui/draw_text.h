// Text into off-screen bitmaps: a font with its colour selected into a
// bitmap's drawing context, text drawn into a rectangle (a path shortened
// by an ellipsis in its middle when it does not fit), and window colours as
// 0x00RRGGBB.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/fast_dib.h"

namespace talvoc::graphics {

// A font as a window hands it over: face, size and style, and its colour.
struct BitmapFont {
  QFont Font;
  QColor Colour = Qt::black;
};

// A drawing context on a bitmap. Coordinates are rows from the top, as the
// system's text drawing has them, whatever the bitmap's row order; what is
// drawn reaches the bitmap when the canvas goes.
class BitmapCanvas {
 public:
  explicit BitmapCanvas(platform::TFastDIB& bmp);
  ~BitmapCanvas();
  BitmapCanvas(const BitmapCanvas&) = delete;
  BitmapCanvas& operator=(const BitmapCanvas&) = delete;

  QPainter& Painter() { return *painter_; }
  bool Valid() const { return painter_ != nullptr; }

 private:
  platform::TFastDIB& bmp_;
  QImage image_;
  bool copied_ = false;  // image_ is a copy (bottom-up rows), written back at the end
  std::unique_ptr<QPainter> painter_;
};

// Selects the font, the text colour from the font's colour and a transparent
// background.
void SelectBitmapFont(BitmapCanvas& canvas, const BitmapFont& font);

// text shortened to width: a text holding "\" that does not fit keeps its
// start and its last part with "..." between them. Other texts are returned
// as they are.
QString PathEllipsis(const QString& text, const QFontMetrics& metrics, int width);

// Draws text in the rectangle (x1, y1)-(x2, y2) (rows from the top), with no
// prefix characters, a path shortened by PathEllipsis; the default font is
// selected again afterwards.
void DrawTextInRect(platform::TFastDIB& bmp, const BitmapFont& font, int x1, int y1, int x2, int y2,
                    const QString& text);

// A colour as 0x00RRGGBB; a palette role gives the system's colour for it.
uint32_t ColorToBitmapColor(const QColor& colour);
uint32_t ColorToBitmapColor(QPalette::ColorRole role);

}  // namespace talvoc::graphics
