// Pens from style, size and rotation; previews; the brush selector's choice.
#include <gtest/gtest.h>

#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

// The cells as rows of '0' and '1'.
std::vector<std::string> Rows(const std::vector<uint8_t>& cells, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) r += cells[static_cast<size_t>(y * w + x)] ? '1' : '0';
    rows.push_back(r);
  }
  return rows;
}

// BuildPenShape takes width and height by reference and writes back the size it really built,
// which can differ from the one asked for.
TEST(PenShapes, StylesSizesAndRotations) {
  struct Case {
    int style, w, h, rotation;
    int builtW, builtH;
    std::vector<std::string> rows;  // empty: every cell set
  };
  // The turned cases show how the size comes out: at 90 degrees w x h becomes (h + 1) x w, at -90
  // h x (w + 1), and at 180 (w + 1) x (h + 1). So 4 x 2 gives 3 x 4, 2 x 5 and 5 x 3. Unturned
  // round pens can change too: 6 x 6 grows to 7 x 7 and 5 x 9 shrinks to 5 x 7.
  const Case cases[] = {
      {0, 3, 6, 0, 3, 6, {"010", "010", "111", "111", "010", "010"}},
      {0, 4, 3, 0, 4, 3, {"0110", "1111", "0110"}},
      {0, 1, 1, 90, 2, 1, {}},
      {0, 1, 1, -90, 1, 2, {}},
      {0, 1, 1, 180, 2, 2, {}},
      {0, 6, 6, 0, 7, 7, {"0011100", "0111110", "1111111", "1111111", "1111111", "0111110", "0011100"}},
      {0, 5, 5, 0, 5, 5, {"01110", "11111", "11111", "11111", "01110"}},
      {0, 5, 9, 0, 5, 7, {"01110", "11111", "11111", "11111", "11111", "11111", "01110"}},
      {1, 4, 2, 90, 3, 4, {}},
      {1, 4, 2, -90, 2, 5, {}},
      {1, 4, 2, 180, 5, 3, {}},
  };
  for (const Case& c : cases) {
    PaintBench b;
    // Copies, because the call overwrites both and the message below still needs the size asked
    // for.
    int w = c.w, h = c.h;
    b.paint.BuildPenShape(c.style, w, {}, c.rotation, h);
    const std::string what = std::to_string(c.style) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                             " @" + std::to_string(c.rotation);
    ASSERT_EQ(w, c.builtW) << what;
    ASSERT_EQ(h, c.builtH) << what;
    // Rows indexes w * h cells without a check, so a wrong size has to end the test here.
    ASSERT_EQ(b.paint.BuiltShape.size(), static_cast<size_t>(w * h)) << what;
    std::vector<std::string> expected = c.rows;
    if (expected.empty()) expected.assign(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '1'));
    EXPECT_EQ(Rows(b.paint.BuiltShape, w, h), expected) << what;
  }
}

TEST(PenShapes, GraphicalPensAreCopiedAsTheyStand) {
  PaintBench b;
  // An entry starts with width - 1 and height - 1, low byte first, and then holds the cells row by
  // row: 2 and 1 mean 3 x 2.
  const std::vector<uint8_t> entry = {2, 0, 1, 0, 1, 0, 1, 0, 1, 1};  // 3 x 2
  // Zero on purpose: for style 2 the size comes from the entry, and the 45 degrees passed below
  // have no effect.
  int w = 0, h = 0;
  b.paint.BuildPenShape(2, w, entry, 45, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(b.paint.BuiltShape, (std::vector<uint8_t>{1, 0, 1, 0, 1, 1}));
  const std::vector<uint8_t> cut = {3, 0, 3, 0, 1};  // 4 x 4 with one cell given
  b.paint.BuildPenShape(2, w, cut, 0, h);
  ASSERT_EQ(b.paint.BuiltShape.size(), 16u);
  // The 15 cells the entry lacks must still exist, and none of them may be set.
  EXPECT_EQ(std::count(b.paint.BuiltShape.begin(), b.paint.BuiltShape.end(), 1), 1);
}

// The brush selector as a test drives it: builds a pen on the engine and
// hands back its choice.
class SelectorServices : public test::RecordingServices {
 public:
  int style = 1, width = 2, height = 2;
  BrushChoice choice;
  bool cancel = false;
  int shown = 0;
  // The built cells stay in the engine's BuiltShape and the choice carries only their size. A
  // cancel returns before anything is built, yet it is counted in shown.
  std::optional<BrushChoice> ShowBrushSelector(ScrPaint& paint, bool penMode) override {
    ++shown;
    if (cancel) return std::nullopt;
    if (penMode) {
      int w = width, h = height;
      paint.BuildPenShape(style, w, {}, 0, h);
      choice.Width = w;
      choice.Height = h;
    }
    return choice;
  }
};

TEST(PenShapes, SelectorChoicesAndHistoryWithoutDuplicates) {
  talvoc::test::RecordingUi ui;
  TransferState transfer;
  SelectorServices services;
  ScrPaint paint(ui, transfer, &services);
  services.choice.CentreOnMouse = false;
  // The length is given because the entry has zero bytes, at which a plain C string would end.
  services.choice.PenPatternEntry = std::string("\x01\x00\x00\x00\x01\x00", 6);  // 2 x 1
  paint.FastIMG2Click();
  paint.FastIMG2Click();  // the same pen again
  EXPECT_EQ(paint.PenWidth, 2);
  EXPECT_EQ(paint.PenHeight, 2);
  EXPECT_EQ(paint.PenShape, (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_FALSE(paint.CentreOnMouse);
  EXPECT_EQ(paint.PenPattern, (CellRaster{2, 1, {1, 0}}));
  ASSERT_EQ(paint.PenHistory.size(), 1u);
  // A history entry has the same layout as a graphical pen: 1 and 1 for 2 x 2, then the four
  // cells.
  EXPECT_EQ(paint.PenHistory[0], std::string("\x01\x00\x01\x00\x01\x01\x01\x01", 8));
  services.width = 3;
  paint.FastIMG2Click();
  EXPECT_EQ(paint.PenHistory.size(), 2u);

  // FillKind 1 switches the gradient on and takes its style; 0 switches it off again and takes the
  // pattern from the entry.
  services.choice.FillKind = 1;
  services.choice.GradientStyle = 4;
  paint.FastIMG5Click();
  EXPECT_TRUE(paint.GradientFill);
  EXPECT_EQ(paint.GradientStyle, 4);
  services.choice.FillKind = 0;
  services.choice.FillPatternEntry = std::string("\x00\x00\x01\x00\x01\x00", 6);  // 1 x 2
  paint.FastIMG5Click();
  EXPECT_FALSE(paint.GradientFill);
  EXPECT_EQ(paint.FillPattern, (CellRaster{1, 2, {1, 0}}));

  // Cancelled, or a text tool active: nothing changes.
  services.cancel = true;
  paint.FastIMG5Click();
  EXPECT_EQ(paint.FillPattern, (CellRaster{1, 2, {1, 0}}));
  paint.CurrentTool = 18;
  // The selector is still set to cancel, so unchanged settings alone would prove nothing here.
  // Only the count shows that it was not opened at all.
  const int shown = services.shown;
  paint.FastIMG2Click();
  EXPECT_EQ(services.shown, shown);
}

TEST(PenShapes, PreviewsScaleOnlyLargePens) {
  PaintBench b;
  // Returns the number of ink pixels and the leftmost and rightmost column with ink. With no ink,
  // left stays at the width and right at -1.
  auto inkPixels = [&](const platform::TFastDIB& bmp) {
    int n = 0, left = bmp.Width(), right = -1;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (bmp.Pixel(x, y) == b.paint.Palette[0]) {
          ++n;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::tuple{n, left, right};
  };
  // The same bitmap serves every preview below, so each draw has to repaint the background, or ink
  // from the 32 x 32 pen would spoil the later counts.
  platform::TFastDIB preview(42, 42, 32);
  b.paint.PenWidth = b.paint.PenHeight = 8;
  b.paint.PenShape.assign(64, 1);
  b.paint.DrawShapePreview(preview, 2);
  // (42 - 8) / 2 = 17 is the first column and 17 + 8 - 1 = 24 the last.
  EXPECT_EQ(inkPixels(preview), (std::tuple{64, 17, 24}));  // one pixel per cell, centred
  EXPECT_EQ(preview.Pixel(0, 0), b.paint.Palette[7]);

  b.paint.PenWidth = b.paint.PenHeight = 32;
  b.paint.PenShape.assign(1024, 1);
  b.paint.DrawShapePreview(preview, 2);
  auto [n, left, right] = inkPixels(preview);
  EXPECT_GT(right - left + 1, 32);  // drawn into 39 x 39 instead of 36 x 36
  EXPECT_LE(right - left + 1, 39);

  // The pen textured by its pattern; the fill preview shows the fill pattern.
  b.paint.PenWidth = b.paint.PenHeight = 2;
  b.paint.PenShape.assign(4, 1);
  // The pattern is one cell wide and repeats across the pen: its top row is ink and its bottom row
  // paper, which leaves 2 of the 4 cells.
  b.paint.PenPattern = CellRaster{1, 2, {1, 0}};
  b.paint.DrawShapePreview(preview, 2);
  EXPECT_EQ(std::get<0>(inkPixels(preview)), 2);
  b.paint.FillPattern = CellRaster{2, 2, {1, 0, 0, 0}};
  b.paint.DrawShapePreview(preview, 1);
  EXPECT_EQ(std::get<0>(inkPixels(preview)), 1);
}

}  // namespace
}  // namespace talvoc::graphics

namespace talvoc::graphics {
namespace {

// The selector's gradient as the paint engine asks for it: every call
// recorded, the map all ink.
class GradientServices : public test::RecordingServices {
 public:
  std::vector<std::tuple<int, int, int, bool>> calls;
  void BuildGradient(std::vector<uint8_t>& levels, int width, int height, int style, bool dithered) override {
    calls.emplace_back(width, height, style, dithered);
    // The engine reads width * height levels, so the stub has to size the vector itself.
    levels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  }
};

TEST(PenShapes, GradientSwatchAndMaskAskForTheSelectorsGradient) {
  talvoc::test::RecordingUi ui;
  TransferState transfer;
  GradientServices services;
  ScrPaint paint(ui, transfer, &services);
  paint.NewScrImage();
  paint.GradientFill = true;
  paint.GradientStyle = 1;
  // The fill swatch: the swatch less 6 each way, undithered, 3 pixels in.
  platform::TFastDIB swatch(42, 42, 32);
  paint.DrawShapePreview(swatch, 1);
  ASSERT_EQ(services.calls, (std::vector<std::tuple<int, int, int, bool>>{{36, 36, 1, false}}));
  // Level 255 shows as white in the swatch, while the pixel just outside the 3-pixel margin keeps
  // the background colour.
  EXPECT_EQ(swatch.Pixel(3, 3), platform::Rgb(255, 255, 255));
  EXPECT_EQ(swatch.Pixel(2, 2), paint.Palette[7]);
  // The mask of a filled rectangle: dithered, at the shape's size, built once
  // for each size and style.
  services.calls.clear();
  // Both corners belong to the rectangle: 20 - 10 + 1 = 11 by 15 - 10 + 1 = 6. The next one has
  // the same size elsewhere, so it must reuse the mask.
  paint.DrawRectangle(10, 10, 20, 15, 1, true);
  paint.DrawRectangle(40, 40, 50, 45, 1, true);
  EXPECT_EQ(services.calls, (std::vector<std::tuple<int, int, int, bool>>{{11, 6, 1, true}}));
  EXPECT_EQ(paint.CurrentImage().Pixel(15, 12), 1);
  paint.DrawRectangle(10, 10, 30, 15, 1, true);
  // The size stays 21 x 6, so the third call can only come from the new style.
  paint.GradientStyle = 2;
  paint.DrawRectangle(10, 10, 30, 15, 1, true);
  EXPECT_EQ(services.calls, (std::vector<std::tuple<int, int, int, bool>>{{11, 6, 1, true}, {21, 6, 1, true}, {21, 6, 2, true}}));
}

}  // namespace
}  // namespace talvoc::graphics
