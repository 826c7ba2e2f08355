// The "Import Image File" window as a user meets it: opened through its
// button and by a drop, cropped and placed with the mouse, reset, the
// background swatch, Okay as a screen and as a selection, Cancel and Escape,
// and every dithering method on pictures of exact Spectrum colours.
#include "graphics/ui/image_import_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <array>
#include <fstream>

#include "graphics/paint_fixture.h"
#include "graphics/picture_files.h"
#include "platform/bmp_file.h"

namespace talvoc::ui {
namespace {

using graphics::ImageImporter;
using graphics::IntRect;

class ImportWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  void SetUp() override {
    form = std::make_unique<TBMPImportForm>();
    form->Ui = &ui;
    form->Prepare(
        bench.paint, [this](std::string_view n) { undo.emplace_back(n); },
        [this](ImageImporter::Written w) { written.push_back(w); });
  }

  // A picture as a 24-bit BMP, written by our own encoder.
  std::string WriteBmp(const std::string& name, const platform::TFastDIB& picture) {
    const std::vector<uint8_t> bytes = platform::EncodeBmp24(picture);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A 24-bit BMP of w x h in one colour.
  std::string WriteBmp(const std::string& name, int w, int h, uint32_t colour) {
    platform::TFastDIB dib(w, h, 24);
    dib.Fill(colour);
    return WriteBmp(name, dib);
  }
  // The palette index every pixel of the paint program's image shows: its
  // cell's INK or PAPER, BRIGHT as the attribute says.
  int ShownColour(int x, int y) {
    const graphics::TScrImage& image = bench.image();
    const uint8_t attr = image.CellAttr(x, y);
    return (image.Pixel(x, y) ? attr & 7 : (attr >> 3) & 7) + (attr & 64 ? 8 : 0);
  }

  template <typename T>
  T* Find(const char* name) {
    return form->findChild<T*>(QString::fromLatin1(name));
  }

  void Drag(QWidget* view, QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  }

  test::TempDir dir;
  test::RecordingUi ui;
  graphics::test::PaintBench bench;
  std::vector<std::string> undo;
  std::vector<ImageImporter::Written> written;
  std::unique_ptr<TBMPImportForm> form;
};

TEST_F(ImportWindow, OpenButtonAsksAndLoadsDamagedFilesGiveFileError) {
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {WriteBmp("wide.bmp", 320, 200, platform::Rgb(0, 0, 255))};
  form->show();
  QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].Title, "Import image");
  ASSERT_TRUE(form->Importer.ImageLoaded);
  EXPECT_EQ(form->Importer.FitRect, (IntRect{0, 16, 256, 160}));
  // The converted view shows blue where the picture is, at (2, 2) + (0, 16).
  EXPECT_EQ(form->Importer.ConvertedView.Pixel(2 + 10, 2 + 20) & 0xFFFFFF, 0x0000CAu);
  // A damaged file: "File Error", and the picture stays.
  const std::string bad = (dir / "bad.png").string();
  std::ofstream(bad, std::ios::binary) << "\x89PNG\r\n\x1a\n broken";
  ui.dialogAnswer.Files = {bad};
  QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().caption, "File Error");
  EXPECT_EQ(form->Importer.SourceImage.Width(), 320);
}

// A picture whose file is over 16 MiB (a 1500 x 1500 PNG of 18 MB, 16
// bits a channel) opens through the Open... button like any other.
TEST_F(ImportWindow, APictureFileOver16MiBOpens) {
  const std::vector<uint8_t> png = graphics::test::StoredPng(
      1500, 1500, [](uint32_t x, uint32_t) { return x < 750 ? 0xFF0000u : 0x0000FFu; }, true);
  ASSERT_GT(png.size(), size_t{16} << 20);
  const std::string path = (dir / "large.png").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {path};
  form->show();
  QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
  EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text);
  ASSERT_TRUE(form->Importer.ImageLoaded);
  EXPECT_EQ(form->Importer.SourceImage.Width(), 1500);
  EXPECT_EQ(form->Importer.FitRect, (IntRect{32, 0, 192, 192}));
  // Red on the left half of the converted view, blue on the right.
  EXPECT_EQ(form->Importer.ConvertedView.Pixel(2 + 40, 2 + 90) & 0xFFFFFF, 0xCA0000u);
  EXPECT_EQ(form->Importer.ConvertedView.Pixel(2 + 200, 2 + 90) & 0xFFFFFF, 0x0000CAu);
}

TEST_F(ImportWindow, DroppedPicturesOpenOtherFilesAreIgnored) {
  form->show();
  auto drop = [&](const std::string& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path)), QUrl::fromLocalFile(QStringLiteral("/x.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &event);
  };
  const std::string text = (dir / "notes.txt").string();
  std::ofstream(text) << "x";
  drop(text);
  EXPECT_FALSE(form->Importer.ImageLoaded);
  drop(WriteBmp("small.BMP", 100, 50, platform::Rgb(255, 0, 0)));
  ASSERT_TRUE(form->Importer.ImageLoaded);
  EXPECT_EQ(form->Importer.PlacementRect, (IntRect{78, 71, 100, 50}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ImportWindow, CropAndPlacementDragsWithTheMouse) {
  form->TransferFileName = WriteBmp("big.bmp", 512, 384, platform::Rgb(0, 200, 0));
  form->Button1Click(false);
  form->show();
  QWidget* source = form->SourceViewWidget();
  QWidget* converted = form->ConvertedViewWidget();
  // View point = control point - 2; the picture is shown at half size.
  Drag(source, {102, 52}, {62, 92});
  EXPECT_EQ(form->Importer.CropRect, (IntRect{122, 100, 78, 82}));
  QTest::mouseMove(source, {12, 12});
  EXPECT_EQ(form->StatusLabel()->text().toStdString().rfind("Coords: ", 0), 0u);
  QTest::mouseClick(source, Qt::LeftButton, {}, {30, 30});
  EXPECT_EQ(form->Importer.CropRect, (IntRect{0, 0, 512, 384}));
  Drag(converted, {42, 32}, {102, 82});
  EXPECT_EQ(form->Importer.PlacementRect, (IntRect{40, 30, 61, 51}));
  EXPECT_FALSE(form->Importer.PlaceDragging);
  QTest::mouseClick(converted, Qt::LeftButton, {}, {20, 20});
  EXPECT_EQ(form->Importer.PlacementRect, form->Importer.FitRect);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(converted, &leave);
  EXPECT_TRUE(form->StatusLabel()->text().isEmpty());
}

TEST_F(ImportWindow, ResetSwatchAndLabels) {
  form->TransferFileName = WriteBmp("p.bmp", 64, 64, platform::Rgb(90, 90, 90));
  form->Button1Click(false);
  form->show();
  Find<QSlider>("TrackBar3")->setValue(150);
  Find<QSlider>("TrackBar2")->setValue(300);
  Find<QSlider>("TrackBar5")->setValue(-20);
  EXPECT_EQ(Find<QLabel>("Label12")->text(), QStringLiteral("1.5"));
  EXPECT_EQ(Find<QLabel>("Label11")->text(), QStringLiteral("44"));
  EXPECT_EQ(form->Importer.Effects, (graphics::EffectAmounts{300, 0, -20, 150}));
  QTest::mouseClick(Find<QPushButton>("Button2"), Qt::LeftButton);
  EXPECT_EQ(form->Importer.Effects, graphics::EffectAmounts{});
  EXPECT_EQ(Find<QLabel>("Label12")->text(), QStringLiteral("1"));
  EXPECT_EQ(Find<QSlider>("TrackBar2")->value(), 256);
  // The dithering list converts again at once.
  const std::vector<uint8_t> plain = form->Importer.Result.PixelIndex;
  Find<QComboBox>("ComboBox2")->setCurrentIndex(9);
  EXPECT_EQ(form->Importer.Dither, 9);
  EXPECT_NE(form->Importer.Result.PixelIndex, plain);
  QTest::mouseClick(form->SwatchWidget(), Qt::LeftButton, {}, {300, 20});
  EXPECT_EQ(form->Importer.BackgroundColour, 15);
  QTest::mouseClick(form->SwatchWidget(), Qt::LeftButton, {}, {70, 5});
  EXPECT_EQ(form->Importer.BackgroundColour, 2);
  // The background (red) fills the view around the small picture.
  EXPECT_EQ(form->Importer.ConvertedView.Pixel(4, 4) & 0xFFFFFF, 0xCA0000u);
}

// A picture of bands in Spectrum colours, pure white among them: under every
// method of the "Dithering: " list, with and without BRIGHT, every pixel
// keeps its colour (pure white no longer comes out pink).
TEST_F(ImportWindow, ExactColoursStayAsTheyAreUnderEveryDitheringMethod) {
  platform::TFastDIB bands(256, 192, 24);
  const struct {
    uint32_t colour;
    int number;  // the Spectrum colour it is
  } kBands[] = {{platform::Rgb(255, 255, 255), 7}, {platform::Rgb(0, 0, 0), 0}, {platform::Rgb(255, 0, 0), 2},
                {platform::Rgb(197, 199, 197), 7}, {platform::Rgb(0, 202, 202), 5}, {platform::Rgb(255, 255, 0), 6},
                {platform::Rgb(202, 0, 202), 3},   {platform::Rgb(255, 255, 255), 7}};
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) bands.SetPixel(x, y, kBands[x / 32].colour);
  form->TransferFileName = WriteBmp("bands.bmp", bands);
  form->Button1Click(false);
  form->show();
  auto* dithering = Find<QComboBox>("ComboBox2");
  ASSERT_TRUE(dithering);
  ASSERT_EQ(dithering->count(), 18);
  for (const bool bright : {false, true}) {
    auto* allowBright = Find<QCheckBox>("CheckBox2");
    if (allowBright->isChecked() != bright) QTest::mouseClick(allowBright, Qt::LeftButton, {}, {8, allowBright->height() / 2});
    ASSERT_EQ(form->Importer.AllowBright, bright);
    for (int m = 0; m < dithering->count(); ++m) {
      dithering->setCurrentIndex(m);
      ASSERT_EQ(form->Importer.Dither, m);
      const std::vector<uint8_t>& index = form->Importer.Result.PixelIndex;
      for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
          ASSERT_EQ(index[static_cast<size_t>(y * 256 + x)] % 8, kBands[x / 32].number)
              << dithering->itemText(m).toStdString() << (bright ? " BRIGHT" : "") << " at " << x << "," << y;
    }
  }
}

// The program's own colours, normal and BRIGHT, in cells of one brightness
// each: a BRIGHT white band with black lines, a normal white band with
// normal red stripes, a BRIGHT blue and yellow checker. With Allow BRIGHT,
// under every dithering method, every pixel keeps its colour, the normal
// band included; Okay writes cells that show the picture as it is.
TEST_F(ImportWindow, ExactColoursKeepTheirBrightnessWithAllowBright) {
  const std::array<uint32_t, 16>& palette = graphics::ImportPalette();
  platform::TFastDIB picture(256, 192, 24);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      int index;
      if (y < 64) index = y % 4 == 3 ? 0 : 15;                    // BRIGHT white, black lines
      else if (y < 128) index = x % 4 < 2 ? 7 : 2;                // white, red stripes
      else index = (x / 4 + y / 4) % 2 ? 9 : 14;                  // BRIGHT blue and yellow
      picture.SetPixel(x, y, palette[static_cast<size_t>(index)]);
    }
  form->TransferFileName = WriteBmp("exact.bmp", picture);
  form->Button1Click(false);
  form->show();
  auto* allowBright = Find<QCheckBox>("CheckBox2");
  QTest::mouseClick(allowBright, Qt::LeftButton, {}, {8, allowBright->height() / 2});
  ASSERT_TRUE(form->Importer.AllowBright);
  auto* dithering = Find<QComboBox>("ComboBox2");
  for (int m = dithering->count() - 1; m >= 0; --m) {
    dithering->setCurrentIndex(m);
    ASSERT_EQ(form->Importer.Dither, m);
    const platform::TFastDIB& converted = form->Importer.Result.ConvertedImage;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        if ((converted.Pixel(x, y) & 0xFFFFFF) != (picture.Pixel(x, y) & 0xFFFFFF) && !wrong++) firstX = x, firstY = y;
    EXPECT_EQ(wrong, 0) << dithering->itemText(m).toStdString() << ": first at " << firstX << "," << firstY << " shows "
                        << std::hex << (converted.Pixel(firstX, firstY) & 0xFFFFFF) << " for "
                        << (picture.Pixel(firstX, firstY) & 0xFFFFFF);
  }
  // "None" is the last chosen. The screen written: each cell's INK or
  // PAPER, BRIGHT as its attribute says, is the picture's colour.
  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
  ASSERT_EQ(written, std::vector<ImageImporter::Written>{ImageImporter::Written::Screen});
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      ASSERT_EQ(palette[static_cast<size_t>(ShownColour(x, y))] & 0xFFFFFF, picture.Pixel(x, y) & 0xFFFFFF)
          << "at " << x << "," << y << ", attribute " << int{bench.image().CellAttr(x, y)};
  EXPECT_EQ(bench.image().CellAttr(0, 64) & 64, 0) << "the normal band is not BRIGHT";
}

// A picture of every INK and PAPER pair of the fifteen colours, normal cells
// in the top half and BRIGHT ones below, each pair in six patterns (a
// checker, halves, lines, a diagonal, all INK but one dot, one INK dot),
// drawn as a PNG in this program's palette and with the normal colours at
// the levels other tools draw them (215, 205, 192; BRIGHT at 255), imported
// with the window's own choices ("RGB" matching): without Allow BRIGHT every
// normal cell comes out as drawn and every BRIGHT one in its normal colours;
// with Allow BRIGHT every cell comes out as drawn.
TEST_F(ImportWindow, EveryPairOfTheFifteenColoursComesBackThroughTheDefaultMatching) {
  const std::array<uint32_t, 16>& palette = graphics::ImportPalette();
  const auto drawn = [](int x, int y) {
    const int cell = x / 8 + 32 * (y / 8), ink = cell % 64 / 8, paper = cell % 8, bright = y >= 96 ? 8 : 0;
    const int cx = x % 8, cy = y % 8;
    bool isInk = false;
    switch (cell / 64 % 6) {
      case 0: isInk = (cx + cy) % 2 == 0; break;
      case 1: isInk = cx < 4; break;
      case 2: isInk = cy % 3 == 0; break;
      case 3: isInk = cx == cy; break;
      case 4: isInk = cx != 0 || cy != 0; break;
      default: isInk = cx == 3 && cy == 4; break;
    }
    return (isInk ? ink : paper) + bright;
  };
  // The normal colours' level; 0 for this program's own palette.
  for (const int level : {0, 215, 205, 192}) {
    const auto colour = [&](int index) {
      if (level == 0) return palette[static_cast<size_t>(index)] & 0xFFFFFF;
      const uint32_t on = index >= 8 ? 255 : static_cast<uint32_t>(level);
      return (index & 2 ? on << 16 : 0) | (index & 4 ? on << 8 : 0) | (index & 1 ? on : 0);
    };
    const std::vector<uint8_t> png =
        graphics::test::StoredPng(256, 192, [&](uint32_t x, uint32_t y) { return colour(drawn(static_cast<int>(x), static_cast<int>(y))); });
    const std::string path = (dir / ("pairs" + std::to_string(level) + ".png")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    for (const bool bright : {false, true}) {
      const std::string what = (level ? "normal at " + std::to_string(level) : std::string("own palette")) +
                               (bright ? ", with" : ", without") + " Allow BRIGHT";
      form->show();
      ui.dialogAnswer.Accepted = true;
      ui.dialogAnswer.Files = {path};
      QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
      ASSERT_TRUE(form->Importer.ImageLoaded);
      ASSERT_EQ(Find<QComboBox>("ComboBox3")->currentText(), "RGB");
      ASSERT_EQ(Find<QComboBox>("ComboBox2")->currentText(), "None");
      auto* allowBright = Find<QCheckBox>("CheckBox2");
      if (allowBright->isChecked() != bright)
        QTest::mouseClick(allowBright, Qt::LeftButton, {}, {8, allowBright->height() / 2});
      ASSERT_EQ(form->Importer.AllowBright, bright);
      QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
      ASSERT_FALSE(form->isVisible());
      int wrongCells = 0;
      std::string first;
      for (int cell = 0; cell < 768; ++cell) {
        bool wrong = false;
        for (int k = 0; k < 64; ++k) {
          const int x = cell % 32 * 8 + k % 8, y = cell / 32 * 8 + k / 8;
          const int want = bright ? drawn(x, y) : drawn(x, y) % 8;
          // BRIGHT black is black.
          wrong = wrong || palette[static_cast<size_t>(ShownColour(x, y))] != palette[static_cast<size_t>(want)];
        }
        if (wrong && !wrongCells++)
          first = "cell " + std::to_string(cell) + ", attribute " +
                  std::to_string(bench.image().CellAttr(cell % 32 * 8, cell / 32 * 8));
      }
      EXPECT_EQ(wrongCells, 0) << what << "; the first: " << first;
    }
  }
}

TEST_F(ImportWindow, OkayWritesTheScreenAsOneUndoStep) {
  form->TransferFileName = WriteBmp("p.bmp", 256, 192, platform::Rgb(0, 0, 0));
  form->Button1Click(false);
  form->show();
  bench.image().Attrs.fill(0);
  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
  EXPECT_EQ(written, std::vector<ImageImporter::Written>{ImageImporter::Written::Screen});
  EXPECT_EQ(undo, std::vector<std::string>{"Image import"});
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(bench.image().Attrs[0], 1 << 3);  // black INK on blue PAPER
  EXPECT_EQ(bench.image().Pixel(0, 0), 1);
}

// Escape while the Dithering list is dropped down closes the list only, as
// in any other list; the next Escape is Cancel.
TEST_F(ImportWindow, EscapeOnTheDroppedDownListClosesOnlyTheList) {
  form->TransferFileName = WriteBmp("p.bmp", 40, 40, platform::Rgb(255, 255, 255));
  form->Button1Click(false);
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  auto* dithering = Find<QComboBox>("ComboBox2");
  dithering->setFocus();
  QTest::keyClick(dithering, Qt::Key_Down, Qt::AltModifier);  // drops the list down
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == popup ? focus : popup, Qt::Key_Escape);
  EXPECT_FALSE(popup->isVisible()) << "the list is closed";
  EXPECT_TRUE(form->isVisible()) << "the importer stays";
  EXPECT_EQ(form->Importer.Dither, 0);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(written.empty());
}

TEST_F(ImportWindow, OkayAsSelectionAndCancelAndShowingAgainUnticks) {
  form->TransferFileName = WriteBmp("p.bmp", 40, 40, platform::Rgb(255, 255, 255));
  form->Button1Click(false);
  form->show();
  // Cancel writes nothing; nor does Escape, pressed where the focus is.
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  for (QWidget* focus : {static_cast<QWidget*>(Find<QComboBox>("ComboBox2")), static_cast<QWidget*>(Find<QSlider>("TrackBar1"))}) {
    ASSERT_TRUE(focus);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << focus->objectName().toStdString();
  }
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(undo.empty());
  form->show();
  QTest::mouseClick(form->MakeSelectionBox(), Qt::LeftButton, {}, {8, form->MakeSelectionBox()->height() / 2});
  ASSERT_TRUE(form->MakeSelectionBox()->isChecked());
  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
  EXPECT_EQ(written, std::vector<ImageImporter::Written>{ImageImporter::Written::Selection});
  const graphics::TScrImage& image = bench.image();
  EXPECT_TRUE(image.HasSelection);
  EXPECT_EQ(image.SelX, 108);
  EXPECT_EQ(image.SelWidth, 40);
  // Shown again: "Make selection" is unticked, and its handler took the
  // floating selection's rectangle as the placement box.
  form->Importer.PlacementRect = {0, 0, 256, 192};
  form->show();
  EXPECT_FALSE(form->MakeSelectionBox()->isChecked());
  EXPECT_EQ(form->Importer.PlacementRect, (IntRect{108, 76, 40, 40}));
}

// Closed, the window gives its picture back, however large; shown again it
// reads the picture from its file and shows it as it was left, crop and all.
// A file gone meanwhile leaves the window without a picture, quietly.
TEST_F(ImportWindow, ClosingGivesThePictureBackAndShowingAgainReadsItAgain) {
  const std::string file = WriteBmp("big.bmp", 1024, 768, platform::Rgb(0, 200, 0));
  ui.dialogAnswer.Accepted = true;
  ui.dialogAnswer.Files = {file};
  form->show();
  QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
  ASSERT_EQ(form->Importer.SourceImage.Width(), 1024);
  Drag(form->SourceViewWidget(), {102, 52}, {62, 92});
  const IntRect crop = form->Importer.CropRect;
  const IntRect fit = form->Importer.FitRect;
  const uint32_t shown = form->Importer.ConvertedView.Pixel(2 + 128, 2 + 96);

  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  ASSERT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Importer.SourceImage.Empty()) << "the closed window keeps its picture";

  form->show();
  EXPECT_EQ(form->Importer.SourceImage.Width(), 1024);
  EXPECT_TRUE(form->Importer.ImageLoaded);
  EXPECT_EQ(form->Importer.CropRect, crop);
  EXPECT_EQ(form->Importer.FitRect, fit);
  EXPECT_EQ(form->Importer.ConvertedView.Pixel(2 + 128, 2 + 96), shown);

  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  ASSERT_FALSE(form->isVisible());
  std::filesystem::remove(file);
  form->show();
  EXPECT_FALSE(form->Importer.ImageLoaded);
  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
  EXPECT_EQ(written, std::vector<ImageImporter::Written>{ImageImporter::Written::Nothing});
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace talvoc::ui
