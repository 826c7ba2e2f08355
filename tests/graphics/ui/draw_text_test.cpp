// Text into bitmaps: drawn inside its rectangle, paths shortened in the middle.
#include "graphics/ui/draw_text.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace talvoc::graphics {
namespace {

// Fonts and metrics need a live application object, so the suite makes one before its first test,
// or keeps one that already exists.
class DrawText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QApplication holds references to argc and argv for its whole life, beyond
    // this function's return.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // A widget application: the paint window's tests run in this program too.
    if (!QGuiApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static QGuiApplication* app_;
};
QGuiApplication* DrawText::app_ = nullptr;

TEST_F(DrawText, LongPathKeepsItsStartAndEnd) {
  QFont font;
  font.setPixelSize(12);
  QFontMetrics metrics(font);
  const QString path = QStringLiteral("C:\\a\\b\\c\\some\\deeper\\folder\\file.bas");
  // Room for the drive, one folder, the dots and the file name, plus 2 pixels of slack, so the
  // full path cannot fit.
  const int width = metrics.horizontalAdvance(QStringLiteral("C:\\a...\\file.bas")) + 2;
  const QString shown = PathEllipsis(path, metrics, width);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("C:\\"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("\\file.bas"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("..."))) << shown.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(shown), width);
  // Texts that fit, and texts without "\", are left as they are.
  EXPECT_EQ(PathEllipsis(path, metrics, 10000), path);
  const QString plain = QStringLiteral("no path at all, however long it is");
  EXPECT_EQ(PathEllipsis(plain, metrics, 20), plain);
}

TEST_F(DrawText, DrawsInsideTheRectangleInTheFontColour) {
  for (int bpp : {24, 32}) {
    for (bool bottomUp : {false, true}) {
      platform::TFastDIB bmp(80, 30, bpp, bottomUp);
      BitmapFont font;
      font.Font.setPixelSize(14);
      font.Colour = QColor(255, 0, 0);
      // The edges are left, top, right, bottom; the count below takes right and bottom as
      // exclusive: columns 10 to 59, rows 5 to 24.
      DrawTextInRect(bmp, font, 10, 5, 60, 25, QStringLiteral("C:\\x\\y\\z\\long\\name.scr"));
      int inside = 0, outside = 0;
      for (int row = 0; row < 30; ++row)
        for (int x = 0; x < 80; ++x) {
          // Bottom-up bitmaps number rows from the bottom, so top row 0 is read as 29. The mask
          // drops the byte above the colour.
          const uint32_t c = bmp.Pixel(x, bottomUp ? 29 - row : row) & 0xFFFFFF;
          if (c == 0) continue;
          EXPECT_EQ(c & 0x00FFFF, 0u);  // red only, on a transparent background
          (x >= 10 && x < 60 && row >= 5 && row < 25 ? inside : outside) += 1;
        }
      // Without this minimum, a call that drew nothing would pass the outside check.
      EXPECT_GT(inside, 20) << bpp << " " << bottomUp;
      EXPECT_EQ(outside, 0) << bpp << " " << bottomUp;
    }
  }
}

TEST_F(DrawText, ColoursAsRgbIntegers) {
  EXPECT_EQ(ColorToBitmapColor(QColor(0x12, 0x34, 0x56)), 0x123456u);
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // rgb() carries alpha in its top byte, which the integer form leaves zero.
  EXPECT_EQ(ColorToBitmapColor(QPalette::Window), window.rgb() & 0xFFFFFFu);
}

}  // namespace
}  // namespace talvoc::graphics
