// The display window: the booted machine on screen, keys reaching the ROM,
// the zoom sizes and the scaling methods.
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <regex>

#include "core/ui/qt_keys.h"
#include "desktop_fixture.h"
#include "platform/file_io.h"

using namespace talvoc;
using namespace talvoc::test;

namespace {

// Colours alike but for the filters' 16-bit rounding.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
         std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// What a picture of the display window at scale (1 for 100 %) lacks of the
// booted machine, "" when it shows it: the picture at that size, its whole
// border white (the corners and the middle of every edge), and the
// copyright line at the bottom of the paper. At 100 % that line is the
// screen's own pixels, ink where its bits are set and paper elsewhere;
// larger, each picture pixel is a block of scale x scale and the filter
// smooths the letters' edges (blocks of more than one colour, and colours
// between ink and paper).
std::string MissingFromPicture(const QImage& p, const Machine& m, int scale) {
  const QRgb white = 0xFFC5C7C5u, black = 0xFF000000u;
  const int w = 320 * scale, h = 240 * scale;
  if (p.size() != QSize(w, h))
    return "a picture of " + std::to_string(p.width()) + "x" + std::to_string(p.height());
  for (QPoint at : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0),
                    QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
    if (!Near(p.pixel(at), white)) return "no white border at " + std::to_string(at.x()) + "," + std::to_string(at.y());
  const uint8_t* screen = m.DisplayedScreen();
  int mixedBlocks = 0, blends = 0, wrong = 0;
  for (int y = 23 * 8; y < 24 * 8; ++y)
    for (int x = 0; x < 256; ++x) {
      const int px = (32 + x) * scale, py = (24 + y) * scale;
      const QRgb first = p.pixel(px, py);
      bool mixed = false;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const QRgb c = p.pixel(px + dx, py + dy);
          mixed |= c != first;
          blends += !Near(c, white) && !Near(c, black);
        }
      mixedBlocks += mixed;
      // 010 y7 y6 y2 y1 y0 y5 y4 y3 x7..x3
      const bool ink = screen[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3)] & (0x80 >> (x & 7));
      wrong += !Near(first, ink ? black : white);
    }
  const std::string counts = std::to_string(mixedBlocks) + " blocks of more than one colour, " +
                             std::to_string(blends) + " blended pixels, " + std::to_string(wrong) +
                             " pixels unlike the screen";
  if (scale == 1 ? mixedBlocks + blends + wrong > 0 : mixedBlocks <= 20 || blends <= 20) return counts;
  return "";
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

// Save Image... with a name that asks for PNG writes PNG: the file holds
// what its name says, and the picture on show.
TEST_F(Desktop, SaveImageWritesTheFormatItsNameAsks) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(WaitFor([&] { return Display().Presented() > 0; }));
  const QString file = QString::fromStdString((dir / "screen.png").string());
  fileUi.dialogAnswer = {true, {file.toStdString()}, 0};
  Display().Item("SaveImage1")->trigger();
  QImageReader reader(file);
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32),
            Display().Picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(Desktop, TypingInTheDisplayWindowReachesTheRom) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  const auto type = [&](Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&Display(), &press);
    QApplication::sendEvent(&Display(), &release);
    ASSERT_TRUE(WaitFor([&] { return KeyTaken(); }, 30000));
  };
  // The listing editor has the machine while the ROM waits in its editor;
  // the ROM reads the keys itself while a program runs, here in INPUT.
  ASSERT_TRUE(EnterCommand("INPUT a: PRINT a*7"));
  ASSERT_TRUE(WaitFor([&] { return (M().GetByte(23665) & 0x20) != 0; }, 5000));  // FLAGX: INPUT
  type(Qt::Key_6, "6");
  type(Qt::Key_Return, "\r");
  ASSERT_TRUE(WaitFor([&] { return CellShows(M(), 0, 0, '4') && CellShows(M(), 0, 1, '2'); }, 5000));
}

// A running program's keys: the matrix follows the key at once, KSTATE
// (KSTATE+4, 23556) as the ROM's KEYBOARD next runs, which owns it.
TEST_F(Desktop, MatrixKeysFollowPressAndRelease) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activate());
  settings.Opt_Predictive = false;
  TypeKeys(Main().Listing(), "10 GO TO 10");
  QTest::keyClick(Main().Listing(), Qt::Key_Return);
  QTest::keyClick(Main().Listing(), Qt::Key_F9);
  ASSERT_TRUE(WaitFor([&] { return M().CPU.Running && M().GetWord(sysvar::PPC) == 10; }));
  const auto framesOn = [&] {
    const uint16_t from = M().GetWord(sysvar::FRAMES);
    return WaitFor([&] { return static_cast<uint16_t>(M().GetWord(sysvar::FRAMES) - from) >= 2; });
  };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(&Display(), &press);
  EXPECT_EQ(M().KeyboardPorts[2] & 1, 0);  // Q held: half-row FBFE, bit 0
  ASSERT_TRUE(framesOn());
  EXPECT_EQ(M().GetByte(sysvar::KSTATE + 4), 'Q');
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(&Display(), &release);
  EXPECT_EQ(M().KeyboardPorts[2] & 1, 1);
  ASSERT_TRUE(framesOn());
  EXPECT_EQ(M().GetByte(sysvar::KSTATE + 4), 0xFF);
}

TEST_F(Desktop, ZoomSizesAndScalingMethods) {
  ASSERT_TRUE(Start());
  // On a screen that holds 300 %.
  QScreen* desk = ScreenNamed("Desk");
  ASSERT_TRUE(desk);
  ASSERT_TRUE(MoveToScreen(&Display(), desk));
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

TEST_F(Desktop, EverySizeItemShowsItsSizeWholeAndFiltered) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  // On a screen that holds the largest size.
  QScreen* wide = ScreenNamed("Wide");
  ASSERT_TRUE(wide);
  ASSERT_TRUE(MoveToScreen(&Display(), wide));
  // Hq2x in the Options dialog, which ticks the aspect and integer scaling.
  settings.Opt_RenderMethod = rmHq;
  settings.Opt_IntegerScaling = settings.Opt_MaintainAspect = true;
  struct Size {
    const char* item;
    int scale;
  };
  for (auto [item, scale] : {Size{"N100320x2401", 1}, Size{"N200640x4801", 2}, Size{"N3001", 3},
                             Size{"N4001", 4}, Size{"N6001920x14401", 6}}) {
    Display().Item(item)->trigger();
    // The window comes to show the machine at this size, filtered.
    std::string missing;
    EXPECT_TRUE(WaitFor([&] { return (missing = MissingFromPicture(Display().Picture(), M(), scale)).empty(); }, 30000))
        << item << ": " << missing;
    EXPECT_TRUE(Display().centralWidget()->rect().contains(Display().ImageRect())) << item;
  }
  // The size items other than 100 % and 200 % are told by the custom item.
  Display().Item("N4001")->trigger();
  emit Display().Menu("WindowSize1")->aboutToShow();
  EXPECT_EQ(Display().Item("Custom1")->text().toStdString(), "Custom Size (1280x960)");
  EXPECT_TRUE(Display().Item("Custom1")->isChecked());
}

// On a desktop of 1600 x 1200, 600 % is more than the screen holds: the
// window is fitted to the screen, its picture as large as fits there (for
// the magnifiers a whole multiple of the picture: 400 %). A size that fits
// but would run off the screen where the window stands moves the window
// onto the screen, as its other placements do.
TEST_F(Desktop, ASizeTooLargeForTheScreenIsFittedToIt) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Boot());
  QScreen* desk = ScreenNamed("Desk");
  ASSERT_TRUE(desk);
  ASSERT_TRUE(MoveToScreen(&Display(), desk));
  const QRect room = desk->availableGeometry();
  const auto shown = [&](QSize size) { return WaitFor([&] { return Display().Picture().size() == size; }); };
  for (const int method : {rmStretch, rmHq}) {
    settings.Opt_RenderMethod = method;
    Display().Item("N6001920x14401")->trigger();
    const QRect frame = Display().frameGeometry();
    const QSize image = Display().ImageRect().size();
    ASSERT_TRUE(shown(image)) << method;
    EXPECT_TRUE(room.contains(frame)) << method << ": " << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height();
    EXPECT_TRUE(Display().centralWidget()->rect().contains(Display().ImageRect())) << method << ": the picture whole";
    if (method == rmHq) {
      EXPECT_EQ(image, QSize(1280, 960));
    } else {
      EXPECT_LT(std::abs(image.width() * 3 - image.height() * 4), 4) << image.width() << "x" << image.height();
      EXPECT_TRUE(frame.width() >= room.width() - 2 || frame.height() >= room.height() - 2)
          << "as large as fits: " << frame.width() << "x" << frame.height();
    }
  }
  // 200 % with the window near the screen's right and bottom edges (the
  // wide screen to the right does not count: the window stays on its own).
  settings.Opt_RenderMethod = rmStretch;
  Display().Item("N100320x2401")->trigger();
  ASSERT_TRUE(shown(QSize(320, 240)));
  Display().move(room.right() - 300, room.bottom() - 300);
  ASSERT_TRUE(WaitFor([&] { return Display().frameGeometry().topLeft() == room.bottomRight() - QPoint(300, 300); }));
  Display().Item("N200640x4801")->trigger();
  ASSERT_TRUE(shown(QSize(640, 480)));
  ASSERT_TRUE(WaitFor([&] { return room.contains(Display().frameGeometry()); }))
      << Display().frameGeometry().x() << "," << Display().frameGeometry().y();
  EXPECT_EQ(Display().ImageRect().size(), QSize(640, 480));
}

TEST_F(Desktop, AStartWithoutAGoodStoredSizeShowsThePictureAtAHundredPercent) {
  // The picture exactly 320 x 240 in the panel below the menu bar.
  const auto atHundred = [&](const std::string& when) {
    ASSERT_TRUE(WaitFor([&] { return Display().isVisible() && Display().Picture().size() == QSize(320, 240); }))
        << when;
    EXPECT_EQ(Display().ImageRect().size(), QSize(320, 240)) << when;
    EXPECT_EQ(Display().centralWidget()->size(), QSize(328, 248)) << when;
    EXPECT_GT(Display().centralWidget()->y(), Display().menuBar()->geometry().bottom()) << when;
  };
  // Exits, gives the settings file the display window's placement line
  // (none when empty) and starts again.
  const auto restartWith = [&](const std::string& line) {
    Main().close();
    const auto ini = platform::ReadWholeFile(SettingsFilePath());
    ASSERT_TRUE(ini);
    const std::string text = std::regex_replace(std::string(ini->begin(), ini->end()),
                                                std::regex("DisplayWindow=[^\r\n]*\r?\n"), line);
    ASSERT_TRUE(platform::WriteFileAtomic(SettingsFilePath(), text));
    ui::DestroyForms();
    settings = Settings{};
    forms = ui::CreateStartForms(settings, fileUi, *log);
    ASSERT_TRUE(Start());
  };
  ASSERT_TRUE(Start());
  atHundred("a first start");
  for (const std::string line : {"", "DisplayWindow=1,700,10,abc,def\r\n", "DisplayWindow=1,700,10\r\n",
                                 "DisplayWindow=1,700,10,100,60\r\n", "DisplayWindow=1,700,10,0,-5\r\n"}) {
    restartWith(line);
    atHundred("stored: " + line);
  }
  // A size the user chose comes back.
  Display().Item("N200640x4801")->trigger();
  ASSERT_TRUE(Restart());
  ASSERT_TRUE(WaitFor([&] { return Display().Picture().size() == QSize(640, 480); }));
  EXPECT_EQ(Display().centralWidget()->size(), QSize(648, 488));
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
