// The display window: the booted machine on screen, keys reaching the ROM,
// the zoom sizes and the scaling methods.
#include <QMenu>
#include <QTest>

#include "core/ui/qt_keys.h"
#include "desktop_fixture.h"

using namespace talvoc;
using namespace talvoc::test;

namespace {

// True when the character cell (row, column) of the screen shows code c in
// the ROM's character set.
bool CellShows(Machine& m, int row, int column, char c) {
  for (int line = 0; line < 8; ++line) {
    const int y = row * 8 + line;
    const uint16_t addr = static_cast<uint16_t>(0x4000 + ((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2) + column);
    if (m.GetByte(addr) != m.Rom48Image[0x3D00 + (c - 32) * 8 + line]) return false;
  }
  return true;
}

}  // namespace

TEST_F(Desktop, TheBootedMachineIsShown) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(WaitFor([&] { return Display().Presented() > 0; }));
  const QImage& picture = Display().Picture();
  ASSERT_EQ(picture.width(), 320);
  // The start-up message's copyright sign at the bottom line, in the picture.
  EXPECT_TRUE(CellShows(M(), 23, 0, 0x7F));
  EXPECT_EQ(picture.pixel(0, 0), 0xFFC5C7C5u);  // white border
}

TEST_F(Desktop, TypingInTheDisplayWindowReachesTheRom) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const auto type = [&](Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&Display(), &press);
    QApplication::sendEvent(&Display(), &release);
    WaitFor([&] { return M().TypedChars.empty(); }, 2000);
    QTest::qWait(30);
  };
  // The listing editor has the machine while the ROM waits in its editor;
  // the ROM reads the keys itself while a program runs, here in INPUT.
  ASSERT_TRUE(EnterCommand("INPUT a: PRINT a*7"));
  ASSERT_TRUE(WaitFor([&] { return (M().GetByte(23665) & 0x20) != 0; }, 5000));  // FLAGX: INPUT
  type(Qt::Key_6, "6");
  type(Qt::Key_Return, "\r");
  ASSERT_TRUE(WaitFor([&] { return CellShows(M(), 0, 0, '4') && CellShows(M(), 0, 1, '2'); }, 5000));
}

TEST_F(Desktop, MatrixKeysFollowPressAndRelease) {
  ASSERT_TRUE(Start());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(&Display(), &press);
  EXPECT_EQ(M().KeyboardPorts[2] & 1, 0);  // Q held: half-row FBFE, bit 0
  EXPECT_EQ(M().GetByte(23552 + 4), 'Q');
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(&Display(), &release);
  EXPECT_EQ(M().KeyboardPorts[2] & 1, 1);
  EXPECT_EQ(M().GetByte(23552 + 4), 0xFF);
}

TEST_F(Desktop, ZoomSizesAndScalingMethods) {
  ASSERT_TRUE(Start());
  Display().SetScale(300);
  EXPECT_EQ(Display().ImageRect().size(), QSize(960, 720));
  ASSERT_TRUE(WaitFor([&] { return Display().Picture().width() == 960; }));
  EXPECT_EQ(Display().DisplayScale(), 3);

  // Scale2x family: the image is a whole multiple of the picture.
  settings.Opt_RenderMethod = rmScale2x;
  Display().resize(800, 640);
  Display().FormResize();
  const QRect r = Display().ImageRect();
  EXPECT_EQ(r.width() % 320, 0);
  EXPECT_EQ(r.width() * 3, r.height() * 4);
  ASSERT_TRUE(WaitFor([&] { return Display().Picture().width() == r.width(); }));

  // The smooth stretch fills any size.
  settings.Opt_RenderMethod = rmBilinear;
  settings.Opt_MaintainAspect = false;
  Display().resize(700, 500);
  Display().FormResize();
  EXPECT_EQ(Display().ImageRect().width(), Display().centralWidget()->width() - 8);
  ASSERT_TRUE(WaitFor([&] { return Display().Picture().width() == Display().ImageRect().width(); }));

  Display().SetScale(100);
  EXPECT_EQ(Display().ImageRect().size(), QSize(320, 240));
}

TEST(QtKeys, VirtualKeys) {
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_A, Qt::NoModifier), 'A');
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_Exclam, Qt::ShiftModifier), '1');
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_5, Qt::KeypadModifier), vk::Numpad0 + 5);
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_Return, Qt::NoModifier), vk::Return);
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_Colon, Qt::ShiftModifier), vk::Oem1);
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_F8, Qt::NoModifier), vk::F8);
  EXPECT_EQ(ui::VirtualKeyOf(Qt::Key_Menu, Qt::NoModifier), 0);
}

TEST_F(Desktop, ARightClickOnATokenOffersIt) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  Main().SetRunning(false);
  const uint16_t eline = M().GetWord(23641);
  M().Memory[eline] = 0xA5;  // RND
  M().Memory[eline + 1] = 13;
  // 100 %: the paper starts at (32, 24) of the image; the edit line is on
  // the bottom line.
  ASSERT_TRUE(Display().PrepareTokenPopup(32 + 4, 24 + 23 * 8 + 4));
  const QList<QAction*> items = Display().TokenPopup()->actions();
  EXPECT_EQ(items[0]->text().toStdString(), "RND");
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_EQ(items[1]->text().toStdString(), "DeTokenise");
  EXPECT_FALSE(Display().PrepareTokenPopup(32 + 4, 24 + 4));  // the upper screen
}
