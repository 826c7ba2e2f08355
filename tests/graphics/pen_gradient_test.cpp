// The pen's gradient mask: built from the brush selector's gradient once for
// each shape size, style, rotation, repeats and dithering, read with row 0 as
// the shape's bottom row.
#include <gtest/gtest.h>

#include "graphics/gradient.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

// A gradient stub: level 255 where the storage row is 0 (the bottom row) or
// the column is 0, counting its calls.
class GradientStub : public test::RecordingServices {
 public:
  int builds = 0;
  std::vector<int> styles;
  GradientSettings settings;
  GradientSettings CurrentGradientSettings() override { return settings; }
  void BuildGradient(std::vector<uint8_t>& levels, int width, int height, int style, bool dithered) override {
    ++builds;
    styles.push_back(style);
    EXPECT_TRUE(dithered);
    LevelMap map(width, height);
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) map.At(column, row) = row == 0 || column == 0 ? 255 : 254;
    levels = map.Levels;
  }
};

struct GradientBench {
  test::RecordingUi ui;
  TransferState transfer;
  GradientStub services;
  ScrPaint paint{ui, transfer, &services};
  GradientBench() {
    paint.NewScrImage();
    paint.GradientFill = true;
  }
  // Fills the w x h shape at (20, 30) with the gradient.
  void Fill(int w, int h) {
    paint.ShapeBounds = {20, 30, w, h};
    for (int y = 30; y < 30 + h; ++y)
      for (int x = 20; x < 20 + w; ++x) paint.PlotWithPen(x, y, kPlotFill, 1);
  }
};

TEST(PenGradient, RebuiltOnlyWhenSomethingItIsMadeFromChanged) {
  GradientBench b;
  const struct {
    int w, h, style;
    GradientSettings settings;  // rotation, repeats, dithering
    int builds;                 // after this fill
  } steps[] = {{8, 8, 0, {}, 1},         {8, 8, 0, {}, 1},         {9, 9, 0, {}, 2},         {9, 9, 0, {}, 2},
               {9, 9, 2, {}, 3},         {9, 8, 2, {}, 4},         {9, 8, 2, {}, 4},         {9, 8, 2, {90, 0, 0}, 5},
               {9, 8, 2, {90, 0, 0}, 5}, {9, 8, 2, {90, 3, 0}, 6}, {9, 8, 2, {90, 3, 2}, 7}, {9, 8, 2, {90, 3, 2}, 7}};
  for (const auto& s : steps) {
    b.paint.GradientStyle = s.style;
    b.services.settings = s.settings;
    b.Fill(s.w, s.h);
    EXPECT_EQ(b.services.builds, s.builds) << s.w << " x " << s.h << " style " << s.style << " rotation "
                                           << s.settings.Rotation << " repeats " << s.settings.Repeats;
    EXPECT_EQ(b.paint.GradientRaster.Style, s.style);
    EXPECT_EQ(b.paint.GradientRaster.Raster.Width, s.w);
    EXPECT_EQ(b.paint.GradientRaster.Raster.Height, s.h);
  }
  EXPECT_EQ(b.services.styles, (std::vector<int>{0, 0, 2, 2, 2, 2, 2}));
}

TEST(PenGradient, MapRowZeroIsTheShapesBottomRow) {
  GradientBench b;
  b.Fill(5, 4);
  const TScrImage& im = b.paint.CurrentImage();
  for (int y = 30; y < 34; ++y)
    for (int x = 20; x < 25; ++x)
      EXPECT_EQ(im.Pixel(x, y), y == 33 || x == 20 ? 1 : 0) << x << "," << y;
}

}  // namespace
}  // namespace talvoc::graphics
