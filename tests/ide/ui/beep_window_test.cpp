// The BEEP composer window shows its score with the demonstration notes;
// its palette buttons choose the symbol that follows the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "ide/ui/beep_window.h"
#include "ide/ui/desktop_fixture.h"

using namespace talvoc;
using namespace talvoc::ui;

namespace {

// The picture the score widget shows on screen.
QImage Shown(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool SameAs(const QImage& shown, const platform::TFastDIB& pic) {
  if (shown.width() != pic.Width() || shown.height() != pic.Height()) return false;
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x)
      if ((shown.pixel(x, y) | 0xFF000000u) != pic.Pixel(x, y)) return false;
  return true;
}

}  // namespace

TEST(BeepWindow, ShowsTheScoreAndFollowsThePalette) {
  test::EnsureApp();
  TBEEPWindow w;
  w.show();
  QApplication::processEvents();
  EXPECT_EQ(w.windowTitle(), "BEEP Composer");
  EXPECT_EQ(w.centralWidget()->size(), QSize(609, 297));

  // The score as drawn by the composer: staves, clefs and 17 notes.
  ide::BeepComposer reference;
  reference.Show();
  const QImage shown = Shown(w.Score());
  EXPECT_TRUE(SameAs(shown, reference.Picture));
  // Every one of the 17 places of a note differs from the bare staves.
  ide::BeepComposer staves;
  staves.Score.clear();
  staves.Show();
  int noteColumns = 0;
  for (int i = 0; i < 18; ++i) {
    bool differs = false;
    for (int x = 48 + 32 * i; x < 80 + 32 * i && x < ide::kScoreWidth; ++x)
      for (int y = 0; y < ide::kScoreHeight; ++y)
        differs |= (shown.pixel(x, y) | 0xFF000000u) != staves.Picture.Pixel(x, y);
    noteColumns += differs;
  }
  EXPECT_EQ(noteColumns, 17);

  // The quarter note follows the pointer and hides the system pointer.
  QToolButton* quarter = w.Button(ide::QuarterNote);
  QTest::mouseClick(quarter, Qt::LeftButton);
  EXPECT_TRUE(quarter->isChecked());
  EXPECT_EQ(w.Composer().CurrentSymbol, ide::QuarterNote);
  EXPECT_EQ(w.Score()->cursor().shape(), Qt::BlankCursor);
  QTest::mouseMove(w.Score(), QPoint(300, 60));
  QApplication::processEvents();
  EXPECT_EQ(w.Composer().PointerX, 300);
  EXPECT_FALSE(SameAs(Shown(w.Score()), reference.Picture));

  // A rest releases flat and sharp; the sharp releases the rest.
  QTest::mouseClick(w.Button(ide::Flat), Qt::LeftButton);
  QTest::mouseClick(w.Button(ide::HalfRest), Qt::LeftButton);
  EXPECT_FALSE(w.Button(ide::Flat)->isChecked());
  EXPECT_FALSE(quarter->isChecked());
  QTest::mouseClick(w.Button(ide::Sharp), Qt::LeftButton);
  EXPECT_FALSE(w.Button(ide::HalfRest)->isChecked());
  EXPECT_TRUE(w.Button(ide::Sharp)->isChecked());

  // Leaving the score draws it afresh; showing again releases every button.
  w.ScoreExit();
  QApplication::processEvents();
  EXPECT_TRUE(SameAs(Shown(w.Score()), reference.Picture));
  w.hide();
  w.show();
  QApplication::processEvents();
  for (int tag = 1; tag <= ide::kBeepSymbolCount; ++tag) EXPECT_FALSE(w.Button(tag)->isChecked()) << tag;
  EXPECT_EQ(w.Score()->cursor().shape(), Qt::ArrowCursor);
}
