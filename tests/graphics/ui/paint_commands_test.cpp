// The paint window's commands around its images, offscreen: the bitmap
// clipboard, the wheel's zoom, the status bar's attribute panel, the grid
// setup dialog (grid size and Define selection), selection files, sending
// the picture to the emulated screen and the states of their menu items.
#include "core/booted_spectrum.h"
#include "graphics/ui/scr_paint_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "emulation/headless.h"
#include "files/test_util.h"
#include "graphics/ui/image_import_form.h"
#include "graphics/ui/paint_view_point.h"
#include "ide/ui/desktop_fixture.h"
#include "graphics/ui/scr_preview_form.h"
#include "graphics/ui/text_form.h"
#include "graphics/ui/udg_dialogs.h"

namespace talvoc::ui {
namespace {

using graphics::Point;

class PaintCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    std::string why;
    zx = HeadlessSpectrum::Create(testing_rom::Images(), false, &why);
    ASSERT_TRUE(zx) << why;
    form = std::make_unique<TScrPaintForm>(zx->Zx(), settings, ui);
    text = std::make_unique<TTextForm>(*form);
    preview = std::make_unique<TScrPreviewForm>(*form);
    grid = std::make_unique<TGridSetUpWindow>();
    grid->Ui = &ui;
    // Plain numbers (the BASIC evaluator needs the main window).
    grid->Evaluate = [](std::string_view t, int def) -> long double {
      const std::string s(t);
      char* end = nullptr;
      const long double v = std::strtold(s.c_str(), &end);
      return s.empty() || *end ? def : v;
    };
    form->resize(700, 520);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(test::WaitFor([&] { return !form->View().FirstTick; }, 30000));
    form->Timer1().stop();  // the tests drive the status bar themselves
  }
  void TearDown() override {
    grid.reset();
    preview.reset();
    text.reset();
    form.reset();
  }

  graphics::ScrPaint& Paint() { return form->Paint(); }
  graphics::TScrImage& Image() { return Paint().CurrentImage(); }
  QWidget* Port() { return form->ViewArea()->viewport(); }
  QPoint At(int x, int y) { return test::PaintViewPoint(*form, x, y); }
  void Trigger(const char* name) {
    QAction* a = form->Action(QString::fromLatin1(name));
    ASSERT_TRUE(a) << name;
    a->setEnabled(true);
    a->trigger();
  }
  bool Enabled(const char* name) {
    form->OnEnterMenuLoop();
    return form->Action(QString::fromLatin1(name))->isEnabled();
  }
  // Answers the next modal dialog with fn once it shows.
  void Answer(std::function<void()> fn) { QTimer::singleShot(0, fn); }
  void Wheel(int delta) {
    const QPointF at = At(100, 100);
    QWheelEvent e(at, Port()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Port(), &e);
  }

  std::unique_ptr<HeadlessSpectrum> zx;
  Settings settings;
  test::RecordingUi ui;
  std::unique_ptr<TScrPaintForm> form;
  std::unique_ptr<TTextForm> text;
  std::unique_ptr<TScrPreviewForm> preview;
  std::unique_ptr<TGridSetUpWindow> grid;
};

TEST_F(PaintCommands, CopyBitmapOfTheImageAndOfASelection) {
  Image().Attrs[0] = 0x40 | (1 << 3) | 6;  // BRIGHT PAPER 1 INK 6
  Image().Pixel(3, 0) = 1;
  Trigger("Copybitmap1");
  QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(256, 192));
  EXPECT_EQ(copied.pixel(0, 0), Paint().Palette[9]);
  EXPECT_EQ(copied.pixel(3, 0), Paint().Palette[14]);
  EXPECT_EQ(copied.pixel(255, 191), Paint().Palette[7]);

  // A 10 x 5 selection with a hole: the hole's cells are black.
  Paint().SelectRectangle(20, 30, 30, 35, 0);
  graphics::TScrImage& im = Image();
  ASSERT_EQ(im.SelWidth, 10);
  ASSERT_EQ(im.SelHeight, 5);
  std::fill(im.SelAttrs.begin(), im.SelAttrs.end(), static_cast<uint8_t>(7 << 3));
  im.SelMask[im.SelIndex(4, 2)] = 0;
  im.SelMask[im.SelIndex(9, 4)] = 0;
  Trigger("Copybitmap1");
  copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(10, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool hole = (x == 4 && y == 2) || (x == 9 && y == 4);
      EXPECT_EQ(copied.pixel(x, y), hole ? 0xFF000000u : Paint().Palette[7]) << x << "," << y;
    }
  // A selection without cells leaves the clipboard as it was.
  im.SelWidth = 0;
  Trigger("Copybitmap1");
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(10, 5));
}

TEST_F(PaintCommands, PasteBitmapHandsAPictureToTheImporter) {
  TBMPImportForm importer;
  importer.Ui = &ui;
  QApplication::clipboard()->setText(QStringLiteral("not a picture"));
  EXPECT_FALSE(Enabled("Pastebitmap1"));
  form->PasteBitmapFromClipboard();
  EXPECT_FALSE(importer.isVisible());

  QImage picture(40, 30, QImage::Format_RGB888);
  picture.fill(QColor(255, 0, 0));
  QApplication::clipboard()->setImage(picture);
  EXPECT_TRUE(Enabled("Pastebitmap1"));
  int shownWidth = 0, shownHeight = 0;
  std::string name;
  bool modal = false;
  Answer([&] {
    shownWidth = importer.Importer.SourceImage.Width();
    shownHeight = importer.Importer.SourceImage.Height();
    name = importer.TransferFileName;
    modal = importer.isModal();
    importer.close();
  });
  Trigger("Pastebitmap1");
  EXPECT_EQ(shownWidth, 40);
  EXPECT_EQ(shownHeight, 30);
  EXPECT_EQ(name, std::string(1, '\xFF'));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(ui.messages.empty());
}

// A picture on the clipboard that cannot be read: a message, and the
// importer is not opened.
TEST_F(PaintCommands, AnUnreadableClipboardPictureGivesAMessage) {
  TBMPImportForm importer;
  importer.Ui = &ui;
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("application/x-qt-image"), QByteArray("no picture in here"));
  QApplication::clipboard()->setMimeData(mime);
  ASSERT_TRUE(form->ClipboardHasBitmap());
  const graphics::TScrImage before = Image();
  form->PasteBitmapFromClipboard();
  EXPECT_FALSE(importer.isVisible());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Paste bitmap");
  EXPECT_EQ(Image().Pixels, before.Pixels);
  EXPECT_TRUE(Image().UndoList.empty());
}

// Notches 20 ms apart zoom once; 100 ms apart each zooms. Zoom stops at 80 and at 1.
TEST_F(PaintCommands, WheelNotchesWithTheInjectedClock) {
  int32_t now = 10000;
  form->WheelGate().TickCount = [&now] { return now; };
  Image().Zoom = 4;
  form->RenderPaintImage();
  for (int i = 0; i < 5; ++i, now += 20) Wheel(120);
  EXPECT_EQ(Image().Zoom, 5);
  now += 100;
  for (int i = 0; i < 5; ++i, now += 100) Wheel(120);
  EXPECT_EQ(Image().Zoom, 10);
  for (int i = 0; i < 3; ++i, now += 100) Wheel(-120);
  EXPECT_EQ(Image().Zoom, 7);
  // After a pause one zooms out; the next ones, 40 ms apart, are too close.
  for (int i = 0; i < 3; ++i, now += 40) Wheel(-120);
  EXPECT_EQ(Image().Zoom, 6);
  // Two notches in one event zoom once: the second is too close.
  now += 100;
  Wheel(240);
  EXPECT_EQ(Image().Zoom, 7);
  Image().Zoom = 80;
  now += 100;
  Wheel(120);
  EXPECT_EQ(Image().Zoom, 80);
  Image().Zoom = 1;
  now += 100;
  Wheel(-120);
  EXPECT_EQ(Image().Zoom, 1);
}

// The panel shows the cell under the point of the latest move, not of the
// one before, with the 21-pixel swatch.
TEST_F(PaintCommands, StatusPanelFollowsThePointerAtOnce) {
  Image().Attrs[0] = 71;
  Image().Attrs[1 * 24] = 56;
  Image().Zoom = 2;
  form->RenderPaintImage();
  QLabel* panel = form->StatusPanel(2);
  form->View().MouseInView = true;
  QTest::mouseMove(Port(), At(3, 3));
  EXPECT_EQ(panel->text(), QStringLiteral("          [71] (I: 7 P: 0 B: 1 F: 0)"));
  QTest::mouseMove(Port(), At(12, 3));
  EXPECT_EQ(panel->text(), QStringLiteral("          [56] (I: 0 P: 7 B: 0 F: 0)"));
  const QImage swatch = form->StatusSwatch();
  ASSERT_EQ(swatch.size(), QSize(21, 21));
  EXPECT_EQ(swatch.pixel(0, 0), Paint().Palette[7]);
  EXPECT_EQ(swatch.pixel(20, 20), Paint().Palette[0]);
  form->StatusBar1DrawPanel({300, 3});  // off the image
  EXPECT_EQ(panel->text(), QStringLiteral("          [] (I: - P: - B: - F: -)"));
  EXPECT_EQ(form->StatusSwatch().pixel(0, 20), Paint().Palette[15]);
  EXPECT_EQ(form->StatusSwatch().pixel(1, 20), Paint().Palette[0]);
}

TEST_F(PaintCommands, GridSizeThroughTheDialog) {
  Answer([&] {
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Set Grid Size"));
    EXPECT_EQ(grid->Box(graphics::kBoxWidth)->text(), QStringLiteral("8"));
    EXPECT_FALSE(grid->Box(graphics::kBoxLeft)->isVisible());
    grid->Box(graphics::kBoxWidth)->setText(QStringLiteral("16"));
    grid->Box(graphics::kBoxHeight)->setText(QStringLiteral("192"));
    grid->Okay();  // refused: the dialog stays
    EXPECT_TRUE(grid->isVisible());
    grid->Box(graphics::kBoxHeight)->setText(QStringLiteral("4"));
    QTest::keyClick(grid->Box(graphics::kBoxHeight), Qt::Key_Return);  // Enter acts as Okay
    if (grid->isVisible()) {
      ADD_FAILURE() << "Enter did not accept";
      grid->close();
    }
  });
  Trigger("Setgridsize1");
  EXPECT_FALSE(grid->isVisible());
  EXPECT_EQ(Paint().GridX, 16);
  EXPECT_EQ(Paint().GridY, 4);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Valid grid Y-Sizes are in the range 1 to 191");
  // Cancel keeps the grid.
  Answer([&] {
    grid->Box(graphics::kBoxWidth)->setText(QStringLiteral("2"));
    grid->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  });
  Trigger("Setgridsize1");
  EXPECT_EQ(Paint().GridX, 16);
}

TEST_F(PaintCommands, DefineSelectionIsOneUndoStep) {
  Image().Pixel(60, 50) = 1;
  Paint().Services().PushUndo(Paint(), "Freehand drawing", true);  // as a drawing step records it
  Answer([&] {
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Set Selection"));
    EXPECT_EQ(grid->Box(graphics::kBoxLeft)->text(), QStringLiteral("0"));  // no selection yet
    EXPECT_TRUE(grid->MergeList()->isVisible());
    grid->Box(graphics::kBoxLeft)->setText(QStringLiteral("50"));
    grid->Box(graphics::kBoxTop)->setText(QStringLiteral("40"));
    grid->Box(graphics::kBoxWidth)->setText(QStringLiteral("8*4"));
    grid->Box(graphics::kBoxHeight)->setText(QStringLiteral("20"));
    grid->Evaluate = [](std::string_view t, int) -> long double { return t == "8*4" ? 32 : std::stold(std::string(t)); };
    grid->Okay();
  });
  Trigger("Defineselection1");
  ASSERT_TRUE(Image().HasSelection);
  EXPECT_EQ(Image().SelX, 50);
  EXPECT_EQ(Image().SelY, 40);
  EXPECT_EQ(Image().SelWidth, 32);
  EXPECT_EQ(Image().SelHeight, 20);
  EXPECT_EQ(Image().SelPixels[Image().SelIndex(10, 10)], 1);  // lifted
  ASSERT_FALSE(Image().UndoList.empty());
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Set Selection");
  // Edit > Undo names the step and puts the pixel back in the image.
  form->OnEnterMenuLoop();
  EXPECT_EQ(form->Action(QStringLiteral("Undo1"))->text(), QStringLiteral("Undo Set Selection"));
  Trigger("Undo1");
  EXPECT_FALSE(Image().HasSelection);
  EXPECT_EQ(Image().Pixel(60, 50), 1);
}

TEST_F(PaintCommands, MenuStatesOfTheseCommands) {
  EXPECT_TRUE(Enabled("Load1"));  // a saved selection loads onto any picture
  EXPECT_FALSE(Enabled("Saveas1"));
  EXPECT_TRUE(Enabled("Copybitmap1"));
  EXPECT_TRUE(Enabled("Setgridsize1"));
  EXPECT_TRUE(Enabled("Defineselection1"));
  EXPECT_TRUE(Enabled("PacktoMemory1"));
  EXPECT_FALSE(Enabled("PacktoTape1"));
  Paint().SelectRectangle(0, 0, 5, 5, 0);
  EXPECT_TRUE(Enabled("Load1"));
  EXPECT_TRUE(Enabled("Saveas1"));
}

TEST_F(PaintCommands, SelectionSavedAndLoadedThroughTheMenu) {
  test::TempDir dir;
  const std::string file = (dir / "sel.tvl").string();
  Paint().SelectRectangle(10, 10, 20, 15, 0);
  Image().SelPixels.assign(Image().SelPixels.size(), 1);
  const std::vector<uint8_t> pixels = Image().SelPixels;
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {file};
  Trigger("Saveas1");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 8u + 3u * 50u);
  Trigger("Selectnone1");
  ASSERT_FALSE(Image().HasSelection);
  // Onto a picture without a selection: a new one floats at its stored place.
  Trigger("Load1");
  ASSERT_TRUE(Image().HasSelection);
  EXPECT_EQ(Image().SelX, 10);
  EXPECT_EQ(Image().SelPixels, pixels);
  EXPECT_EQ(graphics::UndoRecordName(Image().UndoList.back()), "Load Selection");
}

// Send to Current Screen and Pack to Memory write the packed picture into
// the emulated screen memory.
TEST_F(PaintCommands, SendAndPackToTheScreenMemory) {
  for (const char* item : {"SendtoCurrentScreen1", "PacktoMemory1"}) {
    SCOPED_TRACE(item);
    auto& memory = zx->M().Memory;
    std::fill(memory.begin() + 16384, memory.begin() + 16384 + 6912, 0xAA);
    Image().Pixel(0, 0) = 1;
    Image().Attrs[5] = 0x47;
    Trigger(item);
    graphics::ScreenBytes packed;
    Paint().PackScreenBytes(Paint().CurrentTab, packed);
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), memory.begin() + 16384));
    EXPECT_EQ(memory[16384], 0x80);
    Image().Pixels.fill(0);
  }
}

}  // namespace
}  // namespace talvoc::ui
