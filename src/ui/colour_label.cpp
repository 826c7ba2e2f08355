#include "ui/colour_label.h"

#include <QFontMetrics>
#include <QPainter>

#include "ide/editor_font.h"

namespace talvoc::ui {

TColourLabel::TColourLabel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  QFont f = font();
  f.setFamily(QStringLiteral("Tahoma"));
  setFont(f);
}

void TColourLabel::SetColourText(const std::string& coded) {
  if (coded == text_) return;  // set again at every statement of a running program
  text_ = coded;
  update();
}

void TColourLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int x = 0;
  const int baseline = QFontMetrics(font()).ascent();
  const auto runs = ColourTextRuns(text_, italic_);
  for (const ColourRun& run : runs) {
    QFont f = font();
    f.setBold(run.Bold);
    f.setItalic(run.Italic);
    p.setFont(f);
    p.setPen(QColor::fromRgb(run.Colour));
    const QString s = QString::fromLatin1(run.Text.data(), static_cast<int>(run.Text.size()));
    p.drawText(x, baseline, s);
    // Advance as the upright font measures; bold text steps one pixel back.
    QFont upright = font();
    upright.setBold(run.Bold);
    x += QFontMetrics(upright).horizontalAdvance(s) - (run.Bold ? static_cast<int>(s.size()) : 0);
  }
}

}  // namespace talvoc::ui
