// The palette editor window as a user meets it: mouse presses on its
// picture, the status line, the start line and Export to Basic. A colour
// given to an entry reaches the whole machine: the entry's byte, the
// display's palettes and a new picture of the screen.
#include "graphics/ui/palette_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "core/hardware_options.h"
#include "core/machine.h"
#include "core/render.h"
#include "graphics/ula_palette.h"

namespace talvoc::ui {
namespace {

struct CountingHost : MachineHost {
  void PresentDisplay(Machine&) override { ++presents; }
  int presents = 0;
};

class PaletteWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    m->SetHost(&host);
    display.SetUlaPlusMode(*m, true);
    window = std::make_unique<TUlaColoursWindow>(*m, display);
    window->ExportLines = [this](const std::vector<std::string>& lines) { exported.push_back(lines); };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    m->SetHost(nullptr);
  }
  void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window->Picture(), button, Qt::NoModifier, QPoint(x, y));
  }
  // Where colour c lies in the picture.
  static QPoint ColourAt(int c) { return {303 + 16 * (c % 16) + 5, 16 * (c / 16) + 5}; }
  QString Status() const { return window->StatusLine()->text(); }
  void TypeStartLine(const QString& text) {
    window->StartLineBox()->clear();
    QTest::keyClicks(window->StartLineBox(), text);
  }

  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  CountingHost host;
  HardwareOptions options;
  Display display{options};
  std::unique_ptr<TUlaColoursWindow> window;
  std::vector<std::vector<std::string>> exported;
};

TEST_F(PaletteWindowTest, OpensWithItsTexts) {
  EXPECT_EQ(window->windowTitle(), "Ula64 Palette Editor");
  // The status line tells of the entry shown selected, black entry 0.
  EXPECT_EQ(Status(), "0 > INK 0;  (RGB:000)");
  EXPECT_EQ(window->StartLineBox()->text(), "9990");
  EXPECT_EQ(window->ExportButton()->text(), "Export to Basic");
  EXPECT_EQ(window->CloseButton()->text(), "Close");
  EXPECT_EQ(window->SelectedEntry, 0);
  // The preset controls exist and stay hidden.
  for (const char* name : {"ComboBox1", "Button3", "Button4"}) {
    auto* w = window->findChild<QWidget*>(name);
    ASSERT_TRUE(w) << name;
    EXPECT_FALSE(w->isVisible()) << name;
  }
}

// A picked colour goes through the display: the byte programs read back,
// the 32-bit entry, the filters' 15/16-bit tables and a new picture.
TEST_F(PaletteWindowTest, PickedColourReachesTheWholeDisplay) {
  Press(100, 40);  // entry 11
  EXPECT_EQ(window->SelectedEntry, 11);
  EXPECT_EQ(Status(), "11 > PAPER 3;  (RGB:000)");
  const uint16_t before15 = display.Palette15[11], before16 = display.Palette16[11];
  const int presents = host.presents;
  const QPoint at = ColourAt(122);
  Press(at.x(), at.y(), Qt::RightButton);  // any button
  EXPECT_EQ(Status(), "Palette Entry 11 set to color 122 (RGB:632).");
  EXPECT_EQ(display.UlaPlusColours[11], 122);
  EXPECT_EQ(display.UlaPlusPalette[11] & 0xFFFFFF, graphics::AvailableColour(122));
  EXPECT_NE(display.Palette15[11], before15);
  EXPECT_NE(display.Palette16[11], before16);
  EXPECT_GT(host.presents, presents);
  EXPECT_EQ(display.DisplayDIB.Colors()[11] & 0xFFFFFF, graphics::AvailableColour(122));
  // The editor's own picture shows it too, the cell filled up to its outline.
  const platform::TFastDIB& dib = window->PictureBitmap();
  const uint8_t* p = dib.ScanLine(dib.Height() - 1 - (33 + 3)) + 3 * (2 + 96 + 2);
  EXPECT_EQ(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0], graphics::AvailableColour(122));
  // Selecting the entry again describes its new colour.
  Press(100, 40);
  EXPECT_EQ(Status(), "11 > PAPER 3;  (RGB:632)");
}

TEST_F(PaletteWindowTest, ClicksOutsideTheGridsChangeNothing) {
  const QPoint first = ColourAt(0);
  Press(first.x(), first.y());
  EXPECT_EQ(Status(), "Palette Entry 0 set to color 0 (RGB:000).");
  display.SetUlaPlusColour(*m, 0, 200);
  const auto colours = display.UlaPlusColours;
  for (QPoint p : {QPoint(301, 5), QPoint(303, 5), QPoint(280, 5), QPoint(310, 257), QPoint(100, 257)}) {
    Press(p.x(), p.y());
    EXPECT_EQ(Status(), "Palette Entry 0 set to color 0 (RGB:000).") << p.x() << "," << p.y();
  }
  EXPECT_EQ(display.UlaPlusColours, colours);
  EXPECT_EQ(window->SelectedEntry, 0);
}

TEST_F(PaletteWindowTest, ShowingAgainSelectsEntryZeroAndTellsOfIt) {
  Press(200, 100);  // entry 30
  EXPECT_EQ(window->SelectedEntry, 30);
  EXPECT_EQ(Status(), "30 > FLASH 0; BRIGHT 1; PAPER 6;  (RGB:000)");
  display.SetUlaPlusColour(*m, 0, 122);
  window->close();
  window->show();
  EXPECT_EQ(window->SelectedEntry, 0);
  EXPECT_EQ(Status(), "0 > INK 0;  (RGB:632)");
}

TEST_F(PaletteWindowTest, ExportSendsOneLineAndRefusesABadStartLine) {
  for (int e = 0; e < 64; ++e) display.SetUlaPlusColour(*m, e, 0);
  display.SetUlaPlusColour(*m, 63, 255);
  TypeStartLine("20");
  QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
  ASSERT_EQ(exported.size(), 1u);
  ASSERT_EQ(exported[0].size(), 1u);
  const std::string& line = exported[0][0];
  EXPECT_EQ(line.rfind("20 RESTORE 20: FOR F=0 TO 63: READ A: OUT 48955, F: OUT 65339, A: NEXT F: DATA 0,0,", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 6), ",0,255");

  for (const char* bad : {"0", "10000", "abc", ""}) {
    TypeStartLine(bad);
    QString warning;
    QTimer::singleShot(20, [&warning] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        warning = box->text();
        box->close();
      }
    });
    QTest::mouseClick(window->ExportButton(), Qt::LeftButton);
    EXPECT_EQ(warning, "The start line must be a whole number from 1 to 9999.") << bad;
    EXPECT_EQ(exported.size(), 1u) << bad;
  }
}

}  // namespace
}  // namespace talvoc::ui
