// The brush selector offscreen, opened from the paint window's pen and fill
// swatches: the default show, its captions, loading, accepting by double
// click, cancelling, the pen preview, and a Graphical pen painted end to end.
#include "core/booted_spectrum.h"
#include "graphics/gradient.h"
#include "graphics/ui/brush_selector_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "emulation/headless.h"
#include "files/test_util.h"
#include "graphics/brush_shapes.h"
#include "graphics/ui/paint_view_point.h"
#include "graphics/ui/scr_paint_form.h"
#include "ide/ui/desktop_fixture.h"

namespace talvoc::ui {
namespace {

using Bytes = std::vector<uint8_t>;

class BrushSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApp();
    std::string why;
    zx = HeadlessSpectrum::Create(testing_rom::Images(), false, &why);
    ASSERT_TRUE(zx) << why;
    form = std::make_unique<TScrPaintForm>(zx->Zx(), settings, ui);
    selector = std::make_unique<TBrushSelectorForm>(form->Paint(), form->Memory(), form->RomFont());
    form->resize(700, 520);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(test::WaitFor([&] { return !form->View().FirstTick; }, 30000));
  }
  void TearDown() override {
    selector.reset();
    form.reset();
  }

  graphics::ScrPaint& Paint() { return form->Paint(); }
  QWidget* Swatch(const char* name) { return form->findChild<QWidget*>(QString::fromLatin1(name)); }
  // Clicks a swatch and runs act while the selector shows; act ends the
  // show (a safety close follows when it does not).
  void WhileShown(const char* swatch, const std::function<void(TBrushSelectorForm&)>& act) {
    bool ran = false;
    QTimer::singleShot(0, selector.get(), [&] {
      ran = true;
      act(*selector);
      if (selector->isVisible()) {
        ADD_FAILURE() << "the selector stayed open";
        selector->close();
      }
    });
    QWidget* w = Swatch(swatch);
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(ran);
  }
  // Clicks (or double clicks) the middle of library record index on image.
  void ClickItem(TLibraryImage* image, int index, bool twice = false) {
    const graphics::LibraryItem& r = selector->Library.Items[static_cast<size_t>(index)];
    const QPoint p(r.X + r.Width / 2, r.Y + r.Height / 2);
    QTest::mouseMove(image, p);
    QTest::mouseClick(image, Qt::LeftButton, {}, p);
    if (twice) QTest::mouseDClick(image, Qt::LeftButton, {}, p);
  }
  // The black pixels of the pen preview: count and bounding box size.
  std::tuple<int, int, int> PreviewInk() {
    const platform::TFastDIB& b = selector->FastIMG2->Bitmap;
    int n = 0, left = 99, right = -1, top = 99, bottom = -1;
    for (int y = 1; y < b.Height() - 1; ++y)
      for (int x = 1; x < b.Width() - 1; ++x)
        if (b.Pixel(x, y) == Paint().Palette[0]) {
          ++n;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return {n, right - left + 1, bottom - top + 1};
  }
  int FindItem(const std::string& shape, size_t from = 0) {
    for (size_t i = from; i < selector->Library.Items.size(); ++i)
      if (selector->Library.Items[i].Shape == shape) return static_cast<int>(i);
    return -1;
  }

  std::unique_ptr<HeadlessSpectrum> zx;
  Settings settings;
  test::RecordingUi ui;
  std::unique_ptr<TScrPaintForm> form;
  std::unique_ptr<TBrushSelectorForm> selector;
};

const std::string kSolid8 = graphics::MakeShapeString(8, 8, Bytes(64, 1));

TEST_F(BrushSelector, DefaultShowSelectsTheSolidBlockGraphicAsPenFill) {
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.windowTitle().toStdString(), "Set Pen style");
    EXPECT_FALSE(s.Loading);
    EXPECT_TRUE(s.CheckBox1->isVisible());
    EXPECT_FALSE(s.Panel5->isVisible());
    // The solid 8 x 8 of the block graphics, the last of them (143); the
    // default pens hold an equal square, which is not taken.
    EXPECT_EQ(s.ItemShape(s.SelectedPenFill), kSolid8);
    EXPECT_GE(s.SelectedPenFill, graphics::kDefaultPenCount + 70);
    EXPECT_NE(s.ItemShape(s.SelectedPenFill + 1), graphics::MakeShapeString(8, 8, Bytes(64, 0)));
    // A one-pixel pen in the preview.
    EXPECT_EQ(std::get<0>(PreviewInk()), 1);
    EXPECT_EQ(s.PenWidth, 1);
    s.Button1->click();
  });
}

TEST_F(BrushSelector, LabelsAndLoading) {
  // Until the first show ends, moving a track bar changes its caption only.
  selector->TrackBar1->setValue(7);
  EXPECT_EQ(selector->Label4->text(), QStringLiteral("7x1"));
  EXPECT_EQ(selector->PenSizeX, 1);
  selector->TrackBar4->setValue(50);
  EXPECT_EQ(selector->Label10->text(), QStringLiteral("50%"));
  EXPECT_EQ(selector->PenDensity, 100);

  Paint().PenSizeX = 5;
  Paint().PenSizeY = 3;
  Paint().PenRotation = 45;
  Paint().Density = 100;
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.Label4->text(), QStringLiteral("5x3"));
    EXPECT_EQ(s.Label6->text(), QStringLiteral("45") + QChar(0xB0));
    EXPECT_EQ(s.Label10->text(), QStringLiteral("100%"));
    // After loading the track bars set the pen too.
    s.TrackBar1->setValue(6);
    EXPECT_EQ(s.PenSizeX, 6);
    s.Button1->click();
  });
}

TEST_F(BrushSelector, DoubleClickActsAsOkay) {
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    s.ComboBox1->setCurrentIndex(1);  // Square
    s.TrackBar1->setValue(4);
    s.TrackBar3->setValue(2);
    s.TrackBar4->setValue(60);
    s.PageControl1->setCurrentIndex(1);
    const int fill = FindItem(graphics::DefaultFills()[46]);  // every other row
    ASSERT_GE(fill, 0);
    ClickItem(s.FastIMG3, fill, true);
  });
  EXPECT_FALSE(selector->Cancelled);
  EXPECT_EQ(Paint().PenKind, 1);
  EXPECT_EQ(Paint().PenSizeX, 4);
  EXPECT_EQ(Paint().PenSizeY, 2);
  EXPECT_EQ(Paint().Density, 60);
  EXPECT_EQ(Paint().PenWidth * Paint().PenHeight, 8);
  EXPECT_EQ(Paint().PenPattern.Width, 16);
  EXPECT_EQ(Paint().PenPattern.At(0, 1), 0);
  // A pen fill found only among the default pens is still found there.
  Paint().PenPattern = graphics::RasterFromEntry(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(graphics::DefaultPens()[1].data()), graphics::DefaultPens()[1].size()));
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.SelectedPenFill, 1);
    s.Button1->click();
  });
  // A click in a gap or a caption keeps the selection.
  const int before = selector->SelectedPenFill;
  QTest::mouseClick(selector->FastIMG3, Qt::LeftButton, {}, QPoint(10, 4));
  EXPECT_EQ(selector->SelectedPenFill, before);
  selector->PageControl1->setCurrentIndex(0);
}

TEST_F(BrushSelector, CancelAndTheCloseBoxLeaveThePenUntouched) {
  const std::vector<uint8_t> shape = Paint().PenShape;
  for (bool closeBox : {false, true}) {
    WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
      s.ComboBox1->setCurrentIndex(1);
      s.TrackBar1->setValue(9);
      if (closeBox)
        s.close();
      else
        QTest::mouseClick(s.Button1, Qt::LeftButton);
    });
    EXPECT_TRUE(selector->Cancelled);
    EXPECT_EQ(Paint().PenKind, 0);
    EXPECT_EQ(Paint().PenSizeX, 1);
    EXPECT_EQ(Paint().PenShape, shape);
    EXPECT_TRUE(Paint().PenHistory.empty());
  }
  // The kind last chosen is offered again.
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.ComboBox1->currentIndex(), 1);
    EXPECT_TRUE(s.Panel1->isVisible());
    QTest::keyClick(&s, Qt::Key_Escape);
  });
  EXPECT_TRUE(selector->Cancelled);
}

TEST_F(BrushSelector, LargePensArePreviewedShrunk) {
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    s.ComboBox1->setCurrentIndex(1);  // Square
    s.TrackBar3->setValue(28);
    s.TrackBar1->setValue(28);
    EXPECT_EQ(PreviewInk(), (std::tuple{28 * 28, 28, 28}));  // one pixel a cell
    s.TrackBar1->setValue(30);
    s.TrackBar3->setValue(30);
    // The 34-pixel square drawn at 39 x 39: the pen's 30 cells cover ~34.
    const auto [n, w, h] = PreviewInk();
    EXPECT_GT(w, 30);
    EXPECT_LE(w, 39);
    EXPECT_GT(h, 30);
    s.Button1->click();
  });
}

TEST_F(BrushSelector, FillModeGradientAndPattern) {
  WhileShown("FastIMG5", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.windowTitle().toStdString(), "Set Fill style");
    EXPECT_FALSE(s.PageControl1->isVisible());
    EXPECT_FALSE(s.CheckBox1->isVisible());
    // The current fill (8 x 8 solid) is found and highlighted: the block
    // graphic, not the equal square pen.
    EXPECT_EQ(s.ItemShape(s.SelectedFill), kSolid8);
    EXPECT_GE(s.SelectedFill, graphics::kDefaultPenCount + 70);
    EXPECT_EQ(s.ComboBox3->currentText(), QStringLiteral("16 Level Ordered"));
    s.ComboBox2->setCurrentIndex(1);
    EXPECT_TRUE(s.Panel6->isVisible());
    EXPECT_EQ(s.FastIMG5->Bitmap.Width(), 128);
    // A change of style forgets the pattern and the preview builds it anew
    // for the repeats asked; Circular has no rotation.
    s.Gradient.GradientPatternRepeats = 3;
    s.findChildren<QRadioButton*>()[2]->click();
    EXPECT_EQ(s.Gradient.PatternRepeats(), s.TrackBar6->value());
    EXPECT_FALSE(s.TrackBar5->isEnabled());
    s.TrackBar5->setValue(30);
    EXPECT_EQ(s.Label13->text(), QStringLiteral("30") + QChar(0xB0));
    s.Button2->click();
  });
  EXPECT_TRUE(Paint().GradientFill);
  EXPECT_EQ(Paint().GradientStyle, 2);
  // The paint program's gradient reads the selector: a map of the shape's size.
  std::vector<uint8_t> levels;
  selector->BuildPaintGradient(levels, 7, 5, 0, true);
  EXPECT_EQ(levels.size(), 35u);
  selector->Gradient.GradientPatternRepeats = 3;
  WhileShown("FastIMG5", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.Gradient.PatternRepeats(), s.TrackBar6->value());  // every show builds afresh
    s.ComboBox2->setCurrentIndex(0);
    const int fill = FindItem(graphics::DefaultFills()[47]);  // every other column
    ClickItem(s.FastIMG4, fill);
    EXPECT_EQ(s.SelectedFill, fill);
    s.Button2->click();
  });
  EXPECT_FALSE(Paint().GradientFill);
  EXPECT_EQ(Paint().FillPattern.Width, 16);
  EXPECT_EQ(Paint().FillPattern.At(1, 0), 0);
  EXPECT_EQ(Paint().FillPattern.At(0, 0), 1);
}

// A dithered Rectangular gradient chosen in the selector fills a rectangle
// of the paint image with the gradient's map, its bottom row at the
// rectangle's bottom (the outline drawn around it is left out).
TEST_F(BrushSelector, ADitheredGradientFillsARectangleWithItsMap) {
  WhileShown("FastIMG5", [&](TBrushSelectorForm& s) {
    s.ComboBox2->setCurrentIndex(1);
    s.findChildren<QRadioButton*>()[1]->click();  // Rectangular
    s.TrackBar5->setValue(30);
    s.ComboBox3->setCurrentIndex(4);
    s.Button2->click();
  });
  ASSERT_TRUE(Paint().GradientFill);
  ASSERT_EQ(Paint().GradientStyle, 1);
  const int x0 = 20, y0 = 30, w = 40, h = 24;
  Paint().DrawRectangle(x0, y0, x0 + w - 1, y0 + h - 1, 1, true);
  graphics::GradientBuilder reference;
  graphics::LevelMap map(w, h);
  reference.BuildGradient(map, 1, 30, 0, true, 4);
  int set = 0;
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const int expected = map.At(x, h - 1 - y) == 255 ? 1 : 0;
      set += expected;
      ASSERT_EQ(Paint().CurrentImage().Pixel(x0 + x, y0 + y), expected) << x << "," << y;
    }
  EXPECT_GT(set, 0);
  EXPECT_LT(set, (w - 2) * (h - 2));
}

// Rectangles of one size filled with the Flood fill tool, the gradient's
// rotation or repeats changed in the selector between them: each shows the
// gradient as it was chosen for it.
TEST_F(BrushSelector, EachFillShowsTheGradientAsChosenForIt) {
  QToolButton* fillTool = form->ToolButton(2);
  ASSERT_TRUE(fillTool);
  fillTool->click();
  ASSERT_EQ(form->Tools().Tool(), 7);
  QWidget* port = form->ViewArea()->viewport();
  auto at = [&](int x, int y) { return test::PaintViewPoint(*form, x, y); };
  const int w = 40, h = 24;  // inside the outline
  // Chooses the gradient, fills the outlined rectangle whose inside starts
  // at (x0, y0) with a click, and compares the inside with the gradient's map.
  auto fill = [&](int style, int rotation, int repeats, int x0, int y0) {
    SCOPED_TRACE(testing::Message() << "style " << style << " rotation " << rotation << " repeats " << repeats);
    graphics::TScrImage& im = Paint().CurrentImage();
    for (int x = x0 - 1; x <= x0 + w; ++x) im.Pixel(x, y0 - 1) = im.Pixel(x, y0 + h) = 1;
    for (int y = y0 - 1; y <= y0 + h; ++y) im.Pixel(x0 - 1, y) = im.Pixel(x0 + w, y) = 1;
    WhileShown("FastIMG5", [&](TBrushSelectorForm& s) {
      s.ComboBox2->setCurrentIndex(1);
      s.findChildren<QRadioButton*>()[static_cast<size_t>(style)]->click();
      s.TrackBar5->setValue(rotation);
      s.TrackBar6->setValue(repeats);
      s.ComboBox3->setCurrentIndex(4);
      s.Button2->click();
    });
    QTest::mouseClick(port, Qt::LeftButton, {}, at(x0 + 5, y0 + 5));
    graphics::GradientBuilder reference;
    graphics::LevelMap map(w, h);
    reference.BuildGradient(map, style, rotation, repeats, true, 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(im.Pixel(x0 + x, y0 + y), map.At(x, h - 1 - y) == 255 ? 1 : 0) << x << "," << y;
  };
  fill(0, 0, 0, 10, 10);
  fill(0, 90, 0, 10, 50);
  fill(1, 30, 0, 100, 10);
  fill(1, 30, 3, 100, 50);
}

TEST_F(BrushSelector, AGraphicalPenFromAUdgPaintsWithItsFill) {
  // UDG "A" becomes a 3-pixel-wide bar of 8 rows at the left.
  std::span<uint8_t> memory(const_cast<uint8_t*>(form->Memory().data()), form->Memory().size());
  memory[23675] = 65368 & 0xFF;
  memory[23676] = 65368 >> 8;
  for (int i = 0; i < 8; ++i) memory[65368 + i] = 0xE0;
  std::array<uint8_t, 64> cells{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 3; ++x) cells[static_cast<size_t>(y * 8 + x)] = 1;
  const std::string udg = graphics::MakeShapeString(8, 8, cells);
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    s.ComboBox1->setCurrentIndex(2);  // Graphical
    EXPECT_TRUE(s.Panel2->isVisible());
    const int pen = FindItem(udg);
    ASSERT_GE(pen, 0);
    ClickItem(s.FastIMG1, pen);
    EXPECT_EQ(s.SelectedPen, pen);
    s.PageControl1->setCurrentIndex(1);
    ClickItem(s.FastIMG3, FindItem(graphics::DefaultFills()[46]));  // every other row
    EXPECT_EQ(std::get<0>(PreviewInk()), 12);
    s.CheckBox1->setChecked(false);
    s.Button2->click();
  });
  EXPECT_EQ(Paint().PenKind, 2);
  EXPECT_EQ(Paint().PenWidth, 8);
  EXPECT_FALSE(Paint().CentreOnMouse);
  ASSERT_EQ(Paint().PenHistory.size(), 1u);
  EXPECT_EQ(Paint().PenHistory[0], udg);

  // One stamp of the freehand tool at (40, 40): the bar, on even rows only.
  graphics::TScrImage& image = Paint().CurrentImage();
  image.Pixels.fill(0);
  const graphics::PaintView& v = form->View();
  const int z = image.Zoom;
  QWidget* port = form->ViewArea()->viewport();
  const QPoint at(v.ControlLeft + 40 * z + z / 2 - v.ScrollX, v.ControlTop + 40 * z + z / 2 - v.ScrollY);
  QTest::mousePress(port, Qt::LeftButton, {}, at);
  QTest::mouseRelease(port, Qt::LeftButton, {}, at);
  for (int y = 40; y < 48; ++y)
    for (int x = 38; x < 50; ++x)
      EXPECT_EQ(image.Pixel(x, y), x >= 40 && x < 43 && y % 2 == 0 ? 1 : 0) << x << "," << y;

  // The next show offers the pen again, found in the history and the UDGs.
  WhileShown("FastIMG2", [&](TBrushSelectorForm& s) {
    EXPECT_EQ(s.ItemShape(s.SelectedPen), udg);
    EXPECT_EQ(s.Library.Items.back().Shape, udg);
    s.Button1->click();
  });
}

}  // namespace
}  // namespace talvoc::ui
