// The status bar's attribute panel: its text and its swatch.
#include <gtest/gtest.h>

#include "graphics/paint_status.h"
#include "paint_fixture.h"

namespace talvoc::graphics {
namespace {

using test::PaintBench;

TEST(PaintStatus, TextsOfTheAttributeUnderThePointer) {
  const struct {
    std::optional<uint8_t> attr;
    const char* text;
  } cases[] = {
      {56, "[56] (I: 0 P: 7 B: 0 F: 0)"},
      {71, "[71] (I: 7 P: 0 B: 1 F: 0)"},
      {0xC0, "[192] (I: 0 P: 0 B: 1 F: 1)"},
      {0xBF, "[191] (I: 7 P: 7 B: 0 F: 1)"},
      {std::nullopt, "[] (I: - P: - B: - F: -)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AttrStatusText(c.attr), c.text);
    // Ten blanks keep room for the swatch.
    EXPECT_EQ(MakeAttrPanel(c.attr, 25, PaintBench().paint.Palette).Text, std::string(10, ' ') + c.text);
  }
}

TEST(PaintStatus, PointsOffTheViewOrTheImageHaveNoAttribute) {
  PaintBench b;
  b.image().Attrs[1 * 24 + 2] = 71;  // the cell of (8..15, 16..23)
  const struct {
    bool inView;
    int x, y;
    std::optional<uint8_t> attr;
  } cases[] = {{true, 9, 17, 71}, {true, 0, 0, 56},          {false, 9, 17, std::nullopt},
               {true, -1, 5, std::nullopt}, {true, 256, 5, std::nullopt}, {true, 5, 192, std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(AttrUnderPointer(b.image(), c.inView, c.x, c.y), c.attr) << c.x << "," << c.y << " " << c.inView;
}

// A 31-pixel status bar gives a 21-pixel swatch: PAPER in the top-left
// triangle, INK on the rising diagonal and below it.
TEST(PaintStatus, TheTwentyOnePixelSwatch) {
  const auto& palette = PaintBench().paint.Palette;
  const AttrPanel panel = MakeAttrPanel(56, 31 - 6, palette);
  const platform::TFastDIB& s = panel.Swatch;
  ASSERT_EQ(s.Width(), 21);
  ASSERT_EQ(s.Height(), 21);
  for (int top = 0; top < 21; ++top)
    for (int x = 0; x < 21; ++x) {
      const int fromBottom = 20 - top;
      EXPECT_EQ(s.Pixel(x, top), palette[x >= fromBottom ? 0 : 7]) << x << "," << top;
    }
  // BRIGHT with INK 0: the bright black, PAPER 2 bright.
  const platform::TFastDIB bright = AttrSwatch(64 + 16, 21, palette);
  EXPECT_EQ(bright.Pixel(20, 20), palette[8]);
  EXPECT_EQ(bright.Pixel(0, 0), palette[10]);
  // FLASH does not change the swatch.
  const platform::TFastDIB flash = AttrSwatch(128 + 64 + 16, 21, palette);
  EXPECT_EQ(std::vector<uint8_t>(flash.Bits(), flash.Bits() + 21 * 21 * 4),
            std::vector<uint8_t>(bright.Bits(), bright.Bits() + 21 * 21 * 4));
}

TEST(PaintStatus, NoAttributeShowsACheckerboard) {
  const auto& palette = PaintBench().paint.Palette;
  const platform::TFastDIB s = AttrSwatch(std::nullopt, 21, palette);
  for (int top = 0; top < 21; ++top)
    for (int x = 0; x < 21; ++x)
      EXPECT_EQ(s.Pixel(x, top), palette[(x + 20 - top) % 2 == 0 ? 15 : 0]) << x << "," << top;
  EXPECT_EQ(s.Pixel(0, 20), palette[15]);  // the bottom-left corner is white
}

}  // namespace
}  // namespace talvoc::graphics
